/*
 * Checks that SourceProbe turns a media path into a record holding source and target FileData, an
 * audio-stream list and a thumbnail, which paths it refuses, and which engine calls each of its
 * two routes makes, in order. The clips come from fixture::sharedFixture specs and from two
 * Matroska files written here with libavformat: one holding only a subtitle stream, one holding
 * two picture streams. RecordedProbeCalls swaps in an EngineApi table that logs each call's name
 * and then forwards it to the real engine. Its Installed guard puts the previous table back at
 * scope end. The last tests compare the two routes' records field by field.
 */
#include "toolkit/SourceProbe.h"

#include "model/AudioStreamInfo.h"
#include "model/FileData.h"
#include "model/SimpleData.h"
#include "platform/Bundle.h"
#include "tests/support/SharedFixtures.h"
#include "toolkit/EngineApi.h"

#include <QDirIterator>
#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A Matroska file whose only stream is a text subtitle: something a demuxer opens, with nothing to show
// or play.
bool writeSubtitleOnly(const std::string &path)
{
    // A failed allocation has opened nothing yet, so the early return leaves nothing to free.
    AVFormatContext *out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) < 0)
        return false;
    bool ok = false;
    if (AVStream *st = avformat_new_stream(out, nullptr)) {
        st->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        st->codecpar->codec_id = AV_CODEC_ID_SUBRIP;
        // With a 1/1000 time base, pts and duration are milliseconds: the one packet runs from 0
        // to 1000, one second.
        st->time_base = AVRational{1, 1000};
        if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0) {
            if (avformat_write_header(out, nullptr) >= 0) {
                const char text[] = "only words";
                AVPacket *pkt = av_packet_alloc();
                // sizeof counts the terminating NUL, so the payload is the 10 visible bytes of the
                // 11-byte array.
                if (pkt && av_new_packet(pkt, int(sizeof text - 1)) >= 0) {
                    std::memcpy(pkt->data, text, sizeof text - 1);
                    pkt->pts = pkt->dts = 0;
                    pkt->duration = 1000;
                    pkt->stream_index = st->index;
                    // ok turns true only once the frame is written; the trailer below is still
                    // written if the frame fails, and ok survives only when both succeed.
                    ok = av_write_frame(out, pkt) >= 0;
                }
                // av_packet_free also accepts a null packet, so a failed av_packet_alloc needs no
                // separate branch.
                av_packet_free(&pkt);
                ok = av_write_trailer(out) >= 0 && ok;
            }
            // avformat_free_context does not close an output's I/O context, so the file is closed
            // here first.
            avio_closep(&out->pb);
        }
    }
    avformat_free_context(out);
    return ok;
}

// A 320×240 one-second clip; the tests below expect it to carry exactly one audio stream.
QString videoClip()
{
    fixture::Spec spec;
    spec.width = 320;
    spec.height = 240;
    spec.duration = 1.0;
    return QString::fromStdString(fixture::sharedFixture("probe-video.mp4", spec));
}

// No picture and one mono 44.1 kHz track: the values AudioOnlyFileHasNoPicture checks.
QString audioOnlyClip()
{
    fixture::Spec spec;
    spec.hasVideo = false;
    spec.duration = 1.0;
    spec.audio = {fixture::AudioTrack{44100, 1}};
    return QString::fromStdString(fixture::sharedFixture("probe-audio.m4a", spec));
}

} // namespace

TEST(SourceProbe, FillsTheRecordAndAThumbnailWithThePicturesShape)
{
    // Empty Titles: the target takes the source's picture size, as the last check expects.
    const auto record = SourceProbe::probe(videoClip(), SourceProbe::Titles{});
    ASSERT_TRUE(record);
    const FileData &source = *record->sourceData();
    EXPECT_EQ(source.width(), 320);
    EXPECT_EQ(source.height(), 240);
    EXPECT_NEAR(source.duration(), 1.0, 0.1);
    EXPECT_GT(source.bitrate(), 0);
    // A one-second clip stored in bit/s would come out far above these limits, so the upper bounds
    // catch a unit slip.
    EXPECT_LT(source.bitrate(), 100000) << "kbit/s, not bit/s";
    EXPECT_GT(source.a_bitrate(), 0);
    EXPECT_LT(source.a_bitrate(), 10000) << "kbit/s, not bit/s";
    // The 320×240 picture scaled to 180 high gives 180 × 320 / 240 = 240 wide.
    EXPECT_EQ(record->thumbImage().size(), QSize(240, 180)); // 4:3, 180 high
    EXPECT_EQ(record->audioStreamInfos().size(), 1);
    EXPECT_EQ(record->targetData()->width(), 320) << "no size title: the source's";
}

TEST(SourceProbe, WithoutTitlesTheTargetIsTheSourceOverAgain)
{
    for (const QString &path : {videoClip(), audioOnlyClip()}) {
        // std::nullopt instead of empty Titles; both the video and the audio-only clip must yield
        // a target equal to the source in every field listed.
        const auto record = SourceProbe::probe(path, std::nullopt);
        ASSERT_TRUE(record) << path.toStdString();
        const FileData &s = *record->sourceData();
        const FileData &t = *record->targetData();
        EXPECT_EQ(t.extension(), s.extension());
        EXPECT_EQ(t.duration(), s.duration());
        EXPECT_EQ(t.fileSize(), s.fileSize()) << "megabytes, as the source's, not an estimate";
        EXPECT_EQ(t.width(), s.width());
        EXPECT_EQ(t.height(), s.height());
        EXPECT_EQ(t.fps(), s.fps());
        EXPECT_EQ(t.bitrate(), s.bitrate());
        EXPECT_EQ(t.exist(), s.exist());
        EXPECT_EQ(t.metadata_vcodec(), s.metadata_vcodec());
        EXPECT_EQ(t.a_codec(), s.a_codec());
        EXPECT_EQ(t.a_channel(), s.a_channel());
        EXPECT_EQ(t.a_samplerate(), s.a_samplerate());
        EXPECT_EQ(t.a_bitrate(), s.a_bitrate());
        EXPECT_EQ(t.a_exist(), s.a_exist());
    }
}

TEST(SourceProbe, AudioOnlyFileHasNoPicture)
{
    const auto record = SourceProbe::probe(audioOnlyClip(), SourceProbe::Titles{});
    ASSERT_TRUE(record);
    // exist() is the picture flag: 0 when the file has no video stream.
    EXPECT_EQ(record->sourceData()->exist(), 0);
    EXPECT_TRUE(record->thumbImage().isNull());
    EXPECT_EQ(record->sourceData()->a_channel(), 1);
    EXPECT_EQ(record->sourceData()->a_samplerate(), 44100);
    EXPECT_NEAR(record->sourceData()->duration(), 1.0, 0.1);
}

TEST(SourceProbe, RefusesFilesWithoutPictureOrSoundAndUnreadableOnesAndNamesThem)
{
    // The missing path is built here but never created, so it is unreadable by construction.
    const std::string folder = fixture::freshFolder();
    const std::string noStreams = folder + "/words-only.mkv";
    ASSERT_TRUE(writeSubtitleOnly(noStreams));
    const std::string garbage = folder + "/noise.mp4";
    ASSERT_TRUE(fixture::makeGarbageFile(garbage, 64 * 1024));
    const QString missing = QString::fromStdString(folder + "/absent.mp4");

    const QStringList paths{videoClip(), QString::fromStdString(noStreams), audioOnlyClip(),
                            QString::fromStdString(garbage), missing};
    // Five paths go in. accepted keeps the two playable ones in input order; refused lists the
    // subtitle-only file, the 64 KiB of garbage and the absent file, also in input order.
    const SourceProbe::Batch batch = SourceProbe::probeAll(paths, SourceProbe::Titles{});
    ASSERT_EQ(batch.accepted.size(), 2);
    EXPECT_EQ(batch.accepted[0]->path(), videoClip());
    EXPECT_EQ(batch.accepted[1]->path(), audioOnlyClip());
    EXPECT_EQ(batch.refused, (QStringList{paths[1], paths[3], paths[4]}));
}

TEST(SourceProbeTypes, EveryExtensionAShippedProfileWritesIsAccepted)
{
    // Every .pf profile under Settings.bundle is read, subfolders included. The value of each
    // "ExtName=" line, after the 8-character prefix, trimmed and lower-cased, must be in
    // allowedFileTypes.
    const QStringList accepted = SourceProbe::allowedFileTypes();
    int profiles = 0;
    QDirIterator it(platform::Bundle::main().resourcePath() + QStringLiteral("/Settings.bundle"),
                    {QStringLiteral("*.pf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (!line.startsWith(QStringLiteral("ExtName=")))
                continue;
            ++profiles;
            const QString extension = line.mid(8).trimmed().toLower();
            EXPECT_TRUE(accepted.contains(extension)) << it.filePath().toStdString();
        }
    }
    // Without this count, a missing resource folder would leave the loop empty and the test
    // passing.
    EXPECT_GT(profiles, 0); // the shipped profiles were found
    EXPECT_TRUE(accepted.contains(QStringLiteral("webm")) && accepted.contains(QStringLiteral("opus")));
}

namespace {

// The probe's engine calls, each recorded by name and passed on to the real engine.
struct RecordedProbeCalls
{
    // Static, so the captureless lambdas can reach it; Installed clears it after swapping the
    // table in.
    static inline std::vector<std::string> calls;

    // Each entry passes its arguments unchanged to the engine function of the same name. The
    // stream-info entries log "count" when the record pointer is null and "records" otherwise, so
    // asking for the count and then filling the records appear as two separate names.
    static EngineApi table()
    {
        EngineApi api;
        EngineApi::Probe &p = api.probe;
        p.mediaOpen = [](const char *path) { return note("MediaOpen", MediaOpen(path)); };
        p.mediaGetInfo = [](MEDIA_HANDLE h, AUDIO_STREAM_INFO *a, VIDEO_STREAM_INFO *v) {
            return note("MediaGetInfo", MediaGetInfo(h, a, v));
        };
        p.mediaGetAudioStreamInfo = [](MEDIA_HANDLE h, int *n, AUDIO_STREAM_INFO *r) {
            return note(r ? "MediaGetAudioStreamInfo records" : "MediaGetAudioStreamInfo count",
                        MediaGetAudioStreamInfo(h, n, r));
        };
        p.mediaGetDuration = [](MEDIA_HANDLE h) { return note("MediaGetDuration", MediaGetDuration(h)); };
        p.mediaSnapshot = [](MEDIA_HANDLE h, int64_t t, int w, int ht, uint8_t *b, int f) {
            return note("MediaSnapshot", MediaSnapshot(h, t, w, ht, b, f));
        };
        p.mediaClose = [](MEDIA_HANDLE h) { return note("MediaClose", MediaClose(h)); };
        p.convertCreate = [] { return note("apiMediaConvertCreate", apiMediaConvertCreate()); };
        p.convertSetInputMedia = [](MEDIA_HANDLE h, const char *path) {
            return note("apiMediaConvertSetInputMedia", apiMediaConvertSetInputMedia(h, path));
        };
        p.convertGetDuration = [](MEDIA_HANDLE h) {
            return note("apiMediaConvertGetDuration", apiMediaConvertGetDuration(h));
        };
        p.convertGetAudioStreamInfo = [](MEDIA_HANDLE h, int *n, AUDIO_STREAM_INFO *r) {
            return note(r ? "apiMediaConvertGetAudioStreamInfo records"
                          : "apiMediaConvertGetAudioStreamInfo count",
                        apiMediaConvertGetAudioStreamInfo(h, n, r));
        };
        p.convertGetVideoStreamInfo = [](MEDIA_HANDLE h, int *n, VIDEO_STREAM_INFO *r) {
            return note(r ? "apiMediaConvertGetVideoStreamInfo records"
                          : "apiMediaConvertGetVideoStreamInfo count",
                        apiMediaConvertGetVideoStreamInfo(h, n, r));
        };
        p.convertClose = [](MEDIA_HANDLE h) { return note("apiMediaConvertClose", apiMediaConvertClose(h)); };
        return api;
    }

    // The engine call is an argument, so it runs before its name is appended: the log follows the
    // order of completion.
    template <class T> static T note(const char *name, T result)
    {
        calls.push_back(name);
        return result;
    }

    struct Installed
    {
        // install returns the table it replaces; that table is kept in previous and reinstalled by
        // the destructor. Clearing after the install leaves the log empty at the start of each
        // scope.
        Installed() : previous(EngineApi::install(table())) { calls.clear(); }
        ~Installed() { EngineApi::install(previous); }
        EngineApi previous;
    };
};

} // namespace

TEST(SourceProbeCalls, TheConversionJobReadsTheFileAndAProbeHandleDrawsTheThumbnailInThatOrder)
{
    const std::string garbage = fixture::freshFolder() + "/noise.mp4";
    ASSERT_TRUE(fixture::makeGarbageFile(garbage, 64 * 1024));
    // The prefix common to every readable file on the conversion-job route.
    const std::vector<std::string> described{"apiMediaConvertCreate",
                                             "apiMediaConvertSetInputMedia",
                                             "apiMediaConvertGetDuration",
                                             "apiMediaConvertGetAudioStreamInfo count",
                                             "apiMediaConvertGetAudioStreamInfo records",
                                             "apiMediaConvertGetVideoStreamInfo count"};
    struct Case
    {
        QString path;
        bool accepted;
        std::vector<std::string> calls;
    };
    // A picture adds the video records, then a probe handle opened only for the snapshot and
    // closed before the conversion job is.
    std::vector<std::string> video = described;
    video.insert(video.end(), {"apiMediaConvertGetVideoStreamInfo records", "MediaOpen", "MediaSnapshot",
                               "MediaClose", "apiMediaConvertClose"});
    std::vector<std::string> audioOnly = described;
    audioOnly.push_back("apiMediaConvertClose"); // no picture: no probe handle at all
    // The garbage file is dropped right after SetInputMedia: no duration or stream query follows,
    // and the job is still closed.
    const Case cases[] = {
        {videoClip(), true, video},
        {audioOnlyClip(), true, audioOnly},
        {QString::fromStdString(garbage),
         false,
         {"apiMediaConvertCreate", "apiMediaConvertSetInputMedia", "apiMediaConvertClose"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A fresh guard per case, so each comparison sees only that case's calls.
        RecordedProbeCalls::Installed recording;
        const auto record = SourceProbe::probe(c.path, std::nullopt, SourceProbe::Route::ConversionJob);
        EXPECT_EQ(record != nullptr, c.accepted);
        EXPECT_EQ(RecordedProbeCalls::calls, c.calls);
    }

    // The list tools' add takes the same road.
    RecordedProbeCalls::Installed recording;
    ASSERT_EQ(SourceProbe::probeAll({videoClip()}, std::nullopt).accepted.size(), 1);
    // probeAll, given no route, logs exactly the video case's conversion-job sequence.
    EXPECT_EQ(RecordedProbeCalls::calls, video);
}

// The editor's road: the probe handle describes the file, and its audio-stream list comes from a
// conversion job of its own, closed before the description goes on.
TEST(SourceProbeCalls, TheProbeHandleReadsTheAudioStreamsThroughAConversionJob)
{
    RecordedProbeCalls::Installed recording;
    const auto record = SourceProbe::probe(videoClip(), std::nullopt, SourceProbe::Route::ProbeHandle);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->audioStreamInfos().size(), 1);
    // MediaGetAudioStreamInfo on the probe handle never appears here; the job opened for the
    // stream list is closed before MediaGetDuration.
    EXPECT_EQ(RecordedProbeCalls::calls,
              (std::vector<std::string>{"MediaOpen", "MediaGetInfo", "apiMediaConvertCreate",
                                        "apiMediaConvertSetInputMedia", "apiMediaConvertGetAudioStreamInfo count",
                                        "apiMediaConvertGetAudioStreamInfo records", "apiMediaConvertClose",
                                        "MediaGetDuration", "MediaSnapshot", "MediaClose"}));
}

TEST(SourceProbeCalls, BothRoadsGiveTheSameRecord)
{
    // A third clip covering rotation (angle), a fractional 30000/1001 frame rate, and two audio
    // tracks of different layout and rate.
    fixture::Spec turned;
    turned.width = 320;
    turned.height = 180;
    turned.fpsNum = 30000;
    turned.fpsDen = 1001;
    turned.displayRotation = 90;
    turned.audio = {fixture::AudioTrack{44100, 1}, fixture::AudioTrack{48000, 2}};
    const QString paths[] = {
        videoClip(), audioOnlyClip(),
        QString::fromStdString(fixture::sharedFixture("probe-turned-two-tracks.mp4", turned))};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Each file is compared twice: once with a probe() on the conversion-job route, once with
        // a probeAll record.
        for (const bool listTool : {false, true}) {
            int64_t jobDuration = 0;
            std::shared_ptr<SimpleData> byJob;
            if (listTool) {
                const SourceProbe::Batch batch = SourceProbe::probeAll({path}, std::nullopt);
                ASSERT_EQ(batch.accepted.size(), 1);
                byJob = batch.accepted.first();
                // The list tool's stop is in microseconds: a one-second clip gives about 1000000,
                // divided by 1e6 to meet duration() in seconds within a millisecond.
                jobDuration = byJob->cutTimeRange_stop();
            } else {
                byJob = SourceProbe::probe(path, std::nullopt, SourceProbe::Route::ConversionJob);
            }
            const auto byHandle = SourceProbe::probe(path, std::nullopt, SourceProbe::Route::ProbeHandle);
            ASSERT_TRUE(byJob && byHandle);
            if (listTool)
                EXPECT_NEAR(double(jobDuration) / 1e6, byHandle->sourceData()->duration(), 1e-3);
            // Source and target are both compared, so both must be built the same way on either
            // route.
            for (const auto &pair : {std::pair{byJob->sourceData(), byHandle->sourceData()},
                                     std::pair{byJob->targetData(), byHandle->targetData()}}) {
                const FileData &a = *pair.first;
                const FileData &b = *pair.second;
                EXPECT_EQ(a.duration(), b.duration());
                EXPECT_EQ(a.fileSize(), b.fileSize());
                EXPECT_EQ(a.extension(), b.extension());
                EXPECT_EQ(a.exist(), b.exist());
                EXPECT_EQ(a.width(), b.width());
                EXPECT_EQ(a.height(), b.height());
                EXPECT_EQ(a.fps(), b.fps());
                EXPECT_EQ(a.frameRate(), b.frameRate());
                EXPECT_EQ(a.bitrate(), b.bitrate());
                EXPECT_EQ(a.angle(), b.angle());
                EXPECT_EQ(a.metadata_vcodec(), b.metadata_vcodec());
                EXPECT_EQ(a.a_exist(), b.a_exist());
                EXPECT_EQ(a.a_index(), b.a_index());
                EXPECT_EQ(a.a_codec(), b.a_codec());
                EXPECT_EQ(a.a_channel(), b.a_channel());
                EXPECT_EQ(a.a_samplerate(), b.a_samplerate());
                EXPECT_EQ(a.a_bitrate(), b.a_bitrate());
            }
            ASSERT_EQ(byJob->audioStreamInfos().size(), byHandle->audioStreamInfos().size());
            // The streams must match in list order, not only as a set.
            for (int i = 0; i < byJob->audioStreamInfos().size(); ++i) {
                EXPECT_EQ(byJob->audioStreamInfos()[i]->index(), byHandle->audioStreamInfos()[i]->index());
                EXPECT_EQ(byJob->audioStreamInfos()[i]->channel(),
                          byHandle->audioStreamInfos()[i]->channel());
            }
            // QImage equality compares pixels, so both routes must take the same frame at the same
            // scale.
            EXPECT_EQ(byJob->thumbImage(), byHandle->thumbImage());
        }
    }
}

namespace {

// A Matroska file with the pictures of `first` and then of `second`, the second marked as the default
// stream (as players pick it), copied packet by packet.
bool writeTwoPictureStreams(const std::string &first, const std::string &second, const std::string &path)
{
    // Everything starts null so the cleanup at the end runs whatever step failed; the close and
    // free calls accept null contexts.
    AVFormatContext *inputs[2] = {nullptr, nullptr};
    AVFormatContext *out = nullptr;
    // The && chain stops at the first failure, and each later step relies on the ones before it.
    bool ok = avformat_open_input(&inputs[0], first.c_str(), nullptr, nullptr) >= 0 &&
              avformat_open_input(&inputs[1], second.c_str(), nullptr, nullptr) >= 0 &&
              avformat_find_stream_info(inputs[0], nullptr) >= 0 &&
              avformat_find_stream_info(inputs[1], nullptr) >= 0 &&
              avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) >= 0;
    int from[2] = {-1, -1};
    for (int i = 0; ok && i < 2; ++i) {
        // Output stream i is made from input i's best video stream; the packet loop below relies
        // on that mapping.
        from[i] = av_find_best_stream(inputs[i], AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVStream *st = from[i] >= 0 ? avformat_new_stream(out, nullptr) : nullptr;
        ok = st && avcodec_parameters_copy(st->codecpar, inputs[i]->streams[from[i]]->codecpar) >= 0;
        if (ok) {
            // An MP4 codec tag may not be valid in Matroska; zero lets the muxer pick its own.
            st->codecpar->codec_tag = 0;
            st->time_base = inputs[i]->streams[from[i]]->time_base;
            // Only the second, larger stream is marked default.
            st->disposition = i == 1 ? AV_DISPOSITION_DEFAULT : 0;
        }
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
    AVPacket *pkt = av_packet_alloc();
    // All of the first input's packets go before the second's; av_interleaved_write_frame orders
    // them by time across streams.
    for (int i = 0; ok && i < 2; ++i) {
        while (ok && av_read_frame(inputs[i], pkt) >= 0) {
            if (pkt->stream_index == from[i]) {
                // The Matroska muxer may replace the stream's time base in write_header, so
                // timestamps are converted to the output stream's actual base.
                av_packet_rescale_ts(pkt, inputs[i]->streams[from[i]]->time_base, out->streams[i]->time_base);
                pkt->stream_index = i;
                // The byte position refers to the input file and means nothing in the output.
                pkt->pos = -1;
                ok = av_interleaved_write_frame(out, pkt) >= 0;
            }
            // Every packet is released, including the audio ones that are skipped.
            av_packet_unref(pkt);
        }
    }
    av_packet_free(&pkt);
    ok = ok && av_write_trailer(out) >= 0;
    // out is null if allocation failed, and pb is null if the file was never opened.
    if (out && out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&inputs[0]);
    avformat_close_input(&inputs[1]);
    return ok;
}

} // namespace

TEST(SourceProbeCalls, OfSeveralPictureStreamsTheOneConvertedDescribesTheFile)
{
    fixture::Spec small;
    small.width = 160;
    small.height = 90;
    small.duration = 1.0;
    fixture::Spec large;
    large.width = 320;
    large.height = 240;
    large.duration = 1.0;
    const std::string path = fixture::freshFolder() + "/two-pictures.mkv";
    ASSERT_TRUE(writeTwoPictureStreams(fixture::sharedFixture("probe-small.mp4", small),
                                       fixture::sharedFixture("probe-large.mp4", large), path));
    // Both routes must describe the default 320×240 stream, not the first 160×90 one, and draw its
    // 240×180 thumbnail.
    for (const auto route : {SourceProbe::Route::ConversionJob, SourceProbe::Route::ProbeHandle}) {
        const auto record = SourceProbe::probe(QString::fromStdString(path), std::nullopt, route);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->sourceData()->width(), 320);
        EXPECT_EQ(record->sourceData()->height(), 240);
        EXPECT_EQ(record->thumbImage().size(), QSize(240, 180));
    }
}
