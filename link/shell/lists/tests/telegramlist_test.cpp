/*
 * Tests how a day folder's telegram list and single telegrams are read. The cases cover which file
 * names become list items and the caption each one gets, and that only regular files are listed or
 * loaded. They also cover the time text, reading and writing the per-file mark, and decoding by
 * byte order mark. Each test builds its files in its own QTemporaryDir. The tests that need marks
 * skip themselves when WriteFileMark cannot set one on the temporary folder.
 */
#include "link/shell/lists/telegramlist.h"

#include "testsupport/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vorlink {
namespace {

// Creates or truncates the file and writes the bytes. A failed open records a fatal failure and
// returns from this helper only, so the calling test goes on but is marked failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Joins caption and file name as "caption=fileName", so one list comparison checks which files
// were listed, in what order, and with which captions.
QStringList captions(const QList<TelegramListItem>& items)
{
    QStringList result;
    for (const TelegramListItem& item : items)
        result << item.caption + u'=' + item.fileName;
    return result;
}

TEST(TelegramList, WhichFilesAndTheirCaptions)
{
    QTemporaryDir dir;
    // Only five of these names are expected in the list. A numeric extension is its own caption
    // (017, 005). For .brk and .SSS the caption is the last three characters before the dot (142,
    // 512). The ARC name keeps its extension (abc). The copy, the name without extension, the
    // .rcv/.tlg kinds and the double extensions must all be left out.
    for (const char* name :
         {"0312141.017", "0312142.brk", "0312143.rcv", "0312143.rcvtlg", "0312144.tlg", "0312144.005", "copied.001",
          "ARC0312145.abc", "noextension1", "0312146.017.tlg", "0312c512.SSS", "0312c512.SSStlg", "0312148.009.TLG"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    // A directory must be left out even though its name would otherwise be listed.
    QDir(dir.path()).mkdir(QStringLiteral("0312147.008"));
    EXPECT_EQ(
        captions(ReadTelegramList(dir.path(), false)),
        (QStringList{QStringLiteral("017=0312141.017"), QStringLiteral("142=0312142.brk"), QStringLiteral("005=0312144.005"),
                     QStringLiteral("512=0312c512.SSS"), QStringLiteral("abc=ARC0312145.abc")}));
    // A folder that does not exist yields an empty list, even when marks are asked for.
    EXPECT_TRUE(ReadTelegramList(dir.filePath(QStringLiteral("missing")), true).isEmpty());
}

// A day folder's list shows only regular files: a link would show a file from
// anywhere, a FIFO would hold the pane. What it left out is named for the journal,
// and a pane asked for such a file reads nothing.
TEST(TelegramList, OnlyRegularFilesAreListedOrShown)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("secret")), "SECRET");
    writeFile(dir.filePath(QStringLiteral("0312141.001")), "x");
    QList<platform::PassedOver> expected;
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        // Each hostile kind gets its own name, 110 plus its enum value, so the expected list below
        // can name kinds by number.
        const QString name = QStringLiteral("0312141.%1").arg(110 + int(kind));
        ASSERT_TRUE(testsupport::makeHostileFile(dir.filePath(name), kind, dir.filePath(QStringLiteral("secret"))));
        const std::optional<QString> shown = LoadTelegramHead(dir.filePath(name), kListPaneReadLimit);
        // Only the huge and the empty file are regular. Each other kind must be refused by the
        // pane's head read and by the single-item read, and reported as passed over.
        const bool regular = kind == testsupport::HostileFile::Huge || kind == testsupport::HostileFile::Empty;
        EXPECT_EQ(shown.has_value(), regular) << testsupport::hostileFileName(kind);
        EXPECT_EQ(ReadTelegramListItem(dir.filePath(name), false).has_value(), regular) << testsupport::hostileFileName(kind);
        if (!regular)
            expected.append({name, {}});
    }
    QList<platform::PassedOver> passedOver;
    // Passing &passedOver collects the skipped names in kHostileFiles order. "secret" is in
    // neither list: it is not passed over, simply not listed.
    const QStringList listed = captions(ReadTelegramList(dir.path(), false, &passedOver));
    EXPECT_EQ(
        listed,
        (QStringList{QStringLiteral("001=0312141.001"), QStringLiteral("115=0312141.115"), QStringLiteral("116=0312141.116")}));
    ASSERT_EQ(passedOver.size(), expected.size());
    for (qsizetype i = 0; i < passedOver.size(); ++i)
        EXPECT_EQ(passedOver[i].name, expected[i].name);
    // The test takes 0312141.115 as the huge file. Its head read is cut at kListPaneReadLimit and
    // ends with an ellipsis, while the full text load refuses it outright.
    EXPECT_TRUE(LoadTelegramHead(dir.filePath(QStringLiteral("0312141.115")), kListPaneReadLimit)->contains(u'…'));
    EXPECT_EQ(LoadTelegramText(dir.filePath(QStringLiteral("0312141.115"))), std::nullopt);
}

TEST(TelegramList, TimeTextAndMarks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0312141.017"));
    writeFile(path, "x");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // 07:08:09 is chosen so that the expected text shows the hour without a leading zero:
    // "7:08:09".
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 3, 12), QTime(7, 8, 9)), QFileDevice::FileModificationTime));
    file.close();
    writeFile(dir.filePath(QStringLiteral("ARC0312142.018")), "x");

    QList<TelegramListItem> items = ReadTelegramList(dir.path(), true);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].time, QStringLiteral("7:08:09"));
    // Without extended attribute support the rest cannot run, so the test is skipped rather than
    // failed.
    if (!WriteFileMark(path, true))
        GTEST_SKIP() << "the temporary folder takes no user extended attributes";
    items = ReadTelegramList(dir.path(), true);
    EXPECT_EQ(items[0].marked, true);
    EXPECT_EQ(items[1].marked, std::nullopt); // a file taken over carries no mark
    // Clearing a mark that is already clear must also succeed.
    EXPECT_TRUE(WriteFileMark(path, false));
    EXPECT_TRUE(WriteFileMark(path, false));
    EXPECT_EQ(ReadFileMark(path), false);
    // When marks are not asked for, an item carries no mark value at all, not false.
    EXPECT_EQ(ReadTelegramList(dir.path(), false)[0].marked, std::nullopt);
}

TEST(TelegramList, MarkingGivesTheOwnerWriteBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0312141.017"));
    writeFile(path, "x");
    // The file is made owner-read-only first, so the check below shows that WriteFileMark itself
    // gives the owner write permission back.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    if (!WriteFileMark(path, true))
        GTEST_SKIP() << "the temporary folder takes no user extended attributes";
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::WriteOwner);
}

// A mark goes on the telegram's own file only: through a link put in its place
// the file elsewhere gets none, and the link reads as unmarked.
TEST(TelegramList, AMarkNeverGoesThroughALink)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QString link = dir.filePath(QStringLiteral("0312141.017"));
    writeFile(elsewhere, "x");
    // Setting and then clearing the mark probes attribute support and leaves the real file
    // explicitly unmarked, so a false read below means the write through the link changed nothing.
    if (!WriteFileMark(elsewhere, true) || !WriteFileMark(elsewhere, false))
        GTEST_SKIP() << "the temporary folder takes no user extended attributes";
    ASSERT_TRUE(QFile::link(elsewhere, link));
    EXPECT_FALSE(WriteFileMark(link, true));
    EXPECT_EQ(ReadFileMark(elsewhere), false);
    ASSERT_TRUE(WriteFileMark(elsewhere, true));
    // Through the link the mark only has to read as not true; false and no value both pass.
    EXPECT_NE(ReadFileMark(link), true);
    EXPECT_FALSE(WriteFileMark(link, false));
    EXPECT_EQ(ReadFileMark(elsewhere), true);
}

TEST(TelegramList, RefusedMarks)
{
    // /proc takes no user attributes; a missing file neither.
    EXPECT_FALSE(WriteFileMark(QStringLiteral("/proc/self/status"), true));
    // A missing file refuses the write, and its read gives no value rather than false.
    EXPECT_FALSE(WriteFileMark(QStringLiteral("/no/such/file"), true));
    EXPECT_EQ(ReadFileMark(QStringLiteral("/no/such/file")), std::nullopt);
}

TEST(TelegramList, TextByByteOrderMark)
{
    QTemporaryDir dir;
    // The UTF-16 cases pass their length because their bytes contain zeros that would end a C
    // string early. All three encodings must decode to the same text.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"ansi", QByteArray("\xD2\xCB\xC3 4")},
        {"utf16le", QByteArray("\xFF\xFE\x22\x04\x1B\x04\x13\x04 \x00\x34\x00", 12)},
        {"utf16be", QByteArray("\xFE\xFF\x04\x22\x04\x1B\x04\x13\x00 \x00\x34", 12)},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        EXPECT_EQ(LoadTelegramText(path), QStringLiteral("ТЛГ 4")) << c.name;
    }
    // A missing file gives no text at all, which differs from an empty one.
    EXPECT_EQ(LoadTelegramText(dir.filePath(QStringLiteral("missing"))), std::nullopt);
}

} // namespace
} // namespace vorlink
