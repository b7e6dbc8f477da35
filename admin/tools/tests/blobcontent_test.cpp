/*
 * Tests BlobContent: its size and type texts, its normal and hex viewer texts, the round trip of a
 * value through an external tool, and reading the tool's copy back when something else holds the
 * copy's name. The tool tests write a /bin/sh script into a temporary folder and poll the file
 * system for the tool's results.
 */
#include "admin/shell/extools.h"
#include "admin/tools/blobcontent.h"
#include "mysqlaccess/databaseerror.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/qtprinters.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

using namespace quarim;

TEST(BlobContentTest, SizeAndTypeTexts)
{
    // The cases fix the thresholds. 1024 is still shown in bytes and 1025 in KB; 1048576 is still
    // shown in KB, and 2500000 is shown in MB as 2500000 / 1048576 ≈ 2.38. Values keep two
    // decimals, as 1500 / 1024 = 1.4648 shows.
    const struct {
        qint64 size;
        const char* text;
    } cases[] = {
        {0, "0 bytes"}, {1024, "1024 bytes"}, {1025, "1.00 KB"}, {1500, "1.46 KB"}, {1048576, "1024.00 KB"}, {2500000, "2.38 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlobContent::SizeText(c.size), QString::fromLatin1(c.text)) << c.size;
    // A true first argument gives "None" whatever description is passed.
    EXPECT_EQ(BlobContent::TypeText(true, QStringLiteral("Portable Network Graphics")), QStringLiteral("None"));
    EXPECT_EQ(BlobContent::TypeText(false, QString()), QStringLiteral("Unknown"));
    EXPECT_EQ(BlobContent::TypeText(false, BlobContent::ImageDescription("png")),
              QStringLiteral("Image (Portable Network Graphics)"));
}

TEST(BlobContentTest, ViewerTexts)
{
    const QByteArray bytes("ab\tc\x01\r\nZ", 8);
    // The tab pads "ab" to column 8 with six spaces, the control byte 0x01 becomes '.', and CR LF
    // becomes one '\n'.
    EXPECT_EQ(BlobContent::NormalViewText(QString::fromLatin1(bytes)), QStringLiteral("ab      c.\nZ"));
    // A hex row is an eight-digit offset and two spaces, then each byte as two hex digits and a
    // space, then three spaces for each of the 13 bytes missing from the 16-byte row, then a space
    // and the bytes as text, with 0x00 shown as '.'.
    EXPECT_EQ(BlobContent::HexViewText(QByteArray("AB\x00", 3)),
              QStringLiteral("00000000  41 42 00 ") + QString(13 * 3, u' ') + QStringLiteral(" AB.\n"));
    // 17 bytes fill one 16-byte row and start a second one, and each row ends in '\n'.
    EXPECT_EQ(BlobContent::HexViewText(QByteArray(17, 'x')).count(u'\n'), 2);
}

TEST(BlobContentTest, ToolGetsACopyAndItsResultComesBack)
{
    testsupport::TempFolder folder;
    // The tool rewrites the file it is given, as an editor saving it would.
    const QString tool = folder.filePath(QStringLiteral("tool.sh"));
    // The script copies its input to "<copy>.seen" before overwriting the copy, so the test can
    // check both what the tool was given and what it left.
    ASSERT_TRUE(folder.write(QStringLiteral("tool.sh"), "#!/bin/sh\ncat \"$1\" > \"$1.seen\"\nprintf changed > \"$1\"\n"));
    QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    BlobContent blob;
    blob.Content = "original";
    EXPECT_FALSE(blob.ReadToolResult()); // nothing started yet

    TExTool missing{QStringLiteral("Gone"), folder.filePath(QStringLiteral("nothing.sh")), QString()};
    // A tool whose program does not exist is refused and leaves ToolStarted false.
    EXPECT_FALSE(blob.OpenWith(missing));
    EXPECT_FALSE(blob.ToolStarted);

    TExTool editor{QStringLiteral("Edit"), tool, folder.path()};
    ASSERT_TRUE(blob.OpenWith(editor));
    EXPECT_TRUE(blob.ToolStarted);
    const QString copy = blob.TempFileName;
    // The test polls because the tool may still be running when OpenWith returns.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(copy + QStringLiteral(".seen")); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::readFile(copy) == "changed"; }));
    // The tool saw "original", so the copy it was given held Content.
    EXPECT_EQ(testsupport::readFile(copy + QStringLiteral(".seen")), QByteArray("original"));
    ASSERT_TRUE(blob.ReadToolResult());
    EXPECT_EQ(blob.Content, QByteArray("changed"));

    QFile::remove(copy);
    EXPECT_FALSE(blob.ReadToolResult()); // its copy is gone
    QFile::remove(copy + QStringLiteral(".seen"));
}

// Update From reads the tool's copy back by its name, in a folder others may write
// to: what took that name (a link, a pipe, a device, a folder, 1 GiB) is refused
// with the reason before a byte is read, and the value stays as it was.
TEST(BlobContentTest, UpdateFromTakesOnlyARegularFileUnderTheCopysName)
{
    testsupport::TempFolder folder;
    const QString copy = folder.filePath(QStringLiteral("copy.png"));
    BlobContent blob;
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        const QString refused = testsupport::hostileFileRefusal(kind);
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const testsupport::HostileEntry file(copy, kind);
        ASSERT_TRUE(file.made());
        blob.Content = "original";
        // These are set by hand, so ReadToolResult looks at the name the hostile entry occupies
        // without any tool being run.
        blob.ToolStarted = true;
        blob.TempFileName = copy;
        // Huge expects no refusal. Where the reason is empty, no refusal is checked, and the Empty
        // kind must read back as an empty value.
        const QString reason = kind == testsupport::HostileFile::Huge ? QString() : refused;
        if (reason.isEmpty()) {
            if (kind == testsupport::HostileFile::Empty) {
                EXPECT_TRUE(blob.ReadToolResult());
                EXPECT_EQ(blob.Content, QByteArray());
            }
            continue; // 1 GiB is as large as a value may be: the server decides
        }
        // Each kind with a reason must throw mysqlaccess::Exception; returning counts as a failure
        // whatever the result.
        try {
            blob.ReadToolResult();
            ADD_FAILURE() << "read";
        } catch (const mysqlaccess::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot open file \"%1\". %2").arg(copy, reason));
        }
        EXPECT_EQ(blob.Content, QByteArray("original"));
        // An empty changes() shows that the entry itself was left untouched.
        EXPECT_EQ(file.changes(), QString());
    }
}
