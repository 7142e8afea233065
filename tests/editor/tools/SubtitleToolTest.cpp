// The subtitle tool: the font rule over file lists, the slider's mapping to the engine's position, the
// checks that refuse a subtitle file, and the tool inside the editor window (load, position, colour,
// a refused file, a file deleted before the export).
#include "editor/tools/SubtitleTool.h"
#include "controls/ImageView.h"
#include "controls/PNQButton.h"
#include "controls/TextLabel.h"
#include "editor/tools/SubtitleCopy.h"
#include "model/SubtitleParam.h"
#include "platform/PopUpButton.h"
#include "platform/Window.h"
#include "tests/editor/LoadedEditor.h"
#include "tests/support/MediaFixture.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/ScreenshotLanguages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>

using namespace editortest;

// The expected list shows the rule: a path is kept when its extension is ttf or ttc in any letter
// case, the path is returned whole and in input order, and otf and dfont files are dropped.
TEST(SubtitleTool, FontListKeepsTtfAndTtcWithTheirFullPaths)
{
    const QStringList files{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/f/a/Noto.TTC", "/f/b/x.otf",
                            "/f/c/y.dfont", "/f/d/Mixed.TtF"};
    EXPECT_EQ(
        SubtitleTool::subtitleFontFiles(files),
        (QStringList{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/f/a/Noto.TTC", "/f/d/Mixed.TtF"}));
}

// defaultFontIndex returns an index into its first argument. In the first case the serif file at
// index 2 beats the Arial file at index 1. Arial is matched by file name whatever its case or
// folder. Without either font the first entry wins. Only an empty list gives -1.
TEST(SubtitleTool, DefaultFontPrefersTheCjkSerifThenArialThenTheFirst)
{
    const QStringList serif{"/f/cjk/NotoSerifCJK-Regular.ttc"};
    const struct
    {
        const char *name;
        QStringList fonts;
        // The position expected in `fonts`, or -1 when there is nothing to pick.
        int index;
    } cases[] = {
        {"serif and arial", {"/f/a.ttf", "/f/ARIAL.TTF", "/f/cjk/NotoSerifCJK-Regular.ttc"}, 2},
        {"arial only", {"/f/a.ttf", "/f/sub/Arial.ttf"}, 1},
        {"neither", {"/f/b.ttf", "/f/a.ttf"}, 0},
        {"empty list", {}, -1},
    };
    for (const auto &c : cases) {
        // Tags any failure inside the loop with the case's name, because the cases share one
        // EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SubtitleTool::defaultFontIndex(c.fonts, serif), c.index);
    }
    // On this system the "Songti" family is found among the listed font files.
    const QStringList system = SubtitleTool::cjkSerifFontFiles();
    // ASSERT stops the test here, so first() is never called on an empty list.
    ASSERT_FALSE(system.isEmpty());
    EXPECT_TRUE(QFile::exists(system.first()));
}

// Every expected value fits v × height capped at height − fontSize and floored at 0. For example,
// 0.5 × 1080 gives 540, 1.0 × 1080 is capped to 1050, 1.5 × 90 is capped to 60, and 0.9 × 20 = 18
// is capped to −10 and then floored to 0.
TEST(SubtitleTool, SliderValueIsWhereTheBaselineStands)
{
    const struct
    {
        // v is the slider's value as a fraction, and height is the picture's height in pixels.
        double v, height;
        int fontSize, position;
    } cases[] = {
        {1.0, 1080, 30, 1050}, {0.5, 1080, 30, 540}, {0.0, 1080, 30, 0}, {0.9, 20, 30, 0}, {1.5, 90, 30, 60},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SubtitleTool::positionForSlider(c.v, c.height, c.fontSize), c.position)
            << c.v << " " << c.height;
}

namespace {
// Writes the bytes under `name` in the temporary folder and returns the full path. QFile's
// destructor closes the file, so the bytes are on disk before the caller uses the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
// One well-formed srt cue from 0.5 s to 1.5 s, used as the file every check accepts.
const QByteArray kSrt = "1\n00:00:00,500 --> 00:00:01,500\nHello\n";
// Bytes no character set reads as text.
QByteArray junk()
{
    QByteArray bytes;
    // A fixed seed makes the bytes the same on each run, so the NotText result can be repeated.
    quint32 seed = 7;
    for (int i = 0; i < 2048; ++i) {
        // quint32 arithmetic wraps modulo 2^32. The top byte of each new state becomes one byte of
        // output.
        seed = seed * 1664525u + 1013904223u;
        bytes += char(seed >> 24);
    }
    return bytes;
}
// An ass script in windows-1251 ("Привет"), its style named in ASCII or in Cyrillic ("Основной").
QByteArray ass1251(const QByteArray &style)
{
    // The style name goes into both the Style line and the Dialogue line's style field, so a
    // legacy-encoded name must come through in both places.
    return "[Script Info]\n[V4+ Styles]\nFormat: Name, Fontsize\nStyle: " + style +
           ",20\n[Events]\n"
           "Format: Layer, Start, End, Style, Text\nDialogue: 0,0:00:00.50,0:00:01.50," +
           style + ",\xCF\xF0\xE8\xE2\xE5\xF2\n";
}
const QByteArray kCyrillicStyle = "\xCE\xF1\xED\xEE\xE2\xED\xEE\xE9";
} // namespace

TEST(SubtitleTool, ReadsOtherCharsetsAndRefusesJunkCuelessAndUnreadableFiles)
{
    QTemporaryDir dir;
    using C = SubtitleTool::FileCheck;
    // A byte-order mark followed by kSrt's raw UTF-16 code units. kSrt is plain ASCII, so each
    // byte becomes one two-byte unit, and kSrt.size() * 2 is the exact length.
    const QByteArray utf16 =
        QByteArray("\xFF\xFE", 2) +
        QByteArray(reinterpret_cast<const char *>(QString::fromUtf8(kSrt).utf16()), kSrt.size() * 2);
    const struct
    {
        const char *name;
        QByteArray bytes;
        C expected;
    } cases[] = {
        {"good.srt", kSrt, C::Ok},
        {"utf16.srt", utf16, C::Ok},
        {"latin1.srt", "1\n00:00:00,500 --> 00:00:01,500\nCaf\xE9 cr\xE8me\n", C::Ok},
        {"cp1251.srt", "1\n00:00:00,500 --> 00:00:01,500\n\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0\n", C::Ok},
        {"junk.srt", junk(), C::NotText},
        {"empty.srt", "", C::NoCue},
        {"words.srt", "just some words\n", C::NoCue},
        // An arrow but no cue the export can read.
        {"bad times.srt", "1\n00:00:00:00,000 --> 00:00:02:00,000\nHello\n", C::NoCue},
        {"arrow only.srt", "-->\n", C::NoCue},
        {"good.ass", "[Script Info]\n[Events]\nDialogue: 0,0:00:00.50,0:00:01.50,Default,,0,0,0,,Hi\n",
         C::Ok},
        {"noevents.ssa", "[Script Info]\nTitle: x\n", C::NoCue},
        {"cp1251.ass", ass1251("Default"), C::Ok},
        {"cp1251 styles.ass", ass1251(kCyrillicStyle), C::Ok},
    };
    // Each case is written to a file under its own name, and the streamed name says which case
    // failed.
    for (const auto &c : cases)
        EXPECT_EQ(SubtitleTool::checkSubtitleFile(writeFile(dir, c.name, c.bytes)), c.expected) << c.name;
    // This file is never written. A missing file gives Unreadable, while the empty file above
    // gives NoCue.
    EXPECT_EQ(SubtitleTool::checkSubtitleFile(dir.filePath("absent.srt")), C::Unreadable);
}

namespace {
// A host with a clip record and no preview player.
struct PlayerlessHost : EditToolHost
{
    // Stays empty, so the tool sees a clip with no preview player.
    std::shared_ptr<RDMoviePlayer> player;
    std::unique_ptr<SimpleData> clip;
    // Returns a reference to a member so that the reference outlives the call.
    const std::shared_ptr<RDMoviePlayer> &rdPlayer() const override { return player; }
    bool isPlaying() const override { return false; }
    // The picture size reported to the tool, whatever the clip is.
    platform::Size videoSize() const override { return {160, 90}; }
    RDUICliper *cliper() const override { return nullptr; }
    SimpleData *clipRecord() const override { return clip.get(); }
    void pictureTurned(bool) override {}
    // Runs the work at once, so whatever the tool queues has already happened when the call
    // returns.
    void queueOnMain(std::function<void()> work) override { work(); }
    void showToolAlert(const QString &) override {}
};
} // namespace

// The pop-up acts for a clip, not for a player: without a clip it does nothing; with a clip whose
// preview could not be made, the file chosen still goes into the record the export reads.
TEST(SubtitleTool, ThePopUpActsForALoadedClipEvenWithoutAPreview)
{
    QTemporaryDir dir;
    const QString srt = writeFile(dir, "cues.srt", kSrt);
    PlayerlessHost host;
    // Starts empty. The later checks expect the tool to have filled it once a clip exists and a
    // file is chosen.
    std::shared_ptr<SubtitleParam> param;
    SubtitleTool tool(host, param);
    platform::View panel(platform::makeRect(0, 0, 236, 400));
    tool.initSubtitleView(&panel);
    tool.enableEdit(true);
    // Clears scripted answers and recorded panels from earlier use, so the panel counts below
    // start at zero.
    TestEnvironment::scriptedPanels().reset();

    // No other answer is scripted. This one is not used by the first choice, which opens no panel,
    // and it is expected to serve the second.
    TestEnvironment::scriptedPanels().answerOpenPanel({srt});
    // With no file loaded the pop-up has two items, and index 1 is the load item.
    tool.subtitlePopUpBtn()->chooseItemAtIndex(1);
    EXPECT_TRUE(TestEnvironment::scriptedPanels().openPanels().isEmpty()) << "no clip: no open panel";
    // Passes whether the tool made no record or made one with no path.
    EXPECT_FALSE(param && !param->subtitlePath().isEmpty());

    host.clip = std::make_unique<SimpleData>();
    tool.subtitlePopUpBtn()->chooseItemAtIndex(1);
    EXPECT_EQ(TestEnvironment::scriptedPanels().openPanels().size(), 1);
    ASSERT_TRUE(param);
    EXPECT_EQ(param->subtitlePath(), srt);
    // Three items: none at index 0, the loaded file's name at 1, and the load item last.
    EXPECT_EQ(tool.subtitlePopUpBtn()->numberOfItems(), 3);
    EXPECT_TRUE(tool.positionSlider()->isEnabled());
    // Resets the shared scripted panels so that nothing carries over into later tests in the same
    // process.
    TestEnvironment::scriptedPanels().reset();
}

namespace {
class SubtitleWindowTest : public LoadedEditorTest
{
protected:
    QTemporaryDir dir;
    SubtitleTool &tool() { return editor->subtitleTool(); }
    // Scripts the open panel's answer and then picks the last item. The last item is the load item
    // whether the pop-up holds two items or three.
    void chooseLoadItem(const QString &path)
    {
        TestEnvironment::scriptedPanels().answerOpenPanel({path});
        auto *popUp = tool().subtitlePopUpBtn();
        popUp->chooseItemAtIndex(popUp->numberOfItems() - 1);
    }
};
} // namespace

TEST_F(SubtitleWindowTest, LoadPositionAndColourGoIntoTheRecord)
{
    openWith(smallClip(), EditVideoWindowController::ToolSubtitle);
    const QString srt = writeFile(dir, "cues.srt", kSrt);
    chooseLoadItem(srt);
    ASSERT_TRUE(editor->subtitleParam());
    const SubtitleParam &sub = *editor->subtitleParam();
    EXPECT_EQ(sub.subtitlePath(), srt);
    // -1 is the record's default placement. Loading a file alone does not set a position.
    EXPECT_EQ(sub.positon(), -1);
    EXPECT_FALSE(sub.fontPath().isEmpty()) << "a default font on a system with fonts";
    EXPECT_TRUE(sub.fontPath().startsWith('/'));
    EXPECT_EQ(tool().subtitlePopUpBtn()->itemTitles().size(), 3);
    EXPECT_TRUE(tool().fontPopUpBtn()->isEnabled());
    EXPECT_TRUE(tool().positionSlider()->isEnabled());
    EXPECT_EQ(tool().positionSlider()->value(), tool().positionSlider()->maximum())
        << "at 1.0 while the record keeps the default placement";

    // 160 x 90 picture, font size 30: the top of the slider puts the baseline 30 pixels under the top.
    tool().positionSlider()->setValue(0);
    EXPECT_EQ(sub.positon(), 0);
    tool().positionSlider()->setValue(tool().positionSlider()->maximum());
    // 60 is the picture's height of 90 minus the font size of 30, the same cap that
    // positionForSlider's cases show.
    EXPECT_EQ(sub.positon(), 60);

    TestEnvironment::scriptedPanels().answerColorPanel(QColor(255, 0, 0));
    tool().changeSubtitleColor();
    EXPECT_EQ(sub.fontColor(), QColor(255, 0, 0)) << "stored at once";
    // The colour is kept by the editor as well as in the record, and the last check of this test
    // expects a new clip to clear it.
    EXPECT_EQ(editor->captionColor(), QColor(255, 0, 0)) << "and kept as the last pick";

    // None, then the chosen file again: the same file with the picked colour. None leaves the other
    // controls as they are.
    tool().subtitlePopUpBtn()->chooseItemAtIndex(0);
    EXPECT_TRUE(sub.subtitlePath().isEmpty());
    EXPECT_TRUE(tool().fontPopUpBtn()->isEnabled());
    EXPECT_TRUE(tool().positionSlider()->isEnabled());
    // Choosing none keeps the position set by the slider.
    EXPECT_EQ(sub.positon(), 60);
    tool().subtitlePopUpBtn()->chooseItemAtIndex(1);
    EXPECT_EQ(sub.subtitlePath(), srt);

    // A second load replaces the file item; never more than three items.
    const QString ass = writeFile(
        dir, "other.ass", "[Script Info]\n[Events]\nDialogue: 0,0:00:00.50,0:00:01.50,Default,,0,0,0,,Hi\n");
    chooseLoadItem(ass);
    EXPECT_EQ(tool().subtitlePopUpBtn()->itemTitles().size(), 3);
    // The new file takes index 1 in place of the old one instead of adding a fourth item.
    EXPECT_EQ(tool().subtitlePopUpBtn()->itemTitleAtIndex(1), "other.ass");
    EXPECT_FALSE(tool().fontPopUpBtn()->isEnabled()) << "an ass file keeps its own fonts";

    ASSERT_TRUE(choose(smallClip()));
    EXPECT_FALSE(editor->captionColor().isValid()) << "a new clip starts with no colour picked";
}

// Which controls answer at each moment: built, a clip shown, an srt or an ass load, the editing state
// set on and off, and the next clip.
TEST_F(SubtitleWindowTest, ControlsFollowTheTableOfEnabledStates)
{
    open(EditVideoWindowController::ToolSubtitle);
    // header is whether the position header button is selected. Unlike the other fields, it is not
    // an enabled state.
    struct State
    {
        bool popUp, font, colour, slider, header;
    };
    // Takes a snapshot of every control's state at the moment it is called.
    const auto now = [&] {
        return State{tool().subtitlePopUpBtn()->isEnabled(), tool().fontPopUpBtn()->isEnabled(),
                     tool().colorWell()->isEnabled(), tool().positionSlider()->isEnabled(),
                     tool().captionAlphorBtn()->selected()};
    };
    const auto expect = [&](const char *moment, State want) {
        SCOPED_TRACE(moment);
        const State got = now();
        EXPECT_EQ(got.popUp, want.popUp);
        EXPECT_EQ(got.font, want.font);
        EXPECT_EQ(got.colour, want.colour);
        EXPECT_EQ(got.slider, want.slider);
        EXPECT_EQ(got.header, want.header);
        // Checked at every moment, apart from the five fields that vary.
        EXPECT_TRUE(tool().captionAlphorBtn()->isEnabled()) << "the header is never disabled";
    };
    expect("built", {false, false, false, false, false});
    ASSERT_TRUE(choose(smallClip()));
    expect("clip shown", {true, false, true, false, false});
    // Before any load there are only the none item and the load item.
    EXPECT_EQ(tool().subtitlePopUpBtn()->numberOfItems(), 2);

    chooseLoadItem(writeFile(dir, "cues.srt", kSrt));
    expect("srt loaded", {true, true, true, true, true});
    // "No subtitle" and the file chosen again change no enabled state.
    tool().subtitlePopUpBtn()->chooseItemAtIndex(0);
    expect("no subtitle chosen", {true, true, true, true, true});
    editor->enableEdit(true);
    // Setting the editing state with no subtitle chosen turns off the font pop-up and the slider,
    // but keeps the header selected.
    expect("editing on, no subtitle", {true, false, true, false, true});
    tool().subtitlePopUpBtn()->chooseItemAtIndex(1);
    expect("the file chosen again", {true, false, true, false, true});
    // Choosing index 1 above picks the file and opens no panel, so the last recorded request comes
    // from the srt load.
    const platform::OpenPanelRequest panel = TestEnvironment::scriptedPanels().openPanels().last();
    EXPECT_TRUE(panel.allowsMultipleSelection);
    EXPECT_TRUE(panel.canChooseFiles && !panel.canChooseDirectories && !panel.canCreateDirectories);
    EXPECT_EQ(panel.allowedExtensions, (QStringList{"ass", "ssa", "srt"}));
    EXPECT_TRUE(panel.allowsOtherFileTypes);
    chooseLoadItem(writeFile(
        dir, "cues.ass", "[Script Info]\n[Events]\nDialogue: 0,0:00:00.50,0:00:01.50,Default,,0,0,0,,Hi\n"));
    // After an ass load only the slider answers, and the pop-up stays off until the editing state
    // is set again.
    expect("ass loaded", {false, false, false, true, true});
    editor->enableEdit(false);
    expect("editing off", {false, false, false, false, true});
    editor->enableEdit(true);
    expect("editing on, a file chosen", {true, true, true, true, true});

    chooseLoadItem(writeFile(
        dir, "again.ass", "[Script Info]\n[Events]\nDialogue: 0,0:00:00.50,0:00:01.50,Default,,0,0,0,,Hi\n"));
    ASSERT_TRUE(choose(smallClip()));
    expect("next clip", {true, false, true, false, false});
    // A new clip drops the file item, so the pop-up is back to none and load.
    EXPECT_EQ(tool().subtitlePopUpBtn()->numberOfItems(), 2);
    editor->enableEdit(true);
    expect("editing on, no file", {true, false, true, false, false});
}

// The position box: its picture, the header over it, the slider across it with "+" at its left end and
// "-" at its right end, standing at the middle until a file is loaded.
TEST_F(SubtitleWindowTest, PositionBoxHoldsTheHeaderAndTheSliderBetweenItsMarks)
{
    open(EditVideoWindowController::ToolSubtitle);
    QSlider *slider = tool().positionSlider();
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    // Holds only when the slider stands exactly at half its maximum with an even maximum, which is
    // the middle position expected before any file is loaded.
    EXPECT_EQ(slider->value() * 2, slider->maximum());
    // The header button is expected to sit directly in the picture box.
    auto *box = qobject_cast<ImageView *>(tool().captionAlphorBtn()->parentWidget());
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->image().isNull());
    EXPECT_EQ(tool().captionAlphorBtn()->contentTitle(),
              LanguageService::localizedStringForKey("PositionBtnTitle"));
    const QRect plus = tool().captionAlphBigLabe()->geometry();
    const QRect minus = tool().captionAlphLowLabe()->geometry();
    // The labels' geometry is in their parent's coordinates, so the slider's parent is mapped into
    // the box to compare like with like.
    const QRect bar(slider->parentWidget()->mapTo(box, QPoint(0, 0)), slider->parentWidget()->size());
    EXPECT_EQ(tool().captionAlphBigLabe()->text(), "+");
    EXPECT_EQ(tool().captionAlphLowLabe()->text(), "-");
    EXPECT_LE(plus.right(), bar.left());
    EXPECT_GE(minus.left(), bar.right());
    EXPECT_LT(tool().captionAlphorBtn()->geometry().bottom(), bar.bottom()) << "the header above the slider";
}

TEST_F(SubtitleWindowTest, ARefusedFileIsNamedAndChangesNothing)
{
    openWith(smallClip(), EditVideoWindowController::ToolSubtitle);
    const QString good = writeFile(dir, "good.srt", kSrt);
    // A good file is loaded first, so each refusal can be shown to leave that file in place.
    chooseLoadItem(good);
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"junk.srt", junk(), "SubtitleEncodingMessage"},
        {"words.srt", "just some words\n", "SubtitleMalformedMessage"},
        {"bad times.srt", "1\n00:00:00:00,000 --> 00:00:02:00,000\nHello\n", "SubtitleMalformedMessage"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts the button that answers the refusal alert before the load that raises it.
        TestEnvironment::scriptedPanels().answerAlert(0);
        chooseLoadItem(writeFile(dir, c.name, c.bytes));
        const auto alerts = TestEnvironment::scriptedPanels().alerts();
        ASSERT_FALSE(alerts.isEmpty());
        EXPECT_EQ(alerts.last().messageText, LanguageService::localizedStringForKey(c.message));
        // The alert names the file by its bare name, not by its full path.
        EXPECT_EQ(alerts.last().informativeText, c.name);
        EXPECT_EQ(editor->subtitleParam()->subtitlePath(), good);
        // The pop-up still selects the earlier good file, not the load item just picked.
        EXPECT_EQ(tool().subtitlePopUpBtn()->indexOfSelectedItem(), 1);
    }
}

TEST_F(SubtitleWindowTest, AFileDeletedBeforeTheExportFailsIt)
{
    // Counts engine calls by name for as long as it is in scope, which lets the test read whether
    // "start" was ever called.
    RecordingEngine::Installed engine;
    openWith(smallClip(), EditVideoWindowController::ToolSubtitle);
    const QString srt = writeFile(dir, "gone.srt", kSrt);
    chooseLoadItem(srt);
    // The file is removed after the load has accepted it, so only the check made at export can
    // notice it is gone.
    QFile::remove(srt);
    TestEnvironment::scriptedPanels().answerAlert(0);
    editor->startExportAction();
    // The alert may arrive after startExportAction returns, so the test polls for it instead of
    // checking at once.
    ASSERT_TRUE(
        TestEnvironment::waitUntil([] { return !TestEnvironment::scriptedPanels().alerts().isEmpty(); }));
    EXPECT_FALSE(editor->convertstart());
    // No engine start means the export was stopped before the conversion began.
    EXPECT_EQ(RecordingEngine::count("start"), 0);
    const auto alerts = TestEnvironment::scriptedPanels().alerts();
    EXPECT_EQ(alerts.last().informativeText,
              LanguageService::localizedStringForKey("SubtitleMissingMessage"));
}

TEST_F(SubtitleWindowTest, TheFontPopUpNamesTheListedFilesAndShowsTheDefaultWhole)
{
    openWith(smallClip(), EditVideoWindowController::ToolSubtitle);
    chooseLoadItem(writeFile(dir, "cues.srt", kSrt));
    const SubtitleParam &sub = *editor->subtitleParam();
    QComboBox *combo = tool().fontPopUpBtn()->comboBox();
    const QString shown = tool().fontPopUpBtn()->titleOfSelectedItem();
    // The pop-up lists the names of the record's font list, in its order.
    QStringList names;
    // The pop-up is expected to list bare file names, taken in the same order as the record's full
    // paths.
    for (const QString &font : sub.fontPathList())
        names << QFileInfo(font).fileName();
    EXPECT_EQ(tool().fontPopUpBtn()->itemTitles(), names);
    EXPECT_EQ(shown, QFileInfo(sub.fontPath()).fileName());
    QStyleOptionComboBox option;
    option.initFrom(combo);
    // The width of the text area inside the combo box, as given by its style, excluding the arrow.
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // The default font's name must fit that area in the combo box's own font.
    EXPECT_LE(combo->fontMetrics().horizontalAdvance(shown), field.width())
        << shown.toStdString() << " fits the pop-up";
}

TEST_F(SubtitleWindowTest, LegacyAssIsUsedThroughAPrivateUtf8CopyThatGoesWithIt)
{
    openWith(smallClip(), EditVideoWindowController::ToolSubtitle);
    const QString legacy = writeFile(dir, "cp1251.ass", ass1251(kCyrillicStyle));
    const QDir copies(SubtitleCopy::folder());
    // Hidden files are counted too, so the count covers every copy in the folder whatever it is
    // named.
    const auto copiesLeft = [&] { return copies.entryList(QDir::Files | QDir::Hidden).size(); };

    chooseLoadItem(legacy);
    EXPECT_TRUE(TestEnvironment::scriptedPanels().alerts().isEmpty()) << "taken, not refused";
    // The record points at the converted copy, not at the legacy file the user chose.
    const QString copy = editor->subtitleParam()->subtitlePath();
    EXPECT_EQ(QFileInfo(copy).absolutePath(), copies.absolutePath());
    EXPECT_EQ(copy, tool().usedPath());
    // The pop-up still shows the chosen file's own name, not the copy's.
    EXPECT_EQ(tool().subtitlePopUpBtn()->itemTitleAtIndex(1), "cp1251.ass");
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Style: Основной,20")));
    EXPECT_TRUE(text.contains(QStringLiteral(",Основной,Привет")));
    // Neither group nor others may read the copy.
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << "private";

    // None, then the file again: the same copy. After an ass load the pop-up answers again once the
    // editing state is set anew.
    EXPECT_FALSE(tool().subtitlePopUpBtn()->isEnabled());
    // Setting the editing state again turns the pop-up back on after the ass load.
    editor->enableEdit(true);
    tool().subtitlePopUpBtn()->chooseItemAtIndex(0);
    tool().subtitlePopUpBtn()->chooseItemAtIndex(1);
    EXPECT_EQ(editor->subtitleParam()->subtitlePath(), copy);
    // Choosing the same file again reuses the existing copy rather than making a second one.
    EXPECT_EQ(copiesLeft(), 1);

    // Another subtitle, a new clip and the window's close each take the copy away.
    const QString srt = writeFile(dir, "plain.srt", kSrt);
    chooseLoadItem(srt);
    EXPECT_EQ(editor->subtitleParam()->subtitlePath(), srt);
    // Choosing a file that needs no copy removes the previous copy.
    EXPECT_EQ(copiesLeft(), 0) << "another file chosen";
    chooseLoadItem(legacy);
    EXPECT_EQ(copiesLeft(), 1);
    ASSERT_TRUE(choose(smallClip()));
    // A new clip also removes the copy, even with the legacy file still chosen.
    EXPECT_EQ(copiesLeft(), 0) << "a new clip";
    chooseLoadItem(legacy);
    EXPECT_EQ(copiesLeft(), 1);
    editor->close();
    // Closing the window removes the last copy.
    EXPECT_EQ(copiesLeft(), 0) << "the window closed";
}

// Not part of the suite: the subtitle panel with an srt file over a 1280 x 720 clip, in English, German
// and Arabic, grabbed to PNGs in $VW_SCREENSHOT_DIR for a look under Xvfb:
//   VW_SCREENSHOT_DIR=/tmp/shots xvfb-run -a env QT_QPA_PLATFORM=xcb build/bin/test_editor
//     --gtest_also_run_disabled_tests --gtest_filter='*SubtitlePanelScreenshot*'
TEST_F(SubtitleWindowTest, DISABLED_SubtitlePanelScreenshot)
{
    const QString folder = qEnvironmentVariable("VW_SCREENSHOT_DIR");
    // Without the folder there is nowhere to save the images, so the test stops here.
    ASSERT_FALSE(folder.isEmpty());
    fixture::Spec spec;
    spec.width = 1280;
    spec.height = 720;
    const QString clip = QString::fromStdString(fixture::sharedFixture("hd-shot.mp4", spec));
    // The cue runs from 0 to 2 s, so the 1 s seek below lands inside it.
    const QString srt = writeFile(dir, "cues.srt", "1\n00:00:00,000 --> 00:00:02,000\nHHHH Hello\n");
    // Runs the body once for each language code and opens a fresh window every time.
    inScreenshotLanguages([&](const QString &code) {
        openWith(clip, EditVideoWindowController::ToolSubtitle);
        chooseLoadItem(srt);
        seek(1.0);
        editor->rdPlayer()->Refresh();
        // Gives the player and the event loop three seconds to draw the frame and the subtitle
        // before the grab.
        QTest::qWait(3000);
        EXPECT_TRUE(editor->window()->grab().save(folder + QStringLiteral("/subtitle-%1.png").arg(code)));
        editor->close();
        // Deletes the objects that closing the window scheduled for deletion, so the next language
        // starts with none of them left.
        TestEnvironment::processDeferredDeletes();
    });
}
