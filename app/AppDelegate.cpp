/*
 * Owns the 700 by 520 main window and the application's start-up. It registers the tool window
 * classes and wires the title-bar menu and a language chooser. The constructor builds the window,
 * the ViewController and the MainMenu, and it stores this delegate in a static slot that
 * sharedAppDelegate reads. applicationDidFinishLaunching relies on those objects: it titles the
 * menus and builds a visible language button with an invisible PopUpButton list laid over it. A
 * choice from the menu or the list goes through setLange, which stores it in UserDefaults, reloads
 * LanguageService and then retitles the menus, the button, the current-language marks and the
 * launcher.
 */
#include "app/AppDelegate.h"

#include "app/InterimToolWindow.h"
#include "app/MainMenu.h"
#include "app/ViewController.h"
#include "controls/PNQButton.h"
#include "cutters/BatchCutterRegistration.h"
#include "cutters/EasyCutterRegistration.h"
#include "cutters/SplitterRegistration.h"
#include "editor/EditorRegistration.h"
#include "joiner/JoinnerRegistration.h"
#include "platform/Application.h"
#include "platform/FontAlias.h"
#include "platform/PopUpButton.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "services/LanguageService.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

using platform::makeRect;

namespace {

const QColor kAccent(33, 176, 235);
constexpr double kMainWidth = 700;
constexpr double kMainHeight = 520;

// The function-local static starts null. The constructor sets it, and the destructor clears it.
AppDelegate *&sharedSlot()
{
    static AppDelegate *delegate = nullptr;
    return delegate;
}

// The name of language n in its own language ("LangeuageItem0".."LangeuageItem8").
QString languageItemTitle(int n)
{
    const QString key = QStringLiteral("LangeuageItem%1").arg(n);
    return LanguageService::localizedStringForKey(key);
}

// The mark of the language in use in the list, and a blank of the same size that keeps the other
// entries' names in line with it.
QPixmap languageMark(bool current)
{
    // A non-current entry gets a blank 14 by 14 transparent pixmap, so every entry keeps an icon
    // column of the same width.
    QPixmap mark(14, 14);
    mark.fill(Qt::transparent);
    if (!current)
        return mark;
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    // The tick runs from (2, 7.5) down to (5.5, 11) and then up to (12, 3) inside the 14-point
    // square.
    tick.moveTo(2, 7.5);
    tick.lineTo(5.5, 11);
    tick.lineTo(12, 3);
    painter.drawPath(tick);
    return mark;
}

} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent),
      m_mainWindow(std::make_unique<platform::Window>(platform::Size{kMainWidth, kMainHeight}))
{
    sharedSlot() = this;
    // Registration must come before any tool opens, because ViewController::openTool creates
    // controllers by class name and only logs a warning for an unknown one.
    registerEditorWindowClass();
    registerSplitterWindowClass();
    registerEasyCutterWindowClass();
    registerBatchCutterWindowClass();
    registerJoinnerWindowClass();
    InterimToolWindow::registerMissingToolWindows();

    platform::Window *window = m_mainWindow.get();
    window->setFixedSize(int(kMainWidth), int(kMainHeight));
    window->setTitlebarAppearsTransparent(true); // the header strip holds the menu and the language button
    m_viewController = new ViewController(window);

    m_mainMenu = new MainMenu(LanguageService::languageSetSize(), window->titlebarView());
    // The menu stops 80 points short of the title bar's right end (700 - 80 = 620), which leaves
    // room for the language button placed at stripWidth - 70.
    m_mainMenu->setGeometry(0, 0, int(kMainWidth) - 80, int(platform::Window::titlebarHeight));
    // Item tag 10 holds the application menu, where tag 100 is About and tag 200 is Quit. About
    // passes nullptr, and aboutAction does not use its argument.
    if (QMenu *application = m_mainMenu->itemWithTag(10)->menu()) {
        connect(MainMenu::itemWithTag(application, 100), &QAction::triggered, this,
                [this] { m_viewController->aboutAction(nullptr); });
        connect(MainMenu::itemWithTag(application, 200), &QAction::triggered, this,
                [] { platform::Application::shared().terminate(); });
    }
    for (QAction *entry : m_mainMenu->languageItems())
        connect(entry, &QAction::triggered, this, [this, entry] { changeLangeuage(entry); });
    platform::Application::shared().setMainWindow(window);
}

AppDelegate::~AppDelegate()
{
    // The slot is cleared only while it still points here, so the destructor never erases a newer
    // delegate.
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
}

AppDelegate *AppDelegate::sharedAppDelegate()
{
    return sharedSlot();
}

// Tags 10, 20 and 30 identify the top-level items. Each one is retitled, together with its
// submenu, from the current language's strings; the help action is retitled separately.
void AppDelegate::retitleMenus()
{
    // Dialogs and windows without a title of their own carry the application's name, not the program's.
    QGuiApplication::setApplicationDisplayName(LanguageService::localizedStringForKey("Ixy-de-Rz5.title"));
    for (QAction *item : m_mainMenu->actions()) {
        switch (MainMenu::tag(item)) {
        case 10:
            item->setText(LanguageService::localizedStringForKey("Ixy-de-Rz5.title"));
            // About and Quit sit in this item's own menu.
            if (QAction *about = MainMenu::itemWithTag(item->menu(), 100))
                about->setText(LanguageService::localizedStringForKey("5kV-Vb-QxS.title"));
            if (QAction *quit = MainMenu::itemWithTag(item->menu(), 200))
                quit->setText(LanguageService::localizedStringForKey("4sb-4s-VLi.title"));
            break;
        case 20:
            item->setText(LanguageService::localizedStringForKey("LanguageBtnTitle"));
            if (item->menu())
                item->menu()->setTitle(LanguageService::localizedStringForKey("LanguageBtnTitle"));
            break;
        case 30:
            item->setText(LanguageService::localizedStringForKey("FKE-Sm-Kum.title"));
            if (item->menu())
                item->menu()->setTitle(LanguageService::localizedStringForKey("FKE-Sm-Kum.title"));
            break;
        default:
            break;
        }
    }
    if (m_mainMenu->helpItemBtn())
        m_mainMenu->helpItemBtn()->setText(LanguageService::localizedStringForKey("HelpSupportItemTitle"));
}

void AppDelegate::applicationDidFinishLaunching()
{
    retitleMenus();
    const int setSize = LanguageService::languageSetSize();
    const QList<QAction *> languages = m_mainMenu->languageItems();
    // Entry n shows the name of language n in that language.
    for (int n = 0; n < languages.size(); ++n)
        languages[n]->setText(languageItemTitle(n));

    platform::Window *window = m_mainWindow.get();
    window->setTitlebarAppearsTransparent(true);
    window->setBackgroundColor(kAccent);
    window->setTitle(LanguageService::localizedStringForKey("Ixy-de-Rz5.title"));

    connect(m_mainMenu->helpItemBtn(), &QAction::triggered, this, [this] { showHelpAction(); });

    platform::View *strip = window->titlebarView();
    const double stripWidth = strip->frame().width();
    // The button is made without a parent and only joins the title bar at the addSubview call
    // below. Its frame must exist first, because setLanguageButtonTitle keeps the frame's right
    // end.
    m_languageBtn = new PNQButton(makeRect(stripWidth - 70, 0, 60, platform::Window::titlebarHeight));
    m_languageBtn->setContentColor(QColor::fromRgbF(1, 1, 1, 1));
    m_languageBtn->setAutoresizingMask(47);
    setLanguageButtonTitle(LanguageService::localizedStringForKey("LanguageBtnTitle"));

    m_langeuagePopBtn = new platform::PopUpButton(m_languageBtn->bounds(), true);
    m_langeuagePopBtn->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_langeuagePopBtn->removeAllItems();
    // Item 0 is the "Language" heading, and language n sits at index n + 1. For example, stored
    // language 2 is selected as index 3.
    m_langeuagePopBtn->addItemWithTitle(LanguageService::localizedStringForKey("LanguageBtnTitle"));
    for (int n = 0; n < setSize; ++n)
        m_langeuagePopBtn->addItemWithTitle(languageItemTitle(n));
    for (int i = 0; i < m_langeuagePopBtn->numberOfItems(); ++i) {
        const QString title = m_langeuagePopBtn->itemTitleAtIndex(i);
        m_langeuagePopBtn->setItemStyledTitle(
            i, platform::StyledTitle{
                   title, platform::FontAlias::fontNamed(QStringLiteral(".AppleSystemUIFont"), 14, title),
                   kAccent});
    }
    m_langeuagePopBtn->action = [this](platform::PopUpButton &) { langeuageAction(); };
    m_langeuagePopBtn->selectItemAtIndex(1 + int(LanguageService::storedLanguage()));
    markCurrentLanguage();
    // The filter watches the top-level window that holds the list's pop-up, so eventFilter can
    // keep that pop-up inside the main window.
    m_langeuagePopBtn->comboBox()->view()->window()->installEventFilter(this);

    // Invisible over the button: the user sees the button, and a click on it opens the list.
    m_languageBtn->addSubview(m_langeuagePopBtn);
    auto *invisible = new QGraphicsOpacityEffect(m_langeuagePopBtn);
    invisible->setOpacity(0);
    m_langeuagePopBtn->setGraphicsEffect(invisible);
    strip->addSubview(m_languageBtn);
    // The keyboard reaches the button the user sees, not the invisible list over it: Tab stops on the
    // button first (it reads first, at the top right), and Space opens the list.
    m_langeuagePopBtn->comboBox()->setFocusPolicy(Qt::NoFocus);
    m_languageBtn->setFocusPolicy(Qt::TabFocus);
    // A click on the visible button opens the list directly.
    m_languageBtn->mouseDownAction = [this](PNQButton *) { m_langeuagePopBtn->comboBox()->showPopup(); };
    if (m_viewController)
        QWidget::setTabOrder(m_languageBtn, m_viewController->aboutButton());
}

// The button is 60 points wide, or as wide as its title needs, its right end 10 points from the strip's.
void AppDelegate::setLanguageButtonTitle(const QString &title)
{
    // The frame keeps its right end, so a wider title grows leftward. For example, an advance of
    // 80.3 gives ceil 81 + 16 = 97 points, while any title narrower than 44 points leaves the
    // width at 60.
    m_languageBtn->setContentTitle(title);
    const double width =
        std::max(60.0, std::ceil(QFontMetricsF(m_languageBtn->font()).horizontalAdvance(title)) + 16);
    const platform::Rect frame = m_languageBtn->frame();
    m_languageBtn->setFrame(makeRect(frame.maxX() - width, frame.minY(), width, frame.height()));
}

void AppDelegate::markCurrentLanguage()
{
    // The menu entries are marked even when the pop-up list does not exist yet, in which case the
    // method returns early before the list.
    const QList<QAction *> entries = m_mainMenu->languageItems();
    for (int n = 0; n < entries.size(); ++n) {
        entries[n]->setCheckable(true);
        entries[n]->setChecked(n == LanguageService::storedLanguage());
    }
    if (!m_langeuagePopBtn)
        return;
    QComboBox *list = m_langeuagePopBtn->comboBox();
    const int current = 1 + int(LanguageService::storedLanguage());
    // Index 0 is skipped because it is the heading; only entry n + 1 gets the tick and a bold
    // font.
    for (int i = 1; i < list->count(); ++i) {
        list->setItemIcon(i, QIcon(languageMark(i == current)));
        QFont font = m_langeuagePopBtn->itemStyledTitle(i).font.value_or(list->font());
        font.setBold(i == current);
        list->setItemData(i, font, Qt::FontRole);
    }
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    auto *popup = qobject_cast<QWidget *>(watched);
    // Width and height are capped to the window's size first, so the moves that follow can always
    // fit the pop-up inside. For example, with the window spanning x 100 to 799, a 200-wide pop-up
    // at 700 to 899 moves to 600 to 799.
    if (popup && event->type() == QEvent::Show && m_mainWindow) {
        // Qt keeps a pop-up on the screen, not in its window: at the window's right end the list of
        // language names (long in some languages) would run past the edge.
        const QRect inside = m_mainWindow->geometry();
        QRect shown = popup->geometry();
        shown.setWidth(std::min(shown.width(), inside.width()));
        shown.setHeight(std::min(shown.height(), inside.height()));
        shown.moveRight(std::min(shown.right(), inside.right()));
        shown.moveLeft(std::max(shown.left(), inside.left()));
        shown.moveBottom(std::min(shown.bottom(), inside.bottom()));
        shown.moveTop(std::max(shown.top(), inside.top()));
        if (shown != popup->geometry())
            popup->setGeometry(shown);
    }
    // The event is always passed on, so the pop-up still shows normally.
    return QObject::eventFilter(watched, event);
}

void AppDelegate::langeuageAction()
{
    // Selecting the heading at index 0 passes -1, which languageCode maps to "en".
    setLange(m_langeuagePopBtn->indexOfSelectedItem() - 1);
}

void AppDelegate::changeLangeuage(QAction *sender)
{
    // Language entries carry tags 100 + n, so subtracting 100 gives the language index.
    setLange(MainMenu::tag(sender) - 100);
}

QString AppDelegate::languageCode(qint64 n, int setSize)
{
    // With a set size of 4 the four-entry table is used, and with any other size the nine-entry
    // one. An index outside the table gives "en". For example, n = 2 gives "zh_HK" with nine
    // languages and "fr" with four.
    static const std::array<const char *, 9> nine = {"en", "zh_CN", "zh_HK", "fr", "de",
                                                     "ja", "es",    "pt",    "ar"};
    static const std::array<const char *, 4> four = {"en", "zh_Hant", "fr", "ja"};
    if (setSize == 4)
        return QString::fromLatin1(n >= 0 && n < 4 ? four[size_t(n)] : "en");
    return QString::fromLatin1(n >= 0 && n < 9 ? nine[size_t(n)] : "en");
}

void AppDelegate::setLange(qint64 n)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(QStringLiteral("AppLanguage"), n);
    const QString code = languageCode(n, LanguageService::languageSetSize());
    defaults.setValue(QString::fromLatin1(platform::UserDefaults::PreferredLanguagesKey), QStringList{code});
    // The defaults are written and synced before LanguageService::setLanguage() runs, and every
    // retitling step after it looks its keys up again, so those steps must follow it.
    defaults.sync();

    LanguageService::setLanguage();
    retitleMenus();
    setLanguageButtonTitle(LanguageService::localizedStringForKey("LanguageBtnTitle"));
    markCurrentLanguage();
    m_viewController->langeuageAction();
}

void AppDelegate::showHelpAction()
{
    // The key is used as spelled ("supprotUrl").
    platform::Workspace::instance().openUrl(QUrl(LanguageService::localizedStringForKey("supprotUrl")));
}
