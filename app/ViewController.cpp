/*
 * Fills the main window with the launcher: one picture tile per Tool, a description line that
 * changes while the pointer is over a tile, and About and homepage links at the top right. kTools
 * gives each tile its images, string keys, the window controller class to create by name, the
 * editor's starting tool bit and its member action. Tiles, captions and openTool all index kTools
 * by Tool, so the table's order must follow the Tool enum. The constructor lays out the controls
 * before viewDidLoad fills them in. Opening a tool disables the launcher until a
 * WillCloseNotification re-enables it, and langeuageAction redoes the texts after a language
 * change.
 */
#include "app/ViewController.h"

#include "app/AboutUsWindowController.h"
#include "controls/PNQButton.h"
#include "controls/PNQImageView.h"
#include "controls/TextLabel.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"
#include "platform/PopUpButton.h"
#include "platform/Window.h"
#include "platform/WindowController.h"
#include "platform/Workspace.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"

#include <QFontMetricsF>

using platform::makeRect;

namespace {

const QColor kAccent(33, 176, 235);

struct ToolInfo
{
    // This word forms the image file name: "Crop" with state "On" gives Main/btnCrop_On.bmp.
    const char *imageWord;
    const char *hoverKey;
    const char *captionKey;
    const char *layoutCaptionKey; // the caption after each layout
    const char *className;
    // A non-zero value is handed to the editor as its "toolItemType" property.
    qint64 toolBit; // the editor's starting tool; 0 for the other windows
    const char *titleKey;
    // This member action is invoked on the ViewController when the tile is clicked.
    void (ViewController::*action)(PNQButton *);
};

const std::array<ToolInfo, ViewController::ToolCount> kTools = {{
    {"Crop", VW_KEY("Crop_PlaceholderString"), VW_KEY("tool_cropItemTitle"), VW_KEY("tool_cropItemTitle"),
     "EditVideoWindowController", 4, VW_KEY("Crop_Title"), &ViewController::cropAction},
    {"Effect", VW_KEY("Effect_PlaceholderString"), VW_KEY("tool_effectItemTitle"),
     VW_KEY("tool_effectItemTitle"), "EditVideoWindowController", 8, VW_KEY("Effect_Title"),
     &ViewController::effectAction},
    {"Subtitle", VW_KEY("Subtitle_PlaceholderString"), VW_KEY("tool_subtitleItemTitle"),
     VW_KEY("tool_subtitleItemTitle"), "EditVideoWindowController", 32, VW_KEY("Subtitle_Title"),
     &ViewController::subtitleAction},
    {"Watermark", VW_KEY("Watermark_PlaceholderString"), VW_KEY("tool_watermarkItemTitle"),
     VW_KEY("tool_watermarkItemTitle"), "EditVideoWindowController", 16, VW_KEY("Watermark_Title"),
     &ViewController::watermarkAction},
    {"Join", VW_KEY("Joinner_PlaceholderString"), VW_KEY("tool_joinnerItemTitle"),
     VW_KEY("JoinnervideoWinTitle"), "JoinnerWindowController", 0, VW_KEY("Joinner_Title"),
     &ViewController::joinnerAction},
    {"EasyCut", VW_KEY("EasyCut_PlaceholderString"), VW_KEY("EasycutterstringValue"),
     VW_KEY("EasycutterstringValue"), "EasyCutterWindowcontroller", 0, VW_KEY("EasyCut_Title"),
     &ViewController::easy_cutterAction},
    {"BatchCut", VW_KEY("BatchCut_PlaceholderString"), VW_KEY("BatchcutterstringValue"),
     VW_KEY("BatchcutterstringValue"), "BatchCutterWindowController", 0, VW_KEY("BatchCut_Title"),
     &ViewController::batch_cutterAction},
    {"AdvancedCut", VW_KEY("AdvancedCut_PlaceholderString"), VW_KEY("AdvancedCutterstringValue"),
     VW_KEY("AdvancedCutterstringValue"), "EditVideoWindowController", 1, VW_KEY("AdvancedCut_Title"),
     &ViewController::advanced_cutterAction},
    {"Rotation", VW_KEY("Rotate_PlaceholderString"), VW_KEY("tool_rotateItemTitle"),
     VW_KEY("tool_rotateItemTitle"), "EditVideoWindowController", 2, VW_KEY("Rotate_Title"),
     &ViewController::rotateAction},
    {"Music", VW_KEY("AddMusic_PlaceholderString"), VW_KEY("tool_musicBtnTitle"),
     VW_KEY("tool_musicBtnTitle"), "EditVideoWindowController", 64, VW_KEY("AddMusic_Title"),
     &ViewController::addOrremovemusicAction},
    {"Split", VW_KEY("Split_PlaceholderString"), VW_KEY("SplitBtnstringValue"), VW_KEY("SplitBtnstringValue"),
     "SplitWindowController", 0, VW_KEY("Split_Title"), &ViewController::splitAction},
}};

// The launcher's layout: a light panel over the whole view, with the link row at its top right, the tool
// tiles four to a row under it and the description line at the bottom.
constexpr double kTileWidth = 150;
// Frames count y upward from the bottom, so kTilesTop is the top edge of the first row and later
// rows sit lower.
constexpr double kTileHeight = 120;
constexpr double kGap = 10;
constexpr double kTilesTop = 450;
constexpr double kLinkHeight = 24;

// Sets a tile's caption. A caption shows in the system font of size 13 on one line along the tile's lower
// edge; one too long for that (such as "Add/Remove Music" in some languages) wraps onto two lines at the
// largest size from 12 down to 11 that holds it, in a taller frame that keeps 4 points from the tile's edge.
// Only a caption that fits in neither way gets smaller (down to a readable 10).
void setCaption(TextLabel *caption, const QString &text)
{
    // Only the frame and the font change here; the caption keeps its x position and width.
    const double width = caption->frame().width();
    const double x = caption->frame().minX();
    QFont font = platform::FontAlias::systemFont(13);
    // The one-line test keeps 4 points of slack. If no size from 12 down fits, the loop ends with
    // the font at 10.
    if (QFontMetricsF(font).horizontalAdvance(text) <= width - 4) {
        caption->setFrame(makeRect(x, 1, width, 24));
    } else {
        constexpr double kTwoLines = 30;
        caption->setFrame(makeRect(x, 4, width, kTwoLines));
        for (double size = 12; size >= 10; --size) {
            platform::FontAlias::setPlatformSize(font, size);
            const QRectF need =
                QFontMetricsF(font).boundingRect(QRectF(0, 0, width, kTwoLines), Qt::TextWordWrap, text);
            if (need.width() <= width && need.height() <= kTwoLines)
                break;
        }
    }
    caption->setTextFont(font);
    caption->setText(text);
}

QImage stateImage(const char *word, const char *state)
{
    // For example, word "Join" with state "Down" loads Main/btnJoin_Down.bmp.
    return ResourceService::imageWithfileName(
        QStringLiteral("Main/btn%1_%2.bmp").arg(QLatin1String(word), QLatin1String(state)));
}

} // namespace

ViewController::ViewController(platform::Window *window)
    : platform::View(window->contentView()->bounds(), window->contentView()), m_window(window)
{
    setAutoresizingMask(WidthSizable | HeightSizable);
    // layoutControls must run before viewDidLoad, because viewDidLoad dereferences every control
    // that layoutControls creates.
    layoutControls();
    viewDidLoad();
}

ViewController::~ViewController()
{
    // Removing the observer keeps a later WillCloseNotification from reaching a destroyed view.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QString ViewController::idleText()
{
    const QString name = LanguageService::localizedStringForKey("Title");
    const QString hint = LanguageService::localizedStringForKey("viewController_normalDescLabelString");
    // The sentence opens with the application's Latin name; a right-to-left one is marked as such, so
    // that it reads from the right and its full stop ends it at the left.
    if (hint.isRightToLeft())
        return QChar(0x200F) + name + hint;
    return name + hint;
}

// Places the controls, as the window layout would.
void ViewController::layoutControls()
{
    const platform::Rect all = bounds();
    m_backImageView = new PNQImageView(all, this);
    m_backImageView->setAutoresizingMask(WidthSizable | HeightSizable);
    for (int i = 0; i < ToolCount; ++i) {
        const int row = i / 4;
        const int column = i % 4;
        // Rows 0 and 1 hold four tiles each, and every later index counts as one last row of
        // ToolCount - 8 tiles. With a width of 700, a full row is 4 × 150 + 3 × 10 = 630 points
        // and starts at x 35, while a row of three is 470 points and starts at x 115.
        const int inRow = row < 2 ? 4 : ToolCount - 8;
        const double rowWidth = inRow * kTileWidth + (inRow - 1) * kGap;
        const double x = (all.width() - rowWidth) / 2 + column * (kTileWidth + kGap);
        // Rows step down from the top: row 0 at y 330, row 1 at y 200 and row 2 at y 70.
        const double y = kTilesTop - (row + 1) * kTileHeight - row * kGap;
        m_toolButtons[i] = new PNQButton(makeRect(x, y, kTileWidth, kTileHeight), this);
    }
    // The description line is 26 points high and 16 points up from the bottom, inset 20 points on
    // each side.
    m_descLabel1 = new TextLabel(makeRect(20, 16, all.width() - 40, 26), this);
    m_descLabel1->setAlignment(Qt::AlignHCenter);
    const double linkY = all.height() - kLinkHeight - 8;
    // These link frames are provisional: viewDidLayout resizes and moves both links to fit their
    // titles.
    m_homepageButton = new PNQButton(makeRect(all.width() - 105, linkY, 100, kLinkHeight), this);
    m_aboutButton = new PNQButton(makeRect(all.width() - 210, linkY, 100, kLinkHeight), this);
    // Tab reaches every control in reading order: the links at the top, then the tiles row by row; Space
    // opens the one with the focus.
    QWidget *previous = nullptr;
    // Each call chains the previous control to the next one in the Tab order.
    const auto reach = [&previous](QWidget *next) {
        next->setFocusPolicy(Qt::TabFocus);
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    reach(m_aboutButton);
    reach(m_homepageButton);
    for (PNQButton *tile : m_toolButtons)
        reach(tile);
}

void ViewController::viewDidLoad()
{
    m_window->setTitlebarAppearsTransparent(true);
    m_window->setBackgroundColor(kAccent);
    m_window->setTitle(LanguageService::localizedStringForKey("Ixy-de-Rz5.title"));

    // The observer is added with a null object and childEnable ignores the notification, so every
    // WillCloseNotification re-enables all the controls.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(WillCloseNotification), nullptr,
        [this](const platform::Notification &notification) { childEnable(notification); });

    m_backImageView->setBackGroundColor(QColor(245, 245, 245));
    m_backImageView->setBordColor(QColor(245, 245, 245));
    m_backImageView->setCornerRadius(1);
    m_backImageView->setBorderWidth(0);

    // Each callback runs its work through platform::dispatchMain and captures a QPointer. A view
    // that is gone by then does nothing, and a deleted button reaches the action as null.
    const QPointer<ViewController> self(this);
    for (int i = 0; i < ToolCount; ++i) {
        PNQButton *button = m_toolButtons[i];
        const ToolInfo &tool = kTools[i];
        button->setNormalImage(stateImage(tool.imageWord, "Normal"));
        button->setOnImage(stateImage(tool.imageWord, "On"));
        button->setDownImage(stateImage(tool.imageWord, "Down"));
        button->setDisAbleImage(stateImage(tool.imageWord, "Disable"));
        // hoverKey points into the static kTools table, so it outlives the callback.
        const char *hoverKey = tool.hoverKey;
        button->mouseEnteredCallback = [self, hoverKey](PNQButton *) {
            platform::dispatchMain([self, hoverKey] {
                if (self)
                    self->m_descLabel1->setText(LanguageService::localizedStringForKey(hoverKey));
            });
        };
        button->mouseExitedCallback = [self](PNQButton *) {
            platform::dispatchMain([self] {
                if (self)
                    self->m_descLabel1->setText(idleText());
            });
        };
        const auto action = tool.action;
        button->mouseDownAction = [self, action](PNQButton *sender) {
            const QPointer<PNQButton> clicked(sender);
            platform::dispatchMain([self, action, clicked] {
                if (self)
                    (self.data()->*action)(clicked);
            });
        };
    }

    m_aboutButton->setNormalImage(
        ResourceService::imageWithfileName(QStringLiteral("Main/btnAbout_Normal.png")));
    m_aboutButton->setContentTitle(LanguageService::localizedStringForKey("aboutBtnTitle"));
    m_homepageButton->setNormalImage(
        ResourceService::imageWithfileName(QStringLiteral("Main/btnHomepage_Normal.png")));
    m_homepageButton->setContentTitle(LanguageService::localizedStringForKey("HomepageBtnTitle"));
    for (PNQButton *link : {m_aboutButton, m_homepageButton})
        link->setContentColor(kAccent);
    m_aboutButton->mouseDownAction = [self](PNQButton *sender) {
        const QPointer<PNQButton> clicked(sender);
        platform::dispatchMain([self, clicked] {
            if (self)
                self->aboutAction(clicked);
        });
    };
    m_homepageButton->mouseDownAction = [](PNQButton *) {
        platform::log("select homepage");
        platform::dispatchMain([] {
            platform::Workspace::instance().openUrl(
                QUrl(LanguageService::localizedStringForKey("homepageUrl")));
        });
    };

    m_descLabel1->setTextColor(kAccent);
    m_descLabel1->setEnabled(false);
    m_descLabel1->setText(idleText());

    // initButtonTitle creates the captions that viewDidLayout retitles, so it must run first.
    initButtonTitle();
    viewDidLayout();
    update();
}

void ViewController::initButtonTitle()
{
    for (int i = 0; i < ToolCount; ++i) {
        PNQButton *button = m_toolButtons[i];
        const platform::Rect bounds = button->bounds();
        // The caption runs along the tile's lower edge, which the tile pictures leave free for it: y = height
        // - 25 counted in the button's own top-down coordinates.
        // (setCaption() gives a caption that wraps a taller frame.)
        auto *caption = new TextLabel(makeRect(10, 1, bounds.width() - 20, 24), button);
        caption->setTextColor(Qt::white);
        caption->setAlignment(Qt::AlignLeft);
        setCaption(caption, LanguageService::localizedStringForKey(kTools[i].captionKey));
        m_captions[i] = caption;
    }
}

void ViewController::viewDidLayout()
{
    // The method returns early when the controls do not exist yet.
    if (!m_homepageButton)
        return;
    // Each link is as wide as its title in a 150 x 20 box, plus room for its icon, right-aligned with
    // 5 points between them.
    const QFontMetricsF metrics(m_homepageButton->font());
    auto widthFor = [&](const QString &title) {
        // For example, a title measured 60 points wide gets an 85-point link. With a view 700
        // wide, that puts the homepage link at x 610, and an 85-point About link at x 520.
        return metrics.boundingRect(QRectF(0, 0, 150, 20), Qt::TextWordWrap, title).width() + 25;
    };
    const QString homepage = LanguageService::localizedStringForKey("HomepageBtnTitle");
    m_homepageButton->setContentTitle(homepage);
    platform::Rect link = m_homepageButton->frame();
    const double homepageWidth = widthFor(homepage);
    m_homepageButton->setFrame(
        makeRect(frame().width() - homepageWidth - 5, link.minY(), homepageWidth, link.height()));

    const QString about = LanguageService::localizedStringForKey("aboutBtnTitle");
    m_aboutButton->setContentTitle(about);
    link = m_aboutButton->frame();
    const double aboutWidth = widthFor(about);
    m_aboutButton->setFrame(
        makeRect(m_homepageButton->frame().minX() - aboutWidth - 5, link.minY(), aboutWidth, link.height()));

    // The captions are titled again in the layout's own order, not the set-up's.
    for (const Tool tool : {Crop, EasyCutter, BatchCutter, AdvancedCutter, Joinner, Rotate, Split, Watermark,
                            Subtitle, Effect, Music}) {
        // Captions are skipped until initButtonTitle has created them.
        if (m_captions[tool])
            setCaption(m_captions[tool],
                       LanguageService::localizedStringForKey(kTools[tool].layoutCaptionKey));
    }
}

void ViewController::langeuageAction()
{
    // The texts are redone after a language change, and the links and captions are resized for the
    // new titles.
    m_descLabel1->setText(idleText());
    viewDidLayout();
    update();
}

void ViewController::enable(bool on)
{
    for (PNQButton *button : m_toolButtons)
        button->setEnabled(on);
    // The language list is enabled or disabled only when it has been set.
    if (m_langeuagePopBtn)
        m_langeuagePopBtn->setEnabled(on);
    m_aboutButton->setEnabled(on);
    m_homepageButton->setEnabled(on);
}

void ViewController::childEnable(const platform::Notification &)
{
    enable(true);
}

// An unknown class name only logs a warning and returns, so the launcher stays enabled. Otherwise
// the launcher's controls are disabled once the tool window is in front.
void ViewController::openTool(Tool tool)
{
    const ToolInfo &info = kTools[tool];
    platform::WindowController *controller =
        platform::WindowController::create(QString::fromLatin1(info.className));
    if (!controller) {
        platform::logWarning("no window controller registered as %s", info.className);
        return;
    }
    // Only the editor's tools carry a non-zero bit, so the other controllers never get the
    // property.
    if (info.toolBit != 0)
        controller->setProperty("toolItemType", QVariant::fromValue<qint64>(info.toolBit));
    controller->center();
    controller->setTitle(LanguageService::localizedStringForKey(info.titleKey));
    controller->makeKeyAndOrderFront();
    enable(false);
    // The controller keeps itself alive while its window is open.
}

// Each tile action ignores its button and opens its own Tool.
void ViewController::cropAction(PNQButton *)
{
    openTool(Crop);
}
void ViewController::effectAction(PNQButton *)
{
    openTool(Effect);
}
void ViewController::subtitleAction(PNQButton *)
{
    openTool(Subtitle);
}
void ViewController::watermarkAction(PNQButton *)
{
    openTool(Watermark);
}
void ViewController::joinnerAction(PNQButton *)
{
    openTool(Joinner);
}
void ViewController::easy_cutterAction(PNQButton *)
{
    openTool(EasyCutter);
}
void ViewController::batch_cutterAction(PNQButton *)
{
    openTool(BatchCutter);
}
void ViewController::advanced_cutterAction(PNQButton *)
{
    openTool(AdvancedCutter);
}
void ViewController::rotateAction(PNQButton *)
{
    openTool(Rotate);
}
void ViewController::addOrremovemusicAction(PNQButton *)
{
    openTool(Music);
}
void ViewController::splitAction(PNQButton *)
{
    openTool(Split);
}

void ViewController::aboutAction(PNQButton *)
{
    auto *about = new AboutUsWindowController;
    platform::Window *aboutWindow = about->window();
    const platform::Rect launcher = m_window->frame();
    // The 480 x 270 box is centred on the launcher's frame. For example, a launcher at (100, 100)
    // that is 700 × 520 puts the box at (210, 225).
    const float x = float(launcher.minX()) + float((launcher.width() - 480) / 2);
    const float y = float(launcher.minY()) + float((launcher.height() - 270) / 2);
    aboutWindow->setFrame(makeRect(x, y, 480, 270));
    // The box runs modally until its OK button closes the window.
    platform::Application::shared().runModal(aboutWindow);
}
