/*
 * Creates the editor window's views in one pass and places them in two stages. buildViews() and
 * buildOutputRow() make each view with its colours, images, titles and autoresizing masks, and
 * give fixed frames to those whose place never changes. layoutViews() recomputes the frames that
 * depend on the window size and on whether the format chooser is folded. Views made with an empty
 * rectangle get their first real frame only from layoutViews(), so it must run after buildViews().
 * hiddenMusicViewPlay() switches the music area between its player and its no-file hint, building
 * the hint's box and labels the first time the hint is shown.
 */
#include "editor/EditorWindowViews.h"

#include "controls/NSProgressView.h"
#include "controls/TextLabel.h"
#include "platform/FontAlias.h"
#include "platform/Window.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"

namespace {

QImage image(const QString &name)
{
    return ResourceService::imageWithfileName(name);
}

} // namespace

void EditorWindowViews::buildViews(platform::Window *win)
{
    const double W = win->frame().width();
    const double H = win->frame().height();
    platform::View *content = win->contentView();

    // The blue back fills the content view and stretches with it. Every other view here hangs
    // under it, so its 2-point accent border frames the whole editor.
    m_backGroundView = new PNQView(content->bounds(), content);
    m_backGroundView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_backGroundView->setBackGroundColor(kAccent);
    m_backGroundView->setBordColor(kAccent);
    m_backGroundView->setCornerRadius(5);
    m_backGroundView->setBorderWidth(2);

    // This starts with an empty frame; layoutViews() gives it its place.
    m_contentBackGroundView = new PNQView(platform::Rect{}, m_backGroundView);
    m_contentBackGroundView->setBackGroundColor(Qt::white);
    m_contentBackGroundView->setBordColor(Qt::white);
    m_contentBackGroundView->setCornerRadius(5);
    m_contentBackGroundView->setBorderWidth(2);
    m_contentBackGroundView->setAutoresizesSubviews(false);

    // The bar is 2 points taller than the strip, and the strip sits at y 1 inside it, so a 1-point
    // accent line shows above and below the white strip.
    m_funItemBackView =
        new PNQView(platform::makeRect(8, H - 88, W - 16, kToolBarHeight + 2), m_backGroundView);
    m_funItemBackView->setBackGroundColor(kAccent);
    // Seven buttons on a 125-point pitch plus the 1-point lead make 876 points. The strip is
    // centred in the bar's inner width: at W = 1000 it starts at (984 - 876) / 2 = 54.
    const double stripWidth = 1 + 125 * 7;
    m_funItemContentView = new PNQView(
        platform::makeRect((W - 16 - stripWidth) / 2, 1, stripWidth, kToolBarHeight), m_funItemBackView);
    m_funItemContentView->setBackGroundColor(Qt::white);
    m_funItemContentView->setAutoresizingMask(platform::View::MinXMargin | platform::View::MaxXMargin);

    // The add-file button and the path field beside it sit in one row just above the tool bar, at
    // H - 117 and H - 115.
    m_addfileButton = new PNQButton(platform::makeRect(8, H - 117, 130, 26), m_backGroundView);
    m_addfileButton->setBackGroundColor(QColor(90, 216, 238));
    m_addfileButton->setContentColor(Qt::white);
    m_addfileButton->setNormalBackgroundImage(image("About/btnAddFile_Normal.bmp"));
    m_addfileButton->setOnBackgroundImage(image("About/btnAddFile_On.bmp"));
    m_addfileButton->setDownBackgroundImage(image("About/btnAddFile_Down.bmp"));
    m_addfileButton->setDisAbleBackgroundImage(image("About/btnAddFile_Disable.bmp"));
    m_addfileButton->setContentTitle(LanguageService::localizedStringForKey("AddFileBtnTitle"));
    m_addfileButton->setFont(platform::FontAlias::systemFont(13));
    m_addfileButton->setCornerRadius(3);
    m_addfileButton->setBorderWidth(2);
    m_addfileButton->setFocusPolicy(Qt::TabFocus);
    m_scrLabel = new platform::TextField(platform::makeRect(146, H - 115, W - 158, 22), m_backGroundView);

    // These containers start with zero frames; layoutViews() places them.
    m_contentLeftView = new platform::View(m_backGroundView);
    m_contentLeftView->setAutoresizesSubviews(false);
    m_contentRightView = new platform::View(m_backGroundView);
    m_musicRightView = new PNQView(platform::Rect{}, m_backGroundView);
    m_musicRightView->setBackGroundColor(kLightPanel);
    m_musicRightView->setAutoresizesSubviews(false);
    m_musicRightPlayerView = new PNQView(platform::Rect{}, m_musicRightView);
    m_musicRightPlayerView->setBackGroundColor(Qt::black);
    m_musicRightBottomView = new platform::View(m_musicRightView);
    m_toolMusicNofileView = new PNQView(platform::Rect{}, m_musicRightView);

    m_playerBackView = new platform::View(m_backGroundView);
    m_playerBackView->setAutoresizesSubviews(false);
    m_playerView = new PNQView(platform::Rect{}, m_playerBackView);
    m_playerView->setBackGroundColor(Qt::black);
    m_playerView->setAutoresizesSubviews(false);
    // The bar as wide as the first layout makes it (the window's width less 264), the strip in its middle;
    // the strip's flexible margins keep it there as the bar grows and shrinks.
    m_playerBottomView = new platform::View(platform::makeRect(0, 0, W - 264, 81), m_playerBackView);
    // The host is centred: at W = 1000 the bar is 736 wide, and the 360-point host starts at (736
    // - 360) / 2 = 188.
    m_playerBottomChildView =
        new platform::View(platform::makeRect((W - 264 - 360) / 2, 5, 360, 36), m_playerBottomView);
    m_playerBottomChildView->setAutoresizingMask(platform::View::MinXMargin | platform::View::MaxXMargin);

    // Each tool panel starts 2 points in from its parent's left, at y 0. layoutViews() then moves
    // only its origin, so that it hangs from the top of the column.
    auto panel = [this](platform::View *parent) {
        auto *view = new PNQView(platform::makeRect(2, 0, kPanelWidth, kPanelHeight), parent);
        view->setBackGroundColor(kLightPanel);
        view->setCornerRadius(4);
        return view;
    };
    m_trimView = panel(m_contentLeftView);
    m_cropView = panel(m_contentLeftView);
    m_kxfxView = panel(m_contentLeftView);
    m_waterView = panel(m_contentLeftView);
    m_captionView = panel(m_contentLeftView);
    m_adjustView = panel(m_contentLeftView);
    // This panel is parented to the background rather than the left column, so layoutViews() adds
    // the column's y (y1) when it places it.
    m_musicContentView = panel(m_backGroundView);
    // The music panel holds the most: as high as the column is at the smallest window.
    m_musicContentView->setFrame(platform::makeRect(10, 0, kPanelWidth, kMusicPanelHeight));

    // Later views go on top of the white content background.
    for (QWidget *top : std::initializer_list<QWidget *>{m_funItemBackView, m_addfileButton, m_scrLabel})
        top->raise();
    // The loop pins both views to the top edge. The next line then replaces the bar's mask, so the
    // bar also stretches with the window's width.
    for (QWidget *pinned : std::initializer_list<QWidget *>{m_funItemBackView, m_addfileButton})
        static_cast<platform::View *>(pinned)->setAutoresizingMask(platform::View::MinYMargin);
    m_funItemBackView->setAutoresizingMask(platform::View::MinYMargin | platform::View::WidthSizable);
    m_scrLabel->setAutoresizingMask(platform::View::MinYMargin | platform::View::WidthSizable);
}

void EditorWindowViews::buildOutputRow(double W)
{
    // The output row runs along the bottom in two lines. The progress label and bar are at y 5 to
    // 9, and the folder label, box and reveal button are at y 25 to 27.
    m_outputFolderLabel = new TextLabel(platform::makeRect(10, 27, 120, 18), m_backGroundView);
    m_outputFolderLabel->setText(LanguageService::localizedStringForKey("outputFolderLabelstringValue"));
    m_outputFolderLabel->setTextColor(Qt::white);
    m_exprogressLabel = new TextLabel(platform::makeRect(10, 5, 120, 18), m_backGroundView);
    m_exprogressLabel->setText(LanguageService::localizedStringForKey("progressLabelStringValue"));
    m_exprogressLabel->setTextColor(Qt::white);

    m_outputFolderValueBack = new PNQView(platform::makeRect(134, 25, 280, 22), m_backGroundView);
    m_outputFolderValueBack->setCornerRadius(4);
    m_outputFolderValueBack->setBackGroundColor(kAccent);

    m_scrFolderBtn = new PNQButton(platform::makeRect(420, 25, 22, 22), m_backGroundView);
    m_scrFolderBtn->setNormalImage(image("SubFun/btnBrowse_Down.png"));

    // The width keeps the bar 158 points short of the window's right edge, clear of the start
    // button at W - 148. At W = 1000 the bar spans 134 to 842.
    m_exportProgressView =
        new NSProgressView(platform::makeRect(134, 9, W - 158 - 134, 10), m_backGroundView);

    // These pictures are whole button faces, so they are drawn stretched over the button.
    m_startExportBtn = new PNQButton(platform::makeRect(W - 148, 5, 140, 40), m_backGroundView);
    // The button ends at W - 8. With a flexible left margin it keeps that 8-point gap from the
    // right as the window resizes.
    m_startExportBtn->setAutoresizingMask(platform::View::MinXMargin);
    m_startExportBtn->setNormalBackgroundImage(image("SubFun/btnStart_Normal.bmp"));
    m_startExportBtn->setOnBackgroundImage(image("SubFun/btnStart_On.bmp"));
    m_startExportBtn->setDownBackgroundImage(image("SubFun/btnStart_Down.bmp"));
    m_startExportBtn->setSelectedBackgroundImage(image("SubFun/btnStart_Down.bmp"));
    m_startExportBtn->setDisAbleBackgroundImage(image("SubFun/btnStart_Disable.bmp"));
    m_startExportBtn->setFont(platform::FontAlias::systemFont(18));
    m_startExportBtn->setContentColor(Qt::white);
    m_startExportBtn->setLeftIconWidth(20);
    m_startExportBtn->setContentImagePosition(0);
    m_startExportBtn->setContentTitle(LanguageService::localizedStringForKey("StartExportTitle"));
    m_startExportBtn->setFocusPolicy(Qt::TabFocus);
}

void EditorWindowViews::hiddenMusicViewPlay(bool hidden)
{
    // The player and its bottom bar show exactly when the hint is hidden. Views that no longer
    // exist are skipped.
    for (QWidget *view : {static_cast<QWidget *>(m_musicRightPlayerView.data()),
                          static_cast<QWidget *>(m_musicRightBottomView.data())})
        if (view)
            view->setVisible(!hidden);
    if (m_toolMusicNofileView)
        m_toolMusicNofileView->setVisible(hidden);
    if (!hidden || !m_toolMusicNofileView)
        return;
    // The box is built once; later calls only toggle visibility.
    if (m_toolMusicNofileDescBack)
        return;
    // The framed box fills the hint's area and follows its size.
    const platform::Rect area = m_toolMusicNofileView->frame();
    // The box is sized from the hint's frame at this moment, so layoutViews() must already have
    // sized the hint. From then on the autoresizing mask keeps the box matching the hint.
    m_toolMusicNofileDescBack =
        new PNQView(platform::makeRect(0, 0, area.width(), area.height()), m_toolMusicNofileView);
    m_toolMusicNofileDescBack->setAutoresizingMask(platform::View::WidthSizable |
                                                   platform::View::HeightSizable);
    m_toolMusicNofileDescBack->setCornerRadius(5);
    m_toolMusicNofileDescBack->setBorderWidth(2);
    m_toolMusicNofileDescBack->setBordColor(QColor(214, 212, 212));
    // A pointer-to-member table lets one loop create the five labels and store each in its own
    // field.
    const struct
    {
        QPointer<TextLabel> EditorWindowViews::*label;
        const char *key;
    } labels[] = {
        {&EditorWindowViews::m_toolMusicNofileDescLabel, VW_KEY("toolMusicNofileDescLabelstringValue")},
        {&EditorWindowViews::m_toolMusicNofileDescLabel1, VW_KEY("toolMusicNofileDescLabel1stringValue")},
        {&EditorWindowViews::m_toolMusicNofileDescLabel2, VW_KEY("toolMusicNofileDescLabel2stringValue")},
        {&EditorWindowViews::m_toolMusicNofileDescLabel3, VW_KEY("toolMusicNofileDescLabel3stringValue")},
        {&EditorWindowViews::m_toolMusicNofileDescLabel4, VW_KEY("toolMusicNofileDescLabel4stringValue")}};
    // From the top down, pinned there when the area resizes.
    double y = area.height() - 80;
    // The labels step down 34 points each, starting 80 below the area's top. For a 400-point area
    // they land at y 320, 286, 252, 218 and 184.
    for (const auto &entry : labels) {
        auto *label = new TextLabel(platform::makeRect(40, y, 600, 26), m_toolMusicNofileDescBack);
        label->setAutoresizingMask(platform::View::MinYMargin);
        label->setText(LanguageService::localizedStringForKey(entry.key));
        label->setTextFont(platform::FontAlias::systemFont(16));
        label->setTextColor(Qt::darkGray);
        this->*entry.label = label;
        y -= 34;
    }
}

void EditorWindowViews::layoutViews(double W, double H, bool c, double t)
{
    using platform::makeRect;
    // Folded (c true), the content starts at y 85 and the column at y 90. Unfolded, they start at
    // 236 and 240 instead, and the column is 150 points shorter. At H = 700, folded gives h1 = 491
    // and unfolded gives 341.
    const double y0 = c ? 85 : 236;
    const double y1 = c ? 90 : 240;
    const double h1 = c ? H - 209 : H - 359;

    // The box's top edge lands at H - t, so the content stays `topMargin` below the window's top.
    m_contentBackGroundView->setFrame(makeRect(4, y0, W - 8, H - t - y0));
    m_contentLeftView->setFrame(makeRect(8, y1, kLeftColumnWidth, h1));
    m_contentRightView->setFrame(makeRect(248, y1, W - 252, h1));
    m_musicRightView->setFrame(makeRect(253, y1, W - 264, h1 - 6));
    m_playerBackView->setFrame(makeRect(253, y1, W - 264, h1 - 6));
    const platform::Rect back = m_playerBackView->frame();
    // The picture starts at y 80, over the 81-point bar host at the bottom, and stops 32 points
    // short of the area's top.
    m_playerView->setFrame(makeRect(0, 80, back.width(), back.height() - 112));
    m_playerBottomView->setFrame(makeRect(0, 0, back.width(), 81));
    const platform::Rect music = m_musicRightView->frame();
    m_musicRightPlayerView->setFrame(makeRect(14, 90, music.width() - 26, music.height() - 90));
    m_musicRightBottomView->setFrame(makeRect(0, 0, music.width(), 91));
    m_toolMusicNofileView->setFrame(makeRect(0, 0, music.width(), music.height()));
    const double leftHeight = m_contentLeftView->frame().height();
    // Each panel keeps its x and gets y = column height - panel height - 5, so its top sits 5
    // points under the column's top. With a 491-point column, a 400-point panel lands at y 86.
    for (platform::View *panel : {m_trimView.data(), m_cropView.data(), m_adjustView.data(),
                                  m_kxfxView.data(), m_waterView.data(), m_captionView.data()}) {
        panel->setFrameOrigin(
            platform::Point{panel->frame().minX(), leftHeight - panel->frame().height() - 5});
    }
    // The same rule applies in the background's coordinates, hence the added y1. At y1 = 90 with a
    // 491-point column, the 408-point music panel lands at y 90 + 491 - 413 = 168.
    m_musicContentView->setFrameOrigin(platform::Point{
        m_musicContentView->frame().minX(), y1 + leftHeight - m_musicContentView->frame().height() - 5});
    // Its x is its own: the strip keeps the middle of its bar by its flexible margins.
    m_playerBottomChildView->setFrameOrigin(platform::Point{m_playerBottomChildView->frame().minX(), 5});
    // Only the width changes, so the bar's right end stays 158 points from the window's right edge
    // at any size.
    const platform::Rect progress = m_exportProgressView->frame();
    m_exportProgressView->setFrame(
        makeRect(progress.minX(), progress.minY(), W - 158 - progress.minX(), progress.height()));
}
