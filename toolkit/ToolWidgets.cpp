/*
 * Builds the shared controls of the list tool windows. Each maker creates a control as a child of
 * `parent`, styles it and hands it back to the caller to place and wire. Fixed titles are looked
 * up through LanguageService at the moment the control is built. No state is kept between calls.
 */
#include "toolkit/ToolWidgets.h"

#include "controls/PNQButton.h"
#include "controls/TextLabel.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"
#include "platform/PopUpButton.h"
#include "platform/Workspace.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"

#include <QFontMetricsF>
#include <QUrl>

TextLabel *ToolWidgets::label(const platform::Rect &frame, const QString &value, QWidget *parent, double size,
                              const QColor &color)
{
    auto *label = new TextLabel(frame, parent);
    label->setText(value);
    // The font and colour are set after the text, each in its own call, on the label made with the
    // given frame.
    label->setTextFont(platform::FontAlias::systemFont(size));
    label->setTextColor(color);
    return label;
}

PNQButton *ToolWidgets::listButton(const platform::Rect &frame, const QString &title, QWidget *parent)
{
    auto *button = new PNQButton(frame, parent);
    button->setContentTitle(title);
    button->setContentColor(Qt::black);
    button->setBackGroundColor(QColor(231, 231, 231));
    // The disabled background is a shade darker than the enabled one (221 against 231), so a
    // disabled list button looks greyed.
    button->setDisAblebackGroundColor(QColor(221, 221, 221));
    button->setBordColor(QColor(188, 189, 189));
    button->setBorderWidth(1);
    button->setCornerRadius(4);
    return button;
}

PNQButton *ToolWidgets::addFileButton(const platform::Rect &frame, QWidget *parent)
{
    auto *button = new PNQButton(frame, parent);
    button->setBackGroundColor(QColor(90, 216, 238));
    button->setContentColor(Qt::white);
    button->setStateBackgroundImages(QStringLiteral("About/btnAddFile"));
    button->setContentTitle(LanguageService::localizedStringForKey("AddFileBtnTitle"));
    button->setCornerRadius(3);
    button->setBorderWidth(0);
    // Tab reaches it; Space clicks it.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

PNQButton *ToolWidgets::startButton(const platform::Rect &frame, QWidget *parent)
{
    auto *button = new PNQButton(frame, parent);
    button->setStateBackgroundImages(QStringLiteral("SubFun/btnStart"));
    button->setContentColor(Qt::white);
    button->setContentTitle(LanguageService::localizedStringForKey("StartExportTitle"));
    // Tab reaches it; Space clicks it.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

platform::PopUpButton *ToolWidgets::snapshotStylePopUp(const platform::Rect &frame, QWidget *parent,
                                                       QList<int> *styles)
{
    auto *popUp = new platform::PopUpButton(frame, false, parent);
    // The three keys stand in FrameCapture::styleAt()'s order, so `style` is the index a caller
    // reads back through `styles`; the loop bound 3 must match this array's length.
    const char *const keys[] = {VW_KEY("png"), VW_KEY("jpg"), VW_KEY("bmp")};
    for (int style = 0; style < 3; ++style) {
        const QString title = LanguageService::localizedStringForKey(keys[style]).remove(u'"');
        // When a title is skipped, its index is not appended either, so `styles` stays aligned
        // with the pop-up's items: if the jpg text were empty, the items would be png and bmp and
        // `styles` would hold 0 and 2.
        if (title.isEmpty())
            continue;
        popUp->addItemWithTitle(title);
        // The styled title goes on the item just added, which is the last one, at numberOfItems()
        // - 1.
        popUp->setItemStyledTitle(popUp->numberOfItems() - 1,
                                  platform::StyledTitle{title, platform::FontAlias::systemFont(14),
                                                        QColor(Qt::black)});
        if (styles)
            styles->append(style);
    }
    // Built hidden; the caller must show it.
    popUp->setHidden(true);
    return popUp;
}

PNQButton *ToolWidgets::emailButton(const platform::Rect &frame, QWidget *parent)
{
    auto *button = new PNQButton(frame, parent);
    button->setNormalImage(ResourceService::imageWithfileName(QStringLiteral("Join/imgEmail.png")));
    // The action captures nothing and ignores the button it is given.
    button->mouseDownAction = [](PNQButton *) {
        platform::log("email Selected");
        QString mail = QStringLiteral("mailto:%1?Subject= &body= ")
                           .arg(LanguageService::localizedStringForKey("email_address"));
        // Every space becomes %20 before the text is parsed as a URL, including the one-space
        // subject and body and any space in the localised address: "mailto:x y?Subject= &body= "
        // becomes "mailto:x%20y?Subject=%20&body=%20".
        mail.replace(QStringLiteral(" "), QStringLiteral("%20"));
        platform::Workspace::instance().openUrl(QUrl(mail));
    };
    return button;
}
