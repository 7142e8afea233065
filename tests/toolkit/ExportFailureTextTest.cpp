// The failure alert's text: "error:%d", the engine's cause below it in the user's language, and for a run
// of several outputs what was written and what was not, kept short for long runs.
#include "toolkit/ExportFailureText.h"

#include "services/LanguageService.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// A name as the lists hold it: a bidirectional isolate.
QString isolated(const char *name)
{
    return QChar(0x2068) + QString::fromUtf8(name) + QChar(0x2069);
}

QString localized(const QString &key)
{
    return LanguageService::localizedStringForKey(key);
}

} // namespace

TEST(ExportFailureText, EveryCauseHasATextOfItsOwn)
{
    QSet<QString> texts;
    for (int cause = MEDIA_CAUSE_DISK_FULL; cause <= MEDIA_CAUSE_NOTHING_IN_RANGE; ++cause) {
        SCOPED_TRACE(cause);
        const QString key = ExportFailureText::causeKey(cause);
        ASSERT_FALSE(key.isEmpty());
        EXPECT_NE(localized(key), key) << "the table has no text for it";
        texts.insert(localized(key));
    }
    EXPECT_EQ(texts.size(), MEDIA_CAUSE_NOTHING_IN_RANGE) << "two causes read the same";
    EXPECT_TRUE(ExportFailureText::causeKey(MEDIA_CAUSE_NONE).isEmpty());
    EXPECT_TRUE(ExportFailureText::causeKey(99).isEmpty());
}

TEST(ExportFailureText, TheCodeComesFirstAndTheCauseBelowIt)
{
    EXPECT_EQ(ExportFailureText::text(MEDIA_ERR_OUTPUT, MEDIA_CAUSE_NONE), QStringLiteral("error:-4"));
    EXPECT_EQ(ExportFailureText::text(MEDIA_ERR_OUTPUT, MEDIA_CAUSE_DISK_FULL),
              QStringLiteral("error:-4\nThere is no room left on the disk."));
    EXPECT_EQ(
        ExportFailureText::text(MEDIA_ERR_INPUT, MEDIA_CAUSE_SOURCE_DAMAGED, QStringLiteral("a.mp4, b.mp4")),
        QStringLiteral("error:-3\nThe source file is damaged or incomplete.\na.mp4, b.mp4"));

    // A set-up's own text stands in place of the code; lists still follow it.
    ChainedExportJob::Outcome outcome;
    outcome.status = ChainedExportJob::Outcome::Failed;
    outcome.code = MEDIA_ERR_ARGUMENT;
    outcome.message = QStringLiteral("The picture is too small.");
    EXPECT_EQ(ExportFailureText::text(outcome), outcome.message);
    outcome.written = {QStringLiteral("a.mp4")};
    outcome.notWritten = {QStringLiteral("b.mp4")};
    EXPECT_EQ(ExportFailureText::text(outcome),
              "The picture is too small.\nFiles written: 1 of 2.\nWritten: " + isolated("a.mp4") +
                  "\nNot written: " + isolated("b.mp4"));
}

TEST(ExportFailureText, LongListsNameTheirFirstFilesAndCountTheRest)
{
    QStringList written;
    for (int i = 1; i <= 9; ++i)
        written << QStringLiteral("piece%1.mp4").arg(i);
    const QString text = ExportFailureText::text(MEDIA_ERR_OUTPUT, MEDIA_CAUSE_DISK_FULL, {}, written,
                                                 {QStringLiteral("00:09:00.00 – 00:10:00.00")});
    QStringList named;
    for (int i = 1; i <= 5; ++i)
        named << isolated(qPrintable(QStringLiteral("piece%1.mp4").arg(i)));
    EXPECT_EQ(text, "error:-4\nThere is no room left on the disk.\nFiles written: 9 of 10.\nWritten: " +
                        named.join(", ") +
                        " and 4 more\nNot written: " + isolated("00:09:00.00 – 00:10:00.00"));
}
