/*
 * Builds and runs the About box: a fixed 480 by 270 window whose content windowDidLoad fills with
 * a light rounded panel, a bold title, a version line, two accent rules, two underlined links, a
 * wrapping description and an OK button. Every text comes from a LanguageService key, and uiFont
 * picks a face by language and text so each script can be shown. The homepage link opens a URL
 * taken from the strings, and the mail link opens a mailto URL built by mailUrl. Frames count y
 * upward from the bottom of the content, so the title at y 190 sits above the OK button at y 18.
 */
#include "app/AboutUsWindowController.h"

#include "services/LanguageService.h"
#include "services/ResourceService.h"
#include "controls/PNQButton.h"
#include "controls/PNQView.h"
#include "controls/TextLabel.h"
#include "platform/FontAlias.h"
#include "platform/Format.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

#include <QLabel>

using platform::makeRect;

namespace {

const QColor kAccent(33, 176, 235);

// Uses the "Muna" face when LanguageService::isalaboLanguage() is true and the system UI face
// otherwise, passing the text so fontNamed can match it. If fontNamed yields no font, the system
// font of the same size is used instead.
QFont uiFont(double size, const QString &text, bool bold = false)
{
    QFont font = platform::FontAlias::fontNamed(LanguageService::isalaboLanguage() ? QStringLiteral("Muna")
                                                                                   : QStringLiteral(".AppleSystemUIFont"),
                                                size, text)
                     .value_or(platform::FontAlias::systemFont(size));
    font.setBold(bold);
    return font;
}

// The caller sets mouseDownAction. Tab focus lets the keyboard reach the link from the OK button.
PNQButton *makeLink(const platform::Rect &frame, const QString &title, QWidget *parent)
{
    auto *link = new PNQButton(frame, parent);
    link->setUnderLine(true);
    link->setContentTitle(title);
    link->setContentColor(Qt::blue);
    link->setFont(uiFont(13, title));
    link->setFocusPolicy(Qt::TabFocus);
    return link;
}

// Background and border are both the accent colour and the border width is 0, so a 1-point-tall
// frame draws as a solid separator line.
PNQView *makeRule(const platform::Rect &frame, QWidget *parent)
{
    auto *rule = new PNQView(frame, parent);
    rule->setBackGroundColor(kAccent);
    rule->setBordColor(kAccent);
    rule->setCornerRadius(1);
    rule->setBorderWidth(0);
    return rule;
}

} // namespace

AboutUsWindowController::AboutUsWindowController(QObject *parent)
    : platform::WindowController(parent)
{
}

AboutUsWindowController::~AboutUsWindowController() = default;

QUrl AboutUsWindowController::mailUrl(const QString &address)
{
    const QByteArray text = platform::format("mailto:%@?Subject=%@&body=%@", QUrl::toPercentEncoding(address, "@"),
                                             QUrl::toPercentEncoding(QStringLiteral(" ")),
                                             QUrl::toPercentEncoding(QStringLiteral(" ")))
                                .c_str();
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

std::unique_ptr<platform::Window> AboutUsWindowController::makeWindow()
{
    // These 480 x 270 figures must match the size that ViewController::aboutAction centres over
    // the launcher.
    return std::make_unique<platform::Window>(platform::Size{480, 270});
}

void AboutUsWindowController::windowDidLoad()
{
    // Runs once the window exists, because every view below is parented to its content view.
    platform::Window *win = window();
    win->setTitlebarAppearsTransparent(true);
    win->setBackgroundColor(kAccent);
    win->setTitle(LanguageService::localizedStringForKey("Ixy-de-Rz5.title"));
    platform::View *content = win->contentView(); // 480 x 240 under the header strip

    // The panel sits 8 points in from the left, right and bottom of the 480-wide content: 8 + 464
    // + 8 = 480.
    m_contentBackView = new PNQView(makeRect(8, 8, 464, 226), content);
    m_contentBackView->setBackGroundColor(QColor(245, 245, 245));
    m_contentBackView->setBordColor(QColor(245, 245, 245));
    m_contentBackView->setCornerRadius(4);
    m_contentBackView->setBorderWidth(0);

    const QString title = LanguageService::localizedStringForKey("Title");
    m_aboutTitleLabel = new TextLabel(makeRect(30, 190, 420, 28), content);
    m_aboutTitleLabel->setTextFont(uiFont(18, title, true));
    m_aboutTitleLabel->setText(title);
    const QString version = LanguageService::localizedStringForKey("aboutVersionLabelstring");
    m_aboutVersionLabel = new TextLabel(makeRect(30, 161, 420, 27), content); // tall enough for Arabic
    m_aboutVersionLabel->setTextFont(uiFont(12, version));
    m_aboutVersionLabel->setText(version);
    // The rule at y 158 sits just under the version label, which starts at y 161.
    m_topLine = makeRule(makeRect(30, 158, 420, 1), content);

    m_middleLeftContentLabel =
        makeLink(makeRect(30, 122, 200, 26), LanguageService::localizedStringForKey("middleLeftContentLabelstring"), content);
    // The URL key is looked up at click time, so a language chosen after the box opened still
    // applies.
    m_middleLeftContentLabel->mouseDownAction = [](PNQButton *) {
        platform::Workspace::instance().openUrl(QUrl(LanguageService::localizedStringForKey("homepageUrl")));
    };
    m_middleRightContentLabel = makeLink(makeRect(250, 122, 200, 26),
                                         LanguageService::localizedStringForKey("middleRightContentLabelstring"), content);
    m_middleRightContentLabel->mouseDownAction = [](PNQButton *) {
        platform::Workspace::instance().openUrl(mailUrl(LanguageService::localizedStringForKey("email_address")));
    };

    // Several lines: the one-line labels of the toolkit cannot wrap.
    const QString bottom = LanguageService::localizedStringForKey("bottomContentLabelstring");
    // This is a plain Qt widget rather than a toolkit view, so its geometry must be converted with
    // toQt from the bottom-up frame to Qt's top-down one.
    m_bottomContentLabel = new QLabel(bottom, content);
    m_bottomContentLabel->setWordWrap(true);
    m_bottomContentLabel->setFont(uiFont(12, bottom));
    m_bottomContentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Three lines of the tallest script (Arabic).
    m_bottomContentLabel->setGeometry(content->toQt(makeRect(30, 62, 420, 56)).toRect());
    // The rule at y 60 sits just under the description, which spans y 62 to 118.
    m_bottomLine = makeRule(makeRect(30, 60, 420, 1), content);

    // The button's right end at 450 (370 + 80) lines up with the labels, which run from 30 to 450.
    m_okBtn = new PNQButton(makeRect(370, 18, 80, 28), content);
    m_okBtn->setNormalBackgroundImage(ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Normal.bmp")));
    m_okBtn->setOnBackgroundImage(ResourceService::imageWithfileName(QStringLiteral("About/btnOK_On.bmp")));
    m_okBtn->setDownBackgroundImage(ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Down.bmp")));
    m_okBtn->setDisAbleBackgroundImage(ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Disable.bmp")));
    m_okBtn->setContentColor(QColor(0, 0, 0));
    m_okBtn->setContentTitle(LanguageService::localizedStringForKey("OKBtnTitle"));
    // Closing the window ends the modal run made for it, and only that one.
    m_okBtn->mouseDownAction = [this](PNQButton *) { close(); };
    // The box holds the keyboard while it runs: OK has the focus (Space closes it), Tab reaches the links.
    m_okBtn->setFocusPolicy(Qt::TabFocus);
    // Focus is set last, after the links exist, so it lands on OK when the box opens.
    m_okBtn->setFocus();
}
