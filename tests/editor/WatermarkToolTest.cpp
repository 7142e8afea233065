// The editor's watermark tool through the window: the list, its rows and the index rules, the panel's
// time, transparency, size, font and colour controls, and what the preview player is handed.
#include "editor/tools/WatermarkTool.h"
#include "controls/ImageView.h"
#include "controls/PNQButton.h"
#include "controls/PNQScrollView.h"
#include "controls/PNQView.h"
#include "controls/RDProgressSlider.h"
#include "editor/tools/ClipRectGeometry.h"
#include "editor/tools/CropTool.h"
#include "editor/tools/QYTextFiledCenter.h"
#include "editor/tools/RDWaterView.h"
#include "editor/tools/WaterMarkCellItemView.h"
#include "media/RDMoviePlayer.h"
#include "model/HelpClass.h"
#include "model/WaterParam.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"
#include "platform/Stepper.h"
#include "platform/Window.h"
#include "tests/controls/ControlTestSupport.h"
#include "tests/editor/LoadedEditor.h"
#include "tests/support/ScreenshotLanguages.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {
using namespace editortest;

class WatermarkToolTest : public LoadedEditorTest
{
protected:
    QString picturePath()
    {
        const QString path = m_dir.filePath("logo.png");
        if (!QFile::exists(path)) {
            QImage image(40, 20, QImage::Format_ARGB32);
            image.fill(Qt::red);
            image.save(path);
        }
        return path;
    }
    WatermarkTool &tool() { return editor->watermarkTool(); }
    int previewCount() const
    {
        const auto &p = editor->watermarkTool().previewRecords();
        return int(p.images.size() + p.videos.size() + p.texts.size());
    }

    QTemporaryDir m_dir;
};

TEST_F(WatermarkToolTest, AddTickEditAndDeleteRows)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    EXPECT_TRUE(tool().textmarkBtn()->isEnabled());
    EXPECT_FALSE(tool().fontBtn()->isEnabled()); // nothing to edit yet

    tool().addTextAction();
    ASSERT_TRUE(tool().addFile(picturePath()));
    ASSERT_TRUE(tool().addFile(smallClip()));
    const auto list = editor->waterMarkList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->waterType(), WaterParam::Text);
    EXPECT_EQ(list[0]->waterText(), LanguageService::localizedStringForKey("watermarkstringValue"));
    EXPECT_EQ(list[0]->waterFontColor(), QColor(Qt::white));
    EXPECT_FALSE(list[0]->keepaspectRatio());
    EXPECT_EQ(list[1]->waterType(), WaterParam::File);
    EXPECT_FALSE(list[1]->isVideo());
    EXPECT_TRUE(list[1]->keepaspectRatio());
    EXPECT_TRUE(list[2]->isVideo());
    EXPECT_NEAR(list[2]->fileDuration(), 2.0, 0.1);
    EXPECT_EQ(list[2]->fileEndTime(), list[2]->fileDuration());
    for (const auto &item : list) {
        EXPECT_TRUE(item->selected());
        EXPECT_NEAR(item->duration(), 2.0, 0.1);
        EXPECT_GT(item->waterPercentClipRect().width(), 0);
    }
    // The picture keeps its shape in the overlay: 40 x 20.
    EXPECT_NEAR(list[1]->waterRect().width() / list[1]->waterRect().height(), 2.0, 0.01);
    EXPECT_EQ(editor->selectedWaterMarkIndex(), 2);

    // Rows: one each of its kind, the last added edited; only its file group is shown.
    const auto cells = tool().cells();
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0]->type(), WaterMarkCellItemView::TextRow);
    EXPECT_EQ(cells[1]->type(), WaterMarkCellItemView::PictureRow);
    EXPECT_EQ(cells[2]->type(), WaterMarkCellItemView::OtherFileRow);
    EXPECT_EQ(cells[1]->titleStringValue(), picturePath());
    EXPECT_TRUE(cells[2]->selected());
    EXPECT_FALSE(cells[2]->titleLabel()->isEditable()); // only a text row's title is editable
    EXPECT_FALSE(tool().fileGroupView()->isHidden());
    EXPECT_TRUE(tool().widthField()->isEnabled());
    EXPECT_FALSE(tool().fontBtn()->isEnabled());

    // The edited row is left to the overlay; the others reach the preview.
    EXPECT_TRUE(tool().previewRecords().overlayShown);
    EXPECT_EQ(previewCount(), 2);
    EXPECT_TRUE(tool().previewRecords().videos.empty());
    editor->cutAction(); // off the watermark tab the player draws every ticked row
    EXPECT_EQ(previewCount(), 3);
    EXPECT_EQ(tool().previewRecords().videos.size(), 1u);
    editor->watermarkAction();

    // Unticking the picture's row (a press on its check box, one turn later) takes it out of the preview.
    cells[1]->checkBtn()->mouseDownAction(cells[1]->checkBtn());
    TestEnvironment::processEvents();
    EXPECT_FALSE(editor->waterMarkList()[1]->selected());
    EXPECT_EQ(editor->waterMarkSelecteds().size(), 2);
    EXPECT_EQ(previewCount(), 1); // the text; the video is being edited
    for (const auto &image : tool().previewRecords().images)
        EXPECT_STRNE(image.path, picturePath().toUtf8().constData());

    // Editing the text row's title in place.
    tool().selectEditWaterItem(0);
    EXPECT_TRUE(tool().fileGroupView()->isHidden());
    EXPECT_TRUE(tool().fontBtn()->isEnabled());
    EXPECT_FALSE(tool().widthField()->isEnabled());
    WaterMarkCellItemView *textRow = tool().cells()[0];
    ASSERT_TRUE(textRow->titleLabel()->isEditable());
    QTest::mouseClick(textRow, Qt::LeftButton, {}, QPoint(120, 12)); // opens the title's field
    ASSERT_TRUE(textRow->titleLabel()->isVisibleTo(textRow));
    textRow->titleLabel()->lineEdit()->setFocus();
    textRow->titleLabel()->lineEdit()->selectAll();
    QTest::keyClicks(textRow->titleLabel()->lineEdit(), "Hello");
    EXPECT_EQ(editor->waterMarkList()[0]->waterText(), "Hello");
    EXPECT_EQ(editor->watermarkView()->waterMarkString(), "Hello");

    // Deleting: the last of three edited makes the new last one edited; the only one leaves zeros.
    tool().selectEditWaterItem(2);
    tool().deleteAction();
    EXPECT_EQ(editor->waterMarkList().size(), 2);
    EXPECT_EQ(editor->selectedWaterMarkIndex(), 1);
    tool().selectEditWaterItem(0);
    tool().deleteAction();
    EXPECT_EQ(editor->selectedWaterMarkIndex(), 0);
    EXPECT_EQ(editor->waterMarkList()[0]->waterImagePath(), picturePath());
    tool().deleteAction();
    EXPECT_TRUE(editor->waterMarkList().isEmpty());
    EXPECT_EQ(tool().widthField()->stringValue(), "00");
    EXPECT_EQ(tool().alphaField()->stringValue(), "00");
    EXPECT_TRUE(editor->watermarkView()->waterMark().isNull());
    EXPECT_FALSE(editor->watermarkView()->isVisible()) << "no overlay of a deleted row";
    EXPECT_EQ(previewCount(), 0);
}

// A file row's kind goes by its extension; a text row stays a text row (its title editable) after the
// preview has written its rendered picture and given it that picture's path.
TEST_F(WatermarkToolTest, RowKindsGoByExtensionAndTextRowsStayEditable)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    tool().addTextAction();
    editor->cutAction(); // off the tab the preview writes the text's picture
    ASSERT_TRUE(editor->waterMarkList()[0]->waterImagePath().endsWith(".png"));
    editor->watermarkAction();

    const struct
    {
        const char *name;
        int type;
    } files[] = {{"a.png", WaterMarkCellItemView::PictureRow},
                 {"b.JPEG", WaterMarkCellItemView::PictureRow},
                 {"c.tiff", WaterMarkCellItemView::PictureRow},
                 {"d.jpg", WaterMarkCellItemView::OtherFileRow},
                 {"e.GIF", WaterMarkCellItemView::OtherFileRow}};
    for (const auto &file : files)
        ASSERT_TRUE(tool().addFile(m_dir.filePath(file.name))) << file.name; // unreadable pictures are kept
    const auto cells = tool().cells();
    ASSERT_EQ(cells.size(), 6);
    EXPECT_EQ(cells[0]->type(), WaterMarkCellItemView::TextRow);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cells[i + 1]->type(), files[i].type) << files[i].name;

    tool().selectEditWaterItem(0);
    EXPECT_TRUE(tool().cells()[0]->titleLabel()->isEditable());
}

// A picture row with no place yet is shown at the picture's own size, centred (a picture larger than the
// overlay made smaller, shape kept), and the row takes that place for the file.
TEST_F(WatermarkToolTest, APictureRowWithoutAPlaceIsCentredAtItsOwnSize)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    RDWaterView *overlay = editor->watermarkView();
    const platform::Size F = overlay->frame().size;
    const QString big = m_dir.filePath("big.png");
    QImage(int(F.width) * 4, int(F.width) * 2, QImage::Format_ARGB32).save(big);
    const struct
    {
        QString path;
        platform::Size shown;
    } cases[] = {{picturePath(), {40, 20}}, {big, {F.width, F.width / 2}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto item = std::make_shared<WaterParam>();
        item->setWaterType(WaterParam::File);
        item->setWaterImagePath(c.path);
        item->setKeepaspectRatio(true);
        item->setSelected(true);
        tool().setWaterMarkList({item});
        tool().setSelectedWaterMarkIndex(0);
        tool().refreshWaterTime();

        const platform::Rect r = overlay->getclipRectFrame();
        EXPECT_NEAR(r.width(), c.shown.width, 0.01);
        EXPECT_NEAR(r.height(), c.shown.height, 0.01);
        EXPECT_NEAR(r.midX(), F.width / 2, 0.01);
        EXPECT_NEAR(r.midY(), F.height / 2, 0.01);
        const platform::Rect stored = item->waterPercentClipRect();
        EXPECT_NEAR(stored.minX(), r.minX() / F.width, 1e-4);
        EXPECT_NEAR(stored.width(), r.width() / F.width, 1e-4);
        EXPECT_EQ(tool().widthField()->stringValue(),
                  platform::qformat("%.f", stored.width() * editor->videoSize().width));
    }
}

// The edited row's kind picks the panel's group: a text's text, font and colour, or a picture's or
// video's size (and a video's part of its file); with no row the text group shows.
TEST_F(WatermarkToolTest, KindGroupsFollowTheEditedRow)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    const auto shown = [](QWidget *w) { return !w->isHidden(); };
    EXPECT_TRUE(shown(tool().fontGroupView()));
    EXPECT_FALSE(shown(tool().sizeGroupView()));
    tool().addTextAction();
    ASSERT_TRUE(tool().addFile(picturePath()));
    ASSERT_TRUE(tool().addFile(smallClip()));
    const struct
    {
        int row;
        bool font, size, file;
    } cases[] = {
        {0, true, false, false}, {1, false, true, false}, {2, false, true, true}, {0, true, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        tool().selectEditWaterItem(c.row);
        EXPECT_EQ(shown(tool().fontGroupView()), c.font);
        EXPECT_EQ(shown(tool().sizeGroupView()), c.size);
        EXPECT_EQ(shown(tool().fileGroupView()), c.file);
        EXPECT_EQ(tool().waterContentTextField()->isEnabled(), c.font);
        EXPECT_EQ(tool().widthField()->isEnabled(), c.size);
    }
    // The list's buttons are image buttons; the default button answers while a row can be edited.
    EXPECT_FALSE(tool().textmarkBtn()->normalImage().isNull());
    EXPECT_FALSE(tool().deletedmarkBtn()->normalImage().isNull());
    EXPECT_EQ(tool().defaultBtn()->contentTitle(),
              LanguageService::localizedStringForKey("watermarkDefaultBtnTitle"));
    EXPECT_TRUE(tool().defaultBtn()->isEnabled());
    while (!editor->waterMarkList().isEmpty())
        tool().deleteAction();
    EXPECT_FALSE(tool().defaultBtn()->isEnabled());
    EXPECT_TRUE(shown(tool().fontGroupView()));
}

// The panel's text field edits the edited text row live: the overlay, the row, the record and the
// controller's own watermark record follow each keystroke; an empty text hides the overlay.
TEST_F(WatermarkToolTest, TextFieldEditsTheEditedTextLive)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    tool().addTextAction();
    platform::TextField *field = tool().waterContentTextField();
    EXPECT_EQ(field->stringValue(), LanguageService::localizedStringForKey("watermarkstringValue"));
    QLineEdit *edit = field->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // What the row draws as the window repaints by itself (no grab, which would draw everything anew).
    TestEnvironment::processEvents();
    QStringList rowDrew;
    const QWidget *row = tool().cells()[0];
    platform::View::setDrawnTextObserver([&](const platform::View::DrawnText &t) {
        if (t.widget == row)
            rowDrew << t.text;
    });
    QTest::keyClicks(edit, "Live text");
    TestEnvironment::processEvents();
    platform::View::setDrawnTextObserver(nullptr);
    EXPECT_EQ(rowDrew.value(rowDrew.size() - 1).toStdString(), "Live text")
        << rowDrew.join(u'|').toStdString();
    const WaterParam &item = *editor->waterMarkList()[0];
    EXPECT_EQ(item.waterText(), "Live text");
    EXPECT_EQ(tool().cells()[0]->titleStringValue(), "Live text");
    EXPECT_EQ(editor->watermarkView()->waterMarkString(), "Live text");
    ASSERT_TRUE(editor->waterParam());
    EXPECT_EQ(editor->waterParam()->waterText(), "Live text");
    EXPECT_EQ(editor->waterParam()->waterRect(), editor->watermarkView()->getclipRectFrame());
    EXPECT_TRUE(editor->watermarkView()->isVisible());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_FALSE(editor->watermarkView()->isVisible());
}

// A text's rectangle is as wide as its measured text after a typed edit, in the panel's field or in the
// row; a font chosen in the font panel gives it 10 points more.
TEST_F(WatermarkToolTest, ATextsRectangleFitsItsMeasuredText)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    tool().addTextAction();
    RDWaterView *overlay = editor->watermarkView();
    const auto measured = [overlay] {
        return QYTextFiledCenter::fittedSize(overlay->waterMarkString(), overlay->shownFont(),
                                             overlay->frame().width(), overlay->frame().height())
            .width();
    };
    QLineEdit *edit = tool().waterContentTextField()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "Fits");
    EXPECT_NEAR(overlay->getclipRectFrame().width(), measured(), 0.01) << "typed in the panel";
    tool().cells()[0]->setSelected(true);
    tool().editRowText(QStringLiteral("Fits the row"), 0);
    EXPECT_NEAR(overlay->getclipRectFrame().width(), measured(), 0.01) << "typed in the row";

    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPixelSize(20);
    TestEnvironment::scriptedPanels().answerFontPanel(chosen);
    tool().actionwaterFontBtn();
    EXPECT_NEAR(overlay->getclipRectFrame().width(), measured() + 10, 0.01) << "a new font";
}

// A text's rectangle is as tall as its letters in every script, as the Arabic interface's own font
// draws them (its line spacing is twice its letters' height): the picture the export lays over the
// video has its letters inside, none cut, and an Arabic text fills most of it.
TEST_F(WatermarkToolTest, ATextsRectangleIsAsTallAsItsLetters)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    tool().addTextAction();
    RDWaterView *overlay = editor->watermarkView();
    struct Case
    {
        const char *font;
        QString text;
        bool filled; // no letter below the line: the letters fill the rectangle
    };
    const Case cases[] = {{"Muna", QString::fromUtf8("\u0627\u0643\u062a\u0628 \u0646\u0635\u0643"), true},
                          {"Muna", QStringLiteral("Typing"), false},
                          {".AppleSystemUIFont", QStringLiteral("Your text here"), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QFont chosen = platform::FontAlias::fontNamed(c.font, 30).value_or(QFont());
        TestEnvironment::scriptedPanels().answerFontPanel(chosen);
        tool().actionwaterFontBtn();
        tool().cells()[0]->setSelected(true);
        tool().editRowText(c.text, 0);
        overlay->repaint();
        const double letters = QFontMetricsF(overlay->shownFont()).tightBoundingRect(c.text).height();
        const double height = overlay->getclipRectFrame().height();
        EXPECT_GE(height, letters);
        if (c.filled) {
            EXPECT_GE(letters / height, 0.75) << letters << " of " << height;
        }

        const QImage picture = editor->waterMarkList()[0]->waterImage();
        ASSERT_FALSE(picture.isNull());
        int top = picture.height(), bottom = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) > 0) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(bottom, 0);
        EXPECT_GT(top, 0) << "letters cut at the top";
        EXPECT_LT(bottom, picture.height() - 1) << "letters cut at the bottom";
        if (c.filled) {
            EXPECT_GE(double(bottom - top + 1) / picture.height(), 0.75) << top << ".." << bottom;
        }
    }
}

// A drag step moves the size fields at once, not only the release.
TEST_F(WatermarkToolTest, SizeFieldsFollowEveryDragStep)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    ASSERT_TRUE(tool().addFile(picturePath()));
    RDWaterView *overlay = editor->watermarkView();
    const QString before = tool().widthField()->stringValue();
    const platform::Rect r = overlay->getclipRectFrame();
    overlay->setClipRect(platform::makeRect(r.minX(), r.minY(), r.width() / 2, r.height() / 2));
    tool().actionMouseMovedForWaterViewBlock(overlay, platform::Rect{});
    EXPECT_NE(tool().widthField()->stringValue(), before);
    EXPECT_EQ(tool().widthField()->stringValue(),
              QString::asprintf("%.f", editor->waterMarkList()[0]->waterPercentClipRect().width() * 160));
}

// The size fields show a picture's four-digit size whole (a 1080 wide picture showed as "080").
TEST_F(WatermarkToolTest, SizeFieldsShowAFourDigitSizeWhole)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    for (platform::TextField *field : {tool().widthField(), tool().heightField()}) {
        const QLineEdit *edit = field->lineEdit();
        // A line edit keeps 2 pixels free on either side of its text.
        const int room = edit->contentsRect().width() - 4;
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(QStringLiteral("3840")), room);
    }
}

// A row's title starts at x 34 beside the check box: 18 high in the interface's 13-point font, or its
// set font's size + 5; the colours and fills the list sets are the ones drawn.
TEST_F(WatermarkToolTest, RowTitleFontAndColoursAreSettable)
{
    WaterMarkCellItemView row(platform::makeRect(0, 0, 200, 24));
    EXPECT_EQ(row.titleLabel()->frame(), platform::makeRect(34, 3, 166, 18));
    EXPECT_FALSE(row.titleFont());
    QFont big = platform::FontAlias::systemFont(13);
    big.setPointSizeF(15);
    row.setTitleFont(big);
    EXPECT_EQ(row.titleLabel()->frame(), platform::makeRect(34, 2, 166, 20));
    row.setNormalTextColor(Qt::red);
    row.setSelectTextColor(Qt::blue);
    row.setSelectedBackgroundColor(Qt::green);
    const auto titleColour = [&] { return row.titleLabel()->lineEdit()->palette().color(QPalette::Text); };
    EXPECT_EQ(titleColour(), QColor(Qt::red));
    row.setSelected(true);
    EXPECT_EQ(titleColour(), QColor(Qt::blue));
    EXPECT_EQ(row.grab().toImage().pixelColor(190, 2), QColor(Qt::green));
}

// A row's check box toggles one turn after a press and only while the row is enabled; only a selected
// text row's title opens for editing, and deselecting the row closes it.
TEST_F(WatermarkToolTest, RowCheckBoxAndTitleEditing)
{
    platform::Window window(platform::Size{300, 100});
    auto *row = new WaterMarkCellItemView(platform::makeRect(0, 0, 200, 24), window.contentView());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    row->setRow(3);
    QList<std::pair<bool, int>> reports;
    row->CheckWateMarkBlock = [&](bool checked, int r) { reports.append({checked, r}); };
    const auto press = [&] {
        row->checkBtn()->mouseDownAction(row->checkBtn());
        TestEnvironment::processEvents();
    };
    row->setEnabledRow(false);
    press();
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_FALSE(row->check());
    row->setEnabledRow(true);
    row->checkBtn()->mouseDownAction(row->checkBtn());
    EXPECT_TRUE(reports.isEmpty()) << "not at once";
    TestEnvironment::processEvents();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], std::make_pair(true, 3));
    EXPECT_TRUE(row->check());
    EXPECT_TRUE(row->checkBtn()->selected());

    for (int type : {WaterMarkCellItemView::PictureRow, WaterMarkCellItemView::OtherFileRow}) {
        row->setType(type);
        row->setSelected(true);
        EXPECT_FALSE(row->titleLabel()->isEditable()) << type;
    }
    row->setType(WaterMarkCellItemView::TextRow);
    row->setSelected(true);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(120, 12));
    ASSERT_TRUE(row->titleLabel()->isVisibleTo(row)) << "the title opens for editing";
    ASSERT_TRUE(row->titleLabel()->lineEdit()->hasFocus());
    row->setSelected(false);
    EXPECT_FALSE(row->titleLabel()->isEditable());
    EXPECT_FALSE(row->titleLabel()->isVisibleTo(row));
    EXPECT_FALSE(row->titleLabel()->lineEdit()->hasFocus());
}

// Turning the crop's keep-aspect on restarts the crop only: the watermarks, and the edited text's
// picture that the file gets, stay.
TEST_F(WatermarkToolTest, CropKeepAspectLeavesTheWatermarks)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    tool().addTextAction();
    TestEnvironment::processEvents();
    editor->cropAction();
    editor->cropTool().keepAspectAction();
    editor->watermarkAction();
    TestEnvironment::processEvents();
    editor->watermarkView()->repaint();
    const WaterParam &item = *editor->waterMarkList()[0];
    EXPECT_EQ(editor->watermarkView()->waterMarkString(), item.waterText());
    EXPECT_FALSE(item.waterText().trimmed().isEmpty());
    EXPECT_EQ(editor->watermarkView()->getclipRectFrame().width(),
              item.waterPercentClipRect().width() * editor->watermarkView()->frame().width());
}

// The overlay draws the edited watermark, with its frame: what it shows, how big, and whether any of it
// is painted (the frame is white, a picture red, a text in its colour).
struct OverlayLook
{
    bool visible = false;
    platform::Rect rect;
    int painted = 0;
};

OverlayLook lookAt(RDWaterView *overlay)
{
    OverlayLook look;
    look.visible = overlay->isVisible();
    look.rect = overlay->getclipRectFrame();
    const QImage image = overlay->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++look.painted;
    return look;
}

// As a user does it, by the panel's buttons: after a delete (the last row, or every row of several) the
// next watermark added is drawn with its frame, whatever its kind.
TEST_F(WatermarkToolTest, TheEditedWatermarkIsDrawnAfterADeleteAndAnAdd)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    RDWaterView *overlay = editor->watermarkView();
    ASSERT_TRUE(overlay);
    const auto addPicture = [&] {
        TestEnvironment::scriptedPanels().answerOpenPanel({picturePath()});
        clickButton(tool().imagemarkBtn());
    };
    const auto expectDrawn = [&](const char *what) {
        SCOPED_TRACE(what);
        const OverlayLook look = lookAt(overlay);
        EXPECT_TRUE(look.visible);
        EXPECT_GT(look.rect.width(), 10);
        EXPECT_GT(look.rect.height(), 10);
        EXPECT_GT(look.painted, 2 * (look.rect.width() + look.rect.height())) << "the frame and what it holds";
    };

    addPicture();
    ASSERT_EQ(tool().waterMarkList().size(), 1);
    expectDrawn("a first picture");
    clickButton(tool().deletedmarkBtn());
    ASSERT_TRUE(tool().waterMarkList().isEmpty());
    clickButton(tool().textmarkBtn());
    expectDrawn("a text after the picture's delete");
    clickButton(tool().deletedmarkBtn());
    addPicture();
    expectDrawn("a picture after the text's delete");
    EXPECT_FALSE(overlay->waterMark().isNull());

    // Five text rows, all deleted, then a picture.
    clickButton(tool().deletedmarkBtn());
    for (int i = 0; i < 5; ++i)
        clickButton(tool().textmarkBtn());
    ASSERT_EQ(tool().waterMarkList().size(), 5);
    for (int i = 0; i < 5; ++i)
        clickButton(tool().deletedmarkBtn());
    ASSERT_TRUE(tool().waterMarkList().isEmpty());
    addPicture();
    expectDrawn("a picture after five texts were deleted");
    seek(1.0);
    TestEnvironment::processEvents();
    expectDrawn("after a seek");
}

TEST_F(WatermarkToolTest, ADeletedWatermarkLeavesThePreviewAtOnce)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    auto redness = [&] {
        std::vector<uint8_t> bgra(160 * 90 * 4);
        int w = 160, h = 90;
        EXPECT_TRUE(editor->rdPlayer()->Snapshot(&w, &h, bgra.data()));
        double sum = 0;
        for (size_t i = 0; i + 3 < bgra.size(); i += 4)
            sum += int(bgra[i + 2]) - int(bgra[i + 1]);
        return sum / (w * h);
    };
    ASSERT_TRUE(tool().addFile(picturePath()));
    RDWaterView *overlay = editor->watermarkView();
    overlay->setClipRect(platform::makeRect(0, 0, overlay->frame().width(), overlay->frame().height()));
    tool().actionMouseMoveEndForWaterViewBlock(overlay, platform::Rect{});
    tool().addTextAction(); // the picture is now drawn by the player, the text by the overlay
    EXPECT_GT(redness(), 60) << "the red picture covers the preview";

    tool().selectEditWaterItem(0); // the picture is edited: the overlay shows it
    EXPECT_FALSE(overlay->waterMark().isNull());
    tool().deleteAction();
    EXPECT_TRUE(overlay->waterMark().isNull()) << "the overlay shows the text row now";
    EXPECT_LT(redness(), 10) << "gone from the preview at once";
    editor->cutAction();
    EXPECT_LT(redness(), 10) << "on every tab";
    EXPECT_EQ(previewCount(), 1) << "the text only";
}

TEST_F(WatermarkToolTest, TimesSizeTransparencyFontAndColour)
{
    openWith(longClip(), EditVideoWindowController::ToolWatermark);
    ASSERT_TRUE(tool().addFile(picturePath()));
    tool().addTextAction();
    tool().selectEditWaterItem(0);
    WaterParam &picture = *editor->waterMarkList()[0];

    // Typed start 00 01 30 25 is 90.25 s; the duration left runs to the clip's end.
    const auto start = tool().timeGroup(WatermarkTool::Start).fields();
    typeInto(start[3], "25");
    typeInto(start[2], "30");
    typeInto(start[1], "01");
    EXPECT_FLOAT_EQ(picture.startTime(), 90.25f);
    // The start shortened the duration, and its fields say so: a later edit of them is taken.
    EXPECT_FLOAT_EQ(picture.duration(), 35.25f);
    EXPECT_FLOAT_EQ(tool().timeGroup(WatermarkTool::Duration).seconds(), 35.25f);
    typeInto(tool().timeGroup(WatermarkTool::Duration).fields()[3], "00");
    EXPECT_FLOAT_EQ(picture.duration(), 35.0f);
    EXPECT_TRUE(TestEnvironment::scriptedPanels().alerts().isEmpty());
    // A start past the clip's end is refused with an alert; the record keeps 90.25.
    TestEnvironment::scriptedPanels().answerAlert(0);
    typeInto(start[0], "01");
    EXPECT_FLOAT_EQ(picture.startTime(), 90.25f);
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().size(), 1);
    start[0]->setStringValue("00");

    // The stepper acts on the clicked field: seconds up to 59, hundredths up to 99.
    tool().primeTimeStepper(start[3]);
    EXPECT_EQ(tool().timeStepper(WatermarkTool::Start)->maxValue(), 99);
    tool().primeTimeStepper(start[2]);
    EXPECT_EQ(tool().timeStepper(WatermarkTool::Start)->maxValue(), 59);
    tool().timeStepper(WatermarkTool::Start)->stepUp();
    EXPECT_FLOAT_EQ(picture.startTime(), 91.25f);
    EXPECT_EQ(start[2]->stringValue(), "31");

    // Transparency through the field and the slider; the other watermark stays in the preview.
    typeInto(tool().alphaField(), "50");
    EXPECT_EQ(picture.waterAlph(), 50);
    EXPECT_FLOAT_EQ(tool().alphaSlider()->progress(), 0.5f);
    EXPECT_EQ(editor->watermarkView()->waterMarkAlph(), 50);
    // The slider's handlers: press, move and release.
    tool().actionMouseDownForProgressSliderBlock(tool().alphaSlider(), 0.5f);
    tool().actionProgressForProgressSliderBlock(tool().alphaSlider(), 0.3f);
    tool().actionMouseUpForProgressSliderBlock(tool().alphaSlider(), 0.3f);
    EXPECT_EQ(picture.waterAlph(), 30);
    EXPECT_EQ(previewCount(), 1);

    // The size fields show and take video pixels, as the crop fields do; the record keeps fractions,
    // the overlay follows them.
    const platform::Rect before = picture.waterPercentClipRect();
    const platform::Size video = editor->videoSize();
    const double overlayWidth = editor->watermarkView()->frame().width();
    EXPECT_EQ(tool().widthField()->stringValue(), QString::asprintf("%.f", before.width() * video.width));
    typeInto(tool().widthField(), "30");
    EXPECT_NEAR(picture.waterPercentClipRect().width(), 30 / video.width, 1e-6);
    EXPECT_EQ(picture.waterPercentClipRect().minX(), before.minX());
    EXPECT_NEAR(picture.waterPercentClipRect().height(), 15 / video.height, 1e-6)
        << "keep aspect is on for a picture: the 40 x 20 logo's shape";
    EXPECT_EQ(tool().widthField()->stringValue(), "30");
    EXPECT_NEAR(picture.waterRect().width(), 30 / video.width * overlayWidth, 1e-3);
    // A window of another size keeps the place and size on the picture.
    editor->window()->setFrame(platform::makeRect(0, 0, 1300, 900));
    editor->changesize(nullptr);
    EXPECT_NEAR(picture.waterPercentClipRect().width(), 30 / video.width, 1e-6);
    EXPECT_NEAR(editor->watermarkView()->getclipRectFrame().width() /
                    editor->watermarkView()->frame().width(),
                30 / video.width, 0.01);
    editor->cutAction();
    ASSERT_EQ(tool().previewRecords().images.size() + tool().previewRecords().texts.size(), 2u);
    editor->watermarkAction();

    // Font and colour of the text row through the panels.
    tool().selectEditWaterItem(1);
    WaterParam &text = *editor->waterMarkList()[1];
    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPixelSize(40);
    TestEnvironment::scriptedPanels().answerFontPanel(chosen);
    tool().actionwaterFontBtn();
    EXPECT_EQ(text.waterFontName(), chosen.family());
    EXPECT_EQ(text.waterFontSize(), 40);
    EXPECT_EQ(editor->watermarkView()->waterMarkFont().family(), chosen.family());
    TestEnvironment::scriptedPanels().answerColorPanel(QColor(Qt::red));
    tool().actionColorBtn();
    EXPECT_EQ(text.waterFontColor(), QColor(Qt::red));
    EXPECT_EQ(editor->watermarkView()->waterMarkColor(), QColor(Qt::red));
    // A cancelled panel changes nothing.
    TestEnvironment::scriptedPanels().answerColorPanel(std::nullopt);
    tool().actionColorBtn();
    EXPECT_EQ(text.waterFontColor(), QColor(Qt::red));
}

TEST_F(WatermarkToolTest, RefreshingThePlayerViewShowsTheEditedWatermarkAgain)
{
    openWith(longClip(), EditVideoWindowController::ToolWatermark);
    ASSERT_TRUE(tool().addFile(picturePath()));
    tool().selectEditWaterItem(0);
    WaterParam &picture = *editor->waterMarkList()[0];
    // Changed behind the panel's back: the fields and the overlay still show the old values.
    picture.setStartTime(12.5f);
    picture.setDuration(4.25f);
    picture.setWaterAlph(60);
    ASSERT_NE(tool().timeGroup(WatermarkTool::Start).seconds(), 12.5f);

    editor->refreshPlayerView();
    EXPECT_FLOAT_EQ(tool().timeGroup(WatermarkTool::Start).seconds(), 12.5f);
    EXPECT_FLOAT_EQ(tool().timeGroup(WatermarkTool::Duration).seconds(), 4.25f);
    EXPECT_EQ(tool().alphaField()->stringValue(), "60");
    ASSERT_TRUE(editor->watermarkView());
    EXPECT_EQ(editor->watermarkView()->waterMarkAlph(), 60) << "the new overlay shows the transparency";
}

TEST_F(WatermarkToolTest, TheOverlayLiesOverThePictureAfterTheMusicTab)
{
    // The music tab plays the picture elsewhere; coming back must not lay the picture over the overlay,
    // whether the window opened on the music tab (its launcher tile) or went there later.
    openWith(smallClip(), EditVideoWindowController::ToolMusic);
    const auto overlayOnTop = [this] {
        RDWaterView *overlay = editor->watermarkView();
        if (!overlay || !overlay->isVisible() || !overlay->parentWidget())
            return false;
        QWidget *top = overlay->parentWidget()->childAt(overlay->geometry().center());
        return top == overlay || overlay->isAncestorOf(top);
    };
    editor->watermarkAction();
    tool().addTextAction();
    TestEnvironment::processEvents();
    EXPECT_TRUE(overlayOnTop()) << "opened on the music tab";
    editor->addmusicAction();
    editor->watermarkAction();
    TestEnvironment::processEvents();
    EXPECT_TRUE(overlayOnTop()) << "back from the music tab";
}

TEST_F(WatermarkToolTest, ThePreviewLogsWhetherItTookEachWatermark)
{
    openWith(longClip(), EditVideoWindowController::ToolWatermark);
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.png");
    ASSERT_TRUE(QFile::copy(picturePath(), copy));
    ASSERT_TRUE(tool().addFile(copy));
    ASSERT_TRUE(tool().addFile(picturePath()));
    platform::LogCapture log;
    tool().selectEditWaterItem(1); // the overlay shows row 1; row 0 goes to the player
    EXPECT_TRUE(log.contains("suc:1"));
    EXPECT_FALSE(log.contains("suc:0"));

    // The file went away behind the editor's back: the player refuses it and says so.
    ASSERT_TRUE(QFile::remove(copy));
    log.clear();
    tool().selectEditWaterItem(1);
    EXPECT_TRUE(log.contains("suc:0"));
}

TEST_F(WatermarkToolTest, UnusableFilesAreRefusedAndUsableOnesTakenWhereTheyAreChosen)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    // A path longer than the record's field.
    TestEnvironment::scriptedPanels().answerAlert(0);
    EXPECT_FALSE(tool().addFile(QString(300, QLatin1Char('a')) + ".png"));
    // A file without a picture: no still, no length, no division by zero.
    const QString bogus = m_dir.filePath("noise.mp4");
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    TestEnvironment::scriptedPanels().answerAlert(0);
    EXPECT_FALSE(tool().addFile(bogus));
    EXPECT_TRUE(editor->waterMarkList().isEmpty());
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().size(), 2);

    // The open panel: of three files chosen, the last one is added; cancelling adds nothing.
    TestEnvironment::scriptedPanels().answerOpenPanel({smallClip(), smallClip(), picturePath()});
    tool().addFileAction();
    ASSERT_EQ(editor->waterMarkList().size(), 1);
    EXPECT_EQ(editor->waterMarkList()[0]->waterImagePath(), picturePath());
    TestEnvironment::scriptedPanels().answerOpenPanel({});
    tool().addFileAction();
    EXPECT_EQ(editor->waterMarkList().size(), 1);
    // WebM is offered for a video watermark, and taken as one.
    EXPECT_TRUE(TestEnvironment::scriptedPanels().openPanels().last().allowedExtensions.contains("webm"));
    fixture::Spec webm;
    webm.videoCodec = "libvpx-vp9";
    webm.audio[0].codec = "libopus";
    TestEnvironment::scriptedPanels().answerOpenPanel(
        {QString::fromStdString(fixture::sharedFixture("watermark.webm", webm))});
    tool().addFileAction();
    ASSERT_EQ(editor->waterMarkList().size(), 2);
    EXPECT_TRUE(editor->waterMarkList()[1]->isVideo());
    EXPECT_TRUE(WatermarkTool::isPictureFile("a.GIF"));
    EXPECT_FALSE(WatermarkTool::isPictureFile("a.MP4"));
}

// A text file named .png, picked by the picture button, stays a row but is not handed to the preview
// player: the player's picture chain would fail whole and stop showing every other edit.
TEST_F(WatermarkToolTest, AFileNamedAsAPictureThatIsNoneIsLeftOutOfThePreview)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    const QString bogus = m_dir.filePath("text.png");
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture\n");
    file.close();
    TestEnvironment::scriptedPanels().answerOpenPanel({bogus});
    clickButton(tool().imagemarkBtn());
    TestEnvironment::scriptedPanels().answerOpenPanel({picturePath()});
    clickButton(tool().imagemarkBtn());
    ASSERT_EQ(tool().waterMarkList().size(), 2);
    editor->cutAction(); // off the tab, every ticked row goes to the player
    const auto &images = tool().previewRecords().images;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(images[0].path), picturePath());
}

} // namespace

// Not part of the suite: the watermark panel with a text and a picture row, each edited, in English,
// German and Arabic, grabbed to PNGs in $VW_SCREENSHOT_DIR for a look under Xvfb:
//   VW_SCREENSHOT_DIR=/tmp/shots xvfb-run -a env QT_QPA_PLATFORM=xcb build/bin/test_editor
//     --gtest_also_run_disabled_tests --gtest_filter='*WatermarkPanelScreenshot*'
TEST_F(WatermarkToolTest, DISABLED_WatermarkPanelScreenshot)
{
    const QString folder = qEnvironmentVariable("VW_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty());
    inScreenshotLanguages([&](const QString &code) {
        openWith(smallClip(), EditVideoWindowController::ToolWatermark);
        tool().addTextAction();
        ASSERT_TRUE(tool().addFile(picturePath()));
        ASSERT_TRUE(tool().addFile(smallClip()));
        for (const int row : {0, 1, 2}) {
            tool().selectEditWaterItem(row);
            QTest::qWait(500);
            EXPECT_TRUE(editor->window()->grab().save(
                folder + QStringLiteral("/watermark-%1-%2.png").arg(code).arg(row)));
        }
        editor->close();
        TestEnvironment::processDeferredDeletes();
    });
}

// A video watermark's still is taken when it is added; dragging the transparency slider over it (every
// step refreshes the panel and the overlay) does not open the file again.
TEST_F(WatermarkToolTest, DraggingTheTransparencyOverAVideoWatermarkOpensItsFileOnce)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    QStringList opened;
    WatermarkTool::setFrameGrabber([&](const QString &path, float &duration) {
        opened << path;
        return WatermarkTool::getWaterImageWithPath(path, duration);
    });
    struct Restore
    {
        ~Restore() { WatermarkTool::setFrameGrabber({}); }
    } restore;

    const QString video = smallClip();
    ASSERT_TRUE(tool().addFile(video));
    EXPECT_EQ(opened, QStringList{video});
    EXPECT_FALSE(editor->watermarkView()->waterMark().isNull()) << "the overlay shows its first frame";

    RDProgressSlider *slider = tool().alphaSlider();
    const double y = slider->frame().height() / 2;
    controltest::press(slider, 0, y);
    for (int x = 2; x <= int(slider->frame().width()); x += 2)
        controltest::drag(slider, x, y);
    controltest::release(slider, slider->frame().width(), y);
    WaterParam &item = *editor->waterMarkList().at(0);
    EXPECT_EQ(item.waterAlph(), 100) << "the drag reached the end";
    EXPECT_EQ(opened.size(), 1) << "opened again " << opened.size() - 1 << " times";
    EXPECT_FALSE(editor->watermarkView()->waterMark().isNull());
}

// With keep aspect ticked, a typed width sets the height to the picture's shape, and a stepped height
// the width; the overlay and what the file is handed keep that shape. Unticked, the sides are free.
TEST_F(WatermarkToolTest, KeepAspectKeepsThePicturesShape)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark); // 160 x 90
    ASSERT_TRUE(tool().addFile(picturePath()));                      // 40 x 20
    WaterParam &item = *editor->waterMarkList().at(0);
    ASSERT_TRUE(item.keepaspectRatio());
    const platform::Size video = editor->videoSize();
    const auto pixels = [&] {
        const platform::Rect p = item.waterPercentClipRect();
        return platform::Size{p.width() * video.width, p.height() * video.height};
    };

    typeInto(tool().widthField(), "60");
    EXPECT_NEAR(pixels().width, 60, 1e-6);
    EXPECT_NEAR(pixels().height, 30, 1e-6);
    EXPECT_EQ(tool().heightField()->stringValue(), "30");
    tool().heightStepper()->stepUp();
    EXPECT_NEAR(pixels().height, 31, 1e-6);
    EXPECT_NEAR(pixels().width, 62, 1e-6);
    EXPECT_EQ(tool().widthField()->stringValue(), "62");
    // Too wide for the picture: both sides shrink together.
    typeInto(tool().widthField(), "400");
    EXPECT_NEAR(pixels().width / pixels().height, 2.0, 1e-6);
    EXPECT_LE(pixels().height, video.height + 1e-6);
    EXPECT_LE(pixels().width, video.width + 1e-6);
    typeInto(tool().widthField(), "60");

    // The overlay shows it at that shape, and so does the record the file gets.
    const platform::Rect shown = editor->watermarkView()->getclipRectFrame();
    const platform::Size overlay = editor->watermarkView()->frame().size;
    EXPECT_NEAR((shown.width() / overlay.width * video.width) /
                    (shown.height() / overlay.height * video.height),
                2.0, 0.02);
    editor->cutAction();
    ASSERT_EQ(tool().previewRecords().images.size(), 1u);
    const RECT r = tool().previewRecords().images[0].rect;
    EXPECT_NEAR(double(r.right - r.left) / double(r.bottom - r.top), 2.0, 0.1);
    editor->watermarkAction();

    // Unticked: a typed width leaves the height.
    tool().keepAspectAction();
    ASSERT_FALSE(item.keepaspectRatio());
    typeInto(tool().widthField(), "80");
    EXPECT_NEAR(pixels().width, 80, 1e-6);
    EXPECT_NEAR(pixels().height, 30, 1e-6);
}

// Ticking keep aspect again reshapes a stretched picture in the overlay; the file gets that shape too,
// and the size fields show it.
TEST_F(WatermarkToolTest, TickingKeepAspectGivesTheFileTheShapeTheOverlayShows)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark); // 160 x 90
    ASSERT_TRUE(tool().addFile(picturePath()));                      // 40 x 20
    WaterParam &item = *editor->waterMarkList().at(0);
    typeInto(tool().heightField(), "40"); // 80 x 40 pixels
    tool().keepAspectAction();
    typeInto(tool().widthField(), "140"); // stretched to 140 x 40
    ASSERT_FALSE(item.keepaspectRatio());

    tool().keepAspectAction();
    ASSERT_TRUE(item.keepaspectRatio());
    RDWaterView *overlay = editor->watermarkView();
    const platform::Rect shown =
        ClipRectGeometry::fractionOf(overlay->getclipRectFrame(), overlay->frame().size);
    const platform::Rect stored = item.waterPercentClipRect();
    EXPECT_NEAR(stored.width(), shown.width(), 1e-3);
    EXPECT_NEAR(stored.height(), shown.height(), 1e-3);
    const platform::Size video = editor->videoSize();
    EXPECT_NEAR(stored.width() * video.width / (stored.height() * video.height), 2.0, 0.05);
    EXPECT_EQ(tool().widthField()->stringValue(), platform::qformat("%.f", stored.width() * video.width));

    editor->cutAction(); // off the tab the player draws the row as the file gets it
    ASSERT_EQ(tool().previewRecords().images.size(), 1u);
    const RECT r = tool().previewRecords().images[0].rect;
    EXPECT_NEAR(double(r.right - r.left) / double(r.bottom - r.top), 2.0, 0.06);
}

// The panel's pieces: the overlay starts in Tahoma with nothing selected; the list is white in a thin
// light-grey frame; the four time rows and the transparency row have frames of their own; a row click
// acts one main-queue turn later; a font change records the panel's width; the editor's own record's
// transparency slider sets the record and the overlay, and a resize sets it from the record.
TEST_F(WatermarkToolTest, OverlayListFramesRowClickFontAndTheEditorsOwnTransparency)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    EXPECT_EQ(editor->watermarkView()->waterMarkFont().family(), QStringLiteral("Tahoma"));
    PNQView *list = tool().watermarkFileListView();
    EXPECT_EQ(list->backGroundColor(), QColor(Qt::white));
    EXPECT_EQ(list->bordColor(), QColor(214, 212, 212));
    EXPECT_EQ(list->borderWidth(), 1);
    EXPECT_EQ(list->cornerRadius(), 4);
    EXPECT_EQ(tool().groupFrames().size(), 5);

    tool().addTextAction();
    tool().addTextAction();
    ASSERT_EQ(tool().selectedWaterMarkIndex(), 1);
    QTest::mouseClick(tool().cells().at(0), Qt::LeftButton, Qt::NoModifier, QPoint(150, 12));
    EXPECT_EQ(tool().selectedWaterMarkIndex(), 1) << "not at once";
    TestEnvironment::processEvents();
    EXPECT_EQ(tool().selectedWaterMarkIndex(), 0);

    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPixelSize(24);
    TestEnvironment::scriptedPanels().answerFontPanel(chosen);
    tool().actionwaterFontBtn();
    EXPECT_EQ(tool().editedItem()->waterViewFrameWidth(), float(editor->waterView()->frame().width()));

    ASSERT_TRUE(editor->waterParam());
    tool().waterAlphSlider()->setValue(40);
    EXPECT_EQ(editor->waterParam()->waterAlph(), 40);
    editor->waterParam()->setWaterAlph(25);
    editor->window()->setFrame(platform::makeRect(0, 0, 1200, 850));
    editor->changesize(nullptr);
    EXPECT_EQ(tool().waterAlphSlider()->value(), 25);
    EXPECT_FALSE(tool().waterAlphSlider()->isVisibleTo(editor->waterView())) << "not laid out in the panel";
}

// The list scrolls to its document's origin, where the row added last lies: with more rows than the
// list shows, the new row (the edited one) is in sight.
TEST_F(WatermarkToolTest, ANewWatermarksRowIsInSight)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    PNQScrollView *list = tool().waterMarkListScrollView();
    for (int added = 1; added <= 6; ++added) {
        SCOPED_TRACE(added);
        tool().addTextAction();
        TestEnvironment::processEvents();
        ASSERT_EQ(editor->waterMarkList().size(), added);
        ASSERT_EQ(tool().selectedWaterMarkIndex(), added - 1) << "the new row is the edited one";
        WaterMarkCellItemView *row = tool().cells().at(added - 1);
        const QRect shown(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
        EXPECT_TRUE(list->viewport()->rect().contains(shown))
            << "row at " << shown.y() << " in a list " << list->viewport()->height() << " high";
    }
    EXPECT_GT(6 * 24, list->viewport()->height()) << "more rows than the list shows";
}

// A window opened on another tab lays the list out while it is hidden: shown later, the empty list
// had a document taller than its view, and a scroll bar.
TEST_F(WatermarkToolTest, AListLaidOutWhileHiddenFitsItsViewWhenShown)
{
    openWith(smallClip(), EditVideoWindowController::ToolCrop);
    editor->watermarkAction();
    TestEnvironment::processEvents();
    const PNQScrollView *list = tool().waterMarkListScrollView();
    EXPECT_LE(tool().waterMarkScrollDocumentView()->frame().height(), list->viewport()->height());
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
}

// The list's document is as tall as its rows, never shorter than the list's view: it shrinks back after
// deletes, so no empty stretch is left to scroll through.
TEST_F(WatermarkToolTest, TheListShrinksBackAfterDeletes)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    for (int i = 0; i < 12; ++i)
        tool().addTextAction();
    platform::View *document = tool().waterMarkScrollDocumentView();
    const double view = tool().waterMarkListScrollView()->height();
    ASSERT_GT(12 * 24.0, view) << "twelve rows overflow the view";
    EXPECT_DOUBLE_EQ(document->frame().height(), 12 * 24.0);
    for (int i = 0; i < 11; ++i)
        tool().deleteAction();
    ASSERT_EQ(editor->waterMarkList().size(), 1);
    EXPECT_DOUBLE_EQ(document->frame().height(), std::max(view, 24.0));
}

// The transparency field shows two digits with or without a row; Tab reaches every control a user
// changes in the panel's lower half, in reading order, and each works from the keyboard.
TEST_F(WatermarkToolTest, TransparencyReadsTwoDigitsAndTabReachesEveryControlInReadingOrder)
{
    openWith(smallClip(), EditVideoWindowController::ToolWatermark);
    QWidget *window = tool().alphaField()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(tool().alphaField()->stringValue(), "00");
    clickButton(tool().textmarkBtn());
    ASSERT_EQ(editor->waterMarkList().size(), 1);
    WaterParam &text = *editor->waterMarkList()[0];
    EXPECT_EQ(tool().alphaField()->stringValue(), "00") << "the same value reads the same with a row";
    typeInto(tool().alphaField(), "5");
    EXPECT_EQ(text.waterAlph(), 5);
    EXPECT_EQ(tool().alphaField()->stringValue(), "05");

    const auto tabFrom = [](QWidget *from) {
        QTest::keyClick(from, Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    QLineEdit *alpha = tool().alphaField()->lineEdit();
    alpha->setFocus();
    EXPECT_EQ(tabFrom(alpha), tool().alphaSlider());
    EXPECT_EQ(tabFrom(tool().alphaSlider()), tool().keepAspectBtn());
    EXPECT_EQ(tabFrom(tool().keepAspectBtn()), tool().waterContentTextField()->lineEdit())
        << "a text row's size fields are off: its text comes next";

    // A stored 29 % steps to 30 % and back to 29 %, not to 28 % (its float is a hair under 0.29).
    typeInto(tool().alphaField(), "29");
    tool().alphaSlider()->setFocus();
    QTest::keyClick(tool().alphaSlider(), Qt::Key_Right);
    EXPECT_EQ(text.waterAlph(), 30);
    EXPECT_EQ(tool().alphaField()->stringValue(), "30");
    QTest::keyClick(tool().alphaSlider(), Qt::Key_Left);
    EXPECT_EQ(text.waterAlph(), 29);
    EXPECT_EQ(editor->watermarkView()->waterMarkAlph(), 29);
    QTest::keyClick(tool().alphaSlider(), Qt::Key_Home);
    EXPECT_EQ(tool().alphaField()->stringValue(), "00");

    tool().keepAspectBtn()->setFocus();
    QTest::keyClick(tool().keepAspectBtn(), Qt::Key_Space);
    TestEnvironment::processEvents();
    EXPECT_TRUE(text.keepaspectRatio());
    EXPECT_TRUE(tool().keepAspectBtn()->selected());

    // A picture row: its width and height come after the keep-aspect box.
    TestEnvironment::scriptedPanels().answerOpenPanel({picturePath()});
    clickButton(tool().imagemarkBtn());
    ASSERT_EQ(editor->waterMarkList().size(), 2);
    EXPECT_EQ(tabFrom(tool().keepAspectBtn()), tool().widthField()->lineEdit());
    EXPECT_EQ(tabFrom(tool().widthField()->lineEdit()), tool().heightField()->lineEdit());
}
