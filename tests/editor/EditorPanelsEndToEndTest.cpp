// The music and subtitle panels driven through the editor window into real exports: the original sound's
// mute and level, a legacy-charset ass script burnt in as its UTF-8 twin, and the preview's subtitle
// drawn as tall as the file's. The written files are decoded.
#include "tests/editor/LoadedEditor.h"

#include "controls/PNQButton.h"
#include "editor/tools/CropTool.h"
#include "editor/tools/MusicTool.h"
#include "editor/tools/RDWaterView.h"
#include "editor/tools/WatermarkTool.h"
#include "editor/tools/SubtitleCopy.h"
#include "editor/tools/SubtitleTool.h"
#include "model/FileData.h"
#include "model/SubtitleParam.h"
#include "platform/PopUpButton.h"
#include "tests/support/FinishDialogWatch.h"
#include "tests/support/ProbeDecoder.h"

#include "toolkit/OutputFolderChooser.h"
#include "toolkit/OutputFormatChooser.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSlider>

namespace {

using namespace editortest;

constexpr int kExportWaitMs = 300000;

class EditorPanelsEndToEndTest : public LoadedEditorTest
{
protected:
    void SetUp() override { m_dialogWatch.start(); }
    void TearDown() override
    {
        m_dialogWatch.stop();
        LoadedEditorTest::TearDown();
    }

    // Opens the editor on `path`, exporting mp4 (H.264) into a fresh folder.
    void openForExport(const QString &path, qint64 tool)
    {
        openWith(path, tool);
        OutputFormatChooser *chooser = editor->formatChooser();
        // indexOf gives -1 when the chooser has no "Video" tab, so the assert stops here rather
        // than indexing the item list with -1.
        const int tab = chooser->functionList().indexOf(QStringLiteral("Video"));
        ASSERT_GE(tab, 0);
        chooser->actionFunctionItem(chooser->function_Items().at(tab));
        const int item = chooser->functionItemChilds().indexOf(QStringLiteral("mp4(H.264)"));
        ASSERT_GE(item, 0);
        // The chooser shows ProfilesPerPage item buttons at a time, so it is paged right item /
        // ProfilesPerPage times to bring the wanted item into view before it is clicked. For
        // example, with 6 per page, item 8 needs 8 / 6 = 1 move.
        for (int page = 0; page < item / OutputFormatChooser::ProfilesPerPage; ++page)
            chooser->action_right_move_item_Btn(nullptr);
        QTest::mouseClick(chooser->itemButtons().at(item), Qt::LeftButton);
        editor->setKeepAspectratio(true);
        m_folder = QString::fromStdString(fixture::freshFolder());
        // The folder panel's answer is queued before Other is chosen, so the panel the choice
        // opens is answered with the fresh folder.
        TestEnvironment::scriptedPanels().answerFolderPanel(m_folder);
        editor->folderChooser()->popUpButton()->chooseItemAtIndex(OutputFolderChooser::Other);
        ASSERT_EQ(editor->outputPath(), m_folder);
    }

    // Clicks Start, waits for the finish dialog and returns the one file the export added.
    QString exportFile()
    {
        // Snapshots the output folder's names, hidden ones included, as a set. The export's file
        // is then the set difference between the names after the export and the names before it.
        const auto files = [this] {
            const QStringList list = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
            return QSet<QString>(list.begin(), list.end());
        };
        const QSet<QString> before = files();
        // The number of finish-dialog texts is recorded before the click. The wait then needs a
        // new text, so a dialog left from an earlier export in the same test does not end it.
        const qsizetype answered = m_dialogWatch.texts().size();
        QTest::mouseClick(editor->startExportBtn(), Qt::LeftButton);
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return m_dialogWatch.texts().size() > answered; },
                                               kExportWaitMs))
            << "the finish dialog comes";
        EXPECT_FALSE(editor->convertstart());
        const QSet<QString> added = files() - before;
        EXPECT_EQ(added.size(), 1);
        // Returns an empty string when nothing was added, and the callers assert against that. If
        // several files appear, the size check fails and one of them is returned.
        return added.isEmpty() ? QString() : m_folder + '/' + *added.begin();
    }

    // Loads `path` through the subtitle pop-up's last item.
    void chooseSubtitle(const QString &path)
    {
        // The open panel's answer is queued first, because choosing the pop-up's last item asks
        // that panel for a file. Once the file is loaded, the pop-up selects index 1.
        TestEnvironment::scriptedPanels().answerOpenPanel({path});
        platform::PopUpButton *popUp = editor->subtitleTool().subtitlePopUpBtn();
        popUp->chooseItemAtIndex(popUp->numberOfItems() - 1);
        ASSERT_EQ(popUp->indexOfSelectedItem(), 1);
    }

    // Set by openForExport and read by exportFile; each test's exports land here.
    QString m_folder;

private:
    // Records the text of each finish dialog. Growth in its count is the only signal exportFile
    // has that an export ended.
    FinishDialogWatch m_dialogWatch;
};

// Each call writes into a fresh folder of its own. A failed open is recorded as a test failure,
// but the path is still returned.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(QString::fromStdString(fixture::freshFolder())).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST_F(EditorPanelsEndToEndTest, MutedOriginalSoundIsSilentUnderTheMusicAndUnmutedFollowsTheSlider)
{
    fixture::Spec clipSpec;
    clipSpec.width = 64;
    clipSpec.height = 36;
    clipSpec.duration = 12;
    const QString clip = QString::fromStdString(fixture::sharedFixture("mute-base.mp4", clipSpec));
    fixture::Spec toneSpec;
    toneSpec.hasVideo = false;
    toneSpec.duration = 3;
    toneSpec.audio[0].toneHz = 1000;
    const QString tone = QString::fromStdString(fixture::sharedFixture("tone1k.m4a", toneSpec));
    // The source's own loudness between 1 and 5 s must be clearly above silence. Without it, a
    // quiet muted export would prove nothing.
    const double source = fixture::audioRms(clip.toStdString(), 1, 5);
    ASSERT_GT(source, 0.05) << "the source has its own sound";

    openForExport(clip, EditVideoWindowController::ToolMusic);
    MusicTool &music = editor->musicTool();
    // The tone lasts 3 s. The window from 0.5 to 2.5 s therefore measures the music, and from 4 to
    // 11 s only the original sound remains.
    music.addFiles({tone}); // 3 s of music from the start
    ASSERT_EQ(music.musicList().size(), 1);
    // The original level is set to half before muting. The unmuted export later keeps this 0.5,
    // and its loudness ratio to the source is checked against 0.5 ± 0.05.
    music.actionProgressForProgressSliderBlock(music.originalLevelSlider(), 0.5f);
    QTest::mouseClick(music.originalVolumeButton(), Qt::LeftButton);
    TestEnvironment::processEvents();
    ASSERT_TRUE(music.originalVolumeButton()->selected());

    const QString muted = exportFile();
    ASSERT_FALSE(muted.isEmpty());
    EXPECT_GT(fixture::audioRms(muted.toStdString(), 0.5, 2.5), 0.05) << "the music plays";
    // The silence bound of 0.003 is far under the 0.05 the source was shown to exceed.
    EXPECT_LT(fixture::audioRms(muted.toStdString(), 4, 11), 0.003) << "the source is silent";

    // A second click on the same button unmutes. The slider's 0.5 is not touched again.
    QTest::mouseClick(music.originalVolumeButton(), Qt::LeftButton);
    TestEnvironment::processEvents();
    ASSERT_FALSE(music.originalVolumeButton()->selected());
    const QString unmuted = exportFile();
    ASSERT_FALSE(unmuted.isEmpty());
    // Both measurements use the 4 to 11 s window, past the music, so the ratio compares original
    // sound to original sound.
    EXPECT_NEAR(fixture::audioRms(unmuted.toStdString(), 4, 11) /
                    fixture::audioRms(clip.toStdString(), 4, 11),
                0.5, 0.05)
        << "the source at the slider's level";
}

namespace {

// An ass script whose title and style name are Cyrillic, its cue drawn big and red in that style (a
// style name that does not match would fall back to libass's small white default).
QByteArray cyrillicScript()
{
    // The cue runs from 0.5 to 1.5 s, so the frames decoded at 1.0 s show it. The colour
    // &H000000FF is ASS's AABBGGRR order, which makes it red. Its 36-point size on a 90-line
    // script makes it tall.
    return QStringLiteral("[Script Info]\n"
                          "Title: Проверка кодировки\n"
                          "ScriptType: v4.00+\n"
                          "PlayResX: 160\n"
                          "PlayResY: 90\n"
                          "\n"
                          "[V4+ Styles]\n"
                          "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Alignment, MarginV\n"
                          "Style: Основной,DejaVu Sans,36,&H000000FF,1,5,0\n"
                          "\n"
                          "[Events]\n"
                          "Format: Layer, Start, End, Style, Text\n"
                          "Dialogue: 0,0:00:00.50,0:00:01.50,Основной,ЖЖЖ\n")
        .toUtf8();
}

// `text` (ASCII and the Russian letters А..я) in windows-1251, where А..я are 0xC0..0xFF.
QByteArray toCp1251(const QString &text)
{
    // Each Russian letter from U+0410 to U+044F maps to 0xC0 plus its offset. For example, Ж
    // (U+0416) becomes 0xC0 + 6 = 0xC6. Any other non-ASCII letter, such as Ё at U+0401, fails the
    // EXPECT.
    QByteArray bytes;
    for (QChar c : text) {
        EXPECT_TRUE(c.unicode() < 0x80 || (c.unicode() >= 0x410 && c.unicode() <= 0x44F));
        bytes += c.unicode() < 0x80 ? char(c.unicode()) : char(0xC0 + (c.unicode() - 0x410));
    }
    return bytes;
}

} // namespace

TEST_F(EditorPanelsEndToEndTest, LegacyCharsetAssBurnsAsItsUtf8TwinAndLeavesNoCopy)
{
    fixture::Spec spec;
    spec.duration = 2;
    const QString clip = QString::fromStdString(fixture::sharedFixture("subtitle-base.mp4", spec));
    const QByteArray utf8 = cyrillicScript();
    const QString utf8Path = writeFile("utf8.ass", utf8);
    // The cp1251 file holds the same script text as utf8.ass, re-encoded byte for byte.
    const QString cp1251Path = writeFile("cp1251.ass", toCp1251(QString::fromUtf8(utf8)));

    openForExport(clip, EditVideoWindowController::ToolSubtitle);
    chooseSubtitle(utf8Path);
    const QString fromUtf8 = exportFile();
    chooseSubtitle(cp1251Path);
    // No alert means the cp1251 file was accepted.
    EXPECT_TRUE(TestEnvironment::scriptedPanels().alerts().isEmpty()) << "taken, not refused";
    const QString fromCp1251 = exportFile();
    ASSERT_FALSE(fromUtf8.isEmpty());
    ASSERT_FALSE(fromCp1251.isEmpty());

    const auto plain = fixture::decodeFrameAt(clip.toStdString(), 1.0);
    const auto a = fixture::decodeFrameAt(fromUtf8.toStdString(), 1.0);
    const auto b = fixture::decodeFrameAt(fromCp1251.toStdString(), 1.0);
    ASSERT_TRUE(plain && a && b);
    // changedRows gives the first and last rows where two frames differ, with first at -1 when
    // none differ.
    const auto rows = changedRows(*a, *plain);
    ASSERT_GE(rows.first, 0) << "the cue is burnt in";
    // More than 20 changed rows shows the 36-point style was applied and not the smaller default.
    EXPECT_GT(rows.second - rows.first, 20) << "in its own big style, not the default";
    // The mean colour over the full width of the cue's rows must lean clearly to red.
    const fixture::MeanColor text = a->mean(0, rows.first, a->width, rows.second - rows.first + 1);
    EXPECT_GT(text.r, text.g + 20) << "red, as its style says";
    // The two exports are compared with each other. No differing row means the cp1251 script
    // rendered exactly as its UTF-8 twin.
    EXPECT_EQ(changedRows(*b, *a).first, -1) << "the cp1251 file's frame is the UTF-8 file's";

    // The editor is closed first, and only then is SubtitleCopy's folder checked for leftover
    // files, hidden ones included.
    editor->close();
    EXPECT_TRUE(QDir(SubtitleCopy::folder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "no copy left";
}

TEST_F(EditorPanelsEndToEndTest, PreviewSubtitleIsAsTallAsTheExportedOne)
{
    fixture::Spec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.duration = 2;
    // With stamp and marker off, the subtitle is the only thing that can differ between a plain
    // frame and a subtitled one.
    spec.stamp = false;
    spec.marker = false;
    const QString clip = QString::fromStdString(fixture::sharedFixture("hd-subtitle.mp4", spec));
    const QString srt = writeFile("tall.srt", "1\n00:00:00,000 --> 00:00:02,000\nHHHH\n");

    openForExport(clip, EditVideoWindowController::ToolSubtitle);
    // Seeks to 1.0 s and waits for the preview to draw, then copies the player's BGRA snapshot
    // into an RGB image. w and h go in as the buffer's capacity and come back as the snapshot's
    // size. A failed snapshot yields an empty image, which the size asserts below catch.
    const auto snapshot = [this] {
        seek(1.0);
        editor->rdPlayer()->Refresh();
        // The first cue drawn waits for the font scan, which a loaded machine makes slow.
        EXPECT_TRUE(editor->rdPlayer()->waitUntilDrawn(kExportWaitMs)) << "the preview draws";
        int w = 1280, h = 720;
        std::vector<uint8_t> bgra(size_t(w) * h * 4);
        fixture::Image image;
        if (!editor->rdPlayer()->Snapshot(&w, &h, bgra.data()))
            return image;
        image = fixture::Image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t *p = &bgra[(size_t(y) * w + x) * 4];
                image.setPixel(x, y, fixture::Rgb{p[2], p[1], p[0]});
            }
        return image;
    };
    // This baseline is taken before any subtitle is loaded, so the differing rows come from the
    // cue alone.
    const fixture::Image plainPreview = snapshot();
    chooseSubtitle(srt);
    const fixture::Image preview = snapshot();
    ASSERT_EQ(preview.width, 1280);
    ASSERT_EQ(preview.height, 720);
    const auto shown = changedRows(preview, plainPreview);
    ASSERT_GE(shown.first, 0) << "the preview shows the cue";

    const QString out = exportFile();
    ASSERT_FALSE(out.isEmpty());
    const auto plain = fixture::decodeFrameAt(clip.toStdString(), 1.0);
    const auto exported = fixture::decodeFrameAt(out.toStdString(), 1.0);
    ASSERT_TRUE(plain && exported);
    const auto written = changedRows(*exported, *plain);
    ASSERT_GE(written.first, 0) << "the file shows the cue";

    // Heights count rows inclusively: rows 300 to 330 give 31. The preview must be within 10% of
    // the file's height.
    const int previewHeight = shown.second - shown.first + 1;
    const int fileHeight = written.second - written.first + 1;
    EXPECT_GT(fileHeight, 15) << "a readable size on a 720-line picture";
    EXPECT_NEAR(previewHeight, fileHeight, fileHeight * 0.1);
}

// The crop keeps the right half. On the watermark tab the left half is shown dimmed, over the picture,
// and a new picture watermark goes into the kept half at a size that fits it: the file shows it.
TEST_F(EditorPanelsEndToEndTest, ACroppedExportKeepsAWatermarkPlacedInTheKeptPart)
{
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    const QString clip = QString::fromStdString(fixture::sharedFixture("crop-watermark-base.mp4", spec));
    openForExport(clip, EditVideoWindowController::ToolCrop);
    CropTool &crop = editor->cropTool();
    // A width of 160 starting at left 160 keeps columns 160 to 319 of the 320-pixel clip, which is
    // the right half.
    typeInto(crop.cropWidthField(), QStringLiteral("160"));
    typeInto(crop.cropLeftField(), QStringLiteral("160"));
    ASSERT_EQ(crop.convertCropSize().left, 160);

    editor->watermarkAction();
    RDWaterView *overlay = editor->watermarkView();
    // Only the first removed view covers anything here, the left half. The remaining three must
    // have an area under one point.
    const auto removed = overlay->removedViews();
    // W and H are the overlay's size in its own units, not the clip's 320 by 180 pixels. The
    // placement checks below are relative to them.
    const double W = overlay->frame().width(), H = overlay->frame().height();
    ASSERT_TRUE(removed[0]->isVisibleTo(overlay)) << "the removed left half is shown dimmed";
    EXPECT_NEAR(removed[0]->frame().width(), W / 2, 1);
    EXPECT_NEAR(removed[0]->frame().height(), H, 1e-9);
    EXPECT_GT(removed[0]->backgroundColor().alpha(), 0);
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(removed[i]->frame().width() * removed[i]->frame().height(), 1) << "nothing else is cut";

    // A red picture larger than the kept part.
    const QString red = QDir(QString::fromStdString(fixture::freshFolder())).filePath("red.png");
    // At 400 by 100 the picture is 4:1 and wider than the kept 160 columns, so placing it must
    // scale it down.
    QImage picture(400, 100, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(red));
    ASSERT_TRUE(editor->watermarkTool().addFile(red));
    // The placed frame, in overlay units, must lie between W / 2 and W and keep the 4:1 shape.
    const platform::Rect placed = overlay->getclipRectFrame();
    EXPECT_GE(placed.minX(), W / 2 - 1e-6) << "in the kept half";
    EXPECT_LE(placed.maxX(), W + 0.01);
    EXPECT_NEAR(placed.width() / placed.height(), 4.0, 0.05) << "its shape kept";

    const QString out = exportFile();
    ASSERT_FALSE(out.isEmpty());
    const auto frame = fixture::decodeFrameAt(out.toStdString(), 1.0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 160);
    // The count uses strict bounds on each channel, so only clearly red pixels count. It must
    // exceed 80% of 160 × 40 = 6400, that is 5120 pixels.
    int reds = 0;
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
            const fixture::Rgb c = frame->pixel(x, y);
            reds += c.r > 200 && c.g < 60 && c.b < 60;
        }
    // 160 x 40 pixels of red (the picture fitted into the kept 160 x 180), give or take its edges.
    EXPECT_GT(reds, 160 * 40 * 8 / 10) << "the watermark is in the file";
}
