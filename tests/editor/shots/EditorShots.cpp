// The editor after a crop and a turn, and after the rotate panel's reset, shot to PNG for a look by hand
// (not part of ctest; built on request: cmake --build build --target editor-shots):
//   VW_SHOTS_OUT=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a build/bin/editor-shots
// writes crop-turn-<panel>-<language>.png (the crop, rotate and trim panels) and reset-<language>.png;
// EditorShots.WatermarkRotateAndMusicPanels writes watermark-, watermark-four-, effect-, rotate-, music-,
// music-prune- and output-settings-custom-<language>.png, and EditorShots.TrimPanel trim-<language>.png (run
// them on a 1366 x 768 screen:
// xvfb-run -a -s "-screen 0 1366x768x24").
#include "editor/EditVideoWindowController.h"
#include "editor/EditorRegistration.h"
#include "editor/tools/EffectsTool.h"
#include "editor/tools/MusicTool.h"
#include "editor/tools/WatermarkTool.h"
#include "media/RDMoviePlayer.h"
#include "platform/CMTime.h"
#include "platform/QtPanels.h"
#include "platform/ScriptedPanels.h"
#include "platform/TextField.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "profiles/ProfileLibrary.h"
#include "profiles/SettingWindowController.h"
#include "tests/support/AlertShot.h"
#include "tests/support/ScreenshotLanguages.h"
#include "tests/support/SharedFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/EditorOutputSettings.h"
#include "toolkit/OutputFormatChooser.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void typeInto(platform::TextField *field, const QString &text)
{
    QLineEdit *edit = field->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// An editor window on the crop tab with `clip` loaded and its preview at 1 s.
QPointer<EditVideoWindowController> openEditorOn(const QString &clip)
{
    registerEditorWindowClass();
    QPointer<EditVideoWindowController> editor = qobject_cast<EditVideoWindowController *>(
        platform::WindowController::create(QStringLiteral("EditVideoWindowController")));
    if (!editor)
        return editor;
    editor->setProperty("toolItemType", QVariant::fromValue<qint64>(EditVideoWindowController::ToolCrop));
    editor->makeKeyAndOrderFront();
    TestEnvironment::scriptedPanels().answerOpenPanel({clip});
    editor->addfileAction();
    if (editor->rdPlayer())
        editor->rdPlayer()->seekTime(platform::CMTimeMakeWithSeconds(1.0, 1000000));
    return editor;
}

TEST(EditorShots, CropTurnAndReset)
{
    const QString out = qEnvironmentVariable("VW_SHOTS_OUT", QDir::tempPath());
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    const QString clip = QString::fromStdString(fixture::sharedFixture("shots.mp4", spec));
    inScreenshotLanguages(
        [&](const QString &code) {
            QPointer<EditVideoWindowController> editor = openEditorOn(clip);
            ASSERT_TRUE(editor && editor->rdPlayer());
            auto shoot = [&](const QString &name) {
                QTest::qWait(600);
                EXPECT_TRUE(editor->window()->grab().save(out + '/' + name + '-' + code + ".png"));
            };

            // 240 x 140, 40 from the left and 20 from the top, then a quarter turn right.
            editor->cropAction();
            CropTool &crop = editor->cropTool();
            typeInto(crop.cropWidthField(), QStringLiteral("240"));
            typeInto(crop.cropHeightField(), QStringLiteral("140"));
            typeInto(crop.cropLeftField(), QStringLiteral("40"));
            typeInto(crop.cropTopField(), QStringLiteral("20"));
            editor->rotateAction();
            editor->rotateTool().rightRatioAction();
            shoot(QStringLiteral("crop-turn-rotate"));
            editor->cropAction();
            shoot(QStringLiteral("crop-turn-crop"));
            editor->cutAction();
            shoot(QStringLiteral("crop-turn-trim"));

            editor->rotateAction();
            editor->resetRotateTouchUp();
            TestEnvironment::processEvents();
            shoot(QStringLiteral("reset"));
            editor->cropAction();
            shoot(QStringLiteral("reset-crop"));
            editor->close();
            TestEnvironment::processDeferredDeletes();
        },
        {0});
}

// The crop tab's alert for a width typed without a number, over the window: crop-refused-<language>.png.
TEST(EditorShots, CropFieldRefusal)
{
    const QString out = qEnvironmentVariable("VW_SHOTS_OUT", QDir::tempPath());
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    const QString clip = QString::fromStdString(fixture::sharedFixture("shots.mp4", spec));
    inScreenshotLanguages([&](const QString &code) {
        QPointer<EditVideoWindowController> editor = openEditorOn(clip);
        ASSERT_TRUE(editor && editor->rdPlayer());
        editor->cropAction();
        QTest::qWait(300);
        EXPECT_TRUE(shootNextAlert(out + "/crop-refused-" + code + ".png", [&] {
            typeInto(editor->cropTool().cropWidthField(), QStringLiteral("abc"));
        }));
        editor->close();
        TestEnvironment::processDeferredDeletes();
    });
}

// The trim tab with a range set by "[" and "]" on the shown pictures; in English, German and Arabic.
TEST(EditorShots, TrimPanel)
{
    const QString out = qEnvironmentVariable("VW_SHOTS_OUT", QDir::tempPath());
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 10;
    const QString clip = QString::fromStdString(fixture::sharedFixture("panel-shots.mp4", spec));
    inScreenshotLanguages([&](const QString &code) {
        QPointer<EditVideoWindowController> editor = openEditorOn(clip);
        ASSERT_TRUE(editor && editor->rdPlayer());
        editor->cutAction();
        for (const auto &[seconds, start] : {std::pair{2.0, true}, std::pair{6.5, false}}) {
            editor->rdPlayer()->seekTime(platform::CMTimeMakeWithSeconds(seconds, 1000000));
            editor->rdPlayer()->waitUntilDrawn(10000);
            if (start)
                editor->setStartTrimBtnTouchUp();
            else
                editor->setStopTrimBtnTouchUp();
        }
        QTest::qWait(600);
        EXPECT_TRUE(editor->window()->grab().save(out + "/trim-" + code + ".png"));
        editor->close();
        TestEnvironment::processDeferredDeletes();
    });
}

// The watermark panel (a text and a picture, with a crop of the left quarter dimmed on the picture),
// the rotate panel, and the music panel with a track, prune off and on; in English, German and Arabic.
TEST(EditorShots, WatermarkRotateAndMusicPanels)
{
    const QString out = qEnvironmentVariable("VW_SHOTS_OUT", QDir::tempPath());
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 180;
    spec.duration = 10;
    const QString clip = QString::fromStdString(fixture::sharedFixture("panel-shots.mp4", spec));
    fixture::Spec sound;
    sound.hasVideo = false;
    sound.duration = 20;
    const QString song = QString::fromStdString(fixture::sharedFixture("panel-shots-song.m4a", sound));
    const QString logo = QDir(out).filePath("panel-shots-logo.png");
    QImage picture(120, 60, QImage::Format_ARGB32);
    picture.fill(QColor(220, 40, 40));
    ASSERT_TRUE(picture.save(logo));
    inScreenshotLanguages([&](const QString &code) {
        QPointer<EditVideoWindowController> editor = openEditorOn(clip);
        ASSERT_TRUE(editor && editor->rdPlayer());
        auto shoot = [&](const QString &name) {
            QTest::qWait(600);
            EXPECT_TRUE(editor->window()->grab().save(out + '/' + name + '-' + code + ".png"));
        };

        CropTool &crop = editor->cropTool();
        typeInto(crop.cropWidthField(), QStringLiteral("240"));
        typeInto(crop.cropLeftField(), QStringLiteral("80"));
        editor->watermarkAction();
        editor->watermarkTool().addTextAction();
        ASSERT_TRUE(editor->watermarkTool().addFile(logo));
        shoot(QStringLiteral("watermark"));
        // Two more: the list scrolls to the one added last.
        editor->watermarkTool().addTextAction();
        editor->watermarkTool().addTextAction();
        shoot(QStringLiteral("watermark-four"));

        editor->effectAction();
        editor->effectsTool().volueSlider()->setValue(29);
        shoot(QStringLiteral("effect"));

        editor->rotateAction();
        shoot(QStringLiteral("rotate"));

        editor->addmusicAction();
        editor->musicTool().addFiles({song});
        shoot(QStringLiteral("music"));
        QTest::mouseClick(editor->musicTool().pruneMusicBtn(), Qt::LeftButton);
        TestEnvironment::processEvents();
        shoot(QStringLiteral("music-prune"));

        // The output settings window opened on a custom frame size and bit rate.
        platform::UserDefaults &defaults = platform::UserDefaults::standard();
        const QString size = defaults.string(QStringLiteral("resolution_SelectTitle"));
        const QString rate = defaults.string(QStringLiteral("bitate_SelectTitle"));
        defaults.setValue(QStringLiteral("resolution_SelectTitle"), QStringLiteral("Custom"));
        defaults.setValue(QStringLiteral("bitate_SelectTitle"), QStringLiteral("Custom"));
        EditorOutputSettings &settings = *editor->outputSettings();
        settings.setFunctionItemTitle(QStringLiteral("Video"));
        settings.setFunctionItemChilds(
            ProfileLibrary::editor().getFunctionItemChildList(QStringLiteral("Video")));
        // A profile of its own values ("Keep Original" would show none of them).
        const int mp4 = int(settings.functionItemChilds().indexOf(QStringLiteral("mp4(H.264)"))) + 1;
        QPointer<SettingWindowController> window = settings.makeSettingWindow(mp4, editor->window());
        ASSERT_TRUE(window);
        window->window()->show();
        QTest::qWait(600);
        EXPECT_TRUE(window->window()->grab().save(out + "/output-settings-custom-" + code + ".png"));
        window->close();
        defaults.setValue(QStringLiteral("resolution_SelectTitle"), size);
        defaults.setValue(QStringLiteral("bitate_SelectTitle"), rate);
        editor->close();
        TestEnvironment::processDeferredDeletes();
    });
}

} // namespace
