#include "importplugin/workfile.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using ilquent::WorkFile;

TEST(WorkFile, EveryStatementComesBackAsItWasWrittenOnOneLine)
{
    const QList<QByteArray> statements = {
        "insert into t values ('a\\nb') ;",
        "create table `a\nb` (`c\r\nd` int)",
        "insert into `100%0A` values (1) ;",
        "#x %25",
        "",
    };
    WorkFile work;
    ASSERT_TRUE(work.isOpen()) << qPrintable(work.errorText());
    for (const QByteArray& statement : statements)
        ASSERT_TRUE(work.writeLine(statement));
    EXPECT_EQ(work.lineCount(), statements.size());
    ASSERT_TRUE(work.rewind());
    QFile file(work.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("\r\n"), statements.size());     // no break inside a name ends a line
    EXPECT_TRUE(bytes.startsWith(statements[0] + "\r\n")); // a line without one stays as it was
    QByteArray line;
    QList<QByteArray> read;
    while (work.readLine(line))
        read << line;
    EXPECT_EQ(read, statements);
}

} // namespace
