#include "importplugin/workfile.h"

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

} // namespace
