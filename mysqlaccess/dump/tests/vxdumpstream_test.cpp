/*
 * Tests TVXDumpStream against real files in a temporary folder. They cover blocks written and read
 * back, the exact bytes on disk, the script ExportToFile writes and the mode it gets, how
 * ReadBlock stops on bad or short content, ExportToFile raising while keeping the position, and a
 * length too long for its header.
 */
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/vxdumpstream.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;

namespace {

// Builds a QByteArrayList from C strings, so expected blocks can be written inline.
QByteArrayList lines(std::initializer_list<const char*> items)
{
    QByteArrayList out;
    for (const char* item : items)
        out << QByteArray(item);
    return out;
}

} // namespace

TEST(VXDumpStream, BlocksWrittenReadAndExported)
{
    testsupport::TempFolder dir;
    const QString work = dir.filePath(QStringLiteral("work.dmp"));
    {
        QFile file(work);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        TVXDumpStream stream(file, TVXDumpStream::kDumpHeaderWidth);
        QByteArrayList first = lines({"a", "bc"});
        // With clear false the list is kept, so the same two lines are written again as the second
        // block.
        stream.WriteBlock(first, false);
        EXPECT_EQ(first.size(), 2);
        stream.WriteBlock(first, true);
        EXPECT_TRUE(first.isEmpty());
        QByteArrayList empty;
        // Only a header with length 0 is written, so ReadBlock stops there although a fourth block
        // follows.
        stream.WriteBlock(empty, true); // an empty block reads as the end
        QByteArrayList utf = lines({"\xD0\xB6"});
        stream.WriteBlock(utf, true);

        // ExportToFile must leave the shared file position where writing ended.
        const qint64 end = stream.Position();
        stream.ExportToFile(dir.filePath(QStringLiteral("script.sql")));
        EXPECT_EQ(stream.Position(), end);

        stream.Seek(0);
        QByteArrayList read;
        // 7 is "a" plus CR LF (3 bytes) and "bc" plus CR LF (4 bytes).
        EXPECT_EQ(stream.ReadBlock(read), 7);
        EXPECT_EQ(read, lines({"a", "bc"}));
        EXPECT_EQ(stream.ReadBlock(read), 7);
        // The zero header ends reading; the list is not touched, and the fourth block stays
        // unread.
        EXPECT_EQ(stream.ReadBlock(read), 0);
        EXPECT_EQ(read, lines({"a", "bc"})) << "left as it was";
    }
    // Each header is its length left-aligned in ten columns; the two-byte UTF-8 character plus CR
    // LF gives 4.
    EXPECT_EQ(dir.read(QStringLiteral("work.dmp")),
              QByteArray("7         a\r\nbc\r\n"
                         "7         a\r\nbc\r\n"
                         "0         "
                         "4         \xD0\xB6\r\n"));
    // Unlike ReadBlock, export goes on past the empty block: each block's text is followed by one
    // CR LF, so the empty block becomes a lone CR LF.
    EXPECT_EQ(dir.read(QStringLiteral("script.sql")), QByteArray("a\r\nbc\r\n\r\na\r\nbc\r\n\r\n\r\n\xD0\xB6\r\n\r\n"));
    const QFileDevice::Permissions mode = QFile(dir.filePath(QStringLiteral("script.sql"))).permissions();
    EXPECT_TRUE(mode.testFlag(QFileDevice::ReadOwner));
    // The low byte of Qt's permission flags holds the group and other bits, which must all be
    // clear.
    EXPECT_EQ(mode.toInt() & 0x00FF, 0) << "owner only";
}

TEST(VXDumpStream, ReadBlockEndsOnBadContent)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 length;
    };
    // Length is what ReadBlock returns. For "short text" the header says 30 but only 3 bytes
    // follow. For "header cut to width" the first ten digits are the length and a single byte
    // follows.
    const Case cases[] = {
        {"good block", QByteArray("3         x\r\n"), 3},
        {"empty file", QByteArray(), 0},
        {"short header", QByteArray("3     "), 0},
        {"header not a number", QByteArray("abc       x\r\n"), 0},
        {"zero header", QByteArray("0         x\r\n"), 0},
        {"short text", QByteArray("30        x\r\n"), 0},
        {"header cut to width", QByteArray("12345678901"), 0},
        {"narrow header with blanks", QByteArray(" 3        x\r\n"), 3},
    };
    testsupport::TempFolder dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("f.dmp"));
        ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TVXDumpStream stream(file, TVXDumpStream::kDumpHeaderWidth);
        // The list starts non-empty, so a failed read can be seen to leave it unchanged.
        QByteArrayList read = lines({"before"});
        EXPECT_EQ(stream.ReadBlock(read), c.length) << c.name;
        if (c.length == 0) {
            EXPECT_EQ(read, lines({"before"})) << c.name;
        }
    }
}

TEST(VXDumpStream, ExportRaisesOnBadHeaderAndKeepsPosition)
{
    testsupport::TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("f.dmp"));
    // Exporting from offset 0, the first header claims 1 byte, so only "x" is copied. The next
    // header is then read at offset 11, from "\r\nabc" plus blanks, which trims to "abc" and is
    // not a number.
    ASSERT_TRUE(testsupport::writeFile(path, QByteArray("1         x\r\nabc       ")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TVXDumpStream stream(file, TVXDumpStream::kDumpHeaderWidth);
    // The position starts mid-file, so restoring it differs from rewinding to 0.
    stream.Seek(5);
    EXPECT_THROW(stream.ExportToFile(dir.filePath(QStringLiteral("out.sql"))), std::exception);
    EXPECT_EQ(stream.Position(), 5);
    // This time the failure comes from opening the target, before any block is read.
    EXPECT_THROW(stream.ExportToFile(dir.filePath(QStringLiteral("no/such/folder/out.sql"))), Exception);
    EXPECT_EQ(stream.Position(), 5);
}

TEST(VXDumpStream, LongLengthIsCutToHeaderWidth)
{
    testsupport::TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("f.dmp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    // A two-column header can hold lengths only up to 99.
    TVXDumpStream stream(file, 2);
    QByteArrayList block = lines({"0123456789ABCDEF"}); // 18 bytes: header "18"
    stream.WriteBlock(block, true);
    QByteArrayList big;
    // The text is 122 bytes, but the header keeps only its first two digits, "12".
    big << QByteArray(120, 'x'); // 122 -> "12"
    stream.WriteBlock(big, true);
    stream.Seek(0);
    QByteArrayList read;
    EXPECT_EQ(stream.ReadBlock(read), 18);
    // Reading takes 12 bytes of the second block's text and returns 12.
    EXPECT_EQ(stream.ReadBlock(read), 12);
}
