// A profile saved as a custom one from the settings window (opened with a profile's gear in the editor's
// format chooser) is offered at once: the "Custom" tab comes with the first one, and the saved profile is
// the chosen one, named in the chooser's header, its settings the editor's.
#include "tests/editor/LoadedEditor.h"

#include "controls/PNQButton.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Window.h"
#include "profiles/InputFileNameWindowController.h"
#include "profiles/ProfileLibrary.h"
#include "profiles/SettingWindowController.h"
#include "tests/profiles/ScopedDataHome.h"
#include "toolkit/EditorOutputSettings.h"
#include "toolkit/OutputFormatChooser.h"

#include <QTimer>

namespace {

using namespace editortest;

class EditorCustomProfileTest : public LoadedEditorTest
{
protected:
    // Clicks the gear of the chosen profile and, in the settings window it runs, saves the choice as a
    // custom profile named `name`.
    void saveAsCustom(const QString &name)
    {
        OutputFormatChooser *chooser = editor->formatChooser();
        bool created = false, saved = false;
        QTimer watch; // acts once the settings window, then the name dialog, runs modally
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            platform::Window *modal = platform::Application::shared().modalWindow();
            if (!modal)
                return;
            auto *settings = qobject_cast<SettingWindowController *>(modal->windowController());
            if (settings && !created) {
                created = true;
                // From the settings window's own run, as its button does.
                QPointer<SettingWindowController> window(settings);
                platform::dispatchMain([window] {
                    if (window)
                        window->actionCreateCustomBtn();
                });
                return;
            }
            if (auto *dialog = qobject_cast<InputFileNameWindowController *>(modal->windowController())) {
                watch.stop();
                QTest::keyClicks(dialog->nameNameField()->lineEdit(), name);
                dialog->actionOkBtn();
                saved = true;
            }
        });
        watch.start();
        const int marked = int(chooser->selectItemIndex()) - 1;
        ASSERT_GE(marked, 0);
        QTest::mouseClick(chooser->gearButtons().at(marked), Qt::LeftButton);
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return saved && !platform::Application::shared().isModal(); }, 20000));
    }

    void expectChosen(const QString &name)
    {
        OutputFormatChooser *chooser = editor->formatChooser();
        EXPECT_EQ(chooser->functionItemTitle(), QLatin1String(ProfileLibrary::CustomCategory));
        ASSERT_GE(chooser->selectItemIndex(), 1);
        EXPECT_EQ(chooser->functionItemChilds().value(int(chooser->selectItemIndex()) - 1), name);
        EXPECT_TRUE(chooser->showFunctionBtn()->contentTitle().contains(name))
            << chooser->showFunctionBtn()->contentTitle().toStdString();
        EXPECT_TRUE(chooser->itemSelectView()->isVisible()) << "the profile is marked";
    }
};

TEST_F(EditorCustomProfileTest, ASavedCustomProfileIsOfferedAndChosenAtOnce)
{
    ScopedDataHome dataHome;
    openWith(smallClip());
    OutputFormatChooser *chooser = editor->formatChooser();
    const QString custom = QString::fromLatin1(ProfileLibrary::CustomCategory);
    ASSERT_FALSE(chooser->functionList().contains(custom)) << "no custom profile yet";
    const qsizetype tabs = chooser->function_Items().size();
    // A profile with a container of its own is the one tuned and saved.
    const int video = int(chooser->functionList().indexOf(QStringLiteral("Video")));
    ASSERT_GE(video, 0);
    chooser->actionFunctionItem(chooser->function_Items().at(video));
    const int mp4 = int(chooser->functionItemChilds().indexOf(QStringLiteral("mp4(H.264)")));
    ASSERT_GE(mp4, 0);
    for (int page = 0; page < mp4 / OutputFormatChooser::ProfilesPerPage; ++page)
        chooser->action_right_move_item_Btn(nullptr);
    QTest::mouseClick(chooser->itemButtons().at(mp4), Qt::LeftButton);
    const QString container = editor->outputSettings()->extNameSelectTitle();
    ASSERT_EQ(container, QStringLiteral("mp4"));

    saveAsCustom(QStringLiteral("My first"));
    ASSERT_EQ(chooser->functionList().value(0), custom) << "the first custom profile brings its tab";
    EXPECT_EQ(chooser->function_Items().size(), tabs + 1);
    EXPECT_EQ(chooser->function_Items().at(0)->title(), ProfileLibrary::displayName(custom));
    EXPECT_TRUE(chooser->function_Items().at(0)->selected());
    expectChosen(QStringLiteral("My first"));
    EXPECT_EQ(editor->outputSettings()->extNameSelectTitle(), container) << "its settings are the editor's";

    // A second one, saved from the first, joins it and is chosen in its turn.
    saveAsCustom(QStringLiteral("My second"));
    EXPECT_EQ(chooser->function_Items().size(), tabs + 1);
    EXPECT_EQ(chooser->functionItemChilds(), (QStringList{"My first", "My second"}));
    expectChosen(QStringLiteral("My second"));
}

} // namespace
