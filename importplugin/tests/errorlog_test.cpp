#include "importplugin/errorlog.h"

#include "testsupport/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// An error quotes names and the driver's words: whatever they hold, each error is
// one CR LF line of the log, its control characters shown as escapes.
TEST(ErrorLog, EachErrorIsOneLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("odbc2mysql.log"));
    ilquent::ErrorLog log(path);
    ASSERT_TRUE(log.isOpen());
    log.writeLine(platform::JournalLine(QStringLiteral("Table a\r\nb, row 1: \x1b[2J\u2028forged")));
    log.writeLine(platform::JournalLine(QStringLiteral("Table C:\\data\\люди")));
    ASSERT_TRUE(log.commit());
    EXPECT_EQ(testsupport::readFile(path),
              QStringLiteral("Table a\\r\\nb, row 1: \\x1b[2J\\u2028forged\r\n"
                             "Table C:\\data\\люди\r\n")
                  .toUtf8());
}
