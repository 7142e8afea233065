/*
 * Turns system errors, FFmpeg errors and engine result codes into causes the user can act on, and
 * keeps a per-thread chain of Recorders. note() files a cause into the innermost recorder's
 * output, input or other slot, and the first note of each slot wins. causeOf() later picks the
 * slot that fits the call's result, else falls back to ofResult(). Each recorder restores the one
 * it replaced, so recorders on one thread must end in the reverse order they began.
 */
#include "engine/ErrorCause.h"

#include "engine/FFmpeg.h"

#include <cerrno>

namespace engine {

namespace {

// The innermost recorder of this thread; while it is null, note() drops every cause.
thread_local ErrorCause::Recorder *t_recorder = nullptr;

// Relies on the output causes lying together in the enumeration, from DISK_FULL to WRITE_FAILED; a
// new output cause outside that span would be filed as another side.
bool isOutputSide(MediaErrorCause cause)
{
    return cause >= MEDIA_CAUSE_DISK_FULL && cause <= MEDIA_CAUSE_WRITE_FAILED;
}

// As isOutputSide(), for the source causes between SOURCE_MISSING and SOURCE_DAMAGED.
bool isInputSide(MediaErrorCause cause)
{
    return cause >= MEDIA_CAUSE_SOURCE_MISSING && cause <= MEDIA_CAUSE_SOURCE_DAMAGED;
}

// AVERROR(e) of a system error number (FFmpeg's own errors are tags far below these).
bool isErrno(int averror)
{
    // For example AVERROR(ENOENT) is -ENOENT, a small negative number inside this range.
    return averror < 0 && averror > -4096;
}

} // namespace

// Pushes itself onto the thread's chain, remembering the recorder it hides.
ErrorCause::Recorder::Recorder() : m_outer(t_recorder)
{
    t_recorder = this;
}

ErrorCause::Recorder::~Recorder()
{
    t_recorder = m_outer;
}

MediaErrorCause ErrorCause::Recorder::causeOf(int result) const
{
    switch (result) {
    case MEDIA_ERR_OUTPUT:
        return m_output != MEDIA_CAUSE_NONE ? m_output : MEDIA_CAUSE_WRITE_FAILED;
    case MEDIA_ERR_INPUT:
        return m_input != MEDIA_CAUSE_NONE ? m_input : MEDIA_CAUSE_SOURCE_UNREADABLE;
    // With nothing noted on the source side this gives NONE, the same as a success.
    case 0: // a call that hands out an id (a join's clip) and refused it: its source's cause, if any
        return m_input;
    case MEDIA_ERR_GENERIC:
        // A failure of the output's disk that some step reported without its own code.
        return m_output;
    default:
        return ofResult(result);
    }
}

void ErrorCause::note(MediaErrorCause cause)
{
    Recorder *recorder = t_recorder;
    if (!recorder || cause == MEDIA_CAUSE_NONE)
        return;
    // Which slot a cause takes follows from its place in the enumeration alone, whatever call
    // noted it.
    MediaErrorCause &slot = isOutputSide(cause)  ? recorder->m_output
                            : isInputSide(cause) ? recorder->m_input
                                                 : recorder->m_other;
    // A later note of the same side is kept out, since it follows from the first.
    if (slot == MEDIA_CAUSE_NONE)
        slot = cause;
}

MediaErrorCause ErrorCause::ofOutputErrno(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return MEDIA_CAUSE_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS:
        return MEDIA_CAUSE_FOLDER_NOT_WRITABLE;
    case ENOENT:
    case ENOTDIR:
        return MEDIA_CAUSE_FOLDER_MISSING;
    case EEXIST:
        return MEDIA_CAUSE_OUTPUT_EXISTS;
    case EFBIG:
        return MEDIA_CAUSE_FILE_TOO_LARGE;
    case ENAMETOOLONG:
        return MEDIA_CAUSE_NAME_TOO_LONG;
    case ENOMEM:
        return MEDIA_CAUSE_NO_MEMORY;
    default:
        return MEDIA_CAUSE_WRITE_FAILED;
    }
}

MediaErrorCause ErrorCause::ofInputErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return MEDIA_CAUSE_SOURCE_MISSING;
    case ENOMEM:
        return MEDIA_CAUSE_NO_MEMORY;
    default:
        return MEDIA_CAUSE_SOURCE_UNREADABLE;
    }
}

MediaErrorCause ErrorCause::ofAvError(int averror, int side)
{
    switch (averror) {
    case AVERROR(ENOMEM):
        return MEDIA_CAUSE_NO_MEMORY;
    case AVERROR_ENCODER_NOT_FOUND:
    case AVERROR_MUXER_NOT_FOUND:
        return MEDIA_CAUSE_NO_ENCODER;
    case AVERROR(ENOSPC):
    case AVERROR(EDQUOT):
    case AVERROR(EROFS):
    case AVERROR(EFBIG):
        // These system errors can only come from the output's disk, whichever side reported them.
        return ofOutputErrno(AVUNERROR(averror)); // only ever the output's disk
    case AVERROR_EXIT:
    // A stop and an argument error say nothing the user can act on.
    case AVERROR(EINVAL):
        return MEDIA_CAUSE_NONE;
    default:
        break;
    }
    if (side == MEDIA_ERR_OUTPUT)
        return isErrno(averror) ? ofOutputErrno(AVUNERROR(averror)) : MEDIA_CAUSE_NONE;
    if (side == MEDIA_ERR_INPUT)
        return isErrno(averror) ? ofInputErrno(AVUNERROR(averror)) : MEDIA_CAUSE_SOURCE_DAMAGED;
    return MEDIA_CAUSE_NONE;
}

MediaErrorCause ErrorCause::ofResult(int result)
{
    switch (result) {
    case MEDIA_ERR_OUTPUT:
        return MEDIA_CAUSE_WRITE_FAILED;
    case MEDIA_ERR_INPUT:
        return MEDIA_CAUSE_SOURCE_UNREADABLE;
    case MEDIA_ERR_ENCODER:
        return MEDIA_CAUSE_NO_ENCODER;
    case MEDIA_ERR_NO_MEMORY:
        return MEDIA_CAUSE_NO_MEMORY;
    case MEDIA_ERR_NOTHING_IN_RANGE:
        return MEDIA_CAUSE_NOTHING_IN_RANGE;
    default:
        return MEDIA_CAUSE_NONE;
    }
}

} // namespace engine
