/*
 * Turns the editor's start button into a start-or-cancel toggle for exporting the host's clip.
 * startExportAction() pauses the preview, then either cancels the export m_run is running or calls
 * start(). start() checks the trim range, writes the edit state into the clip, builds the sources
 * from snapshots and estimates the output size. It then hands m_run a factory that launches either
 * the delete-section export or a one-step ClipExportJob chain.
 */
#include "editor/EditorExportController.h"

#include "controls/NSProgressView.h"
#include "controls/PNQButton.h"
#include "editor/DeleteSectionExport.h"
#include "editor/EditorExportHost.h"
#include "editor/ExportSnapshot.h"
#include "model/FileData.h"
#include "model/SimpleData.h"
#include "model/SubtitleParam.h"
#include "platform/Dispatch.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "services/LanguageService.h"

EditorExportController::EditorExportController(EditorExportHost &host) : m_host(host), m_run(host) {}

EditorExportController::~EditorExportController() = default;

double EditorExportController::fieldsToMicroseconds(const std::array<int, 4> &fields)
{
    // Fields are hours, minutes, seconds and hundredths, so {0, 1, 2, 50} gives (60 + 2 + 0.5) x
    // 1,000,000 = 62,500,000 µs; dividing by 100.0 keeps the hundredths fractional.
    return ((fields[0] * 3600.0 + fields[1] * 60.0 + fields[2]) + fields[3] / 100.0) * 1000000.0;
}

void EditorExportController::startExportAction(PNQButton *)
{
    platform::log("%s", "-[EditVideoWindowController startExportAction:]");
    const auto clip = m_host.exportClip();
    // With no clip loaded the press does nothing, and the preview is not paused.
    if (!clip)
        return;
    m_host.pausePreview();
    // The same press cancels: while m_run runs it ends that export instead of starting another,
    // and start()'s result is not used here.
    if (m_run.isRunning())
        m_run.cancel();
    else
        start();
}

bool EditorExportController::start()
{
    const auto clip = m_host.exportClip();
    const ExportEditState state = m_host.exportEditState();
    const double start = fieldsToMicroseconds(state.startFields);
    const double stop = fieldsToMicroseconds(state.stopFields);
    // Both at 0 is the whole clip; deleting it would leave nothing.
    const bool wholeClip = start == 0 && stop == 0 && !state.deleteSection;
    // Keeping with both times at 0 passes; in delete mode both at 0 is refused, as is a start of 5
    // s with a stop of 3 s. A refusal returns before the clip is touched.
    if (!wholeClip && stop <= start) {
        m_host.showSimpleAlert(LanguageService::localizedStringForKey("showmessageTime3"), 2, false);
        return false;
    }

    // The clip gets copy() of the state's subtitle, or a default SubtitleParam when there is none;
    // the caption colour replaces its font colour only when valid.
    auto subtitle = state.subtitleParam ? state.subtitleParam->copy() : std::make_shared<SubtitleParam>();
    if (state.captionColor.isValid())
        subtitle->setFontColor(state.captionColor);
    clip->setCutTimeRange_start(static_cast<qint64>(start));
    clip->setCutTimeRange_stop(static_cast<qint64>(stop));
    clip->setClipRect(state.editVideoClipRect);
    clip->setConvertCropSize(state.convertCropSize);
    clip->setConvertRateAngle(state.playerRotateAngle);
    clip->setKeepAspectratio(state.keepAspectratio);
    clip->setBrightness(state.brightness);
    clip->setContrast(state.contrast);
    clip->setSaturation(state.saturation);
    clip->setVolume(state.volume);
    clip->setVFlip(state.vFlip);
    clip->setHFlip(state.hFlip);
    clip->setEffectTypes(state.selectedEffectTypeIndexs);
    clip->setSubtitleParam(subtitle);
    clip->setIsTrimFanxuan(state.deleteSection);

    ExportSources sources = m_host.exportSources();
    // The export works from copies: what the window's tools write meanwhile reaches no part of it.
    sources.clip = ExportSnapshot::clip(*clip);
    sources.waterMarkList = ExportSnapshot::watermarks(sources.waterMarkList);
    // The settings of the whole export, as they stand at its start.
    sources.outputChoice = ClipExportJob::storedChoice();
    std::unique_ptr<DeleteSectionExport> deleteExport;
    // The delete export is built before the run so that a section covering the whole clip is
    // refused with nothing started.
    if (state.deleteSection) {
        deleteExport = std::make_unique<DeleteSectionExport>(sources);
        if (deleteExport->isEmpty()) {
            // The times are in order; it is the section that is the whole clip.
            m_host.showSimpleAlert(LanguageService::localizedStringForKey("DeleteWholeClipString"), 2, false);
            return false;
        }
    }

    // Bytes are estimated as seconds x (video + audio bitrate) x 0.125: 10 s at 1,000,000 +
    // 128,000 gives 1,410,000. The whole clip uses the source duration, which is 0 without source
    // data. In delete mode the kept length is the source minus the section, for example 60 - 10 =
    // 50 s.
    if (const auto &target = clip->targetData()) {
        const double sourceSeconds = clip->sourceData() ? clip->sourceData()->duration() : 0.0;
        double seconds = wholeClip ? sourceSeconds : (stop - start) / 1000000.0;
        if (state.deleteSection)
            seconds = sourceSeconds - seconds;
        target->setFileSize(static_cast<float>(
            static_cast<int64_t>(seconds * (target->bitrate() + target->a_bitrate()) * 0.125)));
    }

    m_run.begin([&](ExportRunController::Progress onProgress,
                    ExportRunController::Finish onFinish) -> std::unique_ptr<ExportRunController::Run> {
        if (deleteExport) {
            // It is started first so that its output, before and behind paths can be read back
            // into the clip.
            deleteExport->start(onProgress, onFinish);
            clip->setExportPath(deleteExport->outputPath());
            clip->setExportbeforPath(deleteExport->beforePath());
            clip->setExportbehandPath(deleteExport->behindPath());
            return std::move(deleteExport);
        }
        // The output path goes into both the live clip and its snapshot, and the job becomes the
        // only step of the chain.
        const ClipExportJob job(sources);
        const QString output = job.outputPath();
        clip->setExportPath(output);
        sources.clip->setExportPath(output);
        auto chain = std::make_unique<ChainedExportJob>(std::vector<ChainedExportJob::Step>{
            job.step(output, platform::Timer::Common, [onProgress](double percent) {
                // Steps report a percent and the run controller takes a fraction, so 50 becomes
                // 0.5.
                const double value = percent / 100.0;
                platform::log("progress:%f", static_cast<double>(static_cast<float>(value)));
                onProgress(value);
            })});
        return ExportRunController::startChain(std::move(chain), onFinish);
    });
    return true;
}
