/*
 * Checks how the editor reads and prepares text. ReadEditorFile turns a path into an EditorFile
 * with a status, the decoded text and a refusal message. It decodes by byte order mark or code
 * page, and it refuses oversized files and anything that is not a regular file. CutTelegramFrame
 * and ReceivedTextForEditor strip the frame from received text. ReadCipherFile follows its own
 * size rule. EditorStateOf and WrapEditorLine decide whether sending is enabled, the word count
 * and where a line breaks.
 */
#include "link/shell/editor/editorloading.h"
#include "link/shell/editor/editorstate.h"

#include "platform/codepage.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"

#include <gtest/gtest.h>

namespace vorlink {
namespace {

TEST(EditorLoadingTest, ReadsByByteOrderMarkOrCodePage)
{
    testsupport::TempFolder dir;
    const QString text = QStringLiteral("ТЕКСТ");
    // Each UTF-16 buffer starts with its byte order mark, then takes every code unit low byte
    // first (le) or high byte first (be), so a unit 0x0422 adds 22 04 to one and 04 22 to the
    // other.
    QByteArray utf16le("\xFF\xFE", 2), utf16be("\xFE\xFF", 2);
    for (const QChar c : text) {
        utf16le += char(c.unicode() & 0xFF);
        utf16le += char(c.unicode() >> 8);
        utf16be += char(c.unicode() >> 8);
        utf16be += char(c.unicode() & 0xFF);
    }
    // Only three of the five encodings carry a mark, so the 1251 and 866 cases must be told apart
    // by ReadEditorFile from the bytes alone.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"le", utf16le},
        {"be", utf16be},
        {"utf8", "\xEF\xBB\xBF" + text.toUtf8()},
        {"1251", platform::fromUnicode(text, platform::CodePage::Cp1251)},
        {"866", platform::fromUnicode(text, platform::CodePage::Cp866)},
    };
    for (const auto& c : cases) {
        // Every case writes its own file name, so no case reads bytes left by another.
        ASSERT_TRUE(dir.write(QString::fromLatin1(c.name), c.bytes));
        const EditorFile file = ReadEditorFile(dir.filePath(QString::fromLatin1(c.name)));
        EXPECT_EQ(file.status, EditorFile::Status::Read) << c.name;
        EXPECT_EQ(file.text, text) << c.name;
    }
    // A path that does not exist gives Unreadable, not an empty Read.
    EXPECT_EQ(ReadEditorFile(dir.filePath(QStringLiteral("missing"))).status, EditorFile::Status::Unreadable);
}

// A file larger than any telegram is refused, not loaded to hold the window.
TEST(EditorLoadingTest, LargeFileIsRefused)
{
    testsupport::TempFolder dir;
    // The limit is inclusive: exactly kMaxEditorFile bytes load whole, one byte more gives
    // TooLarge.
    ASSERT_TRUE(dir.write(QStringLiteral("edge"), QByteArray(kMaxEditorFile, 'A')));
    ASSERT_TRUE(dir.write(QStringLiteral("over"), QByteArray(kMaxEditorFile + 1, 'A')));
    EXPECT_EQ(ReadEditorFile(dir.filePath(QStringLiteral("edge"))).text.size(), kMaxEditorFile);
    EXPECT_EQ(ReadEditorFile(dir.filePath(QStringLiteral("over"))).status, EditorFile::Status::TooLarge);
}

TEST(EditorLoadingTest, CutsTheFrameOfAWholeTelegram)
{
    // The opening marker goes together with the "0" after it, and the closing marker goes with its
    // two spaces, while the line breaks around it stay.
    EXPECT_EQ(CutTelegramFrame(QStringLiteral("ЗЦЗЦ 012 П\n(1) ТЕКСТ\nНННН  \n")), QStringLiteral("12 П\n(1) ТЕКСТ\n\n"))
        << "the character after the marker goes with it";
    EXPECT_EQ(CutTelegramFrame(QStringLiteral("ТЕКСТ")), QStringLiteral("ТЕКСТ"));
    // ReceivedTextForEditor drops the first line and the closing marker but keeps what follows the
    // marker on its line; a text with no line break gives an empty string.
    EXPECT_EQ(ReceivedTextForEditor(QStringLiteral("ЗАГОЛОВОК\nТЕКСТ\nНННН  X")), QStringLiteral("ТЕКСТ\nX"));
    EXPECT_EQ(ReceivedTextForEditor(QStringLiteral("ОДНА")), QString());
}

// Under 5000 bytes the block comes back whole; at 5000 or more it comes back empty but present;
// only a missing file gives nullopt.
TEST(EditorLoadingTest, CipherFileSizeRule)
{
    testsupport::TempFolder dir;
    const struct {
        qsizetype size;
        qsizetype taken;
    } cases[] = {{0, 0}, {1, 1}, {4999, 4999}, {5000, 0}, {7000, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(dir.write(QStringLiteral("c"), QByteArray(c.size, '#')));
        QString refusal;
        const auto block = ReadCipherFile(dir.filePath(QStringLiteral("c")), refusal);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->size(), c.taken) << c.size;
    }
    QString refusal;
    EXPECT_FALSE(ReadCipherFile(dir.filePath(QStringLiteral("missing")), refusal));
}

// A file the operator picks is loaded only when it is a regular file: a FIFO no
// longer holds the window for good, a link is not followed, and the reason is
// there to be shown.
TEST(EditorLoadingTest, OnlyARegularFileIsLoaded)
{
    testsupport::TempFolder dir;
    ASSERT_TRUE(dir.write(QStringLiteral("outside"), "TEXT"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Empty)
            continue;
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const QString path = dir.filePath(QStringLiteral("picked%1").arg(int(kind)));
        // Kinds that need a target point at "outside", whose text "TEXT" must not show up in the
        // result.
        ASSERT_TRUE(testsupport::makeHostileFile(path, kind, dir.filePath(QStringLiteral("outside"))));
        const EditorFile file = ReadEditorFile(path);
        EXPECT_NE(file.status, EditorFile::Status::Read);
        EXPECT_TRUE(file.text.isEmpty());
        // The oversized kind is refused with the size message; every other kind gets the other
        // refusal prefix.
        EXPECT_TRUE(file.refusal.startsWith(kind == testsupport::HostileFile::Huge ? QStringLiteral("файл больше")
                                                                                   : QStringLiteral("это ")))
            << file.refusal.toStdString();
        QString refusal;
        const auto block = ReadCipherFile(path, refusal);
        // ReadCipherFile treats the oversized kind as it does a large regular file (an empty block
        // with no refusal); the other kinds give nullopt and a refusal.
        EXPECT_EQ(block, kind == testsupport::HostileFile::Huge ? std::optional(QByteArray()) : std::nullopt);
        EXPECT_EQ(refusal.startsWith(QStringLiteral("это ")), kind != testsupport::HostileFile::Huge);
    }
}

TEST(EditorStateTest, SendEnablingWordsAndTheLine63Wrap)
{
    const QString seventeen = QStringLiteral("12345 7890 234567");
    // Counting seventeen characters enables sending and sixteen does not; a non-digit in the index
    // or a 5000-character text also disables it.
    EXPECT_TRUE(EditorStateOf({seventeen, {}, {}}, QStringLiteral("П"), QStringLiteral("680000")).sendEnabled);
    EXPECT_FALSE(EditorStateOf({seventeen.left(16), {}, {}}, QStringLiteral("П"), QStringLiteral("680000")).sendEnabled);
    EXPECT_FALSE(EditorStateOf({seventeen, {}, {}}, QStringLiteral("П"), QStringLiteral("68000_")).sendEnabled);
    EXPECT_FALSE(EditorStateOf({QString(5000, u'A'), {}, {}}, QStringLiteral("П"), QStringLiteral("680000")).sendEnabled);
    // Two texts of 9 and 8 characters enable sending together, though neither would alone.
    EXPECT_TRUE(EditorStateOf({QStringLiteral("123456789"), QStringLiteral("12345678"), {}}, QStringLiteral("П"),
                              QStringLiteral("680000"))
                    .sendEnabled)
        << "the three texts count together";
    // Three words in the text plus the one in the third text give 4; with category "ПК" the word
    // count is zero.
    EXPECT_EQ(EditorStateOf({seventeen, {}, QStringLiteral("ИВАНОВ")}, QStringLiteral("П"), QStringLiteral("1")).wordCount, 4);
    EXPECT_FALSE(EditorStateOf({seventeen, {}, {}}, QStringLiteral("ПК"), QStringLiteral("1")).wordCount);

    // A 63-character line needs no wrap and a 64th character moves to a new line; a break inside
    // the last spaces drops them, so 60 A, three spaces and BCDE split into the 60 A and "BCDE".
    EXPECT_FALSE(WrapEditorLine(QString(63, u'A')));
    EXPECT_EQ(WrapEditorLine(QString(64, u'A')), (QStringList{QString(63, u'A'), QStringLiteral("A")}));
    EXPECT_EQ(WrapEditorLine(QString(60, u'A') + QStringLiteral("   BCDE")),
              (QStringList{QString(60, u'A'), QStringLiteral("BCDE")}));
}

} // namespace
} // namespace vorlink
