/*
 * Runs the output settings window, which has four audio pop-up menus and, when hasVideoPart()
 * holds, four video menus. Each menu is filled from a list in the profile's [Parameter] section
 * and set to the title stored in user defaults. kSettings describes each setting: its profile key,
 * change mask, defaults keys for editor and joiner use, display suffix, optional Custom entry and
 * matching rule. displayViewChildes builds the menus. Menu choices and the custom fields write to
 * defaults and report a mask through selectSettingCallbackBlock. The default button resets the
 * menus from the profile. The custom button turns the current choices into profile lines and saves
 * them under a name taken from a dialog.
 */
#include "profiles/SettingWindowController.h"

#include "controls/PNQButton.h"
#include "controls/PNQImageView.h"
#include "controls/TextLabel.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/FontAlias.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/NumberScan.h"
#include "platform/Panels.h"
#include "platform/PopUpButton.h"
#include "platform/TextField.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "profiles/CustomProfileWriter.h"
#include "profiles/InputFileNameWindowController.h"
#include "profiles/ProfileDefaults.h"
#include "profiles/ProfileLibrary.h"
#include "profiles/ProfileReader.h"
#include "profiles/ProfileValue.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using platform::makeRect;

namespace {

// Decides how a stored title finds its menu item. Text compares whole strings. Integer compares
// the scanInt values of both, for numeric settings whose items carry a unit suffix that is not
// stored.
enum class Match { Text, Integer };

// mask is passed to selectSettingCallbackBlock. editorKey and joinerKey are the defaults keys,
// chosen by m_joinner. suffix is shown after the menu items and chopped off before storing.
// hasCustomItem ends the menu with a Custom entry.
struct SettingInfo
{
    const char *profileKey;
    int mask;
    const char *editorKey;
    const char *joinerKey;
    const char *suffix;
    bool hasCustomItem;
    Match match;
};

// Indexed by the Setting enum, so the order must match it, with the video settings first through
// VideoBitRate. The masks are distinct powers of two from 1 to 128.
const std::array<SettingInfo, SettingWindowController::SettingCount> kSettings = {{
    {"vcodec", 1, "vcodec_SelectTitle", "vcodecSelectTitle", "", false, Match::Text},
    {"s", 2, "resolution_SelectTitle", "resolutionSelectTitle", "", true, Match::Text},
    {"r", 4, "framerate_SelectTitle", "framerateSelectTitle", " fps", false, Match::Integer},
    {"b", 8, "bitate_SelectTitle", "bitateSelectTitle", " kbps", true, Match::Integer},
    {"acodec", 16, "acodec_SelectTitle", "acodecSelectTitle", "", false, Match::Text},
    {"ac", 32, "achannel_SelectTitle", "achannelSelectTitle", "", false, Match::Text},
    {"ar", 64, "asamplerate_SelectTitle", "asamplerateSelectTitle", " Hz", false, Match::Integer},
    {"ab", 128, "abitate_SelectTitle", "abitateSelectTitle", " kbps", false, Match::Integer},
}};

const QString kCustom = QStringLiteral("Custom");
// The custom size and bit-rate keys are shared by editor and joiner use; they do not depend on
// m_joinner.
const QString kWidthKey = QStringLiteral("resolutionSelectCustom-Width");
const QString kHeightKey = QStringLiteral("resolutionSelectCustom-Height");
const QString kBitKey = QStringLiteral("bitSelectCustom-Value");

bool isVideoSetting(int setting)
{
    // Relies on every video setting coming before the audio settings in the enum.
    return setting <= SettingWindowController::VideoBitRate;
}

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

QString keepOriginalTitle()
{
    return LanguageService::localizedStringForKey("Keep_OriginalStringValue");
}

QFont labelFont(double size, const QString &text)
{
    const QString name =
        LanguageService::isalaboLanguage() ? QStringLiteral("Muna") : QStringLiteral(".AppleSystemUIFont");
    return platform::FontAlias::fontNamed(name, size, text).value_or(platform::FontAlias::systemFont(size));
}

PNQButton *makePlateButton(const platform::Rect &frame, const QString &title, QWidget *parent)
{
    auto *button = new PNQButton(frame, parent);
    button->setNormalBackgroundImage(
        ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Normal.bmp")));
    button->setOnBackgroundImage(ResourceService::imageWithfileName(QStringLiteral("About/btnOK_On.bmp")));
    button->setDownBackgroundImage(
        ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Down.bmp")));
    button->setDisAbleBackgroundImage(
        ResourceService::imageWithfileName(QStringLiteral("About/btnOK_Disable.bmp")));
    button->setContentColor(Qt::black);
    button->setContentTitle(title);
    return button;
}

// The integer a custom field holds, read as the window stores it.
int fieldNumber(const platform::TextField *field)
{
    // The text goes through numForStringValue, which skips leading non-digits and formats it with
    // two decimals, and then through scanInt. For example, 'w1280' becomes '1280.00' before it is
    // scanned. A null field gives 0.
    return field ? platform::scanInt(SettingWindowController::numForStringValue(field->stringValue())) : 0;
}

} // namespace

// Hands the custom fields' keystrokes to the window.
class SettingWindowController::FieldDelegate : public platform::TextFieldDelegate
{
public:
    explicit FieldDelegate(SettingWindowController *owner) : m_owner(owner) {}
    // Every keystroke in a custom field is forwarded to customValueChange.
    void controlTextDidChange(platform::TextField *field) override { m_owner->customValueChange(field); }

private:
    SettingWindowController *m_owner;
};

SettingWindowController::SettingWindowController(QObject *parent)
    : platform::WindowController(parent), m_fieldDelegate(std::make_unique<FieldDelegate>(this))
{
}

SettingWindowController::~SettingWindowController()
{
    platform::log("%s", "-[SettingWindowController dealloc]");
    // The fields belong to the window and may outlive this controller, so their delegate pointer
    // is cleared before m_fieldDelegate is destroyed.
    for (platform::TextField *field : {m_customWidth, m_customHeight, m_customVideoBit}) {
        if (field)
            field->setDelegate(nullptr);
    }
}

std::unique_ptr<platform::Window> SettingWindowController::makeWindow()
{
    // 480 high with the video part, 292 with audio only. The width starts at 360; windowDidLoad
    // widens it for a long title.
    return std::make_unique<platform::Window>(platform::Size{360, hasVideoPart() ? 480.0 : 292.0});
}

double SettingWindowController::windowWidth(bool custom)
{
    // 480 wide while a custom field shows, since those fields reach x 458; otherwise 360. In
    // either case the window is never narrower than its title needs.
    return std::max(custom ? 480.0 : 360.0, platform::Window::widthShowingTitle(window()->title()));
}

QString SettingWindowController::keyForSetting(Setting setting) const
{
    const SettingInfo &info = kSettings[setting];
    // Editor and joiner keep separate stored choices for the same setting.
    return QString::fromLatin1(m_joinner ? info.joinerKey : info.editorKey);
}

TextLabel *SettingWindowController::makeLabel(const platform::Rect &frame, const QString &text,
                                              Qt::Alignment alignment, double size)
{
    auto *label = new TextLabel(frame, window()->contentView());
    label->setTextFont(labelFont(size, text));
    label->setTextColor(Qt::black);
    label->setAlignment(alignment);
    label->setText(text);
    return label;
}

void SettingWindowController::windowDidLoad()
{
    platform::Window *win = window();
    win->setTitle(m_joinner ? LanguageService::localizedStringForKey("Joinner_settingsTitle")
                            : LanguageService::localizedStringForKey("Edit_settingsTitle"));
    // A title longer than the window is wide widens it before its parts are laid out.
    win->setContentSize(platform::Size{windowWidth(false), win->contentView()->frame().height()});
    // Read after the resize, so the custom-profile button sits at the window's final right edge.
    const double width = win->contentView()->frame().width();
    // The audio part is always built; the video part only when hasVideoPart() holds.
    if (hasVideoPart())
        initVideoView();
    initaudioView();

    m_defaultBtn =
        makePlateButton(makeRect(20, 20, 80, 23), LanguageService::localizedStringForKey("DefaultBtnTitle"),
                        win->contentView());
    m_defaultBtn->mouseDownAction = [this](PNQButton *) { actiondefaultBtn(); };
    m_createCustomBtn =
        makePlateButton(makeRect(width - 140, 20, 120, 23),
                        LanguageService::localizedStringForKey("CreateCustomBtnTitle"), win->contentView());
    m_createCustomBtn->mouseDownAction = [this](PNQButton *) { actionCreateCustomBtn(); };
}

void SettingWindowController::initVideoView()
{
    platform::View *content = window()->contentView();
    const double width = content->frame().width();
    m_videoBackView = new PNQImageView(makeRect(22, 256, width - 44, 178), content);
    m_videoBackView->setBackGroundColor(QColor(245, 245, 245));
    m_videoBackView->setCornerRadius(4);
    makeLabel(makeRect(30, 432, 100, 20), LanguageService::localizedStringForKey("VideoLabelTitle"),
              Qt::AlignLeft);

    const char *labels[] = {VW_KEY("CodecLabelTitle"), VW_KEY("ResolutionLabel"),
                            VW_KEY("Frame_RateLabelTitle"), VW_KEY("Bit_RateLabelTitle")};
    for (int i = VideoCodec; i <= VideoBitRate; ++i) {
        // Rows step down 40 points from y 394: codec at 394, size at 354, frame rate at 314, bit
        // rate at 274.
        const double y = 394 - (i - VideoCodec) * 40;
        makeLabel(makeRect(30, y + 3, 110, 20),
                  LanguageService::localizedStringForKey(labels[i - VideoCodec]), Qt::AlignRight);
        auto *popUp = new platform::PopUpButton(makeRect(150, y, 160, 26), false, content);
        const auto setting = static_cast<Setting>(i);
        popUp->action = [this, setting](platform::PopUpButton &) { itemChosen(setting); };
        m_popUps[i] = popUp;
    }

    auto makeField = [&](const platform::Rect &frame, int tag) {
        auto *field = new platform::TextField(frame, content);
        field->setTag(tag);
        field->setAlignment(Qt::AlignRight);
        field->setTextColor(Qt::black);
        field->setDelegate(m_fieldDelegate.get());
        return field;
    };
    // Tags 2000, 3000 and 4000 mark the width, height and bit-rate fields. Width and height sit
    // beside the size row, and the bit field beside the bit-rate row.
    m_customWidth = makeField(makeRect(320, 357, 60, 20), 2000);
    m_sp = makeLabel(makeRect(382, 355, 14, 24), QStringLiteral("*"), Qt::AlignCenter, 18);
    m_customHeight = makeField(makeRect(398, 357, 60, 20), 3000);
    m_customVideoBit = makeField(makeRect(320, 277, 60, 20), 4000);
}

void SettingWindowController::initaudioView()
{
    platform::View *content = window()->contentView();
    const double width = content->frame().width();
    m_audioBackView = new PNQImageView(makeRect(22, 56, width - 44, 178), content);
    m_audioBackView->setBackGroundColor(QColor(245, 245, 245));
    m_audioBackView->setCornerRadius(4);
    makeLabel(makeRect(30, 232, 100, 20), LanguageService::localizedStringForKey("AudioLabelTitle"),
              Qt::AlignLeft);

    const char *labels[] = {VW_KEY("CodecLabelTitle"), VW_KEY("audio_ChannelLabelTitle"),
                            VW_KEY("audio_Sample_RateLabelTitle"), VW_KEY("audio_Bit_RateLabelTitle")};
    for (int i = AudioCodec; i <= AudioBitRate; ++i) {
        // Audio rows run at y 194, 154, 114 and 74.
        const double y = 194 - (i - AudioCodec) * 40;
        makeLabel(makeRect(30, y + 3, 110, 20),
                  LanguageService::localizedStringForKey(labels[i - AudioCodec]), Qt::AlignRight);
        auto *popUp = new platform::PopUpButton(makeRect(150, y, 160, 26), false, content);
        const auto setting = static_cast<Setting>(i);
        popUp->action = [this, setting](platform::PopUpButton &) { itemChosen(setting); };
        m_popUps[i] = popUp;
    }
}

QString SettingWindowController::resolvedProfilePath() const
{
    // An empty m_pfPath falls back to the mkv(HEVC) profile in the joiner or editor folder. A
    // relative path is resolved under the main bundle's resource path.
    QString path = m_pfPath;
    if (path.isEmpty()) {
        path = m_joinner ? QStringLiteral("Settings.bundle/pf_join/Video/mkv(HEVC).pf")
                         : QStringLiteral("Settings.bundle/functionFolder/Video/mkv(HEVC).pf");
    }
    if (QDir::isRelativePath(path))
        path = platform::Bundle::main().resourcePath() + u'/' + path;
    return path;
}

bool SettingWindowController::isKeepOriginalProfile() const
{
    // Keep Original is recognized by the file name without its last extension, whatever folder the
    // file is in.
    return QFileInfo(resolvedProfilePath()).completeBaseName() == QLatin1String(ProfileLibrary::KeepOriginal);
}

void SettingWindowController::readLists()
{
    const QString path = resolvedProfilePath();
    for (int i = 0; i < SettingCount; ++i) {
        const QString value = ProfileReader::readProfileValue(
            QStringLiteral("Parameter"), QString::fromLatin1(kSettings[i].profileKey), path);
        // A value that doesn't parse gives an empty list, so the menu then holds only its leading
        // and Custom entries.
        m_lists[i] = ProfileValue::resultContentStrForArr(value, ProfileValue::Rules::SettingsWindow)
                         .value_or(QStringList());
    }
}

void SettingWindowController::loadStoredTitles()
{
    for (int i = 0; i < SettingCount; ++i) {
        // Under the Keep Original profile every title is empty, so no stored choice is shown.
        if (isKeepOriginalProfile()) {
            m_titles[i].clear();
            continue;
        }
        QString title = defaults().string(keyForSetting(static_cast<Setting>(i)));
        // Audio titles pass through ProfileValue::new_startAndendnospaceString; a title it rejects
        // becomes empty.
        if (!isVideoSetting(i))
            title = ProfileValue::new_startAndendnospaceString(title).value_or(QString());
        m_titles[i] = title;
    }
}

void SettingWindowController::displayViewChildes()
{
    // Called for its effect of having the window built, because the menus and fields must exist
    // before they are filled.
    window();
    readLists();
    loadStoredTitles();
    setViewChildes();
    showCustomFields();
    // The opener sizes the window after it is built (480 wide for a custom value): the parts follow.
    layoutParts(window()->contentView()->frame().width());
}

void SettingWindowController::setViewChildes()
{
    for (int i = 0; i < SettingCount; ++i) {
        if (m_popUps[i])
            fillMenu(static_cast<Setting>(i));
    }
}

void SettingWindowController::fillMenu(Setting setting)
{
    platform::PopUpButton *popUp = m_popUps[setting];
    const SettingInfo &info = kSettings[setting];
    popUp->removeAllItems();
    const bool codec = setting == VideoCodec || setting == AudioCodec;
    // A joiner menu with nothing stored keeps the source's value; under "Keep Original" it says so, instead
    // of showing its first item as if that were in force.
    m_hasLeadingItem[setting] = codec ? isKeepOriginalProfile() : !m_joinner || isKeepOriginalProfile();
    if (m_hasLeadingItem[setting])
        popUp->addItemWithTitle(keepOriginalTitle());
    for (QString item : m_lists[setting]) {
        // Quotes are stripped from each item and empty items skipped; the unit suffix is added for
        // display only.
        item.remove(u'"');
        if (!item.isEmpty())
            popUp->addItemWithTitle(item + QLatin1String(info.suffix));
    }
    // The custom entry shows in the chosen language; it is stored as "Custom".
    if (info.hasCustomItem)
        popUp->addItemWithTitle(ProfileLibrary::displayName(kCustom));

    const QString title = m_titles[setting];
    int index = 0;
    // Custom selects the last item. A blank or single-space title, or one that matches nothing,
    // leaves index 0: the leading item, or the first list item when there is no leading item.
    if (title == kCustom && info.hasCustomItem) {
        index = popUp->numberOfItems() - 1;
    } else if (!title.isEmpty() && title != QLatin1String(" ")) {
        const QStringList items = popUp->itemTitles();
        // The search starts past the leading item, so a title can only select a real list entry.
        for (int i = m_hasLeadingItem[setting] ? 1 : 0; i < items.size(); ++i) {
            const bool same = info.match == Match::Integer
                                  ? platform::scanInt(items[i]) == platform::scanInt(title)
                                  : items[i] == title;
            if (same) {
                index = i;
                break;
            }
        }
    }
    popUp->selectItemAtIndex(index);
}

void SettingWindowController::showCustomFields()
{
    if (!hasVideoPart())
        return;
    const bool customSize = m_titles[FrameSize] == kCustom;
    m_customWidth->setVisible(customSize);
    m_sp->setVisible(customSize);
    m_customHeight->setVisible(customSize);
    if (customSize) {
        // Stored width and height are shown only when present. The bit-rate field is filled from
        // defaults without that check.
        if (defaults().contains(kWidthKey))
            m_customWidth->setStringValue(QString::number(defaults().integer(kWidthKey)));
        if (defaults().contains(kHeightKey))
            m_customHeight->setStringValue(QString::number(defaults().integer(kHeightKey)));
    }
    const bool customBit = m_titles[VideoBitRate] == kCustom;
    m_customVideoBit->setVisible(customBit);
    if (customBit)
        m_customVideoBit->setStringValue(platform::qformat("%d", defaults().integer(kBitKey)));
}

void SettingWindowController::itemChosen(Setting setting)
{
    platform::PopUpButton *popUp = m_popUps[setting];
    if (!popUp)
        return;
    const QString item = popUp->titleOfSelectedItem();
    const QString key = keyForSetting(setting);
    // Choosing the leading item removes the stored key, so the source's value applies.
    if (m_hasLeadingItem[setting] && popUp->indexOfSelectedItem() == 0 && item == keepOriginalTitle()) {
        defaults().remove(key);
        m_titles[setting].clear();
    } else if (kSettings[setting].hasCustomItem &&
               popUp->indexOfSelectedItem() == popUp->numberOfItems() - 1) {
        defaults().setValue(key, kCustom);
        m_titles[setting] = kCustom;
    } else {
        QString stored = item;
        const QString suffix = QLatin1String(kSettings[setting].suffix);
        // The unit suffix is chopped before storing, so '30 fps' is stored as '30', which Integer
        // matching finds again.
        if (!suffix.isEmpty() && stored.endsWith(suffix))
            stored.chop(suffix.size());
        defaults().setValue(key, stored);
        m_titles[setting] = stored;
    }
    platform::log("items:%@", item);

    if (setting == FrameSize || setting == VideoBitRate) {
        const bool customSize = m_titles[FrameSize] == kCustom;
        const bool customBit = m_titles[VideoBitRate] == kCustom;
        m_customWidth->setVisible(customSize);
        m_sp->setVisible(customSize);
        m_customHeight->setVisible(customSize);
        // Choosing a frame size while the bit rate is Custom writes Custom to the bit rate's key
        // again.
        if (setting == FrameSize && customBit)
            defaults().setValue(keyForSetting(VideoBitRate), kCustom);
        m_customVideoBit->setVisible(customBit);
        // The window widens to 480 while either custom field shows, and narrows back otherwise.
        layoutForWidth(windowWidth(customSize || customBit));
    }
    if (selectSettingCallbackBlock)
        selectSettingCallbackBlock(kSettings[setting].mask);
}

void SettingWindowController::layoutForWidth(double width)
{
    if (!hasVideoPart())
        return;
    platform::Window *win = window();
    const platform::Rect old = win->frame();
    const double height = 480;
    // Resizes to width × 480 around the old centre, so the window doesn't jump.
    win->setFrame(makeRect(old.midX() - width / 2, old.midY() - height / 2, width, height));
    layoutParts(width);
}

void SettingWindowController::layoutParts(double width)
{
    if (m_videoBackView)
        m_videoBackView->setFrame(makeRect(22, 256, width - 44, 178));
    if (m_audioBackView)
        m_audioBackView->setFrame(makeRect(22, 56, width - 44, 178));
    if (m_createCustomBtn)
        m_createCustomBtn->setFrame(makeRect(width - 140, 20, 120, 23));
}

void SettingWindowController::customValueChange(platform::TextField *field)
{
    if (!field)
        return;
    if (field == m_customVideoBit) {
        // Each keystroke stores the value at once. The bit field reports mask 8, the VideoBitRate
        // mask. The size fields store both width and height and report mask 2, the FrameSize mask.
        defaults().setValue(kBitKey, fieldNumber(m_customVideoBit));
        if (selectSettingCallbackBlock)
            selectSettingCallbackBlock(8);
    } else if (field == m_customWidth || field == m_customHeight) {
        defaults().setValue(kWidthKey, fieldNumber(m_customWidth));
        defaults().setValue(kHeightKey, fieldNumber(m_customHeight));
        if (selectSettingCallbackBlock)
            selectSettingCallbackBlock(2);
    }
}

QString SettingWindowController::numForStringValue(const QString &text)
{
    // Empty text gives "0" directly. Otherwise everything before the first ASCII digit is skipped,
    // so a sign is lost: "-5" becomes "5.00" and "x720" becomes "720.00".
    if (text.isEmpty())
        return QStringLiteral("0");
    qsizetype first = 0;
    while (first < text.size() && !(text.at(first) >= u'0' && text.at(first) <= u'9'))
        ++first;
    return platform::qformat("%.2f", platform::scanDouble(text.mid(first)));
}

void SettingWindowController::actiondefaultBtn()
{
    window();
    readLists();
    // Titles are reread from the profile's default items; under Keep Original they are all
    // cleared.
    const bool keep = isKeepOriginalProfile();
    const QString path = resolvedProfilePath();
    for (int i = 0; i < SettingCount; ++i) {
        if (keep) {
            m_titles[i].clear();
            continue;
        }
        const QString value = ProfileReader::readProfileValue(
            QStringLiteral("Parameter"), QString::fromLatin1(kSettings[i].profileKey), path);
        m_titles[i] =
            ProfileValue::resultSelectItemTitleForContentStr(value, ProfileValue::Rules::SettingsWindow)
                .value_or(QString());
    }
    // For a shipped editor profile with video, the frame size, frame rate and bit rate are
    // resolved by ProfileDefaults against m_sourcePicture.
    if (!keep && !m_joinner && hasVideoPart() && ProfileDefaults::isShipped(path)) {
        const ProfileDefaults::Video video =
            ProfileDefaults::resolve({m_titles[FrameSize], m_titles[FrameRate], m_titles[VideoBitRate]},
                                     m_lists[VideoBitRate], ProfileDefaults::Use::OneSource, m_sourcePicture);
        m_titles[FrameSize] = video.frameSize;
        m_titles[FrameRate] = video.frameRate;
        m_titles[VideoBitRate] = video.bitRate;
    }
    setViewChildes();
    showCustomFields();
    // Defaults follow the new titles. An empty title removes its key, so the source's value
    // applies.
    for (int i = 0; i < SettingCount; ++i) {
        const QString key = keyForSetting(static_cast<Setting>(i));
        if (m_titles[i].isEmpty())
            defaults().remove(key);
        else
            defaults().setValue(key, m_titles[i]);
    }
    if (settingCallbackBlock)
        settingCallbackBlock();
}

// The profile as the user has tuned it: each setting's default item is the current choice (empty keeps
// the source's value), a custom frame size or bit rate joins its list, and the container stays the
// profile's.
QStringList SettingWindowController::customProfileLines() const
{
    const QString path = resolvedProfilePath();
    QStringList lines{QStringLiteral("# Custom output profile, saved from the output settings window."),
                      QStringLiteral("[Main]"),
                      QStringLiteral("ExtName=") + ProfileReader::readProfileValue(QStringLiteral("Main"),
                                                                                   QStringLiteral("ExtName"),
                                                                                   path)
                                                       .trimmed(),
                      QStringLiteral("[Parameter]")};
    for (int i = 0; i < SettingCount; ++i) {
        // A setting with neither a list nor a choice is left out of the profile.
        if (m_lists[i].isEmpty() && m_titles[i].isEmpty())
            continue;
        QString current = m_titles[i];
        // A Custom choice is written as the field numbers. For example, the size becomes
        // "s=1280x720,{…,1280x720}", with the value appended to the list when it isn't already an
        // item.
        if (current == kCustom && i == FrameSize)
            current = QString::number(fieldNumber(m_customWidth)) + u'x' +
                      QString::number(fieldNumber(m_customHeight));
        else if (current == kCustom && i == VideoBitRate)
            current = QString::number(fieldNumber(m_customVideoBit));
        QStringList items = m_lists[i];
        if (!current.isEmpty() && !items.contains(current))
            items.append(current);
        lines << QString::fromLatin1(kSettings[i].profileKey) + u'=' + current + QStringLiteral(",{") +
                     items.join(u',') + u'}';
    }
    return lines;
}

void SettingWindowController::actionCreateCustomBtn()
{
    platform::Window *win = window();
    const QStringList lines = customProfileLines();
    auto *dialog = new InputFileNameWindowController;
    platform::Window *dialogWindow = dialog->window();
    const platform::Rect frame = win->frame();
    // Centres the dialog on this window; 190 and 70.5 are half its 380×141 size.
    dialogWindow->setFrame(makeRect(frame.midX() - 190, frame.midY() - 70.5, 380, 141));
    dialog->setCustomValue(platform::qformat("custom={%@x%@}",
                                             m_customWidth ? m_customWidth->stringValue() : QString(),
                                             m_customHeight ? m_customHeight->stringValue() : QString()));

    // The name comes back on the dialog's notification; this window has closed by then but lives on until
    // the dialog's modal run has returned here.
    QObject receiver;
    // The handler captures the lines and the saved-block by value, not this, and runs only while
    // receiver lives, which is until runModal returns.
    platform::NotificationCenter::defaultCenter().addObserver(
        &receiver, QString::fromLatin1(InputFileNameWindowController::AddPfFileNotification), nullptr,
        [lines, saved = customProfileSavedBlock](const platform::Notification &note) {
            const QString name = note.userInfo.value(QStringLiteral("fileName")).toString();
            if (saveCustomProfile(lines, name) && saved)
                saved(name);
        });
    // This window is closed before the dialog's modal run starts.
    close();
    platform::Application::shared().runModal(dialogWindow);
}

bool SettingWindowController::saveCustomProfile(const QStringList &lines, const QString &name)
{
    const QString target = ProfileLibrary::customFolder() + u'/' + name + QStringLiteral(".pf");
    QString message;
    // An existing profile of that name is never overwritten from here; the user is told instead.
    // Either failure shows one alert with an OK button and returns false.
    if (QFileInfo::exists(target))
        message =
            platform::qformat(LanguageService::localizedStringForKey("CustomProfileExistsMessage"), name);
    else if (!CustomProfileWriter::saveSettingForpf(lines, name))
        message =
            platform::qformat(LanguageService::localizedStringForKey("CustomProfileNotSavedMessage"), name);
    if (message.isEmpty())
        return true;
    platform::AlertRequest alert;
    alert.messageText = message;
    alert.buttonTitles = {LanguageService::localizedStringForKey("OKBtnTitle")};
    platform::Panels::instance().runAlert(alert);
    return false;
}
