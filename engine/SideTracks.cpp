#include "engine/SideTracks.h"

#include "engine/ContainerTable.h"
#include "engine/EngineLog.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>

namespace engine {

namespace {

// A DVD subpicture's delays count in units of 1024 / 90000 s from its packet's time.
constexpr int64_t kSubpictureTick = 1024;

// Where a DVD subpicture's display stop is stated: the offset of the delay that opens the control
// sequence holding the stop command (each sequence: its delay, the offset of the next, its commands,
// 0xff), or -1 where the packet does not hold a whole subpicture with one.
int subpictureStop(const AVPacket *packet)
{
    const uint8_t *d = packet->data;
    if (!d || packet->size < 4 || AV_RB16(d) > packet->size)
        return -1;
    const int size = AV_RB16(d);
    int at = AV_RB16(d + 2);
    for (int sequences = 0; sequences < 16 && at + 4 <= size; ++sequences) {
        for (int i = at + 4; i < size;) {
            const uint8_t command = d[i++];
            if (command == 0x02)
                return at;
            if (command == 0xff)
                break;
            static const int argumentBytes[] = {0, 0, 0, 2, 2, 6, 4};
            if (command > 0x06)
                return -1;
            i += argumentBytes[command];
        }
        const int next = AV_RB16(d + at + 2);
        if (next <= at)
            return -1;
        at = next;
    }
    return -1;
}

} // namespace

std::vector<int> SideTracks::choose(const InputFile &in, const AVOutputFormat *format, int video, int sound)
{
    std::vector<int> chosen;
    const AVFormatContext *context = in.context();
    const std::vector<int> &soundStreams = in.audioStreams();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        const AVCodecParameters *p = stream->codecpar;
        if (int(i) == video || int(i) == sound || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        bool takes = false;
        switch (p->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            takes = std::find(soundStreams.begin(), soundStreams.end(), int(i)) != soundStreams.end() &&
                    ContainerTable::holdsAudio(format) && ContainerTable::accepts(format, p->codec_id);
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            takes = subtitleCodec(format, p->codec_id) != AV_CODEC_ID_NONE;
            break;
        case AVMEDIA_TYPE_DATA:
            // A timecode track (no codec) is not copied: the timecode goes with the video
            // (OutputFile::carryTimecode), so nothing of it is left out.
            if (p->codec_id == AV_CODEC_ID_NONE && p->codec_tag == MKTAG('t', 'm', 'c', 'd'))
                continue;
            takes = p->codec_id != AV_CODEC_ID_NONE &&
                    avformat_query_codec(format, p->codec_id, FF_COMPLIANCE_NORMAL) == 1;
            break;
        default:
            continue;
        }
        if (!takes) {
            engineTrace("%s cannot hold stream %u (%s): it is left out", format->name, i,
                        avcodec_get_name(p->codec_id));
            continue;
        }
        chosen.push_back(int(i));
    }
    return chosen;
}

AVCodecID SideTracks::subtitleCodec(const AVOutputFormat *format, AVCodecID codec)
{
    if (ContainerTable::accepts(format, codec))
        return codec;
    const AVCodecDescriptor *d = avcodec_descriptor_get(codec);
    // A sound file is not given a subtitle it did not hold already.
    if (!d || !(d->props & AV_CODEC_PROP_TEXT_SUB) || !avcodec_find_decoder(codec) ||
        !ContainerTable::holdsVideo(format))
        return AV_CODEC_ID_NONE;
    const bool styled = codec == AV_CODEC_ID_ASS || codec == AV_CODEC_ID_SSA;
    const AVCodecID plain[] = {AV_CODEC_ID_SUBRIP, AV_CODEC_ID_WEBVTT, AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_ASS};
    const AVCodecID kept[] = {AV_CODEC_ID_ASS, AV_CODEC_ID_SUBRIP, AV_CODEC_ID_WEBVTT, AV_CODEC_ID_MOV_TEXT};
    for (AVCodecID target : styled ? kept : plain)
        if (ContainerTable::accepts(format, target) && avcodec_find_encoder(target))
            return target;
    return AV_CODEC_ID_NONE;
}

int SideTracks::addStream(const AVStream *input, OutputFile &output, CueConverter &cues, AVStream *&stream)
{
    const AVCodecParameters *p = input->codecpar;
    if (p->codec_type != AVMEDIA_TYPE_SUBTITLE)
        return output.addCopiedStream(input, stream);
    const AVCodecID codec = subtitleCodec(output.context()->oformat, p->codec_id);
    int r = codec == p->codec_id ? output.addCopiedStream(input, stream) : cues.open(input, codec);
    if (r < 0 || (cues.active() && (r = output.addStream(cues.encoder(), stream)) < 0))
        return r;
    // Its title, language and handler name, as a copy keeps them.
    if (cues.active() && av_dict_copy(&stream->metadata, input->metadata, 0) < 0)
        return MEDIA_ERR_NO_MEMORY;
    // A forced or default subtitle stays one (a picture's or a cover's flags are not a cue's).
    stream->disposition =
        input->disposition &
        ~(AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS | AV_DISPOSITION_STILL_IMAGE);
    return MEDIA_OK;
}

bool SideTracks::trimCue(const InputFile &in, int index, AVPacket *packet, int64_t t, int64_t length,
                         int64_t from, int64_t to)
{
    // An empty timed-text sample shows nothing: the mp4 family's writer fills every gap with one of
    // its own, so a copied one would stand beside it (and a join would move each on by a tick).
    const AVCodecParameters *p = in.stream(index)->codecpar;
    if (p->codec_id == AV_CODEC_ID_MOV_TEXT && packet->size == 2 && AV_RB16(packet->data) == 0)
        return false;
    int64_t end = t + length;
    if ((to > 0 && t >= to) || cueEnded(t, length, from))
        return false;
    if (to > 0)
        end = std::min(end, to);
    const int64_t start = std::max(t, from);
    // A subpicture shows for as long as it says itself: that is clipped too.
    const int stop = p->codec_id == AV_CODEC_ID_DVD_SUBTITLE ? subpictureStop(packet) : -1;
    if (stop >= 0 && (start != t || end != t + length) && av_packet_make_writable(packet) >= 0)
        AV_WB16(packet->data + stop,
                uint16_t(std::clamp<int64_t>(av_rescale(end - start, 90000, kSubpictureTick * 1000000), 1,
                                             UINT16_MAX)));
    if (start != t || packet->duration > 0) {
        packet->pts = packet->dts = in.fromFileTime(index, start);
        packet->duration =
            std::max<int64_t>(av_rescale_q(end - start, AV_TIME_BASE_Q, in.stream(index)->time_base), 1);
    }
    return true;
}

bool SideTracks::cueEnded(int64_t t, int64_t length, int64_t from)
{
    constexpr int64_t kSameTime = 1000;
    return length > 0 ? t + length <= from + kSameTime : t < from - kSameTime;
}

int64_t SideTracks::cueLength(const InputFile &in, int index, const AVPacket *packet)
{
    const AVStream *stream = in.stream(index);
    if (packet->duration > 0)
        return av_rescale_q(packet->duration, stream->time_base, AV_TIME_BASE_Q);
    const int stop = stream->codecpar->codec_id == AV_CODEC_ID_DVD_SUBTITLE ? subpictureStop(packet) : -1;
    return stop >= 0 ? av_rescale(AV_RB16(packet->data + stop), kSubpictureTick * 1000000, 90000) : 0;
}

} // namespace engine
