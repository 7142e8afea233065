#pragma once
// What conversion and join jobs share: the stop flag that the main thread sets while Start runs on a
// worker, the rule that a job runs once, and the cause of the job's last failure.
#include "engine/DeferredRelease.h"
#include "engine/ErrorCause.h"
#include "engine/JobTable.h"

#include <atomic>
#include <functional>
#include <memory>

namespace engine {

class EngineJob : public EngineObject
{
public:
    // Gives the job's memory back to the system (see ProcessMemory).
    ~EngineJob() override;

    // Makes a running start() return MEDIA_ERR_STOPPED promptly and wakes blocked I/O. Any thread.
    void stop() { m_stop.store(true); }
    const std::atomic<bool> &stopFlag() const { return m_stop; }

    // Runs one engine call of the job, collecting the causes its failures note (ErrorCause): a call
    // that fails leaves its cause for errorCause(); Start (`start`) always leaves its own, NONE after a
    // success or a stop. `failed` tells a failure from the call's result.
    template <class Call, class Failed> int recordCause(Call call, Failed failed, bool start = false)
    {
        ErrorCause::Recorder recorder;
        const int result = call();
        if (start || failed(result))
            m_cause.store(failed(result) ? recorder.causeOf(result) : MEDIA_CAUSE_NONE);
        return result;
    }
    template <class Call> int recordCause(Call call, bool start = false)
    {
        return recordCause(
            call, [](int result) { return result < 0; }, start);
    }
    // A MediaErrorCause (see recordCause). Any thread.
    int errorCause() const { return m_cause.load(); }

protected:
    // `kind` names the job in log lines ("conversion", "join").
    explicit EngineJob(const char *kind) : m_kind(kind) {}

    // Runs `pipeline` the first time only, and only when the job is `ready` (MEDIA_ERR_ARGUMENT
    // otherwise). MEDIA_OK on success; a job stopped before or while it ran answers MEDIA_ERR_STOPPED.
    int runOnce(bool ready, const std::function<int()> &pipeline);

    // runOnce() for a pipeline object (run(), discardOutput()). A stopped one removes its temporary
    // output at once and is freed on the release thread: Start does not wait for its encoders' and
    // decoders' worker threads to close.
    template <class Pipeline> int runPipelineOnce(bool ready, std::unique_ptr<Pipeline> pipeline)
    {
        return runOnce(ready, [&] {
            int result = pipeline->run();
            if (m_stop) {
                pipeline->discardOutput();
                DeferredRelease::release(std::move(pipeline));
            }
            return result;
        });
    }

private:
    const char *m_kind;
    bool m_started = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_cause{MEDIA_CAUSE_NONE};
};

} // namespace engine
