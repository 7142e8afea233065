#include "cutters/BatchCutterExport.h"

#include "model/FileData.h"
#include "model/SimpleData.h"
#include "platform/Log.h"
#include "services/LanguageService.h"
#include "toolkit/EngineApi.h"
#include "toolkit/ExportFailureText.h"
#include "toolkit/JoinPlan.h"
#include "toolkit/OutputNaming.h"

#include <QFileInfo>

#include <cmath>

namespace {

// Shorter parts are float rounding of the duration, not pictures.
constexpr int64_t kShortestPiece = 1000;

} // namespace

QList<BatchCutterExport::Piece> BatchCutterExport::pieces(const SimpleData &clip)
{
    const int64_t start = clip.cutTimeRange_start();
    const int64_t stop = clip.cutTimeRange_stop();
    if (!clip.isTrimFanxuan()) {
        if (stop != 0 && stop - start < kShortestPiece)
            return {};
        return {Piece{stop == 0 ? 0 : start, stop}};
    }
    const double seconds = clip.sourceData() ? double(clip.sourceData()->duration()) : 0.0;
    const int64_t end = std::llround(seconds * 1000000.0);
    QList<Piece> parts;
    if (start >= kShortestPiece)
        parts.append(Piece{0, start});
    if (stop != 0 && end - stop >= kShortestPiece)
        parts.append(Piece{stop, 0});
    return parts;
}

QString BatchCutterExport::outputPath(const SimpleData &clip, const QString &folder, QSet<QString> *reserved)
{
    const QString extension = clip.targetData() ? clip.targetData()->extension() : QString();
    return OutputNaming::availablePath(folder, QFileInfo(clip.name()).completeBaseName(), extension,
                                       reserved);
}

ChainedExportJob::Step BatchCutterExport::step(const std::shared_ptr<SimpleData> &clip, const QString &folder,
                                               const std::shared_ptr<QSet<QString>> &reserved,
                                               std::function<void(int code)> copyRefused)
{
    const QList<Piece> parts = pieces(*clip);
    ChainedExportJob::Step step;
    // A file whose range is removed is a join, whose failure the batch goes past; a kept range is a
    // conversion, whose failure ends the batch.
    step.mayFail = clip->isTrimFanxuan();
    step.parallel = true;
    step.kind = parts.size() == 2 ? ChainedExportJob::Kind::Join : ChainedExportJob::Kind::Convert;
    step.label = clip->name();
    auto given = std::make_shared<QString>();
    step.configure = [clip, folder, parts, reserved, given,
                      copyRefused](MEDIA_HANDLE h) -> ChainedExportJob::SetUp {
        if (parts.isEmpty()) {
            // Said like the engine's causes: a removal of the whole file, or a range too short to hold a
            // picture, leaves nothing to write.
            ChainedExportJob::SetUp refused{MEDIA_ERR_ARGUMENT, {}};
            refused.reason = clip->isTrimFanxuan()
                                 ? LanguageService::localizedStringForKey(VW_KEY("DeleteWholeClipString"))
                                 : LanguageService::localizedStringForKey(
                                       ExportFailureText::causeKey(MEDIA_CAUSE_NOTHING_IN_RANGE));
            return refused;
        }
        const QString output = outputPath(*clip, folder, reserved.get());
        *given = output;
        clip->setExportPath(output);
        platform::log("outputFileurl:%s", qUtf8Printable(output));
        if (parts.size() == 2) {
            // An end of 0 means "to the end of the file", so the second part never loses its last
            // frames to a duration rounded to a float.
            const EngineApi &api = EngineApi::current();
            const std::pair<uint64_t, uint64_t> ranges[] = {{0, uint64_t(parts[0].stop)},
                                                            {uint64_t(parts[1].start), 0}};
            for (const auto &[from, to] : ranges) {
                // A refused piece is logged and fails the file: going on would write half of it as a
                // success.
                if (const int id = api.joinAddMediaClip(h, clip->path().toUtf8().constData(), from, to);
                    id <= 0) {
                    platform::log("添加失败");
                    return {id < 0 ? id : int(MEDIA_ERR_INPUT), {}};
                }
            }
            // A refused output path ends the batch.
            if (ChainedExportJob::SetUp up = JoinPlan::setOutputPath(h, output); up.endsChain)
                return up;
            // A stream the engine will not copy is re-encoded as the source's: the file is still written.
            for (const auto setCodec : {api.joinSetAudioCodec, api.joinSetVideoCodec}) {
                if (const int r = setCodec(h, "copy"); r <= 0 && copyRefused)
                    copyRefused(r);
            }
            return {MEDIA_OK, {}, output};
        }

        const EngineApi &api = EngineApi::current();
        int r = api.convertSetInputMedia(h, clip->path().toUtf8().constData());
        if (r <= 0)
            return {r, {}};
        const Piece piece = parts.first();
        if (piece.stop != 0 || piece.start != 0) {
            if ((r = api.convertSetCutTime(h, piece.start, piece.stop)) <= 0)
                return {r, {}};
        }
        // A refused output path ends the batch, as it would refuse every file after this one.
        return ChainedExportJob::SetUp::forOutputPath(
            api.convertSetOutputPath(h, output.toUtf8().constData()), output);
    };
    step.ended = [reserved, given](bool ok, int) {
        if (!ok && reserved)
            reserved->remove(*given);
    };
    return step;
}
