/*
 * Lets the user pick an output profile: a row of category tabs over a paged strip of profile
 * icons, with page arrows, a gear on the chosen icon and a head button that names the chosen
 * profile and, on short screens, folds the panel. Categories, profiles, icons and profile paths
 * come from the ProfileLibrary. The chosen category and profile (both 1-based) and each category's
 * page persist in user defaults, and every rebuild reads them back. A tab goes through
 * actionFunctionItem, which rebuilds the strip in initFunctionItemView and marks the stored
 * profile again. A profile click goes through actionFunctionItemScrollChild, which stores it and
 * reports its path through applyProfileBlock unless m_needRefreshlocalSettingsData holds that one
 * report back. No tab is selected until restoreSavedChoice, chooseProfile or a tab click runs
 * actionFunctionItem.
 */
#include "toolkit/OutputFormatChooser.h"

#include "controls/Button.h"
#include "controls/PNQButton.h"
#include "platform/Dispatch.h"
#include "platform/FontAlias.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// Defaults key for the chosen category's 1-based position in m_functionList.
const QString kListKey = QStringLiteral("selectFunListItemIndex");
// Defaults key for the chosen profile's 1-based position in its category; 0 is written when a
// category holding ProfileLibrary::KeepOriginal is chosen.
const QString kItemKey = QStringLiteral("selectItemIndex");

// Expanded height of the whole chooser; kBackHeight is this less the 28-point tab row.
constexpr double kChooserHeight = 180;
// Folded height, enough for the head button alone, which always sits at the chooser's bottom edge.
constexpr double kCollapsedHeight = 32;
// Height of the tab bar's background image; folding moves it up by 148 of these points.
constexpr double kBackHeight = 152;
constexpr double kArrowSize = 28;
constexpr double kGearSize = 28;
// The document view is 15 points lower than the strip, as the marker and the buttons are.
constexpr double kDocumentHeight = OutputFormatChooser::StripHeight - 15;

// Loads a bundled image by its path relative to the resources.
QImage resourceImage(const char *name)
{
    return ResourceService::imageWithfileName(QString::fromLatin1(name));
}

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

// Ceiling division, so a part page counts as a whole one: ProfilesPerPage + 1 profiles give 2
// pages, and 0 profiles give 0 pages.
int64_t pagesFor(qsizetype count)
{
    return (count + OutputFormatChooser::ProfilesPerPage - 1) / OutputFormatChooser::ProfilesPerPage;
}

} // namespace

// Starts at (4, 50) with the expanded height. m_windowsWidth places the tabs and the head button,
// and m_backgroundWidth centres the strip; only the latter is updated by layoutForWindow.
OutputFormatChooser::OutputFormatChooser(const ProfileLibrary &library, double windowWidth, QWidget *parent)
    : PNQImageView(platform::makeRect(4, 50, windowWidth - 8, kChooserHeight), parent), m_library(library),
      m_windowsWidth(static_cast<float>(windowWidth)), m_backgroundWidth(windowWidth)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the height is 0, which is below CollapsibleScreenHeight, so the
    // fold icon is still built.
    m_mainScreenHeight = screen ? screen->geometry().height() : 0;
    m_functionList = m_library.displayedFunctionList();
    initTabbarView();
    initfunctionView();
}

OutputFormatChooser::~OutputFormatChooser() = default;

// Each category keeps its own page under "<category>_selectFunctionOfsetIndex", so returning to a
// tab can open on the page last left there.
QString OutputFormatChooser::pageKey(const QString &category)
{
    return platform::qformat("%@_selectFunctionOfsetIndex", category);
}

void OutputFormatChooser::initTabbarView()
{
    const platform::Rect bounds = frame();
    // The background leaves out the bottom 28 points, where the head button sits.
    m_tabbarbackView = new ImageView(platform::makeRect(0, 0, bounds.width(), bounds.height() - 28), this);
    m_tabbarbackView->setImageScaling(ImageView::Scaling::AxesIndependently);
    m_tabbarbackView->setImage(resourceImage("Resources/WSCategoryBack.png"));

    // Both arrows are centred on the background's height, 76 points down in the expanded layout.
    const double arrowY = (bounds.height() - 28) / 2;
    m_leftMoveItemBtn =
        new MouseMoveButton(platform::makeRect(m_arrowInset, arrowY, kArrowSize, kArrowSize), this);
    m_leftMoveItemBtn->setImage(resourceImage("Resources/left_nor.png"));
    m_leftMoveItemBtn->action = [this](Button *sender) { action_left_move_item_Btn(sender); };
    // With this chooser as mouse delegate, releasing the mouse over an arrow also turns the page,
    // through mouseupEntered.
    m_leftMoveItemBtn->setMouseDelegate(this);
    m_rightMoveItemBtn = new MouseMoveButton(
        platform::makeRect(bounds.width() - kArrowSize - m_arrowInset, arrowY, kArrowSize, kArrowSize), this);
    m_rightMoveItemBtn->setImage(resourceImage("Resources/right_nor.png"));
    m_rightMoveItemBtn->action = [this](Button *sender) { action_right_move_item_Btn(sender); };
    m_rightMoveItemBtn->setMouseDelegate(this);
}

void OutputFormatChooser::initfunctionView()
{
    // The tab row is centred on the window's width rather than the chooser's, which is 8 points
    // narrower.
    m_functionView = new platform::View(
        platform::makeRect((m_windowsWidth - FunctionViewWidth) / 2, 0, FunctionViewWidth, 28), this);
    // The tabs' light titles need a dark ground: the strip's grey, under the strip.
    m_functionView->setBackgroundColor(QColor(134, 140, 147));
    buildTabs();

    const platform::Rect bounds = frame();
    m_showFunctionBtn =
        new PNQButton(platform::makeRect(m_windowsWidth / 2 - 145, bounds.height() - 29, 280, 30), this);
    // The title stays empty until a profile is chosen; actionFunctionItemScrollChild writes
    // "Target Format: …" into it.
    m_showFunctionBtn->setContentColor(Qt::black);
    m_showFunctionBtn->setFont(platform::FontAlias::systemFont(14));
    m_showFunctionBtn->setContentTitle(QString());
    // The same image for every state, so the button's selected flag, which carries the fold state,
    // never changes its look; only the fold icon shows it.
    const QImage head = resourceImage("Resources/CategoryHead.png");
    m_showFunctionBtn->setNormalBackgroundImage(head);
    m_showFunctionBtn->setOnBackgroundImage(head);
    m_showFunctionBtn->setDownBackgroundImage(head);
    m_showFunctionBtn->setSelectedBackgroundImage(head);
    m_showFunctionBtn->setDisAbleBackgroundImage(head);
    m_showFunctionBtn->setSelected(false);
    m_showFunctionBtn->setFont(platform::FontAlias::fontNamed(QStringLiteral(".AppleSystemUIFont"), 14)
                                   .value_or(platform::FontAlias::systemFont(14)));
    m_showFunctionBtn->mouseDownAction = [this](PNQButton *) { showFunctionBtnClicked(); };

    // Only short screens get the fold icon, and the title's right margin makes room for it.
    if (m_mainScreenHeight < CollapsibleScreenHeight) {
        const platform::Rect head = m_showFunctionBtn->frame();
        m_showFunctionIconView = new PNQImageView(
            platform::makeRect(head.width() - 40, (head.height() - 10) / 2 + 3, 8, 10), m_showFunctionBtn);
        m_showFunctionBtn->setTitleRightMargin(44);
        updateCollapseIcon();
    }
}

// Rebuilds the tabs from m_functionList; a tab's index is its 1-based position, which
// actionFunctionItem compares to pick the highlighted tab.
void OutputFormatChooser::buildTabs()
{
    // A tab may be on the stack below us (its own click); it goes once the event loop is back.
    for (RDCustomButton *tab : std::as_const(m_functionItems)) {
        tab->hide();
        tab->deleteLater();
    }
    m_functionItems.clear();
    const auto count = m_functionList.size();
    // One category has no pitch to spread by: its tab stands at the row's start.
    const float pitch =
        count > 1 ? static_cast<float>((FunctionViewWidth - TabWidth * count) / (count - 1) + TabWidth)
                  : 0.0f;
    for (qsizetype i = 0; i < count; ++i) {
        auto *tab = new RDCustomButton(platform::makeRect(i * pitch, 1, TabWidth, TabHeight), m_functionView);
        tab->setIndex(static_cast<int32_t>(i + 1));
        tab->setSelectedBackImage(resourceImage("Resources/selImageView.png"));
        tab->setHightideBackImage(resourceImage("Resources/selImageView.png"));
        tab->setNormalTitleColor(QColor(207, 207, 207, qRound(0.8 * 255)));
        tab->setSelectedTitleColor(QColor(255, 255, 255, qRound(0.8 * 255)));
        tab->setCellTextPosition(4);
        tab->setFontsize(13);
        tab->setTitle(ProfileLibrary::displayName(m_functionList[i]));
        tab->setSelected(false);
        tab->setDelegate(this);
        // Disabled as a plain widget for the reason given in setChoicesEnabled; tabs built while
        // choices are off start disabled.
        static_cast<QWidget *>(tab)->setEnabled(m_choicesEnabled);
        m_functionItems.append(tab);
    }
}

// Toggles the fold state one main-queue turn later and reports it through collapseChangedBlock;
// the QPointer drops the toggle if the chooser is gone by then.
void OutputFormatChooser::showFunctionBtnClicked()
{
    if (m_mainScreenHeight > CollapsibleScreenHeight)
        return;
    QPointer<OutputFormatChooser> self(this);
    platform::dispatchMain([self] {
        if (!self)
            return;
        self->m_showFunctionBtn->setSelected(!self->m_showFunctionBtn->selected());
        self->updateCollapseIcon();
        if (self->collapseChangedBlock)
            self->collapseChangedBlock(self->isCollapsed());
    });
}

void OutputFormatChooser::updateCollapseIcon()
{
    if (m_showFunctionIconView)
        m_showFunctionIconView->setNormalImage(
            resourceImage(isCollapsed() ? "Resources/Extend.png" : "Resources/shrink.png"));
}

// The head button's selected flag is the only store of the fold state.
bool OutputFormatChooser::isCollapsed() const
{
    return m_showFunctionBtn->selected();
}

// Sets the state without calling collapseChangedBlock; the caller lays out through
// layoutForWindow.
void OutputFormatChooser::setCollapsed(bool collapsed)
{
    m_showFunctionBtn->setSelected(collapsed);
    updateCollapseIcon();
}

void OutputFormatChooser::actionMouseUpForCustomButtonBlock(RDCustomButton *tab)
{
    actionFunctionItem(tab);
}

void OutputFormatChooser::mouseupEntered(MouseMoveButton *button)
{
    if (button == m_leftMoveItemBtn)
        action_left_move_item_Btn(button);
    else if (button == m_rightMoveItemBtn)
        action_right_move_item_Btn(button);
}

// A null tab resets the stored choice to the first category, page 0 and profile 1 and leaves
// m_needRefreshlocalSettingsData as it is, so while that flag is false the profile marked by
// initFunctionItemView is not applied. A real tab sets the flag, so its stored profile is applied.
void OutputFormatChooser::actionFunctionItem(RDCustomButton *tab)
{
    if (m_functionList.isEmpty())
        return;
    m_selectFunListItemIndex = defaults().integer(kListKey);
    const bool clicked = tab != nullptr;
    if (!clicked) {
        m_functionItemTitle = m_functionList.first();
        m_selectFunctionOfsetIndex = 0;
        m_selectItemIndex = 1;
        m_selectFunListItemIndex = 1;
        defaults().setValue(kItemKey, 1);
        defaults().setValue(pageKey(m_functionItemTitle), 0);
        defaults().setValue(kListKey, 1);
        tab = m_functionItems.value(0);
    } else {
        m_needRefreshlocalSettingsData = true;
    }
    // Tabs are matched by index, so exactly the chosen tab is highlighted.
    for (RDCustomButton *item : std::as_const(m_functionItems))
        item->setSelected(item->index() == tab->index());

    // Must come before the arrow check, which needs the new category's profiles for pageCount()
    // and the new document view to scroll.
    initFunctionItemView(tab->index());
    checkLeft_fight_btn_isDisable(pageCount());
    // Set from the shown category, not from the defaults value read at entry.
    m_selectFunListItemIndex = categoryPosition();
    // A tab that is not the last chosen profile's category shows its profiles unmarked.
    if (clicked && m_selectFunListItemIndex != defaults().integer(kListKey))
        return;
    // Places the marker on the stored profile's slot, ItemPitch points per profile.
    m_itemSelectView->setFrame(
        platform::makeRect((m_selectItemIndex - 1) * ItemPitch, 0, ItemWidth, kDocumentHeight));
    m_itemSelectView->show();
}

// Keeps a stored choice only if its profile exists in its category. For example, a stored category
// 3 with only 2 categories counts 0 profiles, so both values fall back to 1. The result is written
// back before the tab is run.
void OutputFormatChooser::restoreSavedChoice()
{
    if (m_functionList.isEmpty())
        return;
    int64_t tab = defaults().integer(kListKey);
    int64_t item = defaults().integer(kItemKey);
    const int64_t profiles = tab >= 1 && tab <= m_functionList.size()
                                 ? m_library.getFunctionItemChildList(m_functionList[tab - 1]).size()
                                 : 0;
    if (item < 1 || item > profiles) {
        tab = 1;
        item = 1;
    }
    defaults().setValue(kListKey, QVariant::fromValue<qlonglong>(tab));
    defaults().setValue(kItemKey, QVariant::fromValue<qlonglong>(item));
    // The strip opens on the page the user left: only the page arrows store a page.
    // A restored choice is applied like a click.
    m_needRefreshlocalSettingsData = true;
    // Goes through the tab path, so the stored profile is marked and, with the flag set above,
    // applied.
    actionFunctionItem(m_functionItems.value(tab - 1));
}

// Chooses a profile by category and name. A name or category not in the library leaves everything
// unchanged, since indexOf's −1 becomes 0.
void OutputFormatChooser::chooseProfile(const QString &category, const QString &name)
{
    // A profile saved just now may have brought its category (the first custom profile): the tabs follow.
    const QStringList categories = m_library.displayedFunctionList();
    if (categories != m_functionList) {
        m_functionList = categories;
        buildTabs();
    }
    const int64_t tab = m_functionList.indexOf(category) + 1;
    const int64_t item = m_library.getFunctionItemChildList(category).indexOf(name) + 1;
    if (tab < 1 || item < 1)
        return;
    defaults().setValue(kListKey, QVariant::fromValue<qlonglong>(tab));
    defaults().setValue(kItemKey, QVariant::fromValue<qlonglong>(item));
    // The editor's strip shows the page that holds the new profile; the joiner's keeps the page the user
    // left, as only its page arrows store a page.
    if (!m_clearsOnEveryChoice)
        defaults().setValue(pageKey(category), QVariant::fromValue<qlonglong>((item - 1) / ProfilesPerPage));
    m_needRefreshlocalSettingsData = true;
    // The tab path then finds this category and item in defaults and applies the profile.
    actionFunctionItem(m_functionItems.value(tab - 1));
}

// Builds the icon strip for the 1-based category k, clamped into the list. It marks and selects
// the stored profile only if k is the stored category.
void OutputFormatChooser::initFunctionItemView(int64_t k)
{
    if (m_functionList.isEmpty())
        return;
    m_functionItemTitle = m_functionList.value(std::clamp<int64_t>(k - 1, 0, m_functionList.size() - 1));
    m_selectItemIndex = defaults().integer(kItemKey);
    // An unset profile in the first category counts as its first profile.
    if (m_selectItemIndex == 0 && m_functionItemTitle == m_functionList.first())
        m_selectItemIndex = 1;
    // Must be set before pageCount() below, which counts these profiles.
    m_functionItemChilds = m_library.getFunctionItemChildList(m_functionItemTitle);
    // A stored page past the category's last one (profiles removed since) would show an empty strip:
    // its last page shows instead.
    m_selectFunctionOfsetIndex =
        std::clamp<int64_t>(storedPage(m_functionItemTitle), 0, std::max<int64_t>(0, pageCount() - 1));

    // The old strip may be on the stack below us (a gear's click that ran a modal window).
    if (m_functionItemScrollview) {
        m_functionItemScrollview->hide();
        m_functionItemScrollview->deleteLater();
    }
    // The old buttons go with their strip, deleted later; only the lists are cleared here.
    m_itemButtons.clear();
    m_gearButtons.clear();
    const double backHeight = m_tabbarbackView->frame().height();
    // Centred on m_backgroundWidth and set in the background under the 28-point tab row;
    // layoutForWindow repeats this formula with kBackHeight.
    m_functionItemScrollview =
        new platform::View(platform::makeRect((m_backgroundWidth - StripWidth) / 2,
                                              28 + (backHeight - 28 - 100) / 2 - 5, StripWidth, StripHeight),
                           this);
    m_functionItemScrollview->setBackgroundColor(QColor(134, 140, 147));
    // 9000 points a page: wider than the 800 points a page scrolls by, so the last page is never short.
    const double documentWidth = double(pageCount()) * ItemPitch * ItemWidth;
    m_documentView = new platform::View(platform::makeRect(0, 0, documentWidth, kDocumentHeight),
                                        m_functionItemScrollview);

    // A single marker shared by all profiles, hidden until a profile is chosen; it lies under
    // buttons created after it.
    m_itemSelectView = new PNQImageView(platform::Rect{}, m_documentView);
    m_itemSelectView->setImageFrameStyle(ImageView::FrameStyle::GrayBezel);
    m_itemSelectView->hide();
    platform::log("functionItemView.frame.size.width : %f", documentWidth);

    for (qsizetype i = 0; i < m_functionItemChilds.size(); ++i) {
        const QString &name = m_functionItemChilds[i];
        auto *button =
            new PNQButton(platform::makeRect(i * ItemPitch, 0, ItemWidth, kDocumentHeight), m_documentView);
        button->setIndex(i + 1);
        button->setContentTitle(QString());
        const QString iconPath = m_library.iconPath(m_functionItemTitle, name);
        // A profile without an icon gets a null image.
        const QImage icon = iconPath.isEmpty() ? QImage() : QImage(iconPath);
        button->setNormalImage(icon);
        button->setDownImage(icon);
        button->setOnImage(icon);
        button->mouseDownAction = [this](PNQButton *sender) { actionFunctionItemScrollChild(sender); };

        // The gear sits in the button's top-right corner and reports the profile's 1-based
        // position through editSettingsBlock; it shows only on the chosen profile.
        auto *gear = new Button(platform::makeRect(ItemWidth - kGearSize, 0, kGearSize, kGearSize), button);
        gear->setImage(resourceImage("Resources/setingParam.png"));
        const int64_t tag = i + 1;
        gear->action = [this, tag](Button *) {
            if (editSettingsBlock)
                editSettingsBlock(tag);
        };
        gear->hide();
        button->setEnabled(m_choicesEnabled);
        m_itemButtons.append(button);
        m_gearButtons.append(gear);
    }
    // A strip rebuilt while folded starts hidden.
    m_functionItemScrollview->setHidden(isCollapsed());

    // A stored position past the end (a profile removed since) restores nothing.
    if (m_selectItemIndex != 0 && defaults().integer(kListKey) == k &&
        m_selectItemIndex <= m_itemButtons.size())
        actionFunctionItemScrollChild(m_itemButtons[m_selectItemIndex - 1]);
}

// Marks and stores the clicked profile, shows its gear and names it on the head button, then
// reports its path. If m_needRefreshlocalSettingsData is false it is set to true and nothing is
// reported, so exactly one selection goes unapplied.
void OutputFormatChooser::actionFunctionItemScrollChild(PNQButton *button)
{
    const int64_t tag = button->index();
    platform::log("actionItem:%ld", tag);
    // Checks whether this category contains ProfileLibrary::KeepOriginal among its profiles.
    const bool keepOriginalCategory =
        m_functionItemChilds.contains(QLatin1String(ProfileLibrary::KeepOriginal));
    if (keepOriginalCategory) {
        // The editor's category starts again on its first page; the joiner's choice stores no page (only
        // its page arrows do), so a tab shown again opens on the page the user left.
        if (!m_clearsOnEveryChoice)
            defaults().setValue(pageKey(m_functionItemTitle), QVariant::fromValue<qlonglong>(0));
        defaults().setValue(kItemKey, 0);
    }
    // Before the profile is read: a value the profile leaves out must not survive from the last one.
    if ((keepOriginalCategory || m_clearsOnEveryChoice) && clearOutputSettingsBlock)
        clearOutputSettingsBlock();
    // The marker takes the button's frame in the document view, so it scrolls with the page.
    m_itemSelectView->setFrame(button->frame());
    m_itemSelectView->setNormalImage(resourceImage("Resources/selDVDItemBack.png"));
    m_itemSelectView->show();
    m_selectItemIndex = tag;
    defaults().setValue(kItemKey, QVariant::fromValue<qlonglong>(tag));
    m_selectFunListItemIndex = categoryPosition();
    defaults().setValue(kListKey, QVariant::fromValue<qlonglong>(m_selectFunListItemIndex));

    // m_gearButtons runs parallel to m_itemButtons, one gear per button at the same position.
    for (qsizetype i = 0; i < m_itemButtons.size(); ++i)
        m_gearButtons[i]->setVisible(m_itemButtons[i] == button);
    const QString name = m_functionItemChilds.value(tag - 1);
    m_showFunctionBtn->setContentTitle(platform::qformat(
        LanguageService::localizedStringForKey("Target Format: %@"), ProfileLibrary::displayName(name)));

    if (!m_needRefreshlocalSettingsData) {
        m_needRefreshlocalSettingsData = true;
        return;
    }
    if (applyProfileBlock)
        applyProfileBlock(m_library.profilePath(m_functionItemTitle, name));
}

// Stores the flag so that tabs and icon buttons built later follow it too.
void OutputFormatChooser::setChoicesEnabled(bool enabled)
{
    m_choicesEnabled = enabled;
    // As widgets: they take no mouse, and a tab keeps its look (its own flag would drop its highlight).
    for (RDCustomButton *tab : std::as_const(m_functionItems))
        static_cast<QWidget *>(tab)->setEnabled(enabled);
    for (PNQButton *button : std::as_const(m_itemButtons))
        button->setEnabled(enabled);
}

// Turns back one page from the stored page, not stopping below page 0; the arrow check stores the
// page and scrolls the strip.
void OutputFormatChooser::action_left_move_item_Btn(Button *)
{
    int64_t page = storedPage(m_functionItemTitle);
    if (page > 0)
        --page;
    m_selectFunctionOfsetIndex = page;
    checkLeft_fight_btn_isDisable(pageCount());
}

// Turns forward one page, never past the last; with 0 profiles the page stays put.
void OutputFormatChooser::action_right_move_item_Btn(Button *)
{
    const int64_t pages = pageCount();
    int64_t page = storedPage(m_functionItemTitle);
    if (page + 1 < pages)
        ++page;
    m_selectFunctionOfsetIndex = page;
    checkLeft_fight_btn_isDisable(pages);
}

// Enables each arrow only if a page lies that way and swaps its image to match. It stores the
// current page under the category's key and slides the document view left by one page width per
// page.
void OutputFormatChooser::checkLeft_fight_btn_isDisable(int64_t pages)
{
    const int64_t page = m_selectFunctionOfsetIndex;
    const bool leftEnabled = page >= 1;
    m_leftMoveItemBtn->setImage(
        resourceImage(leftEnabled ? "Resources/left_nor.png" : "Resources/left_dis.png"));
    m_leftMoveItemBtn->setEnabled(leftEnabled);
    const bool rightEnabled = page + 1 < pages;
    m_rightMoveItemBtn->setImage(
        resourceImage(rightEnabled ? "Resources/right_nor.png" : "Resources/right_dis.png"));
    m_rightMoveItemBtn->setEnabled(rightEnabled);
    defaults().setValue(pageKey(m_functionItemTitle), QVariant::fromValue<qlonglong>(page));
    if (m_documentView) {
        const double pageWidth = ((StripWidth - 720) / 7 + ItemWidth) * ProfilesPerPage;
        m_documentView->setFrameOrigin(platform::makePoint(-pageWidth * page, 0));
    }
}

// How far the strip is scrolled, as a positive x; 0 before any strip is built.
double OutputFormatChooser::stripScrollX() const
{
    return m_documentView ? -m_documentView->frame().minX() : 0;
}

// Lays the chooser out for a new window size, in the expanded or folded form taken from the head
// button.
void OutputFormatChooser::layoutForWindow(platform::Size windowSize, double backgroundWidth)
{
    const bool collapsed = isCollapsed();
    m_backgroundWidth = backgroundWidth;
    setFrame(platform::makeRect(4, 50, windowSize.width - 8, collapsed ? kCollapsedHeight : kChooserHeight));
    const platform::Rect bounds = frame();
    // When folded, the background is moved up so only its bottom 4 points show inside the 32-point
    // chooser.
    m_tabbarbackView->setFrame(platform::makeRect(0, collapsed ? -148 : 0, bounds.width(), kBackHeight));
    m_showFunctionBtn->setFrame(
        platform::makeRect((bounds.width() - 240) / 2 - 25, bounds.height() - 29, 280, 30));
    m_functionView->setFrame(
        platform::makeRect((windowSize.width - FunctionViewWidth) / 2, 0, FunctionViewWidth, 28));
    if (m_functionItemScrollview)
        m_functionItemScrollview->setFrame(platform::makeRect((backgroundWidth - StripWidth) / 2,
                                                              28 + (kBackHeight - 28 - 100) / 2 - 5,
                                                              StripWidth, StripHeight));
    const double arrowY = (bounds.height() - 28) / 2;
    m_leftMoveItemBtn->setFrame(platform::makeRect(m_arrowInset, arrowY, kArrowSize, kArrowSize));
    m_rightMoveItemBtn->setFrame(
        platform::makeRect(bounds.width() - kArrowSize - m_arrowInset, arrowY, kArrowSize, kArrowSize));
    // Folding hides the tabs, the strip and the arrows; the strip is null until the first category
    // is shown.
    for (QWidget *view :
         {static_cast<QWidget *>(m_functionView), static_cast<QWidget *>(m_functionItemScrollview),
          static_cast<QWidget *>(m_leftMoveItemBtn), static_cast<QWidget *>(m_rightMoveItemBtn)}) {
        if (view)
            view->setHidden(collapsed);
    }
}

int64_t OutputFormatChooser::pageCount() const
{
    return pagesFor(m_functionItemChilds.size());
}

// Reads the category's page from defaults; callers clamp it or bound it to the page range.
int64_t OutputFormatChooser::storedPage(const QString &category) const
{
    return defaults().integer(pageKey(category));
}

// 1-based position of the shown category, or 0 if it is not in the list.
int64_t OutputFormatChooser::categoryPosition() const
{
    return m_functionList.indexOf(m_functionItemTitle) + 1;
}
