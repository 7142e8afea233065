/*
 * Builds the text of a failed export's alert. text(code, cause, ...) stacks newline-separated
 * lines: "error:<code>", then the localized cause when causeKey() knows it, then the caller's
 * detail, then the written and not-written summary from outputLines(). text(Outcome) picks one of
 * three shapes depending on whether the set-up gave a message or a reason. nameList() shortens and
 * direction-isolates file lists inside those lines.
 */
#include "toolkit/ExportFailureText.h"

#include "platform/Format.h"
#include "services/LanguageService.h"

namespace {

QString localized(const char *key)
{
    return LanguageService::localizedStringForKey(QString::fromLatin1(key));
}

} // namespace

// Unlisted values, MEDIA_CAUSE_NONE among them, fall to the default and give an empty key. text()
// then leaves out the cause line.
QString ExportFailureText::causeKey(int cause)
{
    switch (cause) {
    case MEDIA_CAUSE_DISK_FULL:
        return QStringLiteral(VW_KEY("causeDiskFullString"));
    case MEDIA_CAUSE_FOLDER_NOT_WRITABLE:
        return QStringLiteral(VW_KEY("causeFolderNotWritableString"));
    case MEDIA_CAUSE_FOLDER_MISSING:
        return QStringLiteral(VW_KEY("causeFolderMissingString"));
    case MEDIA_CAUSE_OUTPUT_EXISTS:
        return QStringLiteral(VW_KEY("causeOutputExistsString"));
    case MEDIA_CAUSE_FILE_TOO_LARGE:
        return QStringLiteral(VW_KEY("causeFileTooLargeString"));
    case MEDIA_CAUSE_NAME_TOO_LONG:
        return QStringLiteral(VW_KEY("causeNameTooLongString"));
    case MEDIA_CAUSE_WRITE_FAILED:
        return QStringLiteral(VW_KEY("causeWriteFailedString"));
    case MEDIA_CAUSE_SOURCE_MISSING:
        return QStringLiteral(VW_KEY("causeSourceMissingString"));
    case MEDIA_CAUSE_SOURCE_UNREADABLE:
        return QStringLiteral(VW_KEY("causeSourceUnreadableString"));
    case MEDIA_CAUSE_SOURCE_DAMAGED:
        return QStringLiteral(VW_KEY("causeSourceDamagedString"));
    case MEDIA_CAUSE_NO_ENCODER:
        return QStringLiteral(VW_KEY("causeNoEncoderString"));
    case MEDIA_CAUSE_NO_MEMORY:
        return QStringLiteral(VW_KEY("causeNoMemoryString"));
    case MEDIA_CAUSE_NOTHING_IN_RANGE:
        return QStringLiteral(VW_KEY("causeNothingInRangeString"));
    default:
        return {};
    }
}

QString ExportFailureText::nameList(const QStringList &names)
{
    // Each name keeps its own reading order in a right-to-left sentence: a range's times stay in order.
    QStringList isolated;
    // mid() takes at most kMostNamed names, or all of them if there are fewer; an empty list
    // yields an empty string.
    for (const QString &name : names.mid(0, kMostNamed))
        isolated << QChar(0x2068) + name + QChar(0x2069);
    QString list = isolated.join(QStringLiteral(", "));
    // With 8 names, the first 5 are shown and 8 - 5 = 3 is passed to the "more" text.
    if (names.size() > kMostNamed)
        list += QLatin1Char(' ') +
                platform::qformat(localized(VW_KEY("outputsMoreString")), int(names.size()) - kMostNamed);
    return list;
}

QString ExportFailureText::text(int code, int cause, const QString &detail, const QStringList &written,
                                const QStringList &notWritten)
{
    QStringList lines{platform::qformat("error:%d", code)};
    // With no key for the cause, there is no cause line at all, not a blank one.
    if (const QString key = causeKey(cause); !key.isEmpty())
        lines << LanguageService::localizedStringForKey(key);
    if (!detail.isEmpty())
        lines << detail;
    // A single-output failure passes both lists empty, so it gets no summary lines.
    if (!written.isEmpty() || !notWritten.isEmpty())
        lines << outputLines(written, notWritten);
    return lines.join(QLatin1Char('\n'));
}

QString ExportFailureText::outputLines(const QStringList &written, const QStringList &notWritten)
{
    // The summary receives the written count and the total; 3 written and 4 not written gives 3
    // and 7.
    QStringList lines{platform::qformat(localized(VW_KEY("outputsSummaryString")), int(written.size()),
                                        int(written.size() + notWritten.size()))};
    // A list that is empty gets no line of its own.
    if (!written.isEmpty())
        lines << platform::qformat(localized(VW_KEY("outputsWrittenString")), nameList(written));
    if (!notWritten.isEmpty())
        lines << platform::qformat(localized(VW_KEY("outputsNotWrittenString")), nameList(notWritten));
    return lines.join(QLatin1Char('\n'));
}

QString ExportFailureText::text(const ChainedExportJob::Outcome &outcome)
{
    // A set-up reason without a message replaces the engine's cause: MEDIA_CAUSE_NONE is passed so
    // no cause line appears. The unreadable names go on the line after the reason.
    if (outcome.message.isEmpty() && !outcome.reason.isEmpty()) {
        QStringList detail{outcome.reason};
        if (!outcome.unreadable.isEmpty())
            detail << nameList(outcome.unreadable);
        return text(outcome.code, MEDIA_CAUSE_NONE, detail.join(QLatin1Char('\n')), outcome.written,
                    outcome.notWritten);
    }
    // No message and no reason: the engine's cause is used, and the unreadable names become the
    // detail. An empty name list gives an empty detail, which is then skipped.
    if (outcome.message.isEmpty())
        return text(outcome.code, outcome.cause, nameList(outcome.unreadable), outcome.written,
                    outcome.notWritten);
    // A set-up message stands alone, without the error code or cause; only the output summary may
    // follow it.
    QString message = outcome.message;
    if (!outcome.written.isEmpty() || !outcome.notWritten.isEmpty())
        message += QLatin1Char('\n') + outputLines(outcome.written, outcome.notWritten);
    return message;
}
