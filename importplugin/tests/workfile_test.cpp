#include "importplugin/workfile.h"

#include "testsupport/files.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using ilquent::WorkFile;

// Statements whose names hold line breaks, a NUL or a percent sign, and an empty
// record, come back as they were written, each whole.
TEST(WorkFile, EveryRecordComesBackAsItWasWritten)
{
    const QList<QByteArray> records = {
        "insert into t values ('a\\nb') ;",
        "create table `a\nb` (`c\r\nd` int)",
        QByteArray("insert into `n\0l` values (1) ;", 30),
        "insert into `100%0A` values (1) ;",
        "",
    };
    WorkFile work;
    ASSERT_TRUE(work.isOpen()) << qPrintable(work.errorText());
    for (const QByteArray& record : records)
        ASSERT_TRUE(work.write(record));
    EXPECT_EQ(work.count(), records.size());
    ASSERT_TRUE(work.rewind());
    QByteArray record;
    QList<QByteArray> read;
    while (work.read(record))
        read << record;
    EXPECT_EQ(read, records);
}

// A killed import's work file is removed when the next one is made; a live one's stays.
TEST(WorkFile, KilledImportsLeaveNothingBehind)
{
    testsupport::TempFolder folder;
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", folder.path().toUtf8());
    ASSERT_TRUE(folder.write(QStringLiteral("dmpAb12Cd"), QByteArray(4096, 'x')));
    ASSERT_TRUE(folder.write(QStringLiteral("dmp.notours"), "x"));
    {
        WorkFile live;
        ASSERT_TRUE(live.isOpen()) << qPrintable(live.errorText());
        EXPECT_EQ(QFileInfo(live.path()).path(), folder.path());
        WorkFile second;
        ASSERT_TRUE(second.isOpen());
        QStringList expected
            = {QStringLiteral("dmp.notours"), QFileInfo(live.path()).fileName(), QFileInfo(second.path()).fileName()};
        expected.sort();
        QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        EXPECT_EQ(names, expected);
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"dmp.notours"});
    qputenv("TMPDIR", saved);
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
}

} // namespace
