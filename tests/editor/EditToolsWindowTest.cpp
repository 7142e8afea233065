// The crop, rotate and effects tools inside the editor window: their controls reach the engine's
// arguments (through the recording engine), a crop corner dragged and a field typed give the margins the
// export sends, and the rotation turns the preview.
#include "editor/tools/EffectTableCellView.h"
#include "editor/tools/RDUICliper.h"
#include "model/EngineRecords.h"
#include "model/SimpleData.h"
#include "platform/TextField.h"
#include "tests/editor/LoadedEditor.h"
#include "tests/editor/tools/OverlayTestSupport.h"
#include "tests/support/MediaFixtureLayout.h"
#include "tests/support/RecordingEngine.h"

#include "controls/PNQButton.h"
#include "controls/PNQView.h"
#include "editor/tools/RotateTool.h"
#include "platform/Window.h"
#include "tests/support/ScreenshotLanguages.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace editortest;

namespace {

// Fixture on top of the loaded editor. It adds two helpers: one runs an export far enough to read
// the engine calls, and one finds an effect's row by its id.
class EditToolsWindowTest : public LoadedEditorTest
{
protected:
    // Starts the export with a held engine job and returns the engine calls made before Start.
    std::vector<std::string> startAndRecord(const std::vector<std::string> &prefixes)
    {
        // Holding the start keeps the engine job open, so the export is still running when the
        // recorded calls are read.
        RecordingEngine::holdStart = true;
        editor->startExportAction();
        // Waiting for exactly one start call means every argument call the export makes before
        // starting is already recorded.
        EXPECT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
        // Only calls with the given prefixes are kept, so each test compares just the arguments it
        // set and ignores the rest.
        std::vector<std::string> lines = RecordingEngine::only(prefixes);
        // Pressing the export button a second time cancels the held job.
        editor->startExportAction(); // cancels
        // Waiting until convertstart is false leaves the editor idle, so a later export or the
        // fixture's teardown does not meet a running job.
        EXPECT_TRUE(TestEnvironment::waitUntil([this] { return !editor->convertstart(); }));
        return lines;
    }

    // The row of the effect with id `id`.
    EffectTableCellView *effectRow(int id)
    {
        // effectTypes and effectTableCells are read as parallel lists: the row at index i belongs
        // to the type map at index i.
        const QVariantList types = editor->effectsTool().effectTypes();
        for (int i = 0; i < types.size(); ++i) {
            // A row matches when the EffectId in its type map equals id; the first match wins.
            if (types.at(i).toMap().value(QStringLiteral("EffectId")).toInt() == id)
                return editor->effectsTool().effectTableCells().at(i);
        }
        // An id not in the catalogue gives nullptr, and a test that uses the result would then
        // dereference null.
        return nullptr;
    }
};

TEST_F(EditToolsWindowTest, ControlsBecomeTheEnginesArguments)
{
    // The scoped object puts the recording engine in place for this test only.
    RecordingEngine::Installed engine;
    openWith(smallClip(), EditVideoWindowController::ToolEffect);
    EffectsTool &effects = editor->effectsTool();
    ASSERT_EQ(effects.effectTableCells().size(), 10) << "the ten effects of the catalogue";

    // Effects 7 then 3 (a row click, then the check box), and 5 twice: stored ascending, 5 gone again.
    QTest::mouseClick(effectRow(7), Qt::LeftButton, {}, QPoint(120, 15));
    effectRow(3)->checkAction();
    effectRow(5)->checkAction();
    // The second toggle of 5 removes it again, so 5 must not appear in the list or the export.
    effectRow(5)->checkAction();
    // Effect 7 was chosen before 3, yet the list reads {3, 7}, which shows the stored order is
    // ascending.
    EXPECT_EQ(effects.selectedEffectTypeIndexs(), (QList<int>{3, 7}));
    EXPECT_TRUE(effectRow(7)->isSelected());
    EXPECT_FALSE(effectRow(5)->isSelected());

    // -255 reaches the engine as -255 in the bcs line, so the slider value is passed through
    // unscaled.
    effects.brightnessSlider()->setValue(-255);
    effects.contrastSlider()->setValue(40);
    effects.saturationSlider()->setValue(100);
    effects.volueSlider()->setValue(150);
    EXPECT_EQ(effects.volueValueLabel()->text(), "150");
    // The expected mainVolume 0.75 equals the slider's 1.5 times this original level of 0.5.
    editor->volumeModel().setOriginalLevel(0.5); // what the music panel's original-audio level will set
    editor->rotateTool().rightRatioAction();
    // The expected lines hold hflip 0 and vflip 1: after a right turn, a horizontal mirror lands
    // on the source's vertical flag.
    editor->rotateTool().horizontalMirrorAction(); // at 90: the source's vertical flag

    const auto lines = startAndRecord({"mainVolume", "effect", "bcs", "hflip", "vflip", "rotate"});
    // The calls come in a fixed order: volume, then the effects ascending, then
    // brightness/contrast/saturation, the two flips and the rotation.
    EXPECT_EQ(lines, (std::vector<std::string>{"mainVolume 0.75", "effect 3", "effect 7", "bcs -255 40 100",
                                               "hflip 0", "vflip 1", "rotate 90"}));
}

TEST_F(EditToolsWindowTest, ResetAndANewClipBringTheEffectsBackToNeutral)
{
    RecordingEngine::Installed engine;
    openWith(smallClip(), EditVideoWindowController::ToolEffect);
    EffectsTool &effects = editor->effectsTool();
    effectRow(2)->checkAction();
    effects.brightnessSlider()->setValue(30);
    effects.volueSlider()->setValue(0);
    // The reset clears both the selection and the sliders. The volume label returning to "100"
    // after being set to 0 shows the volume is reset as well.
    effects.actionEffectReset();
    EXPECT_TRUE(effects.selectedEffectTypeIndexs().isEmpty());
    for (EffectTableCellView *row : effects.effectTableCells())
        EXPECT_FALSE(row->isSelected());
    EXPECT_EQ(effects.brightnessValueLabel()->text(), "0");
    EXPECT_EQ(effects.volueValueLabel()->text(), "100");

    effectRow(4)->checkAction();
    effects.contrastSlider()->setValue(-100);
    // Choosing a clip again, after effect 4 and a contrast of -100 were set, must drop both.
    ASSERT_TRUE(choose(smallClip()));
    EXPECT_TRUE(effects.selectedEffectTypeIndexs().isEmpty()) << "a new clip starts without effects";
    EXPECT_EQ(effects.contrast(), 0);
    const auto lines = startAndRecord({"mainVolume", "effect", "bcs"});
    // No effect line is sent, and mainVolume is 1 because the reset had restored the volume slider
    // to 100.
    EXPECT_EQ(lines, (std::vector<std::string>{"mainVolume 1", "bcs 0 0 0"}));
}

TEST_F(EditToolsWindowTest, ApplyToAllStateFollowsResetTogglesAndItsAction)
{
    RecordingEngine::Installed engine;
    openWith(smallClip(), EditVideoWindowController::ToolEffect);
    EffectsTool &effects = editor->effectsTool();
    // RDplay_To_AllVideos holds a small integer state; this test pins down its transitions.
    EXPECT_EQ(effects.RDplay_To_AllVideos(), 0) << "the window opens with the state at 0";
    effectRow(2)->checkAction();
    EXPECT_EQ(effects.RDplay_To_AllVideos(), 0) << "a toggle only turns 1 into 4";

    // Each step from the state before it: the action cycles 2 and 4, a reset gives 1, a chosen effect
    // then 4; a toggle leaves 2 alone.
    const struct
    {
        const char *step;
        qint64 after;
    } steps[] = {{"apply", 2}, {"apply", 4},  {"apply", 2},  {"toggle", 2}, {"reset", 1}, {"apply", 2},
                 {"reset", 1}, {"toggle", 4}, {"toggle", 4}, {"reset", 1},  {"reset", 1}};
    for (const auto &s : steps) {
        // The step name picks one of three actions; any name other than apply or reset is a toggle
        // of effect 5.
        if (std::string(s.step) == "apply")
            effects.actionAplayToAllVideos();
        else if (std::string(s.step) == "reset")
            effects.actionEffectReset();
        else
            effectRow(5)->checkAction();
        EXPECT_EQ(effects.RDplay_To_AllVideos(), s.after) << s.step;
    }
    // The state alone changes nothing the export sends.
    const auto lines = startAndRecord({"effect", "bcs"});
    // Effect 2 and the toggles of 5 are cleared by the resets, and the last two toggles of 5
    // cancel each other, so only the neutral bcs line is left.
    EXPECT_EQ(lines, (std::vector<std::string>{"bcs 0 0 0"}));
}

TEST_F(EditToolsWindowTest, WatermarkContentControlsFollowTheEditStateThroughAnExport)
{
    RecordingEngine::Installed engine;
    // The editor is opened with no clip, so the watermark controls start disabled.
    open(EditVideoWindowController::ToolWatermark);
    const QList<QWidget *> kinds{editor->noneCntentTypeBtn(), editor->imageCntentTypeBtn(),
                                 editor->textCntentTypeBtn(), editor->addWaterImageFilesBtn()};
    platform::TextField *text = editor->watermarkTool().waterContentTextField();
    // The order of the flags is the four content controls in the order of kinds, then the text
    // field; the expected lists follow that order.
    auto states = [&] {
        QList<bool> on;
        for (QWidget *w : kinds)
            on << w->isEnabled();
        return on << text->isEnabled();
    };
    for (QWidget *w : kinds)
        EXPECT_TRUE(w->isHidden()) << "no panel shows them";
    EXPECT_EQ(states(), (QList<bool>{false, false, false, false, false})) << "no clip yet";

    ASSERT_TRUE(choose(smallClip()));
    EXPECT_EQ(states(), (QList<bool>{true, true, true, true, false}))
        << "the text field waits for a text row: a text typed with no row would never reach the file";
    // Adding a text row is what enables the text field.
    editor->watermarkTool().addTextAction();
    ASSERT_TRUE(text->isEnabled());

    // The export is started and held by hand, because the states are checked while it runs,
    // between start and cancel.
    RecordingEngine::holdStart = true;
    editor->startExportAction();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
    EXPECT_EQ(states(), (QList<bool>{false, false, false, false, false})) << "off while the export runs";
    WatermarkTool &tool = editor->watermarkTool();
    for (PNQButton *b : {tool.textmarkBtn(), tool.imagemarkBtn(), tool.deletedmarkBtn()})
        EXPECT_TRUE(b->isEnabled()) << "rows can be added and deleted: the export works from its own copy";
    editor->startExportAction(); // cancels
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !editor->convertstart(); }));
    // After the cancel, the text field comes back enabled too, because a text row now exists.
    EXPECT_EQ(states(), (QList<bool>{true, true, true, true, true})) << "back after it";
}

TEST_F(EditToolsWindowTest, DraggedCornerAndTypedFieldGiveTheMarginsTheExportSends)
{
    RecordingEngine::Installed engine;
    openWith(smallClip(), EditVideoWindowController::ToolCrop);
    RDUICliper *overlay = editor->cliper();
    ASSERT_TRUE(overlay && overlay->isVisible());
    const platform::Rect shown = overlay->getclipRectFrame();
    // The scale turns overlay points into pixels of the 160-wide clip. An overlay 320 points wide
    // gives 0.5, so the 40-point drag should give a left margin near 20.
    const double scale = 160.0 / overlay->frame().width();

    // The bottom-left corner, dragged 40 points right and 30 up.
    const platform::Point corner{shown.minX() + 2, shown.minY() + 2};
    overlaytest::drag(*overlay, corner, platform::Point{corner.x + 40, corner.y + 30});
    const RECT dragged = editor->exportEditState().convertCropSize;
    // The tolerance of 3 leaves room for rounding between overlay points and the even margins the
    // engine gets.
    EXPECT_NEAR(dragged.left, 40 * scale, 3);
    EXPECT_NEAR(dragged.bottom, 30 * scale, 3);
    // Only the dragged corner's two sides move; the top and right margins stay 0.
    EXPECT_EQ(dragged.top, 0);
    EXPECT_EQ(dragged.right, 0);

    // A typed width reaches the margins at once: the right margin takes what the width gave up.
    CropTool &crop = editor->cropTool();
    typeInto(crop.cropWidthField(), QStringLiteral("80"));
    const platform::Rect c = crop.editVideoClipRect();
    EXPECT_EQ(c.width(), 80);
    const RECT typed = editor->exportEditState().convertCropSize;
    // cropMargins derives the four margins from the kept rect inside the 160 x 90 clip; the typed
    // state must match them at once, with no drag or release.
    const RECT expected = EngineRecords::cropMargins(c, 160, 90);
    EXPECT_EQ(typed.left, expected.left);
    EXPECT_EQ(typed.right, expected.right);
    // The right margin is the part of the 160 pixels that lies past the rect's right edge, made
    // even by evenMargin.
    EXPECT_EQ(typed.right, EngineRecords::evenMargin(160 - c.maxX()));
    EXPECT_NEAR(overlay->getclipRectFrame().width() * scale, 80, 1) << "the overlay shows the typed width";

    const auto lines = startAndRecord({"crop"});
    // The crop call carries exactly the margins held in the export state.
    EXPECT_EQ(lines, (std::vector<std::string>{"crop " + RecordingEngine::rectText(typed)}));
}

// Every drag step writes the crop into the clip's record, as the overlay shows it.
TEST_F(EditToolsWindowTest, EachDragStepWritesTheCropIntoTheClipsRecord)
{
    openWith(smallClip(), EditVideoWindowController::ToolCrop);
    RDUICliper *overlay = editor->cliper();
    ASSERT_TRUE(overlay && overlay->isVisible());
    const platform::Rect shown = overlay->getclipRectFrame();
    // maxX/maxY is the top-right corner, because y grows upward on the overlay.
    const platform::Point corner{shown.maxX() - 2, shown.maxY() - 2};
    // The press is held through both moves, so the record is checked in the middle of the drag,
    // before any release.
    overlaytest::press(*overlay, corner);
    for (const double step : {15.0, 30.0}) {
        SCOPED_TRACE(step);
        // Each step moves left by step and down by half of it, narrowing the crop from the right
        // and the top.
        overlaytest::dragTo(*overlay, platform::Point{corner.x - step, corner.y - step / 2});
        const platform::Rect kept = editor->cropTool().editVideoClipRect();
        ASSERT_LT(kept.width(), 160) << "the drag cropped";
        // The clip's record already holds the tool's rect and margins at every step, not only
        // after the release.
        EXPECT_EQ(editor->fileData()->clipRect(), kept);
        const RECT margins = editor->fileData()->convertCropSize();
        const RECT expected = editor->cropTool().convertCropSize();
        EXPECT_EQ(margins.left, expected.left);
        EXPECT_EQ(margins.top, expected.top);
        EXPECT_EQ(margins.right, expected.right);
        EXPECT_EQ(margins.bottom, expected.bottom);
        // A corner moved left must leave a right margin above 0.
        EXPECT_GT(margins.right, 0);
    }
    overlaytest::release(*overlay, platform::Point{corner.x - 30, corner.y - 15});
}

// The volume label shows the slider's percent exactly, at every position.
TEST_F(EditToolsWindowTest, TheVolumeLabelShowsTheSlidersPercent)
{
    openWith(smallClip(), EditVideoWindowController::ToolEffect);
    EffectsTool &effects = editor->effectsTool();
    // The values run from 0 to 200, including both ends and a run of neighbouring values; each
    // must show its exact integer.
    for (const int percent : {0, 1, 29, 57, 99, 100, 113, 114, 115, 116, 199, 200}) {
        SCOPED_TRACE(percent);
        effects.volueSlider()->setValue(percent);
        EXPECT_EQ(effects.volueValueLabel()->text(), QString::number(percent));
        // The volume is the percent divided by 100, for example 57 gives 0.57.
        EXPECT_DOUBLE_EQ(effects.volume(), percent / 100.0);
    }
}

TEST_F(EditToolsWindowTest, OpeningTheCropToolShowsTheSizeUnpadded)
{
    openWith(smallClip(), EditVideoWindowController::ToolCrop);
    CropTool &crop = editor->cropTool();
    // The single digits 8 and 6 are chosen so that any padding would show in the fields when the
    // tool is opened again.
    typeInto(crop.cropWidthField(), QStringLiteral("8"));
    typeInto(crop.cropHeightField(), QStringLiteral("6"));
    ASSERT_EQ(crop.editVideoClipRect().size, (platform::Size{8, 6}));
    // Leaving for trim and coming back to crop makes the tool fill its fields again from the kept
    // rect.
    editor->cutAction();
    editor->cropAction();
    EXPECT_EQ(crop.cropWidthField()->stringValue(), QStringLiteral("8"));
    EXPECT_EQ(crop.cropHeightField()->stringValue(), QStringLiteral("6"));
}

TEST_F(EditToolsWindowTest, TurnsAndMirrorsKeepTheCropWhereItLiesOnThePicture)
{
    openWith(smallClip(), EditVideoWindowController::ToolCrop);
    RDUICliper *overlay = editor->cliper();
    CropTool &crop = editor->cropTool();
    const platform::Rect shown = overlay->getclipRectFrame();
    // The bottom-left corner is dragged 38 right and 28 up, so the crop has left and bottom
    // margins.
    overlaytest::drag(*overlay, platform::Point{shown.minX() + 2, shown.minY() + 2},
                      platform::Point{shown.minX() + 40, shown.minY() + 30});
    ASSERT_TRUE(crop.hasCrop());
    const RECT m = crop.convertCropSize();
    const platform::Rect before = crop.editVideoClipRect();
    const platform::Rect dragged = overlay->getclipRectFrame();

    // Mirrored left to right: the kept part changes sides, on the overlay as in the margins.
    editor->rotateTool().horizontalMirrorAction();
    ASSERT_TRUE(crop.hasCrop());
    const RECT mirrored = crop.convertCropSize();
    // The mirror swaps the left and right margins, within 2 for rounding, and leaves top and
    // bottom as they were.
    EXPECT_NEAR(mirrored.left, m.right, 2);
    EXPECT_NEAR(mirrored.right, m.left, 2);
    EXPECT_EQ(mirrored.top, m.top);
    EXPECT_EQ(mirrored.bottom, m.bottom);
    // On the overlay, a rect that ended at dragged.maxX starts after the mirror at the overlay's
    // width minus that value.
    EXPECT_NEAR(overlay->getclipRectFrame().minX(), overlay->frame().width() - dragged.maxX(), 1);

    // Turned right: the picture is 90 x 160 and the kept part turned with it.
    editor->rotateTool().rightRatioAction();
    // A right turn of the 160 x 90 clip gives a 90 x 160 picture, and the kept rect's width and
    // height swap.
    EXPECT_EQ(editor->videoSize(), (platform::Size{90, 160}));
    const platform::Rect turned = crop.editVideoClipRect();
    EXPECT_NEAR(turned.width(), before.height(), 0.01);
    EXPECT_NEAR(turned.height(), before.width(), 0.01);
    // The width field shows the old height formatted with no decimals and at least two digits.
    EXPECT_EQ(crop.cropWidthField()->stringValue(), QString::asprintf("%02.f", before.height()));
    EXPECT_EQ(editor->exportEditState().convertCropSize.left, crop.convertCropSize().left);
    // The overlay's share of its own width must equal the kept width's share of the turned
    // picture's 90.
    EXPECT_NEAR(overlay->getclipRectFrame().width() / overlay->frame().width(), turned.width() / 90, 0.02)
        << "the overlay is laid out again for the turned picture";
}

TEST_F(EditToolsWindowTest, EnablingTheWatermarkControlsLeavesTheCropsKeepAspectBox)
{
    openWith(smallClip(), EditVideoWindowController::ToolCrop);
    // Editing is switched off first, so the watermark call alone must not switch on the crop's
    // keep-aspect button.
    editor->enableEdit(false);
    editor->enableWaterChildView(true);
    EXPECT_FALSE(editor->cropTool().keepAspectBtn()->isEnabled());
    editor->enableEdit(true);
    // Turning editing back on is what re-enables the keep-aspect button.
    EXPECT_TRUE(editor->cropTool().keepAspectBtn()->isEnabled());
}

} // namespace

// The rotate panel's description box and reset button in their places; each text shows whole, at a
// readable size, in English, in German's longer words and in Arabic.
TEST_F(EditToolsWindowTest, RotatePanelBoxAndResetShowTheirTextsWhole)
{
    // The lambda runs once for each screenshot language, opening a fresh editor each time.
    inScreenshotLanguages([&](const QString &language) {
        SCOPED_TRACE(language.toStdString());
        openWith(smallClip(), EditVideoWindowController::ToolRotate);
        RotateTool &rotate = editor->rotateTool();
        const platform::Rect panel = editor->adjustView()->frame();
        const double w = panel.width(), h = panel.height();
        // The description box is inset 40 on both sides (width w - 80), 90 tall, and its origin
        // sits at h - 205.
        EXPECT_EQ(rotate.rotateBackImageV()->frame(), platform::makeRect(40, h - 205, w - 80, 90));
        // The reset button is 80 wide and centred: for example, a 240-wide panel gives x = 80.
        EXPECT_EQ(rotate.resetRotateBtn()->frame(), platform::makeRect((w - 80) / 2, 15, 80, 30));

        const QList<QLabel *> labels = rotate.rotateBackImageV()->findChildren<QLabel *>();
        // The box must hold exactly one label, the description text.
        ASSERT_EQ(labels.size(), 1);
        const QLabel *text = labels[0];
        EXPECT_EQ(text->text(), LanguageService::localizedStringForKey("descripationLabelstringValue"));
        EXPECT_GE(QFontInfo(text->font()).pixelSize(), 10);
        const QRectF room = text->contentsRect();
        // The text is measured word-wrapped inside the label's contents rect. The 1 and 0.5
        // tolerances allow for fractional font metrics.
        const QRectF need = QFontMetricsF(text->font()).boundingRect(room, Qt::TextWordWrap, text->text());
        EXPECT_LE(need.height(), room.height() + 1) << "the description shows whole";
        EXPECT_LE(need.width(), room.width() + 0.5);

        // The "not drawn" start makes the test fail if the reset button never paints its title.
        std::string reset = "not drawn";
        // The observer sees every text that is drawn, and keeps only the reset button's.
        platform::View::setDrawnTextObserver([&](const platform::View::DrawnText &t) {
            if (t.widget != rotate.resetRotateBtn())
                return;
            const QRectF needs = QFontMetricsF(t.font).boundingRect(t.room, t.flags, t.text);
            // The checks run in order: the wrong text, then too small a font, then not fitting. An
            // empty result means the title was right, readable and whole; each draw overwrites the
            // previous verdict.
            reset = t.text != LanguageService::localizedStringForKey("ResetBtnTitle")
                        ? "drew " + t.text.toStdString()
                    : QFontInfo(t.font).pixelSize() < 10                 ? "too small"
                    : !t.room.adjusted(-0.5, -1, 0.5, 1).contains(needs) ? "cut"
                                                                         : "";
        });
        // Grabbing the window forces a full paint, so the button draws its title while the
        // observer is installed.
        editor->window()->grab();
        // The observer captures local state by reference, so it is removed before that state goes
        // out of scope.
        platform::View::setDrawnTextObserver(nullptr);
        EXPECT_EQ(reset, "") << "the reset title shows whole";
        editor->close();
        // Flushing the deferred deletes lets the closed editor go before the next language opens
        // another one.
        TestEnvironment::processDeferredDeletes();
    });
}
