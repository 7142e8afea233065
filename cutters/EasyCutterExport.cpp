/*
 * Builds the engine jobs for the easy cutter's two exports of one source: one convert step per
 * cut, each writing its own file named after the cut's times, or a single join step that writes
 * every cut into one file. Both return a ChainedExportJob whose steps set up an engine handle in
 * their `configure` callback only when the chain runs them, so the output folder is made and the
 * output name picked at that moment, not when the job is built. Progress leaves both as a fraction
 * from 0 to 1.
 */
#include "cutters/EasyCutterExport.h"

#include "model/HelpClass.h"
#include "platform/Log.h"
#include "platform/TextField.h"
#include "toolkit/EngineApi.h"
#include "toolkit/JoinPlan.h"
#include "toolkit/OutputNaming.h"
#include "toolkit/TimeFieldGroup.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// The suffix without its dot, so callers add the '.' themselves; a source with no suffix gives an
// empty string.
QString extensionOf(const QString &source)
{
    return QFileInfo(source).suffix();
}

} // namespace

// The start and end names are joined with '-', so a cut from 1.15 s to 2.5 s gives
// "000001.15-000002.50" before the source's extension is added.
QString EasyCutterExport::cutBaseName(const Range &range)
{
    // The name of a cut shows the times its fields show: 1.15 s is "000001.15", not the ".14" of a
    // single-precision split.
    const auto name = [](double seconds) {
        int hours, minutes, secs, hundredths;
        TimeFieldGroup::split(seconds, hours, minutes, secs, hundredths);
        return QString::asprintf("%02d%02d%02d.%02d", hours, minutes, secs, hundredths);
    };
    return name(range.start) + QLatin1Char('-') + name(range.end);
}

// Rounds to the nearest microsecond rather than truncating: 1.15 * 1000000 lands just under
// 1150000 in double precision, and llround gives 1150000 where a cast would give 1149999.
int64_t EasyCutterExport::microseconds(double seconds)
{
    return std::llround(seconds * 1000000.0);
}

// Each cut becomes a parallel Convert step over the whole source, and every step's callbacks
// capture the cut's index and range by value. `chain` starts as null and is filled in only after
// the job exists, because the progress callbacks are copied into the steps before the job can be
// made.
std::unique_ptr<ChainedExportJob> EasyCutterExport::perCut(const QString &source, const QList<Range> &cuts,
                                                           const QString &folder,
                                                           std::function<void(int)> cutStarts,
                                                           std::function<void(double)> progress)
{
    // Used both as the loop bound and as the divisor of the per-cut progress.
    const int count = int(cuts.size());
    // Names handed out to cuts whose files are not written yet, and the chain whose progress is shown.
    auto reserved = std::make_shared<QSet<QString>>();
    auto chain = std::make_shared<const ChainedExportJob *>(nullptr);
    std::vector<ChainedExportJob::Step> steps;
    for (int index = 0; index < count; ++index) {
        const Range range = cuts.at(index);
        ChainedExportJob::Step step;
        step.kind = ChainedExportJob::Kind::Convert;
        step.parallel = true;
        step.inputs << source;
        // The step's label is the name the cut would get with no clash; the path written can
        // differ once availablePath avoids an existing or reserved name.
        step.label = cutBaseName(range) + QLatin1Char('.') + extensionOf(source);
        // Runs when the chain starts this step, not here: it first reports the cut's index, then
        // sets the input, the cut times and the output path on the handle, in that order.
        step.configure = [=](MEDIA_HANDLE h) -> ChainedExportJob::SetUp {
            if (cutStarts)
                cutStarts(index);
            const EngineApi &api = EngineApi::current();
            // Any result below MEDIA_OK ends the step at once with that code and no output path.
            const int input = api.convertSetInputMedia(h, source.toUtf8().constData());
            if (input < MEDIA_OK)
                return {input, {}};
            // An end of exactly 0 converts the whole source.
            if (range.end != 0) {
                const int cut = api.convertSetCutTime(h, microseconds(range.start), microseconds(range.end));
                if (cut < MEDIA_OK)
                    return {cut, {}};
            }
            // The folder is made when the step runs, so nothing is created on disk for a job that
            // never starts.
            QDir().mkpath(folder);
            // The shared `reserved` set lets parallel steps avoid each other's names before any
            // file exists: two cuts with the same times get two different paths.
            const QString output =
                OutputNaming::availablePath(folder, cutBaseName(range), extensionOf(source), reserved.get());
            platform::log("outputFileurl:%@", output);
            // The third member carries the chosen path on with the result of setting it.
            return {api.convertSetOutputPath(h, output.toUtf8().constData()), {}, output};
        };
        // The engine's own percent is ignored: the bar shows the chain's finished steps over the
        // cut count, and nothing is reported while `chain` is still null.
        step.progress = [=](double) {
            if (progress && *chain)
                progress((*chain)->stepsDone() / count);
        };
        steps.push_back(std::move(step));
    }
    auto job = std::make_unique<ChainedExportJob>(std::move(steps));
    *chain = job.get();
    return job;
}

// One Join step over all the cuts, each cut a piece with its own start, stop and the same volume
// factor. The handle's output is set before any clip is added, and clips go in list order.
std::unique_ptr<ChainedExportJob> EasyCutterExport::merged(const QString &source, const QList<Range> &cuts,
                                                           const QString &folder, double volume,
                                                           const QDateTime &when,
                                                           std::function<void(double)> progress)
{
    QList<JoinPlan::Piece> pieces;
    for (const Range &range : cuts) {
        // A negative time has no microsecond on the file: it counts from the start.
        pieces.append({source, uint64_t(std::max<int64_t>(0, microseconds(range.start))),
                       uint64_t(std::max<int64_t>(0, microseconds(range.end))), volume});
    }
    ChainedExportJob::Step step;
    step.kind = ChainedExportJob::Kind::Join;
    step.inputs << source;
    // The merge sets nothing but its output and its cuts: the file keeps the source's streams.
    step.configure = [=](MEDIA_HANDLE h) -> ChainedExportJob::SetUp {
        QDir().mkpath(folder);
        // The name comes from the time passed in as `when`, not from the cuts, and no reserved set
        // is needed because one merge writes one file.
        const QString output =
            OutputNaming::availablePath(folder, HelpClass::createFilename(when), extensionOf(source));
        // A set-up that ends the chain is logged and returned as it is, before any clip is added.
        if (ChainedExportJob::SetUp up = JoinPlan::setOutputPath(h, output); up.endsChain) {
            platform::log("error:%d", up.code);
            return up;
        }
        const EngineApi &api = EngineApi::current();
        for (const JoinPlan::Piece &piece : pieces) {
            // A cut the engine refuses, or its volume, fails the merge: written without it, the file
            // would pass for the whole merge.
            const int clip =
                api.joinAddMediaClip(h, piece.path.toUtf8().constData(), piece.start, piece.stop);
            // A volume is set only for a clip id above zero; otherwise the clip's own result
            // passes on as `volume`.
            const int volume = clip > 0 ? api.joinSetAudioVolumn(h, clip, piece.volume) : clip;
            if (volume <= 0) {
                // The code picks the first error it finds: clip -3 gives -3; clip 0 gives
                // MEDIA_ERR_INPUT; clip 5 with a volume result of 0 gives MEDIA_ERR_GENERIC.
                const int code = volume < 0 ? volume : int(clip > 0 ? MEDIA_ERR_GENERIC : MEDIA_ERR_INPUT);
                platform::log("error:%d", code);
                return {code, {}};
            }
        }
        return {MEDIA_OK, {}, output};
    };
    // The join reports 0 to 100; the bar takes a fraction, so 40 becomes 0.4.
    step.progress = [progress](double percent) {
        if (progress)
            progress(percent / 100.0);
    };
    return std::make_unique<ChainedExportJob>(std::vector<ChainedExportJob::Step>{std::move(step)});
}
