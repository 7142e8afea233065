/*
 * Runs one export for a host window. begin() zeroes the bar, switches the start button to its
 * cancel title and disables the controls. It then calls the launch with progress and finish
 * callbacks that reach the controller only through a shared cell holding this. The Run handle kept
 * in m_run cancels the job and owns it. finished() arrives on a later main-thread turn; it
 * restores the controls, settles the bar and shows either the finished message or the failure
 * alert, unless cancel() marked the run cancelled.
 */
#include "toolkit/ExportRunController.h"

#include "controls/NSProgressView.h"
#include "controls/PNQButton.h"
#include "platform/Dispatch.h"
#include "services/LanguageService.h"
#include "toolkit/ExportFailureText.h"
#include "toolkit/ExportRunHost.h"

namespace {

// Owns its chained job, so releasing the Run releases the job too.
class ChainRun : public ExportRunController::Run
{
public:
    explicit ChainRun(std::unique_ptr<ChainedExportJob> job) : m_job(std::move(job)) {}
    void cancel() override { m_job->cancel(); }
    const ChainedExportJob *chain() const override { return m_job.get(); }

private:
    std::unique_ptr<ChainedExportJob> m_job;
};

} // namespace

// The callbacks hold only weak references to this cell, and the destructor nulls it.
ExportRunController::ExportRunController(ExportRunHost &host)
    : m_host(host), m_alive(std::make_shared<ExportRunController *>(this))
{
}

// The cell is nulled first, so a callback that has already locked it sees null and does nothing;
// only then is the run released.
ExportRunController::~ExportRunController()
{
    *m_alive = nullptr;
    m_run.reset();
}

std::unique_ptr<ExportRunController::Run>
ExportRunController::startChain(std::unique_ptr<ChainedExportJob> job, Finish finish)
{
    job->start(std::move(finish));
    return std::make_unique<ChainRun>(std::move(job));
}

void ExportRunController::begin(const Launch &launch)
{
    setProgress(0);
    m_running = true;
    m_cancelled = false;
    // The folder is captured at start, so the finished message names this run's folder even if the
    // host changes it later.
    m_runFolder = m_host.outputFolder();
    if (PNQButton *button = m_host.startExportBtn()) {
        // Saved so restore() can put back the button's own title.
        m_idleTitle = button->contentTitle();
        button->setContentTitle(LanguageService::localizedStringForKey("CancelexportTitle"));
    }
    m_host.enableControlsForExport(false);

    std::weak_ptr<ExportRunController *> alive = m_alive;
    const Progress onProgress = [alive](double value) {
        const auto self = alive.lock();
        if (self && *self)
            (*self)->setProgress(value);
    };
    // The end is handled one turn later, outside the job's own code, which may then be released.
    const Finish onFinish = [alive](const ChainedExportJob::Outcome &outcome) {
        platform::dispatchMain([alive, outcome] {
            const auto self = alive.lock();
            if (self && *self)
                (*self)->finished(outcome);
        });
    };
    // Any previous run is released before the new launch, so only one Run is held at a time.
    m_run.reset();
    m_run = launch(onProgress, onFinish);
    // A null Run means nothing started and no finish will come, so the controls are brought back
    // at once.
    if (!m_run) {
        m_running = false;
        restore();
    }
}

// m_cancelled is set only when a run was in progress; only then is the bar zeroed. The controls
// are restored in every case.
void ExportRunController::cancel()
{
    if (m_running)
        m_cancelled = true;
    m_running = false;
    if (m_run)
        m_run->cancel();
    restore();
    if (m_cancelled)
        setProgress(0);
}

void ExportRunController::restore()
{
    m_host.enableControlsForExport(true);
    // The window's own title comes back, whichever key it was made from; a button without one reads
    // "Start".
    if (PNQButton *button = m_host.startExportBtn())
        button->setContentTitle(m_idleTitle.isEmpty() ? LanguageService::localizedStringForKey("Start")
                                                      : m_idleTitle);
}

void ExportRunController::setProgress(double value)
{
    if (NSProgressView *bar = m_host.exportProgressView())
        bar->setProgress(static_cast<float>(value));
}

void ExportRunController::finished(const ChainedExportJob::Outcome &outcome)
{
    // A later export may have replaced this one; only the running one's end counts.
    const ChainedExportJob *chain = runningChain();
    if (chain && chain->isRunning())
        return;
    m_run.reset();
    // With the host window closed, none of its controls are touched; the run has already been
    // released.
    if (m_host.isExportHostClosed())
        return;
    // Captured before clearing: a finish that arrives after cancel() finds m_running false and
    // m_cancelled true.
    const bool wasRunning = m_running;
    m_running = false;
    restore();
    if (m_cancelled)
        return;
    // Only a success shows a full bar; a failure or a stop never reads as complete.
    const bool succeeded = outcome.status == ChainedExportJob::Outcome::Succeeded;
    // A failure or EndBar::Empty gives 0, and a success with EndBar::Full gives 1. In any other
    // case the bar keeps its last progress value.
    if (!succeeded || m_endBar == EndBar::Empty)
        setProgress(0.0);
    else if (m_endBar == EndBar::Full)
        setProgress(1.0);
    // A cancelled outcome, or one that arrives when no run was marked running, shows neither the
    // finished message nor an alert.
    if (!wasRunning || outcome.status == ChainedExportJob::Outcome::Cancelled)
        return;
    if (succeeded) {
        m_host.showExportFinished(m_runFolder);
    } else {
        m_host.showSimpleAlert(ExportFailureText::text(outcome), 2, true);
    }
}
