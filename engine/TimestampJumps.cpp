#include "engine/TimestampJumps.h"

#include "engine/EngineLog.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

// A step between consecutive packets of one stream larger than this is a jump of the clock, as the
// ffmpeg command reckons it for such formats; a shorter one is a real gap.
constexpr int64_t kJump = 10000000;
// A step back in decode time by more than this is one too (a clock that restarted, maybe on the same
// times as before).
constexpr int64_t kBackwards = 100000;
// Files up to this size are read whole; larger ones are sampled at this many places, and read packet by
// packet only over stretches of this many bytes around a jump.
constexpr int64_t kReadWhole = 32 << 20;
constexpr int kSamples = 64;
constexpr int64_t kWindow = 4 << 20;
// How far past a jump the other streams may still hold packets of the old clock.
constexpr int64_t kMargin = 1 << 20;
// A sample looks this far for a packet of the reference stream.
constexpr int kSampleReach = 4000;

int64_t microseconds(const AVStream *s, int64_t ts)
{
    return av_rescale_q(ts, s->time_base, AV_TIME_BASE_Q);
}

int64_t decodeTime(const AVPacket *p)
{
    return p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
}

} // namespace

void TimestampJumps::find(AVFormatContext *context, const std::vector<int> &streams, int reference,
                          int64_t size)
{
    m_context = context;
    m_reference = reference;
    m_jumps.clear();
    m_watched.assign(context->nb_streams, false);
    for (int s : streams)
        m_watched[size_t(s)] = true;
    if (reference < 0 || size <= 0)
        return;
    if (size <= kReadWhole) {
        scan(0, INT64_MAX);
    } else {
        std::vector<int64_t> places;
        for (int k = 0; k < kSamples; ++k)
            places.push_back(size / kSamples * k);
        places.insert(places.end(), {size - kMargin, size - kMargin / 8}); // up to the file's last packets
        std::vector<Sample> samples;
        for (int64_t place : places) {
            Sample s = sampleAt(place);
            if (s.pos >= 0 && (samples.empty() || s.pos > samples.back().pos))
                samples.push_back(s);
        }
        // The seconds a byte usually holds: the median over the stretches between samples.
        std::vector<double> rates;
        for (size_t i = 1; i < samples.size(); ++i)
            if (samples[i].time > samples[i - 1].time)
                rates.push_back(double(samples[i].time - samples[i - 1].time) /
                                double(samples[i].pos - samples[i - 1].pos));
        if (rates.empty())
            return;
        std::nth_element(rates.begin(), rates.begin() + long(rates.size() / 2), rates.end());
        const double perByte = rates[rates.size() / 2];
        for (size_t i = 1; i < samples.size(); ++i)
            if (outOfStep(samples[i - 1], samples[i], perByte))
                narrow(samples[i - 1], samples[i], perByte, 0);
    }
    // A step that the reference stream does not take is a gap of one stream, not a jump of the clock.
    std::erase_if(m_jumps, [&](const Jump &j) { return j.from[size_t(reference)] == INT64_MAX; });
    for (Jump &j : m_jumps) {
        const size_t r = size_t(reference);
        const int64_t at = j.from[r];
        j.shift.assign(j.from.size(), j.own[r]);
        for (size_t s = 0; s < j.from.size(); ++s) {
            j.from[s] = std::min(j.from[s], at);
            // Every stream moves as the reference does, so they stay in step; one whose first packet would
            // then overlap its last one on the old clock follows on from it instead.
            if (j.own[s] != INT64_MIN)
                j.shift[s] = std::max(j.shift[s], j.own[s]);
        }
        engineTrace("the timestamps jump at byte %lld: what follows moves by %lld us", (long long)at,
                    (long long)j.own[r]);
    }
    std::sort(m_jumps.begin(), m_jumps.end(), [&](const Jump &a, const Jump &b) {
        return a.from[size_t(reference)] < b.from[size_t(reference)];
    });
}

int64_t TimestampJumps::shift(int stream, int64_t pos) const
{
    int64_t total = 0;
    for (const Jump &j : m_jumps)
        if (size_t(stream) < j.from.size() && pos >= j.from[size_t(stream)])
            total += j.shift[size_t(stream)];
    return total;
}

void TimestampJumps::scan(int64_t from, int64_t to)
{
    if (av_seek_frame(m_context, -1, from, AVSEEK_FLAG_BYTE) < 0)
        return;
    std::vector<Last> last(m_context->nb_streams);
    PacketPtr packet = makePacket();
    const int64_t until = to == INT64_MAX ? INT64_MAX : to + kMargin;
    while (packet && av_read_frame(m_context, packet.get()) >= 0) {
        const AVPacket *p = packet.get();
        const size_t s = size_t(p->stream_index);
        const int64_t ts = decodeTime(p);
        const bool past = p->pos > until;
        if (!past && s < m_watched.size() && m_watched[s] && ts != AV_NOPTS_VALUE) {
            const AVStream *stream = m_context->streams[s];
            const int64_t t = microseconds(stream, ts);
            const int64_t length = p->duration > 0 ? microseconds(stream, p->duration) : 0;
            Last &l = last[s];
            if (l.time != INT64_MIN) {
                const int64_t due = l.time + l.step;
                if (t - due > kJump || t + kBackwards < l.time)
                    note(int(s), p->pos, due - t);
                else if (t > l.time)
                    l.step = length > 0 ? length : t - l.time;
            } else if (length > 0) {
                l.step = length;
            }
            l.time = t;
        }
        av_packet_unref(packet.get());
        if (past)
            break;
    }
}

void TimestampJumps::note(int stream, int64_t pos, int64_t shift)
{
    // The streams of one file jump together, each at its own next packet: a jump seen a moment ago by
    // another stream, by about as much, is this one.
    for (Jump &j : m_jumps) {
        const int64_t at = *std::min_element(j.from.begin(), j.from.end());
        const auto seen = std::find_if(j.own.begin(), j.own.end(), [](int64_t v) { return v != INT64_MIN; });
        if (std::llabs(at - pos) > kMargin || std::llabs(*seen - shift) > kJump)
            continue;
        if (j.from[size_t(stream)] == INT64_MAX) {
            j.from[size_t(stream)] = pos;
            j.own[size_t(stream)] = shift;
        }
        return;
    }
    Jump j;
    j.from.assign(m_context->nb_streams, INT64_MAX);
    j.own.assign(m_context->nb_streams, INT64_MIN);
    j.from[size_t(stream)] = pos;
    j.own[size_t(stream)] = shift;
    m_jumps.push_back(std::move(j));
}

TimestampJumps::Sample TimestampJumps::sampleAt(int64_t pos)
{
    Sample found;
    if (av_seek_frame(m_context, -1, std::max<int64_t>(pos, 0), AVSEEK_FLAG_BYTE) < 0)
        return found;
    PacketPtr packet = makePacket();
    for (int i = 0; packet && i < kSampleReach && av_read_frame(m_context, packet.get()) >= 0; ++i) {
        const AVPacket *p = packet.get();
        const bool ours = p->stream_index == m_reference && decodeTime(p) != AV_NOPTS_VALUE && p->pos >= 0;
        if (ours) {
            found.pos = p->pos;
            found.time = microseconds(m_context->streams[m_reference], decodeTime(p));
        }
        av_packet_unref(packet.get());
        if (ours)
            break;
    }
    return found;
}

bool TimestampJumps::outOfStep(const Sample &a, const Sample &b, double perByte) const
{
    const int64_t elapsed = b.time - a.time;
    const auto expected = int64_t(double(b.pos - a.pos) * perByte);
    // Backwards, far ahead of what the bytes hold, or far behind it (a clock that restarted lower).
    return elapsed < -kBackwards || elapsed > 2 * expected + kJump ||
           (expected - elapsed > kJump && elapsed < expected / 3);
}

void TimestampJumps::narrow(const Sample &a, const Sample &b, double perByte, int depth)
{
    if (b.pos - a.pos <= kWindow || depth > 40) {
        scan(a.pos, b.pos);
        return;
    }
    const Sample middle = sampleAt(a.pos + (b.pos - a.pos) / 2);
    if (middle.pos <= a.pos || middle.pos >= b.pos) {
        scan(a.pos, b.pos);
        return;
    }
    if (outOfStep(a, middle, perByte))
        narrow(a, middle, perByte, depth + 1);
    if (outOfStep(middle, b, perByte))
        narrow(middle, b, perByte, depth + 1);
}

} // namespace engine
