#pragma once
// Why a job failed, as the user can act on it (MediaErrorCause): no room on the disk, a folder that may
// not be written, a source that cannot be read...
//
// The code that sees a file or library call fail notes its cause with note(); the notes go to the
// Recorder that the calling thread runs under (an engine call of a job sets one up), and are dropped on
// threads with none. Of the notes made during one call, the first of each side counts (the output's,
// the source's, the others): what fails after it follows from it, and a source's damaged packet that
// was skipped does not explain a full disk. causeOf() then picks the note that fits the call's result.
#include "media/MediaEngine.h"

namespace engine {

class ErrorCause
{
public:
    // Records `cause` for the calling thread's recorder, unless one of its side came first.
    static void note(MediaErrorCause cause);

    // The cause of a failed create, write, close or rename of the output, from its errno.
    static MediaErrorCause ofOutputErrno(int err);
    // The cause of a failed open or read of a source, from its errno.
    static MediaErrorCause ofInputErrno(int err);
    // The cause of a failed FFmpeg call (an AVERROR) made while reading (MEDIA_ERR_INPUT), writing
    // (MEDIA_ERR_OUTPUT) or otherwise (`side`, the code the failure is reported with); NONE when it
    // tells nothing.
    static MediaErrorCause ofAvError(int averror, int side);
    // What a result code says by itself (see MediaEngine.h).
    static MediaErrorCause ofResult(int result);

    // Collects the calling thread's notes while it lives; recorders nest (the inner one collects).
    class Recorder
    {
    public:
        Recorder();
        ~Recorder();
        Recorder(const Recorder &) = delete;
        Recorder &operator=(const Recorder &) = delete;

        // The cause of a call that returned `result`: the note that fits it, else what the result says;
        // NONE for a success.
        MediaErrorCause causeOf(int result) const;

    private:
        friend class ErrorCause;
        Recorder *m_outer;
        MediaErrorCause m_output = MEDIA_CAUSE_NONE;
        MediaErrorCause m_input = MEDIA_CAUSE_NONE;
        MediaErrorCause m_other = MEDIA_CAUSE_NONE;
    };
};

} // namespace engine
