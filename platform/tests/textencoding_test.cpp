/*
 * Checks that text is encoded and decoded both ways in every supported encoding, with or without a
 * byte order mark, and that a mark found in the bytes outranks the encoding asked for. A failure
 * keeps the offset, line and value of the first bad byte or unfit character, and fault() words
 * them into the sentence the user sees. decodeAsking shows that sentence through a ScriptedUi and
 * asks for an encoding only when the bytes are neither UTF-8 nor marked. The file-type helpers
 * offer each dialog filter type once per encoding and map a chosen index back to type and
 * encoding.
 */
#include "platform/textencoding.h"

#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Holds all three line breaks (\r\n, a lone \n and a trailing lone \r) with Cyrillic and a comma,
// so an exact round trip proves breaks are kept as they are and not rewritten.
const QString kText = QStringLiteral("id,t\r\n1,Привет, мир\nЁё\r");

struct Form {
    TextEncoding encoding;
    const char* hex; // "Привет" in it
};

// One entry per encoding under test; the two UTF-16 forms differ only in the order of the two
// bytes of each unit.
const Form kForms[] = {
    {TextEncoding::Utf8, "d09fd180d0b8d0b2d0b5d182"},
    {TextEncoding::Cp1251, "cff0e8e2e5f2"},
    {TextEncoding::Koi8r, "f0d2c9d7c5d4"},
    {TextEncoding::Cp866, "8fe0a8a2a5e2"},
    {TextEncoding::Utf16LE, "1f0440043804320435044204"},
    {TextEncoding::Utf16BE, "041f04400438043204350442"},
};

} // namespace

TEST(TextEncoding, EveryEncodingBothWaysWithAndWithoutMark)
{
    for (const Form& form : kForms) {
        SCOPED_TRACE(encodingName(form.encoding).toStdString());
        // Encoded without a mark, so the bytes are the word alone and must equal the table's hex.
        EXPECT_EQ(encodeText(QStringLiteral("Привет"), form.encoding, false).bytes.toHex(), form.hex);
        // The lower-cased display name must map back to the same encoding, so names are matched
        // without regard to case.
        EXPECT_EQ(encodingNamed(encodingName(form.encoding).toLower()), form.encoding);
        for (const bool bom : {false, true}) {
            const EncodedText encoded = encodeText(kText, form.encoding, bom);
            ASSERT_TRUE(encoded.ok());
            const DecodedText decoded = decodeText(encoded.bytes, form.encoding);
            ASSERT_TRUE(decoded.ok()) << decoded.fault().toStdString();
            EXPECT_EQ(decoded.text, kText);
            EXPECT_EQ(decoded.encoding, form.encoding);
            // Only the Unicode forms have a mark.
            const bool unicode = form.encoding == TextEncoding::Utf8 || form.encoding == TextEncoding::Utf16LE
                || form.encoding == TextEncoding::Utf16BE;
            // Asking for a mark with a code page writes none, so decoding reports a mark only for
            // the Unicode forms.
            EXPECT_EQ(decoded.bom, bom && unicode);
            // Encoding again with what decoding reported must give the very same bytes, so text
            // read and written unchanged keeps its form and its mark.
            EXPECT_EQ(encodeText(decoded.text, decoded.encoding, decoded.bom).bytes, encoded.bytes);
        }
    }
}

TEST(TextEncoding, MarkDeclaresOverTheChoice)
{
    // Only the first mark is the file's; a second is a character of the text.
    const DecodedText twice = decodeText(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx"), TextEncoding::Utf8);
    // Only the first EF BB BF is the mark; the second stays in the text as U+FEFF, and encoding
    // with a mark gives back all the original bytes.
    EXPECT_EQ(twice.text, QStringLiteral("\uFEFFx"));
    EXPECT_EQ(encodeText(twice.text, TextEncoding::Utf8, true).bytes, QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx"));

    const QByteArray utf16 = encodeText(kText, TextEncoding::Utf16BE, true).bytes;
    // The UTF-16BE mark outranks the Cp1251 asked for, and the reported encoding is the one the
    // mark names.
    const DecodedText decoded = decodeText(utf16, TextEncoding::Cp1251);
    EXPECT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.encoding, TextEncoding::Utf16BE);
    EXPECT_EQ(decoded.text, kText);
}

TEST(TextEncoding, FirstByteThatIsNoTextIsNamedWithLineAndOffset)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
        qsizetype offset;
        int line;
    };
    const QByteArray cp1251 = QByteArray("\"id\",\"t\"\r\n\"1\",\"") + QByteArray::fromHex("cff0e8e2e5f2") + "\"\r\n";
    const Case cases[] = {
        {"code page bytes as UTF-8", cp1251, TextEncoding::Utf8, 15, 2},
        {"after the UTF-8 mark",
         QByteArray("\xEF\xBB\xBF"
                    "a\nb\rc\xFF"),
         TextEncoding::Utf8, 8, 3},
        {"overlong", QByteArray("a\xC0\x80"), TextEncoding::Utf8, 1, 1},
        {"overlong of three", QByteArray("a\xE0\x80\x80"), TextEncoding::Utf8, 1, 1},
        {"surrogate half", QByteArray("a\r\n\xED\xA0\x80"), TextEncoding::Utf8, 3, 2},
        {"beyond U+10FFFF", QByteArray("\xF4\x90\x80\x80"), TextEncoding::Utf8, 0, 1},
        {"cut short at the end", QByteArray("ab\xD0"), TextEncoding::Utf8, 2, 1},
        {"empty byte of 1251", QByteArray("x\n\x98"), TextEncoding::Cp1251, 2, 2},
        {"odd UTF-16 length", QByteArray("a\0\n\0b", 5), TextEncoding::Utf16LE, 4, 2},
        {"lone low half", QByteArray("\0a\xDC\x00", 4), TextEncoding::Utf16BE, 2, 1},
        {"high half without its low", QByteArray("\xFF\xFE\x3D\xD8\x61\x00", 6), TextEncoding::Utf8, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText decoded = decodeText(c.bytes, c.encoding);
        // A failed decode keeps no partial text.
        ASSERT_FALSE(decoded.ok());
        EXPECT_TRUE(decoded.text.isEmpty());
        EXPECT_EQ(decoded.badOffset, c.offset);
        EXPECT_EQ(decoded.badLine, c.line);
        // badByte is the byte found at badOffset itself.
        EXPECT_EQ(decoded.badByte, static_cast<unsigned char>(c.bytes[c.offset]));
        EXPECT_TRUE(decoded.fault().contains(QStringLiteral("line %1, byte offset %2").arg(c.line).arg(c.offset)))
            << decoded.fault().toStdString();
    }
    // The full wording gives the byte in upper-case hex, its line and offset, and the encoding
    // that refused it.
    EXPECT_EQ(decodeText(cp1251, TextEncoding::Utf8).fault(),
              QStringLiteral("byte 0xCF at line 2, byte offset 15 is no UTF-8 text"));
    // A NUL is a character like any other where the encoding was chosen.
    EXPECT_EQ(decodeText(QByteArray("x\0", 2), TextEncoding::Koi8r).text, QString::fromUtf16(u"x\0", 2));
}

TEST(TextEncoding, CharacterACodePageCannotHoldIsNamed)
{
    const EncodedText encoded = encodeText(QStringLiteral("a\r\nb\n€"), TextEncoding::Koi8r, false);
    EXPECT_FALSE(encoded.ok());
    EXPECT_TRUE(encoded.bytes.isEmpty());
    EXPECT_EQ(encoded.unfitAt, 5);
    EXPECT_EQ(encoded.unfitLine, 3);
    // The same sign fits Cp1251, so whether it is refused depends on the code page.
    EXPECT_TRUE(encodeText(QStringLiteral("€"), TextEncoding::Cp1251, false).ok());
}

TEST(TextEncoding, AsksForTheEncodingOfBytesThatAreNoUtf8)
{
    const QByteArray cp1251 = QByteArray::fromHex("cff0e8e2e5f2");
    const QByteArray koi8r = QByteArray::fromHex("f0d2c9d7c5d4");
    {
        testsupport::ScriptedUi ui; // UTF-8 and a declared file ask nothing
        EXPECT_EQ(decodeAsking(ui, QStringLiteral("Open"), QStringLiteral("a.sql"), QByteArray("\xD0\x9F"))->text,
                  QStringLiteral("П"));
        EXPECT_TRUE(ui.lines.isEmpty());
    }
    {
        testsupport::ScriptedUi ui; // the default answer is 1251
        const std::optional<DecodedText> read = decodeAsking(ui, QStringLiteral("Open"), QStringLiteral("a.sql"), cp1251);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text, QStringLiteral("Привет"));
        EXPECT_EQ(read->encoding, TextEncoding::Cp1251);
        // The single logged line is the question, naming where the first non-UTF-8 byte lies.
        ASSERT_EQ(ui.lines.size(), 1);
        EXPECT_TRUE(ui.lines[0].contains(QStringLiteral("line 1, byte offset 0"))) << ui.lines[0].toStdString();
    }
    {
        testsupport::ScriptedUi ui;
        // The answer is taken as an encoding name, here in lower case.
        ui.inputs = {QStringLiteral("koi8-r")};
        EXPECT_EQ(decodeAsking(ui, QStringLiteral("Open"), QStringLiteral("a.sql"), koi8r)->text, QStringLiteral("Привет"));
    }
    {
        testsupport::ScriptedUi ui; // cancelled, or an answer that is no encoding, or no text of it
        ui.inputs = {std::nullopt, QStringLiteral("latin9"), QStringLiteral("Windows-1251")};
        EXPECT_FALSE(decodeAsking(ui, QStringLiteral("Open"), QStringLiteral("a.sql"), cp1251));
        EXPECT_FALSE(decodeAsking(ui, QStringLiteral("Open"), QStringLiteral("a.sql"), cp1251));
        EXPECT_FALSE(decodeAsking(ui, QStringLiteral("Open"), QStringLiteral("a.sql"), QByteArray("\x98")));
        // Five lines: each of the three calls asks once, the unknown name latin9 adds an error,
        // and 0x98, which is not Windows-1251 text, adds the last one. Cancelling adds none.
        ASSERT_EQ(ui.lines.size(), 5);
        EXPECT_TRUE(ui.lines[2].startsWith(QStringLiteral("error"))) << ui.lines[2].toStdString();
        EXPECT_TRUE(ui.lines[4].contains(QStringLiteral("byte 0x98 at line 1, byte offset 0 is no Windows-1251 text")))
            << ui.lines[4].toStdString();
    }
    {
        testsupport::ScriptedUi ui; // NULs in UTF-8 are taken for UTF-16 without its mark
        ui.inputs = {QStringLiteral("UTF-16LE")};
        const QByteArray utf16 = encodeText(QStringLiteral("a\nПривет"), TextEncoding::Utf16LE, false).bytes;
        EXPECT_EQ(decodeAsking(ui, QStringLiteral("Open"), QStringLiteral("a.sql"), utf16)->text, QStringLiteral("a\nПривет"));
        ASSERT_EQ(ui.lines.size(), 1);
        // The first 0x00 is the second byte of the UTF-16 'a', at offset 1.
        EXPECT_TRUE(ui.lines[0].contains(QStringLiteral("byte 0x00 at line 1, byte offset 1"))) << ui.lines[0].toStdString();
    }
    {
        testsupport::ScriptedUi ui; // a mark declares: bytes no text of it are refused without asking
        EXPECT_FALSE(decodeAsking(ui, QStringLiteral("Open"), QStringLiteral("a.sql"), QByteArray("\xEF\xBB\xBF\xCF")));
        ASSERT_EQ(ui.lines.size(), 1);
        EXPECT_TRUE(ui.lines[0].startsWith(QStringLiteral("error")));
    }
}

TEST(TextEncoding, FileTypesInEncodings)
{
    // A filter is pairs of label and pattern separated by '|'. The encoding name goes before the
    // bracketed part of a label, or at its end when there is none; patterns are left alone.
    const QString filter = QStringLiteral("CSV files (*.csv)|*.CSV|Text|*.txt");
    EXPECT_EQ(filterNamingEncoding(filter, TextEncoding::Utf8),
              QStringLiteral("CSV files, UTF-8 (*.csv)|*.CSV|Text, UTF-8|*.txt"));
    const QStringList offered = filterInEncodings(filter).split(u'|');
    const int count = int(kTextEncodings.size());
    // Each of the 2 types is offered once per encoding, and each entry is a label plus a pattern,
    // so the list has 2 × 2 × count items.
    ASSERT_EQ(offered.size(), 2 * 2 * count);
    // The index is 1-based, as a dialog reports it: 1 to count are the first type and count + 1 to
    // 2 × count the second, with encodings in the same order as the labels.
    for (int index = 1; index <= 2 * count; ++index) {
        const EncodedFileType type = encodedFileTypeAt(index);
        EXPECT_EQ(type.typeIndex, index <= count ? 1 : 2) << index;
        EXPECT_EQ(offered[(index - 1) * 2],
                  (index <= count ? QStringLiteral("CSV files, %1 (*.csv)") : QStringLiteral("Text, %1"))
                      .arg(encodingName(type.encoding)));
    }
    EXPECT_EQ(encodedFileTypeAt(1).encoding, TextEncoding::Utf8);
    EXPECT_EQ(encodedFileTypeAt(0).typeIndex, 1); // a dialog that names no type: the first
}

TEST(TextEncoding, OwnFilesAreUtf8Only)
{
    // A UTF-8 mark is dropped from the text.
    EXPECT_EQ(decodeUtf8File(QByteArray("\xEF\xBB\xBFk=\xD0\x96")).text, QStringLiteral("k=Ж"));
    // A UTF-16 mark is not a declaration for these files, so its first byte, 0xFF at offset 0, is
    // the fault.
    const DecodedText utf16 = decodeUtf8File(encodeText(QStringLiteral("k=v"), TextEncoding::Utf16LE, true).bytes);
    EXPECT_FALSE(utf16.ok());
    EXPECT_EQ(utf16.fault(), QStringLiteral("byte 0xFF at line 1, byte offset 0 is no UTF-8 text"));
    EXPECT_EQ(decodeUtf8File(QByteArray("a\nk=\xCF")).fault(),
              QStringLiteral("byte 0xCF at line 2, byte offset 4 is no UTF-8 text"));
}
