// An export of the editor is the file the user set up when pressing Start: what happens in the window
// while it runs does not reach it, and it never ends as a success without a subtitle or a watermark the
// engine could not be given.
#include "editor/ClipExportJob.h"
#include "editor/tools/MusicRangeSlider.h"
#include "editor/tools/MusicTool.h"
#include "editor/tools/RDUICliper.h"
#include "editor/tools/WatermarkTool.h"
#include "model/FileData.h"
#include "model/SimpleData.h"
#include "model/SubtitleParam.h"
#include "model/WaterParam.h"
#include "platform/UserDefaults.h"
#include "tests/controls/ControlTestSupport.h"
#include "tests/editor/LoadedEditor.h"
#include "tests/editor/tools/OverlayTestSupport.h"
#include "tests/support/RecordingEngine.h"
#include "toolkit/EditorOutputSettings.h"

#include <QDir>
#include <QFile>

using namespace editortest;

namespace {

const MEDIA_HANDLE kJob = reinterpret_cast<MEDIA_HANDLE>(intptr_t(77));

QString titleKey(EditorOutputSettings::Title title)
{
    return EditorOutputSettings::keyForTitle(title, EditorOutputSettings::KeyFamily::Editor);
}

// A folder whose path is longer than the engine's 259-byte records hold (each name within 255 bytes).
QString longFolder()
{
    QString folder = QString::fromStdString(fixture::freshFolder());
    for (int i = 0; i < 3; ++i) {
        folder += QLatin1Char('/') + QString(100, QLatin1Char('a' + i));
        EXPECT_TRUE(QDir().mkpath(folder));
    }
    return folder;
}

QString writeSrt(const QString &folder)
{
    const QString path = folder + QStringLiteral("/cues.srt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n00:00:00,500 --> 00:00:01,500\nHello\n");
    return path;
}

class EditorExportIntegrityTest : public LoadedEditorTest
{
protected:
    void TearDown() override
    {
        platform::UserDefaults::standard().remove(titleKey(EditorOutputSettings::VideoCodec));
        LoadedEditorTest::TearDown();
    }

    // Chooses `path` as the subtitle through the subtitle pop-up's load item.
    void chooseSubtitle(const QString &path)
    {
        TestEnvironment::scriptedPanels().answerOpenPanel({path});
        platform::PopUpButton *popUp = editor->subtitlePopUpBtn();
        popUp->chooseItemAtIndex(popUp->numberOfItems() - 1);
    }
};

} // namespace

TEST_F(EditorExportIntegrityTest, ChangesDuringADeleteSectionExportReachNeitherPart)
{
    RecordingEngine::Installed engine;
    auto &defaults = platform::UserDefaults::standard();
    openWith(smallClip()); // 2 s
    defaults.setValue(titleKey(EditorOutputSettings::VideoCodec), QStringLiteral("h264"));
    // Delete 0.5 .. 1.0: a part before and a part behind, joined by copying their streams.
    typeInto(editor->startTimeFields().fields()[3], QStringLiteral("50"));
    typeInto(editor->stopTimeFields().fields()[2], QStringLiteral("01"));
    editor->cutProgressView()->setIsFanxuan(true);
    const auto clip = editor->fileData();

    RecordingEngine::holdStart = true;
    editor->startExportAction();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
    EXPECT_FALSE(editor->addfileButton()->isEnabled());
    EXPECT_FALSE(editor->formatChooser()->isEnabled());

    // Meanwhile another format is stored and a new clip asked for: neither may reach the export.
    defaults.setValue(titleKey(EditorOutputSettings::VideoCodec), QStringLiteral("mpeg4"));
    const auto panelsBefore = TestEnvironment::scriptedPanels().openPanels().size();
    TestEnvironment::scriptedPanels().answerOpenPanel({smallClip()});
    editor->addfileAction();
    EXPECT_EQ(editor->fileData(), clip) << "no clip is loaded while the export runs";
    EXPECT_EQ(TestEnvironment::scriptedPanels().openPanels().size(), panelsBefore) << "no panel is shown";

    // The part behind the section is set up after the first has ended.
    RecordingEngine::release(RecordingEngine::job(0), MEDIA_OK);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 2; }));
    EXPECT_EQ(RecordingEngine::only({"vcodec"}), (std::vector<std::string>{"vcodec h264", "vcodec h264"}))
        << "both parts are made with the settings of the start, or their join would not hold";

    editor->startExportAction(); // cancels
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !editor->convertstart(); }));
    EXPECT_TRUE(editor->addfileButton()->isEnabled());
    EXPECT_TRUE(editor->formatChooser()->isEnabled());
}

// During an export the range slider's tick is still live, and a drag of it writes the span back from
// the slider's fractions: the part behind the section must get the music the part before got.
TEST_F(EditorExportIntegrityTest, MusicChangedDuringADeleteSectionExportReachesNeitherPart)
{
    RecordingEngine::Installed engine;
    openWith(smallClip(), EditVideoWindowController::ToolMusic); // 2 s
    MusicTool &music = editor->musicTool();
    music.addFiles({audioFile("song.m4a", 5)});
    ASSERT_EQ(music.musicList().size(), 1);
    MusicInfo &track = *music.musicList().at(0);
    typeInto(editor->startTimeFields().fields()[3], QStringLiteral("50"));
    typeInto(editor->stopTimeFields().fields()[2], QStringLiteral("01"));
    editor->cutProgressView()->setIsFanxuan(true);

    RecordingEngine::holdStart = true;
    editor->startExportAction();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
    const std::vector<std::string> first = RecordingEngine::only({"music"});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0].find(" 0 2000000 0 2000000 "), std::string::npos) << first[0];

    // The tick is dragged while the first part runs, and the live track's span and fades change.
    MusicRangeSlider *range = music.rangeSlider();
    PNQDraggedView *tick = range->tickMarkView();
    ASSERT_FALSE(range->enable()) << "the tick is the slider's live piece during an export";
    const double by = 0.4 * (range->frame().width() - tick->frame().width()) - tick->frame().minX();
    controltest::press(tick, 10, 10);
    controltest::drag(tick, 10 + by, 10);
    controltest::release(tick, 10 + by, 10);
    ASSERT_NEAR(range->progress(), 0.4, 0.05);
    track.setPositionStart(0.5f);
    track.setPositionEnd(1.5f);
    track.setPruneDiration(1);
    track.setFadeIn(true);

    RecordingEngine::release(RecordingEngine::job(0), MEDIA_OK);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 2; }));
    EXPECT_EQ(RecordingEngine::only({"music"}), (std::vector<std::string>{first[0], first[0]}))
        << "the part behind the section gets the music of the start";

    editor->startExportAction(); // cancels
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !editor->convertstart(); }));
}

// The crop overlay stays usable during an export and each drag step writes the clip's record; the part
// behind the section is set up later and must get the crop the part before got.
TEST_F(EditorExportIntegrityTest, ACropDraggedDuringADeleteSectionExportReachesNeitherPart)
{
    RecordingEngine::Installed engine;
    openWith(smallClip(), EditVideoWindowController::ToolCrop); // 2 s
    RDUICliper *overlay = editor->cliper();
    ASSERT_TRUE(overlay && overlay->isVisible());
    const auto dragCorner = [overlay](double by) {
        const platform::Rect shown = overlay->getclipRectFrame();
        const platform::Point corner{shown.minX() + 2, shown.minY() + 2};
        overlaytest::drag(*overlay, corner, platform::Point{corner.x + by, corner.y + by});
    };
    dragCorner(20);
    typeInto(editor->startTimeFields().fields()[3], QStringLiteral("50"));
    typeInto(editor->stopTimeFields().fields()[2], QStringLiteral("01"));
    editor->cutProgressView()->setIsFanxuan(true);

    RecordingEngine::holdStart = true;
    editor->startExportAction();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
    const std::vector<std::string> first = RecordingEngine::only({"crop"});
    ASSERT_EQ(first.size(), 1u);

    ASSERT_TRUE(overlay->isVisible() && overlay->isEnabled()) << "the overlay is live during an export";
    const RECT before = editor->fileData()->convertCropSize();
    dragCorner(25);
    ASSERT_NE(editor->fileData()->convertCropSize().left, before.left) << "the drag reached the record";

    RecordingEngine::release(RecordingEngine::job(0), MEDIA_OK);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 2; }));
    EXPECT_EQ(RecordingEngine::only({"crop"}), (std::vector<std::string>{first[0], first[0]}))
        << "both parts get the crop of the start";

    editor->startExportAction(); // cancels
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !editor->convertstart(); }));
}

// The watermark records are live too (the overlay moves them, the row's box ticks them): the part behind
// the section gets the watermarks of the start.
TEST_F(EditorExportIntegrityTest, WatermarksChangedDuringADeleteSectionExportReachNeitherPart)
{
    RecordingEngine::Installed engine;
    openWith(smallClip(), EditVideoWindowController::ToolWatermark); // 2 s
    WatermarkTool &watermarks = editor->watermarkTool();
    watermarks.addTextAction();
    ASSERT_EQ(watermarks.waterMarkList().size(), 1);
    WaterParam &item = *watermarks.waterMarkList().first();
    item.setWaterText(QStringLiteral("Mark"));
    item.setWaterImage(QImage());
    item.setSelected(true);
    typeInto(editor->startTimeFields().fields()[3], QStringLiteral("50"));
    typeInto(editor->stopTimeFields().fields()[2], QStringLiteral("01"));
    editor->cutProgressView()->setIsFanxuan(true);

    RecordingEngine::holdStart = true;
    editor->startExportAction();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 1; }));
    const std::vector<std::string> first = RecordingEngine::only({"text", "image"});
    ASSERT_EQ(first.size(), 1u);

    // Moved, timed, re-worded and unticked while the first part runs.
    item.setWaterPercentClipRect(platform::Rect{{0.5, 0.5}, {0.3, 0.2}});
    item.setStartTime(1.5f);
    item.setWaterText(QStringLiteral("Other"));
    item.setSelected(false);

    RecordingEngine::release(RecordingEngine::job(0), MEDIA_OK);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return RecordingEngine::count("start") == 2; }));
    EXPECT_EQ(RecordingEngine::only({"text", "image"}), (std::vector<std::string>{first[0], first[0]}))
        << "the part behind the section gets the watermark of the start";
    EXPECT_EQ(item.waterText(), QStringLiteral("Other")) << "the window's own record keeps its edit";

    editor->startExportAction(); // cancels
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !editor->convertstart(); }));
}

TEST_F(EditorExportIntegrityTest, ASubtitleWhosePathTheEngineCannotHoldIsRefused)
{
    RecordingEngine::Installed engine;
    openWith(smallClip(), EditVideoWindowController::ToolSubtitle);
    const QString shortPath = writeSrt(QString::fromStdString(fixture::freshFolder()));
    const QString longPath = writeSrt(longFolder());
    ASSERT_GT(longPath.toUtf8().size(), 259);

    // Chosen: refused at once with its message; the subtitle in use stays.
    chooseSubtitle(shortPath);
    ASSERT_EQ(editor->subtitleParam()->subtitlePath(), shortPath);
    TestEnvironment::scriptedPanels().answerAlert(0);
    chooseSubtitle(longPath);
    ASSERT_FALSE(TestEnvironment::scriptedPanels().alerts().isEmpty());
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().last().messageText,
              LanguageService::localizedStringForKey("SubtitlePathTooLongMessage"));
    EXPECT_EQ(editor->subtitleParam()->subtitlePath(), shortPath);
    EXPECT_EQ(editor->subtitlePopUpBtn()->indexOfSelectedItem(), 1);

    // One that got into the record all the same fails the export with the message: no file without it.
    editor->subtitleParam()->setSubtitlePath(longPath);
    TestEnvironment::scriptedPanels().answerAlert(0);
    const int alertsBefore = int(TestEnvironment::scriptedPanels().alerts().size());
    editor->startExportAction();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return TestEnvironment::scriptedPanels().alerts().size() > alertsBefore; }));
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !editor->convertstart(); }));
    EXPECT_EQ(RecordingEngine::count("start"), 0);
    EXPECT_EQ(TestEnvironment::scriptedPanels().alerts().last().informativeText,
              LanguageService::localizedStringForKey("SubtitlePathTooLongMessage"));
}

// A font whose path the engine's record cannot hold is the font's fault, not the subtitle file's: Start
// is refused with a message that names the font, and nothing is written.
TEST_F(EditorExportIntegrityTest, ASubtitleFontWhosePathTheEngineCannotHoldIsNamed)
{
    RecordingEngine::Installed engine;
    openWith(smallClip(), EditVideoWindowController::ToolSubtitle);
    chooseSubtitle(writeSrt(QString::fromStdString(fixture::freshFolder())));
    ASSERT_FALSE(editor->subtitleParam()->subtitlePath().isEmpty());
    const QString font = longFolder() + QStringLiteral("/Wide Sans.ttf");
    ASSERT_GT(font.toUtf8().size(), 259);
    editor->subtitleParam()->setFontPath(font);

    TestEnvironment::scriptedPanels().answerAlert(0);
    const int alertsBefore = int(TestEnvironment::scriptedPanels().alerts().size());
    editor->startExportAction();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return TestEnvironment::scriptedPanels().alerts().size() > alertsBefore; }));
    ASSERT_TRUE(TestEnvironment::waitUntil([this] { return !editor->convertstart(); }));
    EXPECT_EQ(RecordingEngine::count("start"), 0);
    const QString message = TestEnvironment::scriptedPanels().alerts().last().informativeText;
    EXPECT_NE(message, LanguageService::localizedStringForKey("SubtitlePathTooLongMessage"));
    EXPECT_TRUE(message.contains(QStringLiteral("Wide Sans.ttf"))) << message.toStdString();
}

TEST(ClipExportJobPaths, AWatermarkWhosePathTheEngineCannotHoldFailsTheSetUp)
{
    RecordingEngine::Installed engine;
    const QString folder = longFolder();
    auto clip = std::make_shared<SimpleData>();
    clip->setName(QStringLiteral("clip.mp4"));
    clip->setPath(QStringLiteral("/videos/clip.mp4"));
    clip->setSourceData(std::make_shared<FileData>());
    clip->setTargetData(std::make_shared<FileData>());
    clip->targetData()->setExtension(QStringLiteral("mp4"));

    const auto watermark = [](qint64 kind) {
        auto w = std::make_shared<WaterParam>();
        w->setWaterType(kind);
        w->setSelected(true);
        w->setWaterPercentClipRect(platform::Rect{{0.1, 0.1}, {0.2, 0.2}});
        w->setDuration(1);
        return w;
    };
    auto picture = watermark(WaterParam::File);
    picture->setWaterImagePath(folder + QStringLiteral("/logo.png"));
    auto rendered = watermark(WaterParam::Text);
    QImage text(20, 10, QImage::Format_ARGB32_Premultiplied);
    text.fill(Qt::red);
    rendered->setWaterImage(text);

    const struct
    {
        const char *name;
        std::shared_ptr<WaterParam> item;
        QString waterFolder;
    } cases[] = {
        {"a picture chosen in a deep folder", picture, QString::fromStdString(fixture::freshFolder())},
        {"a rendered text in a deep Water folder", rendered, folder + QStringLiteral("/Water")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEngine::reset();
        ExportSources sources;
        sources.clip = clip;
        sources.videoSize = platform::Size{160, 90};
        sources.watermarkViewWidth = 160;
        sources.waterMarkList = {c.item};
        sources.waterFolder = c.waterFolder;
        const auto setUp = ClipExportJob(sources).configure(kJob, "/out/clip.mp4");
        EXPECT_LE(setUp.code, 0);
        EXPECT_EQ(setUp.message, LanguageService::localizedStringForKey("WatermarkPathTooLongMessage"));
        EXPECT_EQ(RecordingEngine::count("output"), 0) << "the job never gets as far as its output";
    }
}
