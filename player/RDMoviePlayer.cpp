/*
 * Wraps a player::PlayerCore as a movie player with a view. initWithString opens the file and
 * routes the core's picture and end callbacks onto the main thread, where showPicture hands each
 * current picture to the PlayerView and the caller's block, and playerDidEnd calls the end block.
 * Times cross the public interface as platform::CMTime and reach the core as microseconds,
 * converted by toUs and fromUs. Every picture, sound and music edit goes to the core through
 * changeEdits with a function that alters its engine::EditSettings. Snapshot waits for the drawn
 * picture, then copies or scales its pixels into the caller's buffer.
 */
#include "media/RDMoviePlayer.h"

#include "engine/EditSettings.h"
#include "engine/InputFile.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "player/AudioOutput.h"
#include "player/PlayerCore.h"
#include "player/PlayerView.h"

extern "C" {
#include <libavutil/rational.h>
#include <libswscale/swscale.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Rescales value/timescale seconds to microseconds with av_rescale, so large values don't overflow
// in the product. A zero or negative timescale gives 0. Example: value 3003 at timescale 30000
// gives 3003 × 1000000 / 30000 = 100100 µs.
int64_t toUs(platform::CMTime t)
{
    if (t.timescale <= 0)
        return 0;
    return av_rescale(t.value, 1000000, t.timescale);
}

// Uses a 1000000 timescale, so toUs(fromUs(x)) returns x unchanged.
platform::CMTime fromUs(int64_t us)
{
    return platform::CMTimeMake(us, 1000000);
}

// Zero-fills the whole fixed field, then copies at most size - 1 bytes, so the last byte stays a
// terminator. Longer text is cut: 300 bytes written into a 260-byte field keep the first 259.
void copyText(char *field, size_t size, const std::string &text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Wait for a seek or refresh before a snapshot; generous, since a long group of pictures may need decoding.
constexpr int kDrawWaitMs = 10000;
// A click waits no longer than this for the picture it asks about.
constexpr int kPictureWaitMs = 2000;

} // namespace

// m_self is a shared cell that holds this. Callbacks keep only weak references to it, and
// closePlayer nulls the pointer inside it, so a callback that is already queued finds nothing to
// call.
RDMoviePlayer::RDMoviePlayer() : m_self(std::make_shared<RDMoviePlayer *>(this)) {}

std::unique_ptr<RDMoviePlayer> RDMoviePlayer::initWithString(const std::string &path,
                                                             const platform::Rect &frame)
{
    std::unique_ptr<RDMoviePlayer> self(new RDMoviePlayer);
    self->m_core = std::make_unique<player::PlayerCore>(player::AudioOutput::create());
    std::weak_ptr<RDMoviePlayer *> weak = self->m_self;
    // The core may call this handler from another thread. The picture is carried to the main
    // thread, and the cell is checked there, because by then the player may have been closed or
    // destroyed.
    self->m_core->setPictureHandler([weak](std::shared_ptr<const player::Picture> picture) {
        platform::dispatchMain([weak, picture] {
            if (auto p = weak.lock(); p && *p)
                (*p)->showPicture(picture);
        });
    });
    // Handled like the picture handler: it is moved to the main thread and dropped if the player
    // is gone.
    self->m_core->setEndHandler([weak] {
        platform::dispatchMain([weak] {
            if (auto p = weak.lock(); p && *p)
                (*p)->playerDidEnd();
        });
    });
    // On a failed open the caller gets null, and the unique_ptr destroys the half-built player.
    // The duration and the view are made only after a successful open.
    if (self->m_core->open(path) < 0) {
        platform::logWarning("player: cannot open %s", path);
        return nullptr;
    }
    // Cached once; duration() returns this value and does not ask the core again.
    self->m_duration = self->m_core->durationUs();
    self->m_view = new player::PlayerView(frame);
    return self;
}

RDMoviePlayer::~RDMoviePlayer()
{
    // The player is closed first, so no queued picture or end callback reaches this object while
    // it is torn down. Only then is the view deleted.
    closePlayer();
    delete m_view.data();
}

QWidget *RDMoviePlayer::view() const
{
    return m_view.data();
}

void RDMoviePlayer::setFrame(const platform::Rect &frame)
{
    if (m_view)
        m_view->setFrame(frame);
}

// A picture that the core says is no longer current is dropped, so a late callback can't replace a
// newer picture. A null picture skips that check, is passed to the view, and reports time 0 to the
// block.
void RDMoviePlayer::showPicture(std::shared_ptr<const player::Picture> picture)
{
    if (picture && m_core && !m_core->isCurrent(*picture))
        return;
    // Read before the move below, which leaves picture empty.
    const int64_t time = picture ? picture->timeUs : 0;
    if (m_view)
        m_view->setPicture(std::move(picture));
    if (m_pictureShownBlock)
        m_pictureShownBlock(fromUs(time));
}

// Runs on the main thread from the end handler. The core's restAfterEnd runs before the caller's
// block does.
void RDMoviePlayer::playerDidEnd()
{
    m_core->restAfterEnd();
    if (m_endBlock)
        m_endBlock();
}

void RDMoviePlayer::play()
{
    m_core->play();
}

void RDMoviePlayer::pause()
{
    m_core->pause();
}

// A stop is a pause followed by a seek to the start. The core stays open.
void RDMoviePlayer::stop()
{
    m_core->pause();
    m_core->seek(0);
}

// Nulls the pointer inside m_self instead of resetting the cell. Weak copies held by pending
// callbacks still lock, but they find nullptr and do nothing.
void RDMoviePlayer::closePlayer()
{
    if (m_self)
        *m_self = nullptr;
    m_core->close();
}

int RDMoviePlayer::playerStatus() const
{
    // Returns 1 while the core reports playing, else 0.
    return m_core->isPlaying() ? 1 : 0;
}

void RDMoviePlayer::setPlayerDidEndBlock(std::function<void()> block)
{
    m_endBlock = std::move(block);
}

void RDMoviePlayer::setPictureShownBlock(std::function<void(platform::CMTime)> block)
{
    m_pictureShownBlock = std::move(block);
}

void RDMoviePlayer::seekTime(platform::CMTime time)
{
    m_core->seek(toUs(time));
}

void RDMoviePlayer::setSkippedSection(platform::CMTime start, platform::CMTime end)
{
    m_core->setSkippedSection(toUs(start), toUs(end));
}

platform::CMTime RDMoviePlayer::currentTime() const
{
    return fromUs(m_core->positionUs());
}

// Gives the time of the picture on screen, not the playback clock. It waits up to 2 s for a
// pending draw, and falls back to currentTime() on a timeout or when there is no picture.
platform::CMTime RDMoviePlayer::pictureTime() const
{
    if (!m_core->waitUntilDrawn(kPictureWaitMs))
        return currentTime();
    const std::shared_ptr<const player::Picture> picture = m_core->picture();
    return picture ? fromUs(picture->timeUs) : currentTime();
}

platform::CMTime RDMoviePlayer::duration() const
{
    return fromUs(m_duration);
}

// ---- Sound ----------------------------------------------------------------------------------------

void RDMoviePlayer::SetVolume(double volume)
{
    m_core->setVolume(volume);
}

void RDMoviePlayer::SetMainAudioVolume(double volume)
{
    // The main volume and the disabled flag are stored here and always sent to the core together,
    // so changing one keeps the other.
    m_mainVolume = volume;
    m_core->setMainAudio(m_mainVolume, m_mainDisabled);
}

void RDMoviePlayer::DisableMainAudio(bool disable)
{
    m_mainDisabled = disable;
    // Same pairing as SetMainAudioVolume: the stored volume goes along with the new flag.
    m_core->setMainAudio(m_mainVolume, m_mainDisabled);
}

void RDMoviePlayer::SetAudioIndex(int index)
{
    // The core decides whether index names an audio stream. If it refuses, the current stream
    // stays and a warning is logged.
    if (m_core->setAudioStream(index))
        platform::log("player: audio stream %d", index);
    else
        platform::logWarning("player: stream %d is no audio stream of the file; kept the current one", index);
}

// ---- Picture edits --------------------------------------------------------------------------------

void RDMoviePlayer::changePicture(const std::function<void(engine::EditSettings &)> &change)
{
    // Picture edits pass false as changeEdits' second argument; the music methods pass true.
    m_core->changeEdits(change, false);
}

void RDMoviePlayer::SetBCS(int brightness, int contrast, int saturation)
{
    // Out-of-range values are clamped, not refused. Brightness is held to ±255, and contrast and
    // saturation to ±100; for example, contrast 150 becomes 100.
    changePicture([&](engine::EditSettings &e) {
        e.brightness = std::clamp(brightness, -255, 255);
        e.contrast = std::clamp(contrast, -100, 100);
        e.saturation = std::clamp(saturation, -100, 100);
    });
}

void RDMoviePlayer::SetRotateAngle(int degrees)
{
    // Rounds to the nearest quarter turn and wraps into 0..270. Example: -100° gives lround(-1.11)
    // = -1, then ((-1 % 4) + 4) % 4 = 3, so 270°. Likewise 400° gives 4, then 0.
    int quarter = int(std::lround(degrees / 90.0));
    changePicture([&](engine::EditSettings &e) { e.rotation = ((quarter % 4) + 4) % 4 * 90; });
}

void RDMoviePlayer::SetHFlip(int on)
{
    changePicture([&](engine::EditSettings &e) { e.hFlip = on != 0; });
}

void RDMoviePlayer::SetVFlip(int on)
{
    changePicture([&](engine::EditSettings &e) { e.vFlip = on != 0; });
}

void RDMoviePlayer::AddImageEffect(int effectId)
{
    // Ids outside EffectGray..EffectMosaic are logged and dropped before any edit is made.
    if (effectId < engine::EffectGray || effectId > engine::EffectMosaic) {
        platform::logWarning("player: unknown image effect %d ignored", effectId);
        return;
    }
    changePicture([&](engine::EditSettings &e) {
        // Ascending and without duplicates, as the export keeps them.
        auto at = std::lower_bound(e.effects.begin(), e.effects.end(), effectId);
        // Inserting at the lower bound keeps the list sorted. An id that is already present is
        // left alone, so adding an effect twice is the same as adding it once.
        if (at == e.effects.end() || *at != effectId)
            e.effects.insert(at, effectId);
    });
}

void RDMoviePlayer::SetCrop(RECT margins)
{
    changePicture([&](engine::EditSettings &e) {
        // Negative margins become 0, and each margin is rounded down to an even number with & ~1.
        // For example, 7 becomes 6 and -3 becomes 0.
        e.crop = RECT{std::max(0, margins.left) & ~1, std::max(0, margins.top) & ~1,
                      std::max(0, margins.right) & ~1, std::max(0, margins.bottom) & ~1};
    });
}

void RDMoviePlayer::ClearImageEffect()
{
    changePicture([](engine::EditSettings &e) { e.effects.clear(); });
}

namespace {

// Only a cheap look at the file: the records are handed over again on every edit of the overlay.
bool readableFile(const char (&path)[260])
{
    // Reads the fixed buffer as UTF-8 only up to its first NUL, or all 260 bytes when there is
    // none.
    const QFileInfo info(QString::fromUtf8(path, int(strnlen(path, sizeof path))));
    return info.isFile() && info.isReadable();
}

} // namespace

bool RDMoviePlayer::AddTextWatermask(TEXT_WATERMARK_PARAM param)
{
    // Text needs no file, so this always adds the overlay and returns true.
    changePicture([&](engine::EditSettings &e) { e.textWatermarks.push_back(param); });
    return true;
}

bool RDMoviePlayer::AddImageWatermask(IMAGE_WATERMARK_PARAM param)
{
    // A picture loader may know names that are no files.
    const auto load = m_core->edits().loadImage;
    // The path passes if it is a readable file. Failing that, it passes if the installed
    // load-image callback answers 1 when called with null outputs. If neither holds, nothing is
    // added and false is returned.
    if (!readableFile(param.path) && !(load && load(param.path, nullptr, nullptr, 0, nullptr) == 1))
        return false;
    changePicture([&](engine::EditSettings &e) { e.imageWatermarks.push_back(param); });
    return true;
}

bool RDMoviePlayer::AddVideoWatermask(VIDEO_WATERMARK_PARAM param)
{
    // Video overlays need a readable file; the image loader fallback does not apply here.
    if (!readableFile(param.path))
        return false;
    changePicture([&](engine::EditSettings &e) { e.videoWatermarks.push_back(param); });
    return true;
}

void RDMoviePlayer::ClearWatermask()
{
    changePicture([](engine::EditSettings &e) {
        e.textWatermarks.clear();
        e.imageWatermarks.clear();
        e.videoWatermarks.clear();
    });
}

void RDMoviePlayer::SetSubtitle(SUBTITLE_PARAM param)
{
    // Puts a terminator in the last byte of both fixed strings, so each is a terminated string
    // when it is stored in the edits.
    param.path[sizeof param.path - 1] = '\0';
    param.szFontFile[sizeof param.szFontFile - 1] = '\0';
    changePicture([&](engine::EditSettings &e) { e.subtitle = param; });
}

void RDMoviePlayer::UpdateSubtitleFontFile(const std::string &path)
{
    changePicture([&](engine::EditSettings &e) {
        // Replaces only the font file, through copyText, so the field stays terminated. The other
        // subtitle fields keep their values.
        copyText(e.subtitle.szFontFile, sizeof e.subtitle.szFontFile, path);
    });
}

void RDMoviePlayer::UpdateSubtitlePos(int position)
{
    changePicture([&](engine::EditSettings &e) { e.subtitle.position = position; });
}

void RDMoviePlayer::UpdateSubtitleFontClr(uint32_t color, int shadow, uint32_t shadowColor)
{
    changePicture([&](engine::EditSettings &e) {
        e.subtitle.fontclr = color;
        e.subtitle.shadow = shadow;
        e.subtitle.shadowclr = shadowColor;
    });
}

void RDMoviePlayer::SetDrawTextCallback(DrawTextCallback callback)
{
    changePicture([&](engine::EditSettings &e) { e.drawText = callback; });
}

void RDMoviePlayer::SetLoadImageCallback(LoadImageCallback callback)
{
    changePicture([&](engine::EditSettings &e) { e.loadImage = callback; });
}

// ---- Music ----------------------------------------------------------------------------------------

void RDMoviePlayer::AddDubbingMusic(const std::string &path, platform::CMTime start, platform::CMTime end,
                                    platform::CMTime timelineStart, platform::CMTime timelineEnd,
                                    platform::CMTime fadeIn, platform::CMTime fadeOut, double factor)
{
    // The music file is opened here only to check that it has an audio stream, and to read its
    // duration and the sample rate of its first audio stream. The InputFile is dropped when the
    // method returns.
    engine::InputFile music;
    if (music.open(path) < 0 || music.audioStreams().empty()) {
        platform::logWarning("player: no music in %s; not added", path);
        return;
    }
    engine::MusicTrack track;
    track.path = path;
    // Each time is clamped to at least 0, and so is the volume factor.
    track.sourceStart = std::max<int64_t>(0, toUs(start));
    track.sourceEnd = std::max<int64_t>(0, toUs(end));
    track.timelineStart = std::max<int64_t>(0, toUs(timelineStart));
    track.timelineEnd = std::max<int64_t>(0, toUs(timelineEnd));
    track.fadeIn = std::max<int64_t>(0, toUs(fadeIn));
    track.fadeOut = std::max<int64_t>(0, toUs(fadeOut));
    track.volume = std::max(0.0, factor);
    track.fileDuration = music.duration();
    track.sampleRate = music.stream(music.audioStreams().front())->codecpar->sample_rate;
    // Music edits pass true as changeEdits' second argument, unlike the picture edits.
    m_core->changeEdits([&](engine::EditSettings &e) { e.music.push_back(track); }, true);
}

void RDMoviePlayer::ClearDubbingMusic()
{
    m_core->changeEdits([](engine::EditSettings &e) { e.music.clear(); }, true);
}

// ---- Pictures out ---------------------------------------------------------------------------------

void RDMoviePlayer::Refresh()
{
    m_core->refresh();
}

bool RDMoviePlayer::waitUntilDrawn(int timeoutMs)
{
    return m_core->waitUntilDrawn(timeoutMs);
}

bool RDMoviePlayer::Snapshot(int *w, int *h, uint8_t *buff)
{
    // *w and *h are in-out values: on entry they give the largest size the buffer takes, and on
    // success they hold the size written. A null size pointer fails at once.
    if (!w || !h)
        return false;
    std::shared_ptr<const player::Picture> picture;
    // A size under 1 or a null buffer skips the wait and fails with 0×0.
    if (*w >= 1 && *h >= 1 && buff) {
        // Waits up to 10 s for a pending seek or refresh to be drawn. A timeout is not treated as
        // an error: the current picture is taken either way.
        m_core->waitUntilDrawn(kDrawWaitMs);
        picture = m_core->picture();
    }
    if (!picture) {
        *w = 0;
        *h = 0;
        return false;
    }
    const AVFrame *f = picture->frame.get();
    // The picture's shape on screen: pixels that are not square widen or narrow it, its height is kept.
    const AVRational sar = f->sample_aspect_ratio;
    // The sample aspect ratio changes only the width. A 720×576 frame with SAR 16/15 shows as
    // 768×576. An unset or invalid ratio counts as square.
    const double shape = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    const int shownW = std::max(1, int(std::lround(f->width * shape)));
    int outW = shownW;
    int outH = f->height;
    // Fits the shown size inside *w × *h and keeps its shape, but only ever shrinks. Example:
    // 768×576 into 384×384 gives scale min(0.5, 0.667) = 0.5, so 384×288. The clamps keep each
    // side between 1 and its limit.
    if (outW > *w || outH > *h) {
        double scale = std::min(double(*w) / shownW, double(*h) / f->height);
        outW = std::clamp(int(shownW * scale), 1, *w);
        outH = std::clamp(int(f->height * scale), 1, *h);
    }
    // At the stored size the rows are copied directly and linesize padding is dropped. On both
    // paths the frame is treated as 4-byte BGRA, and the buffer must hold outW × outH × 4 bytes.
    if (outW == f->width && outH == f->height) {
        for (int row = 0; row < outH; ++row)
            std::memcpy(buff + size_t(row) * outW * 4, f->data[0] + size_t(row) * f->linesize[0],
                        size_t(outW) * 4);
    } else {
        // Averaged where it shrinks; a picture widened to its shape is interpolated.
        const int flags = outW > f->width || outH > f->height ? SWS_BICUBIC : SWS_AREA;
        SwsContext *sws = sws_getContext(f->width, f->height, AV_PIX_FMT_BGRA, outW, outH, AV_PIX_FMT_BGRA,
                                         flags, nullptr, nullptr, nullptr);
        // If no scaler can be made, the buffer is left untouched and 0×0 is reported.
        if (!sws) {
            *w = 0;
            *h = 0;
            return false;
        }
        uint8_t *dst[4] = {buff, nullptr, nullptr, nullptr};
        int dstStride[4] = {outW * 4, 0, 0, 0};
        // Writes tightly packed rows of outW × 4 bytes into buff.
        sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
        sws_freeContext(sws);
    }
    *w = outW;
    *h = outH;
    return true;
}
