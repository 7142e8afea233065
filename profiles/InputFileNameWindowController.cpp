/*
 * A small modal prompt that asks for a profile name. windowDidLoad fills a 380×141 window with a
 * localized label, a text field and Cancel and OK buttons, and gives the field focus. OK, or the
 * field's action, posts AddPfFileNotification with the typed name and m_customValue, then closes
 * the window. Cancel only closes it. The receiver of the notification does the saving.
 */
#include "profiles/InputFileNameWindowController.h"

#include "services/LanguageService.h"
#include "services/ResourceService.h"
#include "controls/PNQButton.h"
#include "controls/TextLabel.h"
#include "platform/FontAlias.h"
#include "platform/NotificationCenter.h"
#include "platform/TextField.h"
#include "platform/View.h"
#include "platform/Window.h"

#include <QGuiApplication>

using platform::makeRect;

namespace {

// Both dialog buttons use the same OK artwork for all four states; they differ only in their
// localized title.
PNQButton *makeDialogButton(const platform::Rect &frame, const char *titleKey, QWidget *parent)
{
    auto *button = new PNQButton(frame, parent);
    button->setNormalBackgroundImage(ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Normal.bmp")));
    button->setOnBackgroundImage(ResourceService::imageWithfileName(QStringLiteral("About/btnOK_On.bmp")));
    button->setDownBackgroundImage(ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Down.bmp")));
    button->setDisAbleBackgroundImage(ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Disable.bmp")));
    button->setContentColor(Qt::black);
    button->setContentTitle(LanguageService::localizedStringForKey(titleKey));
    return button;
}

} // namespace

InputFileNameWindowController::InputFileNameWindowController(QObject *parent)
    : platform::WindowController(parent)
{
}

InputFileNameWindowController::~InputFileNameWindowController() = default;

std::unique_ptr<platform::Window> InputFileNameWindowController::makeWindow()
{
    return std::make_unique<platform::Window>(platform::Size{380, 141});
}

void InputFileNameWindowController::windowDidLoad()
{
    // The prompt is titled with the application's name, as its alerts are.
    window()->setTitle(QGuiApplication::applicationDisplayName());
    platform::View *content = window()->contentView();
    // When LanguageService::isalaboLanguage() holds, the Muna font is requested. If fontNamed
    // finds nothing for that name, size and prompt, the 13-point system font is used instead.
    const QString fontName = LanguageService::isalaboLanguage() ? QStringLiteral("Muna")
                                                                : QStringLiteral(".AppleSystemUIFont");
    const QString prompt = LanguageService::localizedStringForKey("inputTishiTitle");

    m_tisiLabel = new TextLabel(makeRect(20, 100, 340, 22), content);
    m_tisiLabel->setTextFont(platform::FontAlias::fontNamed(fontName, 13, prompt).value_or(platform::FontAlias::systemFont(13)));
    m_tisiLabel->setText(prompt);

    m_nameNameField = new platform::TextField(makeRect(20, 66, 340, 24), content);
    // The field's action runs the same path as the OK button.
    m_nameNameField->action = [this](platform::TextField &) { actionOkBtn(); };

    m_cancelBtn = makeDialogButton(makeRect(180, 18, 80, 28), VW_KEY("alertCancelBtn"), content);
    m_cancelBtn->mouseDownAction = [this](PNQButton *) { actionCancelBtn(); };
    m_okBtn = makeDialogButton(makeRect(280, 18, 80, 28), VW_KEY("OKBtnTitle"), content);
    m_okBtn->mouseDownAction = [this](PNQButton *) { actionOkBtn(); };
    m_nameNameField->setFocus();
}

void InputFileNameWindowController::actionOkBtn()
{
    const QString name = m_nameNameField->stringValue();
    // An empty name neither posts nor closes, so the dialog stays open. A name of spaces only is
    // passed on and is refused later by CustomProfileWriter.
    if (name.isEmpty())
        return;
    // Posted before close(). Closing ends the modal run, and the observer in
    // SettingWindowController lives only until that run returns.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(AddPfFileNotification), nullptr,
                                                       {{QStringLiteral("fileName"), name},
                                                        {QStringLiteral("value"), m_customValue}});
    close();
}

// Closing the window ends the modal session that runs for it, and only that one (a stopModal() could
// end an enclosing session when the dialog is not the innermost).
void InputFileNameWindowController::actionCancelBtn()
{
    close();
}

