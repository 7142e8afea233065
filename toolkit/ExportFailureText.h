#pragma once
// The one text a tool window shows when an export fails: "error:%d" with the engine's code, on the next
// line why, in the user's language (the engine's MediaErrorCause; nothing when it gave none), then what
// the failing step added (the source files it could not read), and for a run of several outputs what
// was written and what was not. Long lists name their first files and count the rest, so the alert
// stays readable. Main thread (it reads the language tables).
#include "toolkit/ChainedExportJob.h"

#include <QString>
#include <QStringList>

class ExportFailureText
{
public:
    // Names a list shows before it counts the rest.
    static constexpr int kMostNamed = 5;

    // The localisation key of a cause's text; empty for MEDIA_CAUSE_NONE or a value it does not know.
    static QString causeKey(int cause);
    // The alert's text for a failure.
    static QString text(int code, int cause, const QString &detail = {}, const QStringList &written = {},
                        const QStringList &notWritten = {});
    // The text of a failed run: its set-up's own message if it gave one, else its code, its cause (the
    // set-up's reason when it gave one, else the engine's) and the inputs it could not read; then what was
    // written and what was not.
    static QString text(const ChainedExportJob::Outcome &outcome);
    // `names` joined by ", ", the first kMostNamed of them and a count of the rest; each name is a
    // bidirectional isolate (U+2068 ... U+2069), so it reads whole in a right-to-left sentence too.
    static QString nameList(const QStringList &names);

private:
    // "Files written: 3 of 7.", then the names of each kind.
    static QString outputLines(const QStringList &written, const QStringList &notWritten);
};
