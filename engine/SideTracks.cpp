#include "engine/SideTracks.h"

#include "engine/ContainerTable.h"
#include "engine/EngineLog.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>

namespace engine {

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
            takes = ContainerTable::accepts(format, p->codec_id);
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

bool SideTracks::trimCue(const InputFile &in, int index, AVPacket *packet, int64_t t, int64_t length,
                         int64_t from, int64_t to)
{
    // An empty timed-text sample shows nothing: the mp4 family's writer fills every gap with one of
    // its own, so a copied one would stand beside it (and a join would move each on by a tick).
    const AVCodecParameters *p = in.stream(index)->codecpar;
    if (p->codec_id == AV_CODEC_ID_MOV_TEXT && packet->size == 2 && AV_RB16(packet->data) == 0)
        return false;
    int64_t end = t + length;
    if ((to > 0 && t >= to) || end <= from)
        return false;
    if (to > 0)
        end = std::min(end, to);
    const int64_t start = std::max(t, from);
    if (start != t || packet->duration > 0) {
        packet->pts = packet->dts = in.fromFileTime(index, start);
        packet->duration =
            std::max<int64_t>(av_rescale_q(end - start, AV_TIME_BASE_Q, in.stream(index)->time_base), 1);
    }
    return true;
}

} // namespace engine
