/*
 * Holds the nine output settings (extension, video codec, frame size, frame rate and video bit
 * rate, then audio codec, channels, sample rate and audio bit rate) for the editor or the joiner
 * as title strings in m_titles. It mirrors them in user defaults under family-specific keys and
 * writes them into each clip's target data. Choosing a profile in a connected OutputFormatChooser
 * copies the chooser's category and profile list, then setViewChildesPf reads the profile file,
 * resolves shipped video defaults and stores every title. The settings window reports each changed
 * setting as a one-bit mask; settingChanged rereads that title from defaults and applies it to
 * every clip, while settingsReset runs all eight masks. m_sizeFollowsProfile and
 * m_bitRateFollowsProfile decide whether resolvedTitles still replaces size and bit rate for a
 * join.
 */
#include "toolkit/EditorOutputSettings.h"

#include "model/FileData.h"
#include "model/SimpleData.h"
#include "platform/Application.h"
#include "platform/Format.h"
#include "platform/NumberScan.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "profiles/ProfileDefaults.h"
#include "profiles/ProfileReader.h"
#include "profiles/ProfileValue.h"
#include "profiles/SettingWindowController.h"
#include "toolkit/OutputFormatChooser.h"

#include <QFileInfo>
#include <QPointer>

#include <utility>

namespace {

// The title stored when the user typed their own size or bit rate; the numbers themselves sit
// under the three keys below.
const QString kCustom = QStringLiteral("Custom");
const QString kWidthKey = QStringLiteral("resolutionSelectCustom-Width");
const QString kHeightKey = QStringLiteral("resolutionSelectCustom-Height");
const QString kBitKey = QStringLiteral("bitSelectCustom-Value");

// Editor keys, then joiner keys, in Title order.
const char *const kEditorKeys[] = {
    "extName_SelectTitle",   "vcodec_SelectTitle",      "resolution_SelectTitle",
    "framerate_SelectTitle", "bitate_SelectTitle",      "acodec_SelectTitle",
    "achannel_SelectTitle",  "asamplerate_SelectTitle", "abitate_SelectTitle"};
// kEditorKeys, kJoinerKeys and kProfileKeys are all indexed by Title, so a Title needs an entry at
// the same place in each of them.
const char *const kJoinerKeys[] = {"extNameSelectTitle",   "vcodecSelectTitle",      "resolutionSelectTitle",
                                   "framerateSelectTitle", "bitateSelectTitle",      "acodecSelectTitle",
                                   "achannelSelectTitle",  "asamplerateSelectTitle", "abitateSelectTitle"};

// The profile's value names, in Title order (ExtName is in section "Main").
const char *const kProfileKeys[] = {"ExtName", "vcodec", "s", "r", "b", "acodec", "ac", "ar", "ab"};

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

// A title of a single space counts as unset, just like an empty one.
bool hasValue(const QString &title)
{
    return !title.isEmpty() && title != QLatin1String(" ");
}

// An unset title reads as 0, which callers treat as "no value".
int numberOf(const QString &title)
{
    return hasValue(title) ? platform::scanInt(title) : 0;
}

// The custom numbers are stored as "%.2f" texts by the settings window.
int storedNumber(const QString &key)
{
    return platform::scanInt(defaults().string(key));
}

QString textOr(const QString &title, const QString &source)
{
    return hasValue(title) ? title : source;
}

// 0 means unset, so a title whose number reads 0 also falls back to the source value.
int numberOr(const QString &title, int source)
{
    const int n = numberOf(title);
    return n != 0 ? n : source;
}

} // namespace

EditorOutputSettings::EditorOutputSettings(const ProfileLibrary &library, KeyFamily family)
    : m_library(library), m_family(family)
{
}

EditorOutputSettings::~EditorOutputSettings() = default;

QString EditorOutputSettings::keyForTitle(Title title, KeyFamily family)
{
    return QString::fromLatin1(family == KeyFamily::Editor ? kEditorKeys[title] : kJoinerKeys[title]);
}

std::shared_ptr<SimpleData> EditorOutputSettings::loadedClip() const
{
    // Clips lacking source or target data are dropped here because every user of the result
    // dereferences both.
    auto clip = fileDataBlock ? fileDataBlock() : nullptr;
    if (!clip || !clip->sourceData() || !clip->targetData())
        return nullptr;
    return clip;
}

// When clipsBlock is set it alone decides the list, even if it yields nothing; the loaded clip is
// used only without it.
QList<std::shared_ptr<SimpleData>> EditorOutputSettings::clips() const
{
    QList<std::shared_ptr<SimpleData>> list;
    if (clipsBlock) {
        for (const auto &clip : clipsBlock())
            if (clip && clip->sourceData() && clip->targetData())
                list.append(clip);
    } else if (auto clip = loadedClip()) {
        list.append(clip);
    }
    return list;
}

QString EditorOutputSettings::storedTitle(Title title) const
{
    return defaults().string(keyForTitle(title));
}

void EditorOutputSettings::readTitleFromDefaults(Title title)
{
    m_titles[title] = storedTitle(title);
}

void EditorOutputSettings::setViewChildesPf(const QString &path)
{
    // An empty path reads the library's default profile.
    const QString file = path.isEmpty() ? m_library.defaultProfilePath() : path;
    // For a "Keep Original" profile every title read below is cleared, so textOr and numberOr hand
    // each clip its source values.
    const bool keepOriginal =
        QFileInfo(file).completeBaseName() == QLatin1String(ProfileLibrary::KeepOriginal);
    // An audio category skips reading and applying the video titles.
    const bool audioOnly = m_functionItemTitle == QLatin1String(AudioCategory);
    const auto readInto = [&](Title title) {
        const QString value = ProfileReader::readProfileValue(QStringLiteral("Parameter"),
                                                              QLatin1String(kProfileKeys[title]), file);
        m_lists[title] = ProfileValue::resultContentStrForArr(value).value_or(QStringList());
        m_titles[title] = keepOriginal
                              ? QString()
                              : ProfileValue::resultSelectItemTitleForContentStr(value).value_or(QString());
    };

    if (!audioOnly) {
        for (Title title : {VideoCodec, FrameSize, FrameRate, VideoBitRate})
            readInto(title);
        // The profile's own size, rate and bit rate are saved before followProfile may replace
        // m_titles with resolved ones.
        m_profileVideo = {m_titles[FrameSize], m_titles[FrameRate], m_titles[VideoBitRate]};
        m_shippedVideoProfile = !keepOriginal && ProfileDefaults::isShipped(file);
        followProfile();
    }
    if (keepOriginal) {
        for (Title title : {AudioCodec, Channels, SampleRate, AudioBitRate})
            m_titles[title].clear();
    } else {
        const QString ext =
            ProfileReader::readProfileValue(QStringLiteral("Main"), QStringLiteral("ExtName"), file);
        // The extension comes from section "Main", trimmed of edge spaces and stripped of tabs.
        m_titles[ExtName] = ProfileValue::new_startAndendnospaceString(ext).value_or(QString()).remove(u'\t');
        for (Title title : {AudioCodec, Channels, SampleRate, AudioBitRate})
            readInto(title);
    }

    for (const auto &clip : clips()) {
        FileData &target = *clip->targetData();
        const FileData &source = *clip->sourceData();
        if (!audioOnly) {
            // Unlike the other values, an unset frame rate writes 0 rather than the source's rate.
            target.setFps(hasValue(m_titles[FrameRate]) ? platform::scanDouble(m_titles[FrameRate]) : 0);
            applyFrameSize(*clip);
            target.setBitrate(numberOr(m_titles[VideoBitRate], source.bitrate()));
            target.setMetadata_vcodec(textOr(m_titles[VideoCodec], source.metadata_vcodec()));
        }
        target.setExtension(textOr(m_titles[ExtName], source.extension()));
        target.setA_codec(textOr(m_titles[AudioCodec], source.a_codec()));
        target.setA_channel(numberOr(m_titles[Channels], source.a_channel()));
        target.setA_bitrate(numberOr(m_titles[AudioBitRate], source.a_bitrate()));
        // For example, 10 × (1000 + 128) × 0.125 gives 1410.
        target.setFileSize(target.duration() * (target.bitrate() + target.a_bitrate()) * 0.125f);
    }

    for (int i = 0; i < TitleCount; ++i) {
        const auto title = static_cast<Title>(i);
        // The extension is kept only when hasValue accepts it, so " " is removed; any other
        // non-empty title is stored and the rest are removed.
        const bool keep = title == ExtName ? hasValue(m_titles[title]) : !m_titles[title].isEmpty();
        if (keep)
            defaults().setValue(keyForTitle(title), m_titles[title]);
        else
            defaults().remove(keyForTitle(title));
    }
}

// A shipped profile's size, rate and bit rate for this tool: one source's picture is kept; a join
// resolves against its clips when it starts (resolvedTitles).
void EditorOutputSettings::followProfile()
{
    // Each new profile resets both follow flags to whether it is a shipped profile. The joiner
    // stops here and resolves later in resolvedTitles.
    m_sizeFollowsProfile = m_bitRateFollowsProfile = m_shippedVideoProfile;
    if (!m_shippedVideoProfile || m_family != KeyFamily::Editor)
        return;
    const auto clip = loadedClip();
    // With no loaded clip an empty QSize is passed to resolve.
    const QSize picture = clip ? QSize(clip->sourceData()->width(), clip->sourceData()->height()) : QSize();
    const ProfileDefaults::Video video = ProfileDefaults::resolve(m_profileVideo, m_lists[VideoBitRate],
                                                                  ProfileDefaults::Use::OneSource, picture);
    m_titles[FrameSize] = video.frameSize;
    m_titles[FrameRate] = video.frameRate;
    m_titles[VideoBitRate] = video.bitRate;
}

std::array<QString, EditorOutputSettings::TitleCount> EditorOutputSettings::resolvedTitles() const
{
    std::array<QString, TitleCount> titles = m_titles;
    // Titles come back unchanged unless this is a joiner with a shipped profile, no source format
    // in force and a size still following the profile.
    if (m_family != KeyFamily::Joiner || m_ownFormat || !m_shippedVideoProfile || !m_sizeFollowsProfile)
        return titles;
    QSize largest;
    for (const auto &clip : clips()) {
        const QSize picture(clip->sourceData()->width(), clip->sourceData()->height());
        // The areas are multiplied as qint64 so that large pictures cannot overflow int. 1920×1080
        // (2073600) beats 1280×720 (921600), and on a tie the first clip stays.
        if (qint64(picture.width()) * picture.height() > qint64(largest.width()) * largest.height())
            largest = picture;
    }
    const ProfileDefaults::Video video =
        ProfileDefaults::resolve(m_profileVideo, m_lists[VideoBitRate], ProfileDefaults::Use::Join, largest);
    titles[FrameSize] = video.frameSize;
    // A bit rate the user picked is not replaced.
    if (m_bitRateFollowsProfile)
        titles[VideoBitRate] = video.bitRate;
    return titles;
}

void EditorOutputSettings::clearSelectTitles()
{
    // Every stored title key is removed as well, so later reads from defaults come back empty.
    m_shippedVideoProfile = false;
    for (int i = 0; i < TitleCount; ++i) {
        m_titles[i].clear();
        defaults().remove(keyForTitle(static_cast<Title>(i)));
    }
}

// The frame size of the title into targetData, each side falling back to the source's.
void EditorOutputSettings::applyFrameSize(SimpleData &clip)
{
    const QString &title = m_titles[FrameSize];
    // "1280x720" splits into 1280 and 720. A title without 'x', such as "720", yields one piece,
    // so width and height both read 720.
    const QStringList pieces = title.split(u'x');
    FileData &target = *clip.targetData();
    const FileData &source = *clip.sourceData();
    target.setWidth(numberOr(hasValue(title) ? pieces.first() : QString(), source.width()));
    target.setHeight(numberOr(hasValue(title) ? pieces.last() : QString(), source.height()));
}

int EditorOutputSettings::videoBitRateFromTitle() const
{
    // A Custom bit rate takes its number from the stored custom value, not from the title text.
    if (m_titles[VideoBitRate] == kCustom)
        return storedNumber(kBitKey);
    return numberOf(m_titles[VideoBitRate]);
}

// A setting kept as the source's counts with the source's rate, so that "keep original" does not
// estimate a silent or empty stream.
void EditorOutputSettings::estimateSizeFromTitles(SimpleData &clip) const
{
    const FileData &source = *clip.sourceData();
    // A rate of 0, whether unset or "keep", falls back to the source's rate before the size is
    // estimated.
    double video = videoBitRateFromTitle();
    if (video == 0)
        video = source.bitrate();
    double audio = hasValue(m_titles[AudioBitRate]) ? platform::scanDouble(m_titles[AudioBitRate]) : 0;
    if (audio == 0)
        audio = source.a_bitrate();
    clip.targetData()->setFileSize(static_cast<float>(source.duration() * (audio + video) * 0.125));
}

void EditorOutputSettings::settingChanged(int mask)
{
    const auto list = clips();
    // A setting the user picks is used as picked.
    if (!list.isEmpty() && (mask == 2 || mask == 8))
        (mask == 2 ? m_sizeFollowsProfile : m_bitRateFollowsProfile) = false;
    for (const auto &clip : list) {
        applySetting(*clip, mask);
        // Only the two bit-rate masks re-estimate the file size; the other settings leave it as it
        // was.
        if (mask == 8 || mask == 128)
            estimateSizeFromTitles(*clip);
    }
    if (settingsAppliedBlock)
        settingsAppliedBlock();
}

void EditorOutputSettings::settingsReset()
{
    // The window's Default has stored the profile's defaults (resolved for one source already).
    m_sizeFollowsProfile = m_bitRateFollowsProfile = m_shippedVideoProfile;
    // m_restoring changes how mask 8 reads the bit rates for the joiner during this pass.
    m_restoring = true;
    for (const auto &clip : clips()) {
        // Masks 1, 2, 4 … 128 give eight passes, one per setting from video codec to audio bit
        // rate.
        for (int mask = 1; mask <= 128; mask <<= 1)
            applySetting(*clip, mask);
        estimateSizeFromTitles(*clip);
    }
    m_restoring = false;
    if (settingsAppliedBlock)
        settingsAppliedBlock();
}

void EditorOutputSettings::setdefaultFormat(const SimpleData &clip)
{
    if (!clip.sourceData())
        return;
    const FileData &source = *clip.sourceData();
    // Only while it lasts: the chosen profile and what follows it come back with the stored titles.
    m_ownFormat = true;
    m_titles[VideoCodec] = source.metadata_vcodec();
    // A 1920×1080 source gives "1920x1080".
    m_titles[FrameSize] = platform::qformat("%dx%d", source.width(), source.height());
    m_titles[VideoBitRate] = platform::qformat("%d", source.bitrate());
    // The exact rate: a whole number would turn 29.97 fps into 29 and drop pictures.
    m_titles[FrameRate] = source.frameRate() > 0 ? platform::qformat("%.17g", source.frameRate())
                                                 : platform::qformat("%.f", source.fps());
    m_titles[AudioCodec] = source.a_codec();
    m_titles[AudioBitRate] = platform::qformat("%d", source.a_bitrate());
    m_titles[Channels] = platform::qformat("%d", source.a_channel());
    m_titles[SampleRate] = platform::qformat("%d", source.a_samplerate());
}

void EditorOutputSettings::restoreStoredTitles()
{
    // All nine titles are reread from defaults, the extension included.
    m_ownFormat = false;
    for (int title = 0; title < TitleCount; ++title)
        readTitleFromDefaults(Title(title));
}

void EditorOutputSettings::applySetting(SimpleData &clip, int mask)
{
    FileData &target = *clip.targetData();
    const FileData &source = *clip.sourceData();
    switch (mask) {
    case 1:
        readTitleFromDefaults(VideoCodec);
        break;
    case 2:
        // For Custom, a stored side of 1 or more wins; otherwise that side keeps the target's
        // current value. A stored width of 1280 with no stored height gives "1280x" followed by
        // the target's height.
        if (storedTitle(FrameSize) == kCustom) {
            int width = target.width();
            int height = target.height();
            if (const int w = storedNumber(kWidthKey); w >= 1)
                width = w;
            if (const int h = storedNumber(kHeightKey); h >= 1)
                height = h;
            m_titles[FrameSize] = platform::qformat("%dx%d", width, height);
        } else {
            // Choosing a named size drops the stored custom numbers.
            defaults().remove(kWidthKey);
            defaults().remove(kHeightKey);
            readTitleFromDefaults(FrameSize);
        }
        applyFrameSize(clip);
        break;
    case 4: {
        readTitleFromDefaults(FrameRate);
        // A rate of 0 leaves the target's fps as it was, unlike setViewChildesPf, which writes 0.
        if (const double fps = hasValue(m_titles[FrameRate]) ? platform::scanDouble(m_titles[FrameRate]) : 0;
            fps != 0)
            target.setFps(fps);
        break;
    }
    case 8:
        // The joiner names a custom rate by its value; its restore pass reads the stored title only.
        if (m_family == KeyFamily::Joiner && !m_restoring && storedTitle(VideoBitRate) == kCustom) {
            m_titles[VideoBitRate] = platform::qformat("%d kbps", storedNumber(kBitKey));
        } else {
            readTitleFromDefaults(VideoBitRate);
            // Mask 8 also rereads the audio bit rate, except in the joiner's restore pass, where
            // the 128 pass reads it.
            if (!(m_family == KeyFamily::Joiner && m_restoring))
                readTitleFromDefaults(AudioBitRate);
        }
        // A rate of 0 leaves the target's bit rate unchanged.
        if (const int rate = videoBitRateFromTitle(); rate != 0)
            target.setBitrate(rate);
        break;
    case 16:
        readTitleFromDefaults(AudioCodec);
        target.setA_codec(textOr(m_titles[AudioCodec], source.a_codec()));
        break;
    case 32:
        readTitleFromDefaults(Channels);
        target.setA_channel(numberOr(m_titles[Channels], source.a_channel()));
        break;
    case 64:
        readTitleFromDefaults(SampleRate);
        target.setA_samplerate(numberOr(m_titles[SampleRate], source.a_samplerate()));
        break;
    case 128: {
        readTitleFromDefaults(VideoBitRate);
        readTitleFromDefaults(AudioBitRate);
        const QString &audio = m_titles[AudioBitRate];
        // The audio rate is read as a decimal and truncated to whole units; 0 leaves the target's
        // rate unchanged.
        if (const int rate = hasValue(audio) ? static_cast<int>(platform::scanDouble(audio)) : 0; rate != 0)
            target.setA_bitrate(rate);
        break;
    }
    default:
        break;
    }
}

SettingWindowController *EditorOutputSettings::makeSettingWindow(int64_t profileIndex, platform::Window *over)
{
    // profileIndex counts from 1 into m_functionItemChilds; 0 or anything past its end makes no
    // window, and actionEditsetting then does nothing.
    if (profileIndex < 1 || profileIndex > m_functionItemChilds.size())
        return nullptr;
    // Either custom value widens the window through windowWidth.
    const bool custom = storedTitle(FrameSize) == kCustom || storedTitle(VideoBitRate) == kCustom;
    auto *controller = new SettingWindowController;
    // File type 2 is used for the audio category and 1 otherwise; type 2 gives a 292-high window
    // instead of 480.
    controller->setFileType(m_functionItemTitle == QLatin1String(AudioCategory) ? 2 : 1);
    controller->setJoinner(m_family == KeyFamily::Joiner);
    controller->setFunctionItemTitle(m_functionItemTitle);
    controller->setSimpdata(clips().value(0));
    if (const auto clip = clips().value(0); clip && m_family == KeyFamily::Editor)
        controller->setSourcePicture(QSize(clip->sourceData()->width(), clip->sourceData()->height()));

    const double width = controller->windowWidth(custom);
    const double height = controller->fileType() == 2 ? 292 : 480;
    const platform::Rect base = over ? over->frame() : controller->window()->frame();
    // The window is centred on `over`, or on its own frame. A base of 0,0 and 1000×800 with a
    // 600×480 window puts its origin at 200,160.
    controller->window()->setFrame(platform::makeRect(
        base.minX() + (base.width() - width) / 2, base.minY() + (base.height() - height) / 2, width, height));

    // Custom profiles lie in the custom folder; the library finds them there.
    controller->setPfPath(m_library.profilePath(m_functionItemTitle, m_functionItemChilds[profileIndex - 1]));
    // Each changed setting comes back as its mask, and the window's reset calls settingsReset.
    controller->selectSettingCallbackBlock = [this](int mask) { settingChanged(mask); };
    controller->settingCallbackBlock = [this] { settingsReset(); };
    controller->customProfileSavedBlock = [this](const QString &name) { m_savedCustomProfile = name; };
    controller->displayViewChildes();
    return controller;
}

void EditorOutputSettings::actionEditsetting(int64_t profileIndex, platform::Window *over)
{
    // A QPointer is used because the controller may be destroyed while the modal session runs; the
    // checks below test it.
    QPointer<SettingWindowController> controller = makeSettingWindow(profileIndex, over);
    if (!controller)
        return;
    // Cleared first, so that only a name saved during this run is offered afterwards.
    m_savedCustomProfile.clear();
    platform::Application::shared().runModal(controller->window());
    // A session ended from outside (full screen) leaves the window open; it belongs to this run only.
    if (controller && controller->window()->isVisible())
        controller->close();
    // The profile saved from the window is offered, and chosen, at once.
    const QString saved = std::exchange(m_savedCustomProfile, QString());
    if (!saved.isEmpty() && customProfileSavedBlock)
        customProfileSavedBlock(saved);
}

void EditorOutputSettings::connectChooser(OutputFormatChooser *chooser)
{
    // Through this QPointer, callbacks that run after the chooser is gone do nothing.
    QPointer<OutputFormatChooser> source(chooser);
    // follow copies the chooser's current category and profile list; it runs before each use
    // because makeSettingWindow indexes that list.
    const auto follow = [this, source] {
        if (source) {
            m_functionItemTitle = source->functionItemTitle();
            m_functionItemChilds = source->functionItemChilds();
        }
    };
    chooser->applyProfileBlock = [this, follow](const QString &path) {
        follow();
        setViewChildesPf(path);
    };
    chooser->clearOutputSettingsBlock = [this] { clearSelectTitles(); };
    // The joiner empties its settings on every choice; the editor only in a "Keep Original" category.
    chooser->setClearsOnEveryChoice(m_family == KeyFamily::Joiner);
    // A saved custom profile is selected in the chooser's custom category.
    customProfileSavedBlock = [source](const QString &name) {
        if (source)
            source->chooseProfile(QString::fromLatin1(ProfileLibrary::CustomCategory), name);
    };
    chooser->editSettingsBlock = [this, follow, source](int64_t index) {
        follow();
        // A window is passed only when the chooser's window casts to platform::Window; otherwise
        // the settings window centres on itself.
        actionEditsetting(index, source ? qobject_cast<platform::Window *>(source->window()) : nullptr);
    };
}
