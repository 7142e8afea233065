// The output-profile settings window in editor and joiner mode, and the custom-profile name dialog.
#include "profiles/SettingWindowController.h"
#include "controls/PNQButton.h"
#include "controls/PNQImageView.h"
#include "controls/TextLabel.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/PopUpButton.h"
#include "platform/TextField.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "profiles/InputFileNameWindowController.h"
#include "profiles/ProfileLibrary.h"
#include "profiles/ProfileReader.h"
#include "services/LanguageService.h"
#include "tests/profiles/ScopedDataHome.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <vector>

namespace {

using S = SettingWindowController;

// User-defaults keys the editor-mode window stores its choices under, one per setting in the order
// of S::Setting, since the tests index this array by the setting's value and loop it up to
// S::SettingCount.
const char *const kEditorKeys[] = {
    "vcodec_SelectTitle", "resolution_SelectTitle", "framerate_SelectTitle",   "bitate_SelectTitle",
    "acodec_SelectTitle", "achannel_SelectTitle",   "asamplerate_SelectTitle", "abitate_SelectTitle"};
// The joiner-mode keys for the same settings in the same order; a choice in one mode never touches
// the other mode's key.
const char *const kJoinerKeys[] = {"vcodecSelectTitle",      "resolutionSelectTitle", "framerateSelectTitle",
                                   "bitateSelectTitle",      "acodecSelectTitle",     "achannelSelectTitle",
                                   "asamplerateSelectTitle", "abitateSelectTitle"};
// Profile paths handed to setPfPath: the editor's HEVC video profile, the editor's and joiner's
// keep-original video profiles, and an editor audio profile opened with file type 2.
const QString kHevc = QStringLiteral("Settings.bundle/functionFolder/Video/mkv(HEVC).pf");
const QString kKeepOriginal = QStringLiteral("Settings.bundle/functionFolder/Video/Keep Original.pf");
const QString kJoinKeepOriginal = QStringLiteral("Settings.bundle/pf_join/Video/Keep Original.pf");
const QString kMp3 = QStringLiteral("Settings.bundle/functionFolder/Audio/mp3.pf");

// The shared store the window writes its choices into; the tests read, seed and clear this same
// store.
platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

// Localized title of the keep-original menu item, looked up each call so it follows the language
// currently set.
QString keepText()
{
    return LanguageService::localizedStringForKey("Keep_OriginalStringValue");
}

// Each test starts and ends with none of the setting keys stored, so a choice left by one test
// cannot preselect an item in the next.
class SettingWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { clearKeys(); }
    void TearDown() override
    {
        // QPointer yields null for a window already deleted, and deleting null does nothing.
        for (QPointer<S> &window : m_windows)
            delete window.data();
        clearKeys();
        TestEnvironment::processDeferredDeletes();
    }

    // Removes both modes' title keys and the three custom-value keys; a stored "Custom" title or
    // custom size would otherwise show the custom fields at open.
    static void clearKeys()
    {
        for (int i = 0; i < S::SettingCount; ++i) {
            defaults().remove(QString::fromLatin1(kEditorKeys[i]));
            defaults().remove(QString::fromLatin1(kJoinerKeys[i]));
        }
        for (const char *key :
             {"resolutionSelectCustom-Width", "resolutionSelectCustom-Height", "bitSelectCustom-Value"})
            defaults().remove(QString::fromLatin1(key));
    }

    // A window filled and ready, as an opener leaves it before its modal run; masks collects the callbacks.
    S *open(const QString &pfPath, bool joinner = false, qint64 fileType = 1, double width = 360)
    {
        // The window is kept when closed, because the fixture deletes it in TearDown even after an
        // action such as create-custom has closed it.
        auto *window = new S;
        window->setReleasedWhenClosed(false);
        // Mode, file type and profile are set before displayViewChildes builds the menus, because
        // the built menus depend on all three.
        window->setJoinner(joinner);
        window->setFileType(fileType);
        window->setPfPath(pfPath);
        // Every setting choice reports its mask here; the default button's callback is only
        // counted.
        window->selectSettingCallbackBlock = [this](int mask) { masks.push_back(mask); };
        window->settingCallbackBlock = [this] { ++defaultCalls; };
        // Height is 292 for file type 2 and 480 otherwise; width is 360 unless a test passes 480,
        // as an opener does for a window opened on a stored "Custom".
        window->window()->setFrame(platform::makeRect(100, 100, width, fileType == 2 ? 292 : 480));
        window->displayViewChildes();
        m_windows.emplace_back(window);
        return window;
    }

    // Chooses the item titled `title` as the user would.
    static void choose(S *window, S::Setting setting, const QString &title)
    {
        // popUpButton is null for a setting the window does not show; ASSERT in this void helper
        // returns only from the helper, and the test goes on.
        platform::PopUpButton *popUp = window->popUpButton(setting);
        ASSERT_NE(popUp, nullptr);
        // A negative index means no item has that title; the failure message lists every title
        // joined with '|'.
        const int index = popUp->indexOfItemWithTitle(title);
        ASSERT_GE(index, 0) << title.toStdString() << " in " << popUp->itemTitles().join(u'|').toStdString();
        popUp->chooseItemAtIndex(index);
    }

    // Masks reported so far, in order; tests clear it right before the step they check.
    std::vector<int> masks;
    int defaultCalls = 0;

private:
    std::vector<QPointer<S>> m_windows;
};

// One menu choice: the item's title as shown, the text the window stores for it and the mask it
// reports.
struct ChoiceCase
{
    S::Setting setting;
    const char *item;
    const char *stored;
    int mask;
};

TEST_F(SettingWindowTest, ChoosingAnItemStoresItWithoutUnitAndReportsItsMask)
{
    // Masks are powers of two in setting order, 1 for the video codec up to 128 for the audio bit
    // rate; units such as " fps", " kbps" and " Hz" are dropped on storing, while "2(Stereo)" is
    // stored whole.
    const ChoiceCase cases[] = {
        {S::VideoCodec, "h264", "h264", 1},       {S::FrameSize, "1280x720", "1280x720", 2},
        {S::FrameRate, "25 fps", "25", 4},        {S::VideoBitRate, "6000 kbps", "6000", 8},
        {S::AudioCodec, "mp3", "mp3", 16},        {S::Channels, "2(Stereo)", "2(Stereo)", 32},
        {S::SampleRate, "44100 Hz", "44100", 64}, {S::AudioBitRate, "128 kbps", "128", 128},
    };
    // One window per mode takes all eight choices in turn, so each choice is checked against that
    // mode's key.
    for (bool joinner : {false, true}) {
        S *window = open(kHevc, joinner);
        for (const ChoiceCase &c : cases) {
            SCOPED_TRACE(c.item);
            masks.clear();
            choose(window, c.setting, QString::fromUtf8(c.item));
            const QString key = QString::fromLatin1((joinner ? kJoinerKeys : kEditorKeys)[c.setting]);
            EXPECT_EQ(defaults().value(key).toString(), QString::fromLatin1(c.stored));
            EXPECT_EQ(masks, std::vector<int>{c.mask});
            EXPECT_EQ(window->popUpButton(c.setting)->titleOfSelectedItem(), QString::fromUtf8(c.item));
        }
    }
}

// Keep-original removes the key instead of storing its text, and still reports the frame-rate mask
// 4.
TEST_F(SettingWindowTest, KeepOriginalItemRemovesTheKey)
{
    S *window = open(kHevc);
    choose(window, S::FrameRate, QStringLiteral("25 fps"));
    ASSERT_TRUE(defaults().contains(QStringLiteral("framerate_SelectTitle")));
    masks.clear();
    choose(window, S::FrameRate, keepText());
    EXPECT_FALSE(defaults().contains(QStringLiteral("framerate_SelectTitle")));
    EXPECT_EQ(masks, std::vector<int>{4});
}

TEST_F(SettingWindowTest, LeadingKeepOriginalItemsFollowModeAndProfile)
{
    struct Case
    {
        QString profile;
        bool joinner;
        bool codecsLead;
        bool othersLead;
    };
    // Editor with HEVC: only the non-codec menus lead with keep-original; keep-original profiles:
    // every menu does; joiner with HEVC: none does. Frame size and video bit rate end with
    // "Custom" in all four cases.
    const Case cases[] = {
        {kHevc, false, false, true},
        {kKeepOriginal, false, true, true},
        {kHevc, true, false, false},
        {kJoinKeepOriginal, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile.toStdString() + (c.joinner ? " joiner" : " editor"));
        S *window = open(c.profile, c.joinner);
        for (int i = 0; i < S::SettingCount; ++i) {
            // The codec menus are the ones whose leading item depends on the profile in editor
            // mode.
            const bool codec = i == S::VideoCodec || i == S::AudioCodec;
            EXPECT_EQ(window->popUpButton(S::Setting(i))->itemTitleAtIndex(0) == keepText(),
                      codec ? c.codecsLead : c.othersLead)
                << "menu " << i;
        }
        EXPECT_EQ(window->popUpButton(S::FrameSize)->lastItemTitle(), QStringLiteral("Custom"));
        EXPECT_EQ(window->popUpButton(S::VideoBitRate)->lastItemTitle(), QStringLiteral("Custom"));
    }
}

// A stored title matches an item that adds a unit ("25" selects "25 fps"), spaces around it do not
// matter (" 128 "), and an unknown title selects the first item.
TEST_F(SettingWindowTest, StoredTitlesSelectTheirItems)
{
    defaults().setValue(QStringLiteral("framerate_SelectTitle"), QStringLiteral("25"));
    defaults().setValue(QStringLiteral("bitate_SelectTitle"), QStringLiteral("6000"));
    defaults().setValue(QStringLiteral("abitate_SelectTitle"), QStringLiteral(" 128 "));
    defaults().setValue(QStringLiteral("vcodec_SelectTitle"), QStringLiteral("no such codec"));
    // A stored "Custom" frame size shows the width and height fields filled from their own keys,
    // while the custom bit-rate field stays hidden.
    defaults().setValue(QStringLiteral("resolution_SelectTitle"), QStringLiteral("Custom"));
    defaults().setValue(QStringLiteral("resolutionSelectCustom-Width"), 1000);
    defaults().setValue(QStringLiteral("resolutionSelectCustom-Height"), 500);
    S *window = open(kHevc, false, 1, 480);
    EXPECT_EQ(window->popUpButton(S::FrameRate)->titleOfSelectedItem(), QStringLiteral("25 fps"));
    EXPECT_EQ(window->popUpButton(S::VideoBitRate)->titleOfSelectedItem(), QStringLiteral("6000 kbps"));
    EXPECT_EQ(window->popUpButton(S::AudioBitRate)->titleOfSelectedItem(), QStringLiteral("128 kbps"));
    EXPECT_EQ(window->popUpButton(S::VideoCodec)->indexOfSelectedItem(), 0)
        << "no match selects the first item";
    EXPECT_EQ(window->popUpButton(S::FrameSize)->titleOfSelectedItem(), QStringLiteral("Custom"));
    EXPECT_FALSE(window->customWidth()->isHidden());
    EXPECT_EQ(window->customWidth()->stringValue(), QStringLiteral("1000"));
    EXPECT_EQ(window->customHeight()->stringValue(), QStringLiteral("500"));
    EXPECT_TRUE(window->customVideoBit()->isHidden());
}

// In joiner mode "Custom" is stored literally under the joiner key, and choosing it widens the
// window from 360 to 480.
TEST_F(SettingWindowTest, TypingCustomWidthWithEmptyHeightStoresZeroHeight)
{
    S *window = open(kHevc, true);
    choose(window, S::FrameSize, QStringLiteral("Custom"));
    EXPECT_EQ(defaults().string(QStringLiteral("resolutionSelectTitle")), QStringLiteral("Custom"));
    EXPECT_FALSE(window->customWidth()->isHidden());
    EXPECT_DOUBLE_EQ(window->window()->frame().width(), 480);

    masks.clear();
    // keyClicks types "1280" one character at a time; every keystroke stores the width, stores a
    // height of 0 for the empty height field and reports mask 2, hence four masks of 2.
    QTest::keyClicks(window->customWidth()->lineEdit(), QStringLiteral("1280"));
    EXPECT_EQ(defaults().integer(QStringLiteral("resolutionSelectCustom-Width")), 1280);
    ASSERT_TRUE(defaults().contains(QStringLiteral("resolutionSelectCustom-Height")));
    EXPECT_EQ(defaults().integer(QStringLiteral("resolutionSelectCustom-Height")), 0);
    EXPECT_EQ(masks, std::vector<int>(4, 2)) << "stored on every keystroke";

    choose(window, S::VideoBitRate, QStringLiteral("Custom"));
    masks.clear();
    // The non-digit "x" is dropped, so "x2500" stores 2500; only the last reported mask, the video
    // bit rate's 8, is checked.
    QTest::keyClicks(window->customVideoBit()->lineEdit(), QStringLiteral("x2500"));
    EXPECT_EQ(defaults().integer(QStringLiteral("bitSelectCustom-Value")), 2500);
    EXPECT_EQ(masks.back(), 8);
}

// Empty input gives "0", input with no number "0.00", anything else two decimals; a minus sign is
// dropped, so "-7" gives "7.00", and "x12.5y" gives "12.50".
TEST_F(SettingWindowTest, NumForStringValue)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "0"}, {"abc", "0.00"}, {"1280", "1280.00"}, {"x12.5y", "12.50"}, {"-7", "7.00"}};
    for (const auto &[input, output] : cases)
        EXPECT_EQ(S::numForStringValue(QString::fromLatin1(input)), QString::fromLatin1(output)) << input;
}

// For file type 2 the video menus, custom width field and video back view are never built, so they
// read null.
TEST_F(SettingWindowTest, AudioFileTypeHasNoVideoPartAndNeverResizes)
{
    S *window = open(kMp3, false, 2);
    // The loop relies on the four video settings lying together from VideoCodec to VideoBitRate in
    // S::Setting.
    for (int i = S::VideoCodec; i <= S::VideoBitRate; ++i)
        EXPECT_EQ(window->popUpButton(S::Setting(i)), nullptr);
    EXPECT_EQ(window->customWidth(), nullptr);
    EXPECT_EQ(window->videoBackView(), nullptr);
    EXPECT_NE(window->popUpButton(S::AudioCodec), nullptr);
    const platform::Rect before = window->window()->frame();
    // These two actions neither resize the audio window, which stays 292 high, nor report a mask.
    window->touchUpInslide_v2();
    window->touchUpInslide_v4();
    EXPECT_DOUBLE_EQ(window->window()->frame().width(), before.width());
    EXPECT_DOUBLE_EQ(window->window()->frame().height(), 292);
    EXPECT_TRUE(masks.empty());
    choose(window, S::SampleRate, QStringLiteral("22050 Hz"));
    EXPECT_EQ(defaults().string(QStringLiteral("asamplerate_SelectTitle")), QStringLiteral("22050"));
}

TEST_F(SettingWindowTest, DefaultResetsEveryTitleAndCallsBack)
{
    S *window = open(kHevc);
    choose(window, S::VideoCodec, QStringLiteral("vp9"));
    choose(window, S::FrameRate, QStringLiteral("25 fps"));
    choose(window, S::VideoBitRate, QStringLiteral("Custom"));
    // After choosing vp9, 25 fps and a custom bit rate, the default button overwrites or removes
    // every editor key.
    window->actiondefaultBtn();
    // One source keeps its picture size and rate (no source picture known: the profile's bit rate).
    const char *defaultsOfProfile[] = {"hevc", nullptr, nullptr, "3000", "aac", "2(Stereo)", "48000", "192"};
    for (int i = 0; i < S::SettingCount; ++i) {
        const QString key = QString::fromLatin1(kEditorKeys[i]);
        if (defaultsOfProfile[i])
            EXPECT_EQ(defaults().string(key), QString::fromLatin1(defaultsOfProfile[i])) << i;
        else
            EXPECT_FALSE(defaults().contains(key)) << i;
    }
    EXPECT_EQ(window->popUpButton(S::FrameRate)->titleOfSelectedItem(), keepText());
    EXPECT_TRUE(window->customVideoBit()->isHidden());
    EXPECT_EQ(defaultCalls, 1);

    // With the source's picture known, the bit rate follows it: 3000 for 1080p, 1333 for 720p -> 1500.
    S *sized = open(kHevc);
    sized->setSourcePicture(QSize(1280, 720));
    sized->actiondefaultBtn();
    EXPECT_EQ(defaults().string(QStringLiteral("bitate_SelectTitle")), QStringLiteral("1500"));
    EXPECT_EQ(sized->popUpButton(S::VideoBitRate)->titleOfSelectedItem(), QStringLiteral("1500 kbps"));

    // The joiner's window gives the profile's own defaults: a join is sized at its start.
    S *join = open(QStringLiteral("Settings.bundle/pf_join/Video/mkv(HEVC).pf"), true);
    join->actiondefaultBtn();
    EXPECT_EQ(defaults().string(QStringLiteral("resolutionSelectTitle")), QStringLiteral("1920x1080"));
    EXPECT_EQ(defaults().string(QStringLiteral("framerateSelectTitle")), QStringLiteral("30"));
    EXPECT_EQ(defaultCalls, 3);

    // With the keep-original profile every editor key is removed.
    S *keep = open(kKeepOriginal);
    keep->actiondefaultBtn();
    for (int i = 0; i < S::SettingCount; ++i)
        EXPECT_FALSE(defaults().contains(QString::fromLatin1(kEditorKeys[i]))) << i;
    EXPECT_EQ(defaultCalls, 4);
}

// With the bit rate loaded as "Custom" and then changed by the user, a later frame-size choice must not
// write "Custom" back over the chosen bit rate, nor show the custom bit-rate field.
TEST_F(SettingWindowTest, FrameSizeChoiceUsesCurrentBitRateNotTheLoadedOne)
{
    defaults().setValue(QStringLiteral("bitate_SelectTitle"), QStringLiteral("Custom"));
    S *window = open(kHevc, false, 1, 480);
    ASSERT_FALSE(window->customVideoBit()->isHidden());
    choose(window, S::VideoBitRate, QStringLiteral("6000 kbps"));
    choose(window, S::FrameSize, QStringLiteral("1280x720"));
    EXPECT_EQ(defaults().string(QStringLiteral("bitate_SelectTitle")), QStringLiteral("6000"));
    EXPECT_EQ(window->popUpButton(S::VideoBitRate)->titleOfSelectedItem(), QStringLiteral("6000 kbps"));
    EXPECT_TRUE(window->customVideoBit()->isHidden());
    // Width returns to 360 because neither custom field is shown any more.
    EXPECT_DOUBLE_EQ(window->window()->frame().width(), 360);

    // And the other way round: a frame size chosen as "Custom" keeps the window wide for a bit-rate choice.
    choose(window, S::FrameSize, QStringLiteral("Custom"));
    choose(window, S::VideoBitRate, QStringLiteral("3000 kbps"));
    // A bit-rate choice leaves the window 480 wide while the frame size's custom fields are still
    // shown.
    EXPECT_DOUBLE_EQ(window->window()->frame().width(), 480);
    EXPECT_FALSE(window->customWidth()->isHidden());
}

// Opened on a stored "Custom" frame size or bit rate, the window (sized 480 wide by its opener once
// built) is laid out for that width at once: the custom fields lie inside the video part, and the create
// button stands at the right.
TEST_F(SettingWindowTest, OpenedOnACustomValueIsLaidOutForItsWidth)
{
    // Each case names the stored key and the custom field that must be visible for it.
    const struct
    {
        const char *key;
        const char *value;
        std::function<platform::TextField *(S *)> field;
    } cases[] = {
        {"resolution_SelectTitle", "Custom", [](S *w) { return w->customHeight(); }},
        {"bitate_SelectTitle", "Custom", [](S *w) { return w->customVideoBit(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        // Clears the previous case's "Custom", which would otherwise show both custom fields.
        clearKeys();
        defaults().setValue(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        S *window = open(kHevc, false, 1, 480);
        const platform::Rect back = window->videoBackView()->frame();
        // Both back views and the create button are placed from the 480 width, not the 360
        // default.
        EXPECT_DOUBLE_EQ(back.width(), 480 - 44);
        EXPECT_DOUBLE_EQ(window->audioBackView()->frame().width(), 480 - 44);
        EXPECT_DOUBLE_EQ(window->createCustomBtn()->frame().minX(), 480 - 140);
        platform::TextField *field = c.field(window);
        ASSERT_FALSE(field->isHidden());
        EXPECT_LE(field->frame().maxX(), back.maxX()) << "the custom field inside the video part";
    }
}

TEST_F(SettingWindowTest, TitleAndCreateButtonFollowMode)
{
    S *editor = open(kHevc, false, 1, 480);
    EXPECT_EQ(editor->window()->title(), LanguageService::localizedStringForKey("Edit_settingsTitle"));
    S *joiner = open(kHevc, true);
    EXPECT_EQ(joiner->window()->title(), LanguageService::localizedStringForKey("Joinner_settingsTitle"));
    // Choosing "Custom" widens the joiner window, and its create button moves with the new width.
    choose(joiner, S::FrameSize, QStringLiteral("Custom"));
    EXPECT_DOUBLE_EQ(joiner->createCustomBtn()->frame().minX(), 480 - 140);
}

// Runs the create-custom action; `inDialog` acts on the name dialog during its modal run.
void createCustom(S *window, const std::function<void(InputFileNameWindowController *)> &inDialog)
{
    // The block queued here runs only while actionCreateCustomBtn is in the name dialog's modal
    // run; if no dialog is modal, or the block never runs, reached stays false and the test fails
    // after the action returns.
    bool reached = false;
    platform::dispatchMain([&] {
        platform::Window *dialogWindow = platform::Application::shared().modalWindow();
        // ASSERT here returns only from the block, leaving reached false.
        ASSERT_NE(dialogWindow, nullptr);
        auto *dialog = qobject_cast<InputFileNameWindowController *>(dialogWindow->windowController());
        ASSERT_NE(dialog, nullptr);
        reached = true;
        inDialog(dialog);
    });
    window->actionCreateCustomBtn();
    EXPECT_TRUE(reached);
}

TEST_F(SettingWindowTest, CreateCustomSavesCurrentChoiceAsCustomProfile)
{
    // A scoped data home keeps the saved profile out of the real custom folder.
    ScopedDataHome dataHome;
    S *window = open(kHevc, false, 1, 480);
    choose(window, S::VideoCodec, QStringLiteral("h264"));
    choose(window, S::FrameSize, QStringLiteral("Custom"));
    // Width and height are typed into the fields, so they are stored on each keystroke, as with
    // the frame-size test above.
    QTest::keyClicks(window->customWidth()->lineEdit(), QStringLiteral("1000"));
    QTest::keyClicks(window->customHeight()->lineEdit(), QStringLiteral("500"));
    choose(window, S::FrameRate, keepText());

    // The observer records the userInfo of the add-profile notification that the dialog's OK
    // posts.
    QVariantMap posted;
    QObject observer;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, QStringLiteral("NSAddPfFileNotification"), nullptr,
        [&](const platform::Notification &note) { posted = note.userInfo; });
    createCustom(window, [](InputFileNameWindowController *dialog) {
        QTest::keyClicks(dialog->nameNameField()->lineEdit(), QStringLiteral("My HD"));
        dialog->actionOkBtn();
    });
    // Create-custom closes the settings window before running the dialog.
    EXPECT_FALSE(window->window()->isVisible()) << "the settings window closes first";
    EXPECT_EQ(posted.value(QStringLiteral("fileName")).toString(), QStringLiteral("My HD"));
    // The posted value carries the custom picture size as "custom={1000x500}".
    EXPECT_EQ(posted.value(QStringLiteral("value")).toString(), QStringLiteral("custom={1000x500}"));

    // The saved profile appears under a "Custom" folder in the editor's library, named as typed.
    const ProfileLibrary library = ProfileLibrary::editor();
    EXPECT_TRUE(library.displayedFunctionList().contains(QStringLiteral("Custom")));
    EXPECT_TRUE(library.getFunctionItemChildList(QStringLiteral("Custom")).contains(QStringLiteral("My HD")));
    const QString saved = library.profilePath(QStringLiteral("Custom"), QStringLiteral("My HD"));
    ASSERT_FALSE(saved.isEmpty());
    // Reads a key from the saved profile's Parameter section.
    auto read = [&](const char *key) {
        return ProfileReader::readProfileValue(QStringLiteral("Parameter"), QString::fromLatin1(key), saved);
    };
    EXPECT_EQ(ProfileReader::readProfileValue(QStringLiteral("Main"), QStringLiteral("ExtName"), saved),
              QStringLiteral("mkv"));
    // Each parameter reads "choice,{...}"; the extension comes from the HEVC profile the window
    // was opened on.
    EXPECT_TRUE(read("vcodec").startsWith(QStringLiteral("h264,{")));
    // The custom size is both the chosen value and an entry inside the braces.
    EXPECT_TRUE(read("s").startsWith(QStringLiteral("1000x500,{"))) << read("s").toStdString();
    EXPECT_TRUE(read("s").contains(QStringLiteral(",1000x500}")));
    EXPECT_TRUE(read("r").startsWith(QStringLiteral(",{"))) << "keep original stays empty";
}

// An existing custom profile of the same name is left byte for byte as it was.
TEST_F(SettingWindowTest, CreateCustomNeverReplacesAnExistingProfile)
{
    ScopedDataHome dataHome;
    // The custom folder has to exist before the clashing file can be written into it.
    QDir().mkpath(ProfileLibrary::customFolder());
    const QString existing = ProfileLibrary::customFolder() + QStringLiteral("/Mine.pf");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Main]\nExtName=mp4\n");
    }
    // Scripts one answer for the alert that the name clash shows; no answers left afterwards means
    // the alert was shown.
    TestEnvironment::scriptedPanels().answerAlert(0);
    S *window = open(kHevc);
    createCustom(window, [](InputFileNameWindowController *dialog) {
        dialog->nameNameField()->setStringValue(QStringLiteral("Mine"));
        dialog->actionOkBtn();
    });
    EXPECT_EQ(TestEnvironment::scriptedPanels().pendingAnswers(), 0) << "the user was told";
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[Main]\nExtName=mp4\n"));
}

// In another language the custom entry reads in that language and is still stored as "Custom"; a
// sample rate reads "Hz" in every language.
TEST_F(SettingWindowTest, CustomEntryIsTranslatedButStoredAsCustom)
{
    // The stored language index is read by setLanguage; both are reset at the end so later tests
    // run in the default language.
    defaults().setValue(QStringLiteral("AppLanguage"), 4);
    LanguageService::setLanguage();
    S *window = open(kHevc);
    EXPECT_EQ(window->popUpButton(S::FrameSize)->lastItemTitle(), QStringLiteral("Eigene"));
    EXPECT_EQ(window->popUpButton(S::VideoBitRate)->lastItemTitle(), QStringLiteral("Eigene"));
    EXPECT_GE(window->popUpButton(S::SampleRate)->indexOfItemWithTitle(QStringLiteral("48000 Hz")), 0)
        << window->popUpButton(S::SampleRate)->itemTitles().join(u'|').toStdString();
    // Choosing the translated entry still stores the untranslated "Custom".
    choose(window, S::FrameSize, QStringLiteral("Eigene"));
    EXPECT_EQ(defaults().string(QStringLiteral("resolution_SelectTitle")), QStringLiteral("Custom"));
    EXPECT_FALSE(window->customWidth()->isHidden());

    // A second window reads the stored "Custom" back and shows the translated item selected.
    S *again = open(kHevc);
    EXPECT_EQ(again->popUpButton(S::FrameSize)->titleOfSelectedItem(), QStringLiteral("Eigene"));
    EXPECT_FALSE(again->customWidth()->isHidden());
    defaults().remove(QStringLiteral("AppLanguage"));
    LanguageService::setLanguage();
}

// OK with an empty name neither posts nor closes; a blank but non-empty name is posted as typed
// and closes; Cancel closes without posting.
TEST(InputFileNameWindowController, OkNeedsANameAndCancelNeverPosts)
{
    int posts = 0;
    QString name;
    QObject observer;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, QStringLiteral("NSAddPfFileNotification"), nullptr,
        [&](const platform::Notification &note) {
            ++posts;
            name = note.userInfo.value(QStringLiteral("fileName")).toString();
        });

    // The dialog is kept when closed, so the unique_ptr owns and deletes it at the end of the
    // test.
    auto *dialog = new InputFileNameWindowController;
    dialog->setReleasedWhenClosed(false);
    std::unique_ptr<InputFileNameWindowController> owner(dialog);
    dialog->window()->show();
    EXPECT_EQ(dialog->tisiLabel()->text(), LanguageService::localizedStringForKey("inputTishiTitle"));
    dialog->actionOkBtn();
    EXPECT_EQ(posts, 0);
    EXPECT_TRUE(dialog->window()->isVisible()) << "an empty name keeps the dialog open";

    dialog->nameNameField()->setStringValue(QStringLiteral("   "));
    dialog->actionOkBtn();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(name, QStringLiteral("   ")) << "posted unchanged";
    EXPECT_FALSE(dialog->window()->isVisible());

    auto *second = new InputFileNameWindowController;
    second->setReleasedWhenClosed(false);
    std::unique_ptr<InputFileNameWindowController> secondOwner(second);
    second->window()->show();
    second->nameNameField()->setStringValue(QStringLiteral("name"));
    second->actionCancelBtn();
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(second->window()->isVisible());
}

} // namespace
