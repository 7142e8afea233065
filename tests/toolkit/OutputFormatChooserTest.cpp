/*
 * Tests the output-format chooser against profile trees written into temporary folders: a row of
 * category tabs, a strip of profile buttons paged by two arrows, a mark view over the chosen
 * profile, a header button, and indices stored in the standard user defaults. The fixture removes
 * the stored keys and the custom folder before each test, builds the chooser inside a shown
 * window, and logs every applyProfileBlock and clearOutputSettingsBlock call into events, so tests
 * can compare the order of clears and applies. Tests drive the chooser either by real mouse clicks
 * or by calling its action methods directly, and EditorOutputSettings is connected where the
 * written setting keys matter.
 */
#include "toolkit/OutputFormatChooser.h"

#include "controls/Button.h"
#include "controls/MouseMoveButton.h"
#include "controls/PNQButton.h"
#include "controls/RDCustomButton.h"
#include "platform/Bundle.h"
#include "platform/Format.h"
#include "platform/UserDefaults.h"
#include "profiles/CustomProfileWriter.h"
#include "profiles/ProfileLibrary.h"
#include "services/LanguageService.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/EditorOutputSettings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The standard defaults persist between tests, which is why SetUp removes every key these tests
// read before a test runs.
platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

// These are listed in the same order as the fields profileText writes, which is also the order of
// the expected array in the nine-keys test.
const char *const kNineKeys[] = {"extName_SelectTitle",   "vcodec_SelectTitle",      "resolution_SelectTitle",
                                 "framerate_SelectTitle", "bitate_SelectTitle",      "acodec_SelectTitle",
                                 "achannel_SelectTitle",  "asamplerate_SelectTitle", "abitate_SelectTitle"};

// When the file cannot be opened, ASSERT_TRUE returns only from this helper; gtest records the
// failure, but the caller keeps running.
void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// A profile whose every value names profile `n`, so that the keys show which profile was applied.
QString profileText(int n)
{
    // Tracing n = 1 gives ExtName=e1, vcodec=v1, s=101x51, r=21, b=1001, acodec=a1, ar=44001 and
    // ab=101, each also listed in braces as the only option; ac is the same for every n.
    return platform::qformat(
        "[Main]\nExtName=e%d\n[Parameter]\nvcodec=v%d,{v%d}\ns=%dx%d,{%dx%d}\nr=%d,{%d}\n"
        "b=%d,{%d}\nacodec=a%d,{a%d}\nac=2(Stereo),{1,2(Stereo)}\nar=%d,{%d}\nab=%d,{%d}\n",
        n, n, n, 100 + n, 50 + n, 100 + n, 50 + n, 20 + n, 20 + n, 1000 + n, 1000 + n, n, n, 44000 + n,
        44000 + n, 100 + n, 100 + n);
}

// Two categories: "Many" with 17 profiles p01..p17, "Mixed" with "Keep Original" and m1, m2.
class ProfileTree
{
public:
    // pf.dat names the categories through Count and TypeN, and each category gets a folder of .pf
    // files; the zero padding makes the name order match the number order, so the tests expect tag
    // 5 to apply p05.pf.
    ProfileTree()
    {
        const QString root = m_dir.path();
        writeFile(root + QStringLiteral("/pf.dat"),
                  QStringLiteral("[frmFormat]\nCount=2\nType1=Many\nType2=Mixed\n"));
        QDir(root).mkpath(QStringLiteral("Many"));
        QDir(root).mkpath(QStringLiteral("Mixed"));
        for (int n = 1; n <= 17; ++n)
            writeFile(root + platform::qformat("/Many/p%02d.pf", n), profileText(n));
        // The Keep Original profile leaves the current vcodec and acodec values empty and only
        // lists options.
        writeFile(root + QStringLiteral("/Mixed/Keep Original.pf"),
                  QStringLiteral("[Main]\nExtName=mkv\n[Parameter]\nvcodec=,{h264}\nacodec=,{aac}\n"));
        writeFile(root + QStringLiteral("/Mixed/m1.pf"), profileText(31));
        writeFile(root + QStringLiteral("/Mixed/m2.pf"), profileText(32));
    }

    // The library over the tree (its folder is relative to the main bundle's resources).
    ProfileLibrary library() const
    {
        // ProfileLibrary takes a folder relative to the main bundle's resources, so the temporary
        // path is converted with relativeFilePath, which may add ".." segments.
        return ProfileLibrary(QDir(platform::Bundle::main().resourcePath()).relativeFilePath(m_dir.path()));
    }
    QString path(const QString &relative) const { return m_dir.path() + u'/' + relative; }

private:
    // QTemporaryDir deletes the folder when the fixture is destroyed, so each test starts from a
    // fresh tree.
    QTemporaryDir m_dir;
};

class OutputFormatChooserTest : public ::testing::Test
{
protected:
    // A leftover custom folder would add a "Custom" category in first place (see the custom
    // tests), and leftover indices would change which tab, profile and page open first.
    void SetUp() override
    {
        QDir(ProfileLibrary::customFolder()).removeRecursively();
        for (const char *key : {"selectFunListItemIndex", "selectItemIndex", "Many_selectFunctionOfsetIndex",
                                "Mixed_selectFunctionOfsetIndex", "Custom_selectFunctionOfsetIndex"})
            defaults().remove(QString::fromLatin1(key));
        for (const char *key : kNineKeys)
            defaults().remove(QString::fromLatin1(key));
    }
    // The custom tests write into the custom folder, so it is removed again after each test.
    void TearDown() override { QDir(ProfileLibrary::customFolder()).removeRecursively(); }

    // Builds the chooser in a shown window and opens it as the editor does.
    void open() { openOver(tree.library()); }
    // The window is 1000 x 700 and the chooser is given a width of 1000; the strip arithmetic in
    // the tests (100 points per profile, 800 per page) is based on these sizes.
    void openOver(const ProfileLibrary &library)
    {
        window = std::make_unique<platform::View>(platform::makeRect(0, 0, 1000, 700));
        chooser = new OutputFormatChooser(library, 1000, window.get());
        // Each applied profile is logged as "apply <absolute path>", so tests compare against
        // tree.path(...).
        chooser->applyProfileBlock = [this](const QString &path) {
            events.append(QStringLiteral("apply ") + path);
        };
        chooser->clearOutputSettingsBlock = [this] { events.append(QStringLiteral("clear")); };
        window->show();
        // A null sender is the opening call: the opening test shows it resets the stored category,
        // profile and page to 1, 1 and 0 and marks the first profile without applying it.
        chooser->actionFunctionItem(nullptr);
    }

    // A real click in the middle of a widget.
    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // Tags are 1-based while itemButtons() is 0-based, so tag 5 clicks the button at index 4.
    void clickProfile(int tag) { click(chooser->itemButtons().at(tag - 1)); }
    // This calls the tab action directly with the tab, not a mouse click; index 1 is the first
    // category.
    void clickTab(int index) { chooser->actionFunctionItem(chooser->function_Items().at(index - 1)); }

    ProfileTree tree;
    std::unique_ptr<platform::View> window;
    OutputFormatChooser *chooser = nullptr;
    // The ordered log of "clear" and "apply …" entries that the tests compare whole.
    QStringList events;
};

// With one category there is no spacing to share out, so the lone tab sits at x 0.
TEST(OutputFormatChooserLayout, ASingleTabStandsAtTheRowsStartAndTheArrowsKeepTheirInset)
{
    QTemporaryDir dir;
    writeFile(dir.path() + QStringLiteral("/pf.dat"), QStringLiteral("[frmFormat]\nCount=1\nType1=Only\n"));
    QDir(dir.path()).mkpath(QStringLiteral("Only"));
    writeFile(dir.path() + QStringLiteral("/Only/o1.pf"), profileText(1));
    const ProfileLibrary library(QDir(platform::Bundle::main().resourcePath()).relativeFilePath(dir.path()));
    platform::View window(platform::makeRect(0, 0, 1000, 700));
    auto *chooser = new OutputFormatChooser(library, 1000, &window);
    ASSERT_EQ(chooser->function_Items().size(), 1);
    EXPECT_DOUBLE_EQ(chooser->function_Items().first()->frame().minX(), 0) << "no spacing to spread by";

    // The 28-point arrows keep the given inset: the left one at 36 and the right one at band − 28
    // − 36. Both are centred in a 180-point band, so their top is (180 − 28) / 2 = 76.
    chooser->setArrowInset(36);
    chooser->layoutForWindow(platform::Size{1000, 700}, 1000);
    const double band = chooser->frame().width();
    EXPECT_DOUBLE_EQ(chooser->left_move_item_Btn()->frame().minX(), 36);
    EXPECT_DOUBLE_EQ(chooser->right_move_item_Btn()->frame().minX(), band - 28 - 36);
    EXPECT_DOUBLE_EQ(chooser->left_move_item_Btn()->frame().minY(), (180 - 28) / 2.0);
}

TEST_F(OutputFormatChooserTest, OpeningMarksTheFirstProfileWithoutApplyingIt)
{
    // These stale indices stand for an earlier session; the opening is expected to overwrite all
    // three.
    defaults().setValue(QStringLiteral("selectFunListItemIndex"), 2);
    defaults().setValue(QStringLiteral("selectItemIndex"), 7);
    defaults().setValue(QStringLiteral("Many_selectFunctionOfsetIndex"), 2);

    open();

    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(defaults().integer(QStringLiteral("selectFunListItemIndex")), 1);
    EXPECT_EQ(defaults().integer(QStringLiteral("selectItemIndex")), 1);
    EXPECT_EQ(defaults().integer(QStringLiteral("Many_selectFunctionOfsetIndex")), 0);
    EXPECT_EQ(chooser->functionItemTitle(), QStringLiteral("Many"));
    EXPECT_TRUE(chooser->function_Items().at(0)->selected());
    EXPECT_FALSE(chooser->function_Items().at(1)->selected());
    EXPECT_TRUE(chooser->itemSelectView()->isVisible());
    // Before any choice, the mark covers exactly the first profile's button, and only that
    // profile's gear shows.
    EXPECT_EQ(chooser->itemSelectView()->frame(), chooser->itemButtons().at(0)->frame());
    EXPECT_TRUE(chooser->gearButtons().at(0)->isVisible());
    // The header fills the localized "Target Format: %@" template with the marked profile's name.
    EXPECT_EQ(chooser->showFunctionBtn()->contentTitle(),
              platform::qformat(LanguageService::localizedStringForKey("Target Format: %@"), "p01"));
    EXPECT_EQ(chooser->showFunctionBtn()->font().pixelSize(), 14);
    EXPECT_EQ(chooser->itemSelectView()->imageFrameStyle(), ImageView::FrameStyle::GrayBezel);

    // This is a real mouse click, so the profile is applied through applyProfileBlock.
    clickProfile(5);

    EXPECT_EQ(events, QStringList{QStringLiteral("apply ") + tree.path(QStringLiteral("Many/p05.pf"))});
    EXPECT_EQ(defaults().integer(QStringLiteral("selectItemIndex")), 5);
    // (5 − 1) × 100-point pitch = 400: the mark moves to the fifth slot, and the gear follows the
    // choice.
    EXPECT_EQ(chooser->itemSelectView()->frame().minX(), 400);
    EXPECT_FALSE(chooser->gearButtons().at(0)->isVisible());
    EXPECT_TRUE(chooser->gearButtons().at(4)->isVisible());
}

// At 8 profiles a page, 17 profiles need ceil(17 / 8) = 3 pages, numbered 0 to 2.
TEST_F(OutputFormatChooserTest, SeventeenProfilesMakeThreePages)
{
    open();
    ASSERT_EQ(chooser->itemButtons().size(), 17);
    auto *left = chooser->left_move_item_Btn();
    auto *right = chooser->right_move_item_Btn();

    const struct
    {
        bool forward;
        int64_t page;
        bool leftEnabled;
        bool rightEnabled;
    } steps[] = {
        {true, 1, true, true},  {true, 2, true, false},  {true, 2, true, false},
        {false, 1, true, true}, {false, 0, false, true}, {false, 0, false, true},
    };
    // On page 0 the left arrow is off and the right one is on.
    EXPECT_FALSE(left->isEnabled());
    EXPECT_TRUE(right->isEnabled());
    for (const auto &step : steps) {
        SCOPED_TRACE(step.page);
        // The actions themselves, so that the steps past either end show the clamping.
        if (step.forward)
            chooser->action_right_move_item_Btn(right);
        else
            chooser->action_left_move_item_Btn(left);
        // Paging forward reaches page 2 and stays there on the extra step; paging back reaches
        // page 0 and stays there. Each step writes the page to the category's key.
        EXPECT_EQ(chooser->selectFunctionOfsetIndex(), step.page);
        EXPECT_EQ(defaults().integer(QStringLiteral("Many_selectFunctionOfsetIndex")), step.page);
        // 8 slots × 100 points = 800 points of scroll per page.
        EXPECT_EQ(chooser->stripScrollX(), 800 * step.page);
        EXPECT_EQ(left->isEnabled(), step.leftEnabled);
        EXPECT_EQ(right->isEnabled(), step.rightEnabled);
    }
    // After the loop the strip is on page 0, so one real click on the right arrow moves it to page
    // 1.
    click(right);
    EXPECT_EQ(chooser->selectFunctionOfsetIndex(), 1) << "a click on the arrow pages";
    // Each page of 8 pitches starts with its first profile; the strip is 100 x 90 points a page.
    EXPECT_EQ(chooser->itemButtons().at(16)->frame().minX(), 1600);
    EXPECT_EQ(chooser->functionItemDocumentView()->frame().width(), 3 * 100 * 90);
}

// A stored page past the last (profiles removed since) would show an empty strip: the last page shows.
TEST_F(OutputFormatChooserTest, AStoredPagePastTheLastShowsTheLastPageAndTheLeftArrowLeadsBackPageByPage)
{
    open();
    // The stored page is changed while another tab is shown, so tab 1's strip is rebuilt from the
    // changed value.
    clickTab(2);
    defaults().setValue(QStringLiteral("Many_selectFunctionOfsetIndex"), 4); // "Many" has 3 pages
    clickTab(1);
    // The stored 4 is clamped to the last page, 2, and the clamped value is written back.
    EXPECT_EQ(chooser->selectFunctionOfsetIndex(), 2);
    EXPECT_EQ(chooser->stripScrollX(), 1600) << "the last page, with its profile";
    EXPECT_EQ(defaults().integer(QStringLiteral("Many_selectFunctionOfsetIndex")), 2);
    EXPECT_FALSE(chooser->right_move_item_Btn()->isEnabled());
    EXPECT_TRUE(chooser->left_move_item_Btn()->isEnabled());
    // Paging back one step at a time, the right arrow is on for each page before the last: page +
    // 1 < 3 holds for 1 and 0.
    for (const int64_t page : {1, 0}) {
        chooser->action_left_move_item_Btn(chooser->left_move_item_Btn());
        EXPECT_EQ(chooser->selectFunctionOfsetIndex(), page);
        EXPECT_EQ(chooser->right_move_item_Btn()->isEnabled(), page + 1 < 3) << page;
    }
    EXPECT_FALSE(chooser->left_move_item_Btn()->isEnabled());
}

TEST_F(OutputFormatChooserTest, ChoicesTurnedOffStayOffInAStripBuiltLaterWhileTheArrowsAndHeaderWork)
{
    open();
    chooser->setChoicesEnabled(false);
    // Mixed holds three profiles; the disabled state set before must carry over to the buttons
    // built for it.
    clickTab(2); // a tab click of the program's own: the strip is built again
    // Only events after the tab switch are checked.
    events.clear();
    for (QWidget *tab : chooser->function_Items())
        EXPECT_FALSE(tab->isEnabled());
    ASSERT_EQ(chooser->itemButtons().size(), 3);
    for (QWidget *item : chooser->itemButtons())
        EXPECT_FALSE(item->isEnabled());
    // A disabled widget ignores the mouse click, so nothing is applied; the header button stays
    // on.
    clickProfile(2);
    EXPECT_TRUE(events.isEmpty()) << "a profile that is off takes no click";
    EXPECT_TRUE(chooser->showFunctionBtn()->isEnabled());

    chooser->setChoicesEnabled(true);
    clickProfile(2);
    EXPECT_FALSE(events.isEmpty());
}

TEST_F(OutputFormatChooserTest, AProfileOfAKeepOriginalCategoryClearsFirstAndResetsThePage)
{
    open();
    clickTab(2);
    // The mark belongs to the chosen category, Many, so it is hidden on Mixed.
    EXPECT_FALSE(chooser->itemSelectView()->isVisible());
    EXPECT_EQ(chooser->functionItemChilds(),
              (QStringList{QStringLiteral("Keep Original"), QStringLiteral("m1"), QStringLiteral("m2")}));
    // A stale page for Mixed, which a choice in a Keep Original category is expected to reset to
    // 0.
    defaults().setValue(QStringLiteral("Mixed_selectFunctionOfsetIndex"), 3);

    // Choosing m2 (tag 3) first sends a clear, then the apply, and stores category 2 and profile
    // 3.
    clickProfile(3);

    EXPECT_EQ(events, (QStringList{QStringLiteral("clear"),
                                   QStringLiteral("apply ") + tree.path(QStringLiteral("Mixed/m2.pf"))}));
    EXPECT_EQ(defaults().integer(QStringLiteral("Mixed_selectFunctionOfsetIndex")), 0);
    EXPECT_EQ(defaults().integer(QStringLiteral("selectFunListItemIndex")), 2);
    EXPECT_EQ(defaults().integer(QStringLiteral("selectItemIndex")), 3);
}

// A choice on the second page of a category that holds "Keep Original": the editor's category starts
// again on its first page; the joiner's choice stores no page, so its category keeps the page its arrows
// left.
TEST_F(OutputFormatChooserTest, AKeepOriginalCategorysStoredPageAfterAChoiceOnItsSecondPage)
{
    // Big holds Keep Original plus b01..b09, 10 profiles in all, so at 8 a page there are two
    // pages.
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + QStringLiteral("/pf.dat"), QStringLiteral("[frmFormat]\nCount=1\nType1=Big\n"));
    QDir(root).mkpath(QStringLiteral("Big"));
    writeFile(root + QStringLiteral("/Big/Keep Original.pf"), QStringLiteral("[Main]\nExtName=mkv\n"));
    for (int n = 1; n <= 9; ++n)
        writeFile(root + platform::qformat("/Big/b%02d.pf", n), profileText(n));
    const ProfileLibrary library(QDir(platform::Bundle::main().resourcePath()).relativeFilePath(root));
    // The editor pass expects the stored page to reset to 0; the joiner pass expects it to keep
    // the 1 left by the arrow.
    for (const auto &[joiner, page] : {std::pair{false, 0}, std::pair{true, 1}}) {
        SCOPED_TRACE(joiner ? "joiner" : "editor");
        defaults().remove(QStringLiteral("Big_selectFunctionOfsetIndex"));
        // openOver replaces the window, so each pass starts with a new chooser.
        openOver(library);
        chooser->setClearsOnEveryChoice(joiner);
        ASSERT_EQ(chooser->itemButtons().size(), 10);
        // A null sender works for the arrow action; it stores page 1.
        chooser->action_right_move_item_Btn(nullptr);
        ASSERT_EQ(defaults().integer(QStringLiteral("Big_selectFunctionOfsetIndex")), 1);
        // The tenth profile is chosen by calling the button action directly, without a mouse
        // click.
        chooser->actionFunctionItemScrollChild(chooser->itemButtons().at(9));
        EXPECT_EQ(defaults().integer(QStringLiteral("Big_selectFunctionOfsetIndex")), page);
        EXPECT_EQ(defaults().integer(QStringLiteral("selectItemIndex")), 10);
        if (joiner) {
            // Back on the first page, a choice of the second page's profile leaves the stored page alone.
            chooser->action_left_move_item_Btn(nullptr);
            chooser->actionFunctionItemScrollChild(chooser->itemButtons().at(9));
            EXPECT_EQ(defaults().integer(QStringLiteral("Big_selectFunctionOfsetIndex")), 0);
        }
    }
    // SetUp does not list this key, so it is removed here.
    defaults().remove(QStringLiteral("Big_selectFunctionOfsetIndex"));
}

TEST_F(OutputFormatChooserTest, OnlyTheLastChosenCategoryGetsItsMarkBackAndIsAppliedAgain)
{
    open();
    clickTab(2);
    // m1 is chosen in Mixed, so Mixed becomes the last chosen category.
    clickProfile(2);
    events.clear();

    // Showing Many hides the mark and applies nothing.
    clickTab(1);
    EXPECT_FALSE(chooser->itemSelectView()->isVisible());
    EXPECT_TRUE(events.isEmpty());

    // Back on Mixed, the mark returns over m1 at x 100 (slot 2), and m1 is applied again. Since
    // Mixed holds Keep Original, the clear comes first.
    clickTab(2);
    EXPECT_TRUE(chooser->itemSelectView()->isVisible());
    EXPECT_EQ(chooser->itemSelectView()->frame().minX(), 100);
    EXPECT_EQ(events, (QStringList{QStringLiteral("clear"),
                                   QStringLiteral("apply ") + tree.path(QStringLiteral("Mixed/m1.pf"))}));
}

TEST_F(OutputFormatChooserTest, ClickingProfileKWritesExactlyItsNineKeysAndKeepOriginalRemovesThem)
{
    // connectChooser makes the settings object write the nine keys from whichever profile gets
    // applied.
    EditorOutputSettings settings(tree.library());
    open();
    settings.connectChooser(chooser);

    // 1, 9 and 17 take one profile from each of the three pages.
    for (int k : {1, 9, 17}) {
        SCOPED_TRACE(k);
        clickProfile(k);
        const QString expected[] = {platform::qformat("e%d", k),
                                    platform::qformat("v%d", k),
                                    platform::qformat("%dx%d", 100 + k, 50 + k),
                                    platform::qformat("%d", 20 + k),
                                    platform::qformat("%d", 1000 + k),
                                    platform::qformat("a%d", k),
                                    QStringLiteral("2(Stereo)"),
                                    platform::qformat("%d", 44000 + k),
                                    platform::qformat("%d", 100 + k)};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(defaults().string(QString::fromLatin1(kNineKeys[i])), expected[i]) << kNineKeys[i];
    }

    // Choosing Keep Original in Mixed removes all nine keys and empties the settings' video codec
    // title.
    clickTab(2);
    clickProfile(1);
    for (const char *key : kNineKeys)
        EXPECT_FALSE(defaults().contains(QString::fromLatin1(key))) << key;
    EXPECT_TRUE(settings.vcodecSelectTitle().isEmpty());
}

TEST_F(OutputFormatChooserTest, TheJoinerEmptiesItsSettingsOnEveryChoiceTheEditorBesideKeepOriginalOnly)
{
    // Neither category lists "Keep Original"; an audio profile reads no video setting.
    QTemporaryDir dir;
    writeFile(dir.path() + QStringLiteral("/pf.dat"),
              QStringLiteral("[frmFormat]\nCount=2\nType1=Video\nType2=Audio\n"));
    QDir(dir.path()).mkpath(QStringLiteral("Video"));
    QDir(dir.path()).mkpath(QStringLiteral("Audio"));
    writeFile(dir.path() + QStringLiteral("/Video/v1.pf"), profileText(1));
    writeFile(dir.path() + QStringLiteral("/Audio/a1.pf"),
              QStringLiteral("[Main]\nExtName=m4a\n[Parameter]\nacodec=aac,{aac}\nab=128,{128}\n"));
    const ProfileLibrary library(QDir(platform::Bundle::main().resourcePath()).relativeFilePath(dir.path()));

    using Family = EditorOutputSettings::KeyFamily;
    for (Family family : {Family::Editor, Family::Joiner}) {
        const bool joiner = family == Family::Joiner;
        SCOPED_TRACE(joiner ? "joiner" : "editor");
        const QString vcodecKey = EditorOutputSettings::keyForTitle(EditorOutputSettings::VideoCodec, family);
        const QString acodecKey = EditorOutputSettings::keyForTitle(EditorOutputSettings::AudioCodec, family);
        EditorOutputSettings settings(library, family);
        openOver(library);
        settings.connectChooser(chooser);
        // connectChooser turns on clearing for every choice only for the joiner family.
        EXPECT_EQ(chooser->clearsOnEveryChoice(), joiner);
        clickTab(1); // gives back the marked v1, read this time
        ASSERT_EQ(defaults().string(vcodecKey), QStringLiteral("v1"));

        // Audio's a1 writes an audio codec but no video codec. For the joiner, the video key set
        // by v1 disappears only through the clear done before reading a1.
        clickTab(2);
        clickProfile(1);
        EXPECT_EQ(defaults().string(acodecKey), QStringLiteral("aac"))
            << "emptied before, not after, the read";
        EXPECT_EQ(defaults().contains(vcodecKey), !joiner);
        EXPECT_EQ(settings.vcodecSelectTitle().isEmpty(), joiner);
        // Both keys are removed, so the next pass, and any later test, starts without them.
        defaults().remove(vcodecKey);
        defaults().remove(acodecKey);
    }
}

// A custom profile saved by the writer brings its tile picture with its name on it: the tiles of two
// custom profiles can be told apart, and a long name stays on the tile (nothing drawn past its badge).
TEST_F(OutputFormatChooserTest, ACustomProfilesTileShowsItsName)
{
    const QStringList lines = {QStringLiteral("[Main]"), QStringLiteral("ExtName=mkv")};
    const QString longName = QStringLiteral("Interviewcamera1080pWithTheLongestNameOfAll");
    // The writer saves both a .pf file and a .png tile into the custom folder.
    ASSERT_TRUE(CustomProfileWriter::saveSettingForpf(lines, QStringLiteral("Mine")));
    ASSERT_TRUE(CustomProfileWriter::saveSettingForpf(lines, longName));
    open();
    // The custom category is listed before the tree's categories.
    ASSERT_EQ(chooser->functionList().first(), QStringLiteral("Custom"));
    const QStringList names = chooser->functionItemChilds();
    ASSERT_EQ(names.size(), 2);

    QList<QImage> tiles;
    for (const QString &name : {QStringLiteral("Mine"), longName}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = ProfileLibrary::customFolder() + u'/' + name + QStringLiteral(".png");
        const QImage written(file);
        ASSERT_FALSE(written.isNull()) << "the writer wrote the tile's picture";
        // indexOf finds each name's button, so the test makes no assumption about the order of the
        // custom profiles.
        const QImage shown = chooser->itemButtons().at(names.indexOf(name))->normalImage();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                  written.convertToFormat(QImage::Format_ARGB32))
            << "the tile shows it";
        // Nothing of the name lies outside the badge (4 .. 76): it was drawn whole on it.
        const QImage argb = written.convertToFormat(QImage::Format_ARGB32);
        int spilled = 0, white = 0;
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb p = argb.pixel(x, y);
                // Any pixel that is not fully transparent and lies outside 3..76 on either axis
                // counts as spilled.
                if ((x < 3 || x > 76 || y < 3 || y > 76) && qAlpha(p) > 0)
                    ++spilled;
                // Near-white pixels below row 26 count as drawn name text; more than 20 of them
                // are required.
                if (y > 26 && qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230)
                    ++white;
            }
        EXPECT_EQ(spilled, 0);
        EXPECT_GT(white, 20) << "the name is drawn";
        tiles.append(argb);
    }
    EXPECT_NE(tiles[0], tiles[1]) << "two custom profiles' tiles differ";
}

TEST_F(OutputFormatChooserTest, ACustomProfileIsReadFromTheCustomFolder)
{
    const QString custom = ProfileLibrary::customFolder();
    ASSERT_TRUE(QDir().mkpath(custom));
    // profileText(77) gives values such as e77 and v77, which no file in the tree holds.
    writeFile(custom + QStringLiteral("/Mine.pf"), profileText(77));
    // A plain red 80 × 80 tile, enough to check that a custom profile's picture gets loaded.
    QImage icon(80, 80, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(custom + QStringLiteral("/Mine.png")));

    EditorOutputSettings settings(tree.library());
    open();
    settings.connectChooser(chooser);
    ASSERT_EQ(chooser->functionList().first(), QStringLiteral("Custom"));
    ASSERT_EQ(chooser->functionItemChilds(), QStringList{QStringLiteral("Mine")});
    EXPECT_FALSE(chooser->itemButtons().at(0)->normalImage().isNull());

    clickProfile(1);

    // Only the custom file holds these values.
    EXPECT_EQ(defaults().string(QStringLiteral("vcodec_SelectTitle")), QStringLiteral("v77"));
    EXPECT_EQ(defaults().string(QStringLiteral("extName_SelectTitle")), QStringLiteral("e77"));
}

TEST_F(OutputFormatChooserTest, TheHeaderCollapsesOnlyOnShortScreens)
{
    const struct
    {
        double screenHeight;
        bool toggles;
    } cases[] = {{700, true}, {780, true}, {781, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screenHeight);
        // Each case opens a fresh chooser, so the collapsed state of one case does not carry into
        // the next.
        open();
        chooser->setMainScreenHeight(c.screenHeight);
        QList<bool> reported;
        // The block is set after the opening, so only the click's change is recorded.
        chooser->collapseChangedBlock = [&](bool collapsed) { reported.append(collapsed); };

        click(chooser->showFunctionBtn());
        // The toggle is posted to the main queue, so nothing is reported until processEvents runs
        // it.
        EXPECT_TRUE(reported.isEmpty()) << "the toggle waits for the main queue";
        TestEnvironment::processEvents();

        EXPECT_EQ(chooser->isCollapsed(), c.toggles);
        EXPECT_EQ(reported, c.toggles ? QList<bool>{true} : QList<bool>{});
    }
}

TEST_F(OutputFormatChooserTest, TheCollapsedLayoutHidesTheStripTabsAndArrows)
{
    open();
    chooser->setMainScreenHeight(700);
    click(chooser->showFunctionBtn());
    TestEnvironment::processEvents();
    ASSERT_TRUE(chooser->isCollapsed());

    chooser->layoutForWindow(platform::Size{1000, 700}, 1000);

    // When collapsed, the chooser is 1000 − 2 × 4 = 992 wide and 32 high. The tab bar's background
    // is moved up to −148, so only −148 + 152 = 4 points of it remain inside.
    EXPECT_EQ(chooser->frame(), platform::makeRect(4, 50, 992, 32));
    EXPECT_EQ(chooser->tabbarbackView()->frame(), platform::makeRect(0, -148, 992, 152));
    for (QWidget *view : {static_cast<QWidget *>(chooser->functionView()),
                          static_cast<QWidget *>(chooser->functionItemScrollview()),
                          static_cast<QWidget *>(chooser->left_move_item_Btn()),
                          static_cast<QWidget *>(chooser->right_move_item_Btn())})
        EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(chooser->showFunctionBtn()->isVisible());
}

} // namespace

// The joiner's opening chooses the saved profile again on the page the user left: only the arrows store
// a page.
TEST_F(OutputFormatChooserTest, ReopeningChoosesTheSavedProfileOnThePageTheUserLeft)
{
    // A choice on page 1, paged back to page 0 before the window closed.
    defaults().setValue(QStringLiteral("selectFunListItemIndex"), 1);
    // Profile 12 (index 11) is on page 1, while the stored page is 0.
    defaults().setValue(QStringLiteral("selectItemIndex"), 12);
    defaults().setValue(QStringLiteral("Many_selectFunctionOfsetIndex"), 0);
    // Built by hand instead of with open(), because open()'s actionFunctionItem(nullptr) would
    // overwrite the stored indices.
    window = std::make_unique<platform::View>(platform::makeRect(0, 0, 1000, 700));
    chooser = new OutputFormatChooser(tree.library(), 1000, window.get());
    chooser->setClearsOnEveryChoice(true);
    // Only the apply block is set, so a clear would not be logged.
    chooser->applyProfileBlock = [this](const QString &path) { events << QStringLiteral("apply ") + path; };
    window->show();

    // Restoring re-applies p12 and marks its button while the strip stays on stored page 0, with
    // the left arrow off.
    chooser->restoreSavedChoice();

    EXPECT_EQ(chooser->stripScrollX(), 0);
    EXPECT_EQ(defaults().integer(QStringLiteral("Many_selectFunctionOfsetIndex")), 0);
    EXPECT_FALSE(chooser->left_move_item_Btn()->isEnabled());
    EXPECT_EQ(chooser->itemSelectView()->frame(), chooser->itemButtons().at(11)->frame());
    EXPECT_EQ(events, QStringList{QStringLiteral("apply ") + tree.path(QStringLiteral("Many/p12.pf"))});
}
