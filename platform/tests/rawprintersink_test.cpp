/*
 * Checks that a "file:" target receives each job's raw bytes and that each later job replaces the
 * file, and that an empty target or a path under a missing folder is refused with a non-empty
 * reason.
 */
#include "platform/rawprintersink.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(RawPrinterSink, FileTargetGetsTheJobByteForByteAndEachJobReplacesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.prn"));
    platform::RawPrinterSink sink;
    QString error;
    // The explicit length 9 keeps the embedded NUL byte inside the first job.
    ASSERT_TRUE(sink.Submit(QStringLiteral("file:") + path, QStringLiteral("tlgText"), QByteArray("first\0job", 9), error));
    ASSERT_TRUE(sink.Submit(QStringLiteral("file:") + path, QStringLiteral("tlgText"), QByteArray("\x97\n"), error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the second job's two bytes remain, so a job replaces the file rather than appending to
    // it.
    EXPECT_EQ(file.readAll(), QByteArray("\x97\n"));
}

TEST(RawPrinterSink, RefusedTargetsSayWhy)
{
    QTemporaryDir dir;
    platform::RawPrinterSink sink;
    // The target is first empty, then a file whose parent folders do not exist.
    for (const QString& target : {QString(), QStringLiteral("file:") + dir.filePath(QStringLiteral("no/such/folder/job"))}) {
        QString error;
        EXPECT_FALSE(sink.Submit(target, QStringLiteral("tlgText"), "x", error)) << target.toStdString();
        EXPECT_FALSE(error.isEmpty()) << target.toStdString();
    }
}

} // namespace
