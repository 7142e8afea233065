/*
 * Runs the chain as lanes, one per running engine job. launch() starts steps in order while the
 * lane limit, the parallel marks and the idle cores allow, and ends the chain once no lane is
 * left. Each lane's timer polls progress and tries launch() again. Each Start's result comes back
 * through completed(), which closes the job, records the success or passes it to stepFailed(),
 * then calls launch(). A failure that ends the chain is held in m_failure while the other lanes
 * are stopped. Results that arrive after destruction are dropped through the weak copies of
 * m_alive.
 */
#include "toolkit/ChainedExportJob.h"

#include "platform/Dispatch.h"
#include "platform/Format.h"
#include "platform/Log.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The names of the files a job could not read.
QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

// A supplier that never ends is asked no further than this to name what a failed run did not write.
constexpr int kMostStepsNamed = 100000;

} // namespace

// m_alive points at this object; weak copies of it travel with each Start posted to a worker.
ChainedExportJob::ChainedExportJob(std::vector<Step> steps)
    : m_steps(std::move(steps)), m_api(EngineApi::current()),
      m_alive(std::make_shared<ChainedExportJob *>(this))
{
}

ChainedExportJob::ChainedExportJob(StepSupplier supplier)
    : m_supplier(std::move(supplier)), m_api(EngineApi::current()),
      m_alive(std::make_shared<ChainedExportJob *>(this))
{
}

// Cleared first, so a queued result that still locks the pointer during the closes below finds no
// object.
ChainedExportJob::~ChainedExportJob()
{
    *m_alive = nullptr;
    // A Close during Start stops the job; the engine frees it once Start returns.
    for (Lane &lane : m_lanes) {
        if (lane.timer)
            lane.timer->invalidate();
        close(lane.index, lane.handle);
    }
}

void ChainedExportJob::start(std::function<void(const Outcome &)> finish)
{
    m_finish = std::move(finish);
    // Set before launch(), because a first step that fails at set-up ends the chain inside this
    // call, and end() clears it.
    m_running = true;
    launch();
}

void ChainedExportJob::cancel()
{
    if (!m_running)
        return;
    m_cancelled = true;
    stopAll();
}

std::vector<int> ChainedExportJob::runningSteps() const
{
    std::vector<int> indices;
    for (const Lane &lane : m_lanes)
        indices.push_back(lane.index);
    return indices;
}

double ChainedExportJob::stepsDone() const
{
    // For example, three ended steps plus lanes polled at 0.4 and 0.75 give 4.15.
    double done = m_stepsEnded;
    for (const Lane &lane : m_lanes)
        done += lane.fraction;
    return done;
}

void ChainedExportJob::launch()
{
    // A step's own callbacks may lead back here; the outer call goes on with the loop.
    if (m_launching)
        return;
    m_launching = true;
    // A second lane needs the last running step to be marked parallel, at least
    // kIdleCoresForASecondJob idle cores, and a next step that is itself parallel. An unmarked
    // step starts only when no lane runs.
    while (!m_cancelled && !m_failure && int(m_lanes.size()) < kMostAtOnce) {
        if (!m_lanes.empty() &&
            (!m_steps[m_lanes.back().index].parallel || m_api.idleCores() < kIdleCoresForASecondJob))
            break;
        const Step *step = stepAt(m_next);
        if (!step || (!m_lanes.empty() && !step->parallel))
            break;
        // m_next advances even when startStep() fails. stepFailed() has then either counted the
        // failure, so the loop goes on, or set m_failure, which stops it.
        startStep(m_next++);
    }
    m_launching = false;
    // Lanes still running will call launch() again from their completions.
    if (!m_lanes.empty())
        return;
    // Nothing runs and nothing more may start: the end.
    if (m_cancelled) {
        // A cancel wins over any failure; the outcome keeps only the count of failures that were
        // allowed.
        end({Outcome::Cancelled, MEDIA_ERR_STOPPED, {}, m_failures});
    } else if (m_failure) {
        Outcome outcome = *m_failure;
        listOutputs(outcome);
        end(outcome);
    } else if (m_failures > 0) {
        Outcome outcome{Outcome::Failed, m_lastFailure, {}, m_failures, m_lastCause};
        outcome.reason = m_lastReason;
        listOutputs(outcome);
        end(outcome);
    } else {
        end({Outcome::Succeeded, MEDIA_OK, {}});
    }
}

// Indexes below the count come from the list. Exactly the count asks the supplier and appends its
// step. Beyond the count yields null without asking, so the supplier is only ever asked in order.
// The pointer returned is valid only until the next append.
const ChainedExportJob::Step *ChainedExportJob::stepAt(int index)
{
    if (index < stepCount())
        return &m_steps[index];
    Step next;
    if (index > stepCount() || !m_supplier || !m_supplier(index, next))
        return nullptr;
    m_steps.push_back(std::move(next));
    return &m_steps.back();
}

bool ChainedExportJob::startStep(int index)
{
    const bool convert = m_steps[index].kind == Kind::Convert;
    const MEDIA_HANDLE handle = convert ? m_api.convertCreate() : m_api.joinCreate();
    // No handle was created, so nothing is closed; the step fails with MEDIA_ERR_GENERIC and no
    // cause.
    if (!handle) {
        stepFailed(index, MEDIA_ERR_GENERIC, MEDIA_CAUSE_NONE, {});
        return false;
    }
    // A copy: the set-up may append steps, which moves the one it belongs to.
    const auto configure = m_steps[index].configure;
    const SetUp setUp = configure ? configure(handle) : SetUp{};
    if (!setUp.output.isEmpty())
        m_outputs[index] = setUp.output;
    // The cause is read before close(), since it comes from the job's own handle.
    if (setUp.code <= 0) {
        const int cause = causeOf(index, handle);
        close(index, handle);
        stepFailed(index, setUp.code, cause, setUp.message, {}, setUp.endsChain, setUp.reason);
        return false;
    }
    if (m_cancelled || m_failure) { // the set-up's callbacks ended the run meanwhile
        close(index, handle);
        return false;
    }

    Lane lane;
    lane.index = index;
    lane.handle = handle;
    // The timer captures the handle, not a lane reference, because m_lanes moves as lanes are
    // added and removed.
    lane.timer = platform::Timer::scheduled(
        0.2, true, [this, handle](platform::Timer &) { poll(handle); }, m_steps[index].pollMode);
    m_lanes.push_back(lane);

    const auto startCall = convert ? m_api.convertStart : m_api.joinStart;
    // The result is posted back to the main thread and delivered only if the object still exists.
    std::weak_ptr<ChainedExportJob *> alive = m_alive;
    platform::dispatchGlobal([handle, startCall, alive] {
        const int result = startCall(handle);
        platform::dispatchMain([alive, handle, result] {
            const auto self = alive.lock();
            if (self && *self)
                (*self)->completed(handle, result);
        });
    });
    return true;
}

std::vector<ChainedExportJob::Lane>::iterator ChainedExportJob::laneOf(MEDIA_HANDLE handle)
{
    return std::find_if(m_lanes.begin(), m_lanes.end(), [&](const Lane &l) { return l.handle == handle; });
}

void ChainedExportJob::poll(MEDIA_HANDLE handle)
{
    const auto lane = laneOf(handle);
    if (lane == m_lanes.end())
        return;
    const Step &step = m_steps[lane->index];
    const double percent =
        step.kind == Kind::Convert ? m_api.convertGetProgress(handle) : m_api.joinGetProgress(handle);
    // The percent is clamped, so 130 counts as 1.0, and the highest value seen is kept. A lower
    // later poll cannot make stepsDone() go back.
    lane->fraction = std::max(lane->fraction, std::clamp(percent / 100.0, 0.0, 1.0));
    // A copy: the callback may append steps, which moves the one it belongs to.
    if (const auto progress = step.progress)
        progress(percent);
    // Cores may have come free since the last job started.
    if (int(m_lanes.size()) < kMostAtOnce)
        launch();
}

void ChainedExportJob::completed(MEDIA_HANDLE handle, int result)
{
    const auto found = laneOf(handle);
    if (found == m_lanes.end())
        return;
    // Copied before erase(), which invalidates `found`.
    const Lane lane = *found;
    m_lanes.erase(found);
    if (lane.timer)
        lane.timer->invalidate();
    const Step &step = m_steps[lane.index];
    // A convert succeeds only on a result above 0, a join on any result of 0 or more. A result of
    // 0 is therefore a success for a join and a failure for a convert.
    const bool ok = step.kind == Kind::Convert ? result > 0 : result >= 0;
    if (step.kind == Kind::Join && result < 0)
        platform::log("errorcode:%d", result);
    // The results of lanes stopped by a cancel or by another step's failure are closed but neither
    // counted nor reported.
    const bool stopped = m_cancelled || m_failure;
    // Copies: the hook may append steps, which moves the one it belongs to.
    const auto succeeded = step.succeeded;
    const auto ended = step.ended;
    const QStringList inputs = step.inputs;
    if (ok && !stopped && succeeded)
        succeeded(lane.handle);
    const int cause = ok ? int(MEDIA_CAUSE_NONE) : causeOf(lane.index, lane.handle);
    close(lane.index, lane.handle);
    if (!stopped) {
        if (!ok) {
            stepFailed(lane.index, result, cause, {},
                       result == MEDIA_ERR_INPUT ? fileNames(inputs) : QStringList());
        } else {
            m_succeeded.insert(lane.index);
            ++m_stepsEnded;
            if (ended)
                ended(true, result);
        }
    }
    // May start the next steps or, once nothing runs, end the chain.
    launch();
}

void ChainedExportJob::stepFailed(int index, int code, int cause, const QString &message,
                                  const QStringList &unreadable, bool endsChain, const QString &reason)
{
    m_failedCodes[index] = code;
    ++m_stepsEnded;
    // A refusal marked endsChain fails the chain even for a step marked mayFail.
    const bool mayFail = m_steps[index].mayFail && !endsChain;
    const auto ended = m_steps[index].ended;
    if (ended)
        ended(false, code);
    if (!mayFail) {
        // Only the first such failure is kept: once m_failure is set, completed() treats later
        // results as stopped and launch() starts nothing.
        m_failure =
            std::make_unique<Outcome>(Outcome{Outcome::Failed, code, message, m_failures, cause, unreadable});
        m_failure->reason = reason;
        // The steps running beside it are stopped; the chain ends once they are back.
        stopAll();
        return;
    }
    ++m_failures;
    m_lastFailure = code;
    m_lastCause = cause;
    m_lastReason = reason;
}

int ChainedExportJob::causeOf(int index, MEDIA_HANDLE handle) const
{
    const auto cause =
        m_steps[index].kind == Kind::Convert ? m_api.convertGetErrorCause : m_api.joinGetErrorCause;
    return cause ? cause(handle) : int(MEDIA_CAUSE_NONE);
}

void ChainedExportJob::listOutputs(Outcome &outcome)
{
    // The steps the run never reached, as the supplier would have given them.
    while (m_supplier && stepCount() < kMostStepsNamed && stepAt(stepCount())) {
    }
    QStringList written, notWritten;
    int labelled = 0;
    for (int index = 0; index < stepCount(); ++index) {
        const QString &label = m_steps[index].label;
        if (label.isEmpty())
            continue;
        ++labelled;
        const auto output = m_outputs.find(index);
        const auto failed = m_failedCodes.find(index);
        // A step that failed with the outcome's own code is listed by its label alone. One that
        // failed with another code gets its code after the label.
        if (failed != m_failedCodes.end() && failed->second != outcome.code)
            notWritten << label + platform::qformat(" (error:%d)", failed->second);
        else if (!m_succeeded.count(index))
            notWritten << label;
        else if (output != m_outputs.end())
            written << QFileInfo(output->second).fileName();
        else
            written << label;
    }
    // With fewer than two labelled steps the outcome's lists stay empty.
    if (labelled < 2)
        return;
    outcome.written = written;
    outcome.notWritten = notWritten;
}

void ChainedExportJob::stopAll()
{
    for (Lane &lane : m_lanes) {
        if (lane.timer)
            lane.timer->invalidate();
        // Reset, so the destructor and completed() skip the timer of a stopped lane.
        lane.timer.reset();
        if (m_steps[lane.index].kind == Kind::Convert)
            m_api.convertStop(lane.handle);
        else
            m_api.joinStop(lane.handle);
    }
}

void ChainedExportJob::close(int index, MEDIA_HANDLE handle)
{
    const bool convert = m_steps[index].kind == Kind::Convert;
    const int r = convert ? m_api.convertClose(handle) : m_api.joinClose(handle);
    // A close result of 0 or below is only logged; the job counts as closed either way.
    if (r <= 0)
        platform::log(convert ? "apiMediaConvertClose:%d" : "apiMediaJoinClose:%d", r);
}

void ChainedExportJob::end(Outcome outcome)
{
    m_running = false;
    // The finish callback may destroy this object; nothing is touched after it.
    auto finish = std::move(m_finish);
    m_finish = nullptr;
    if (finish)
        finish(outcome);
}
