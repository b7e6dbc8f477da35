/*
 * Checks the hex literal writers byte for byte against Qt's own toHex, including every start and
 * length around the sixteen-byte vector step. It then checks that the UTF-8 test and the checking
 * escape pass agree on each input, and that the escape pass turns the seven special bytes into
 * backslash pairs while leaving all others as they are.
 */
#include "common/hexliteral/hexliteral.h"

#include <gtest/gtest.h>

using common::HexDigits;

// The 0x9B and 0xFF bytes need high nibbles above 7, 0x10 0x01 giving 1001 shows the high nibble
// comes first, and the empty case still writes the prefix.
TEST(HexLiteral, TwoDigitsAByteHighNibbleFirst)
{
    const struct {
        QByteArray bytes;
        HexDigits digits;
        QByteArray literal;
    } cases[] = {
        {QByteArray(), HexDigits::Upper, "0x"},
        {QByteArray("\x00\xff\x0a\x9b", 4), HexDigits::Upper, "0x00FF0A9B"},
        {QByteArray("\x00\xff\x0a\x9b", 4), HexDigits::Lower, "0x00ff0a9b"},
        {QByteArray("\x10\x01", 2), HexDigits::Upper, "0x1001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::hexLiteral(c.bytes, c.digits), c.literal) << c.literal.constData();
}

TEST(HexLiteral, EveryByteValueAndAppendingKeepsWhatWasThere)
{
    QByteArray all;
    // All 256 byte values in order, so one literal uses every entry of both digit tables.
    for (int b = 0; b < 256; ++b)
        all += char(b);
    // Appending must leave the text already in out untouched and write after it.
    QByteArray out("insert ");
    common::appendHexLiteral(out, all);
    EXPECT_EQ(out, "insert 0x" + all.toHex().toUpper());
    EXPECT_EQ(common::hexLiteral(all, HexDigits::Lower), "0x" + all.toHex());
    out = "values (";
    // The quoted form swaps the 0x prefix for x' and adds a closing quote after the digits.
    common::appendHexLiteral(out, all, HexDigits::Upper, common::HexForm::Quoted);
    EXPECT_EQ(out, "values (x'" + all.toHex().toUpper() + "'");
    // Every length and starting point around the sixteen bytes done at once.
    for (qsizetype from = 0; from < 17; ++from) {
        // Sizes up to 49 run zero to three sixteen-byte blocks plus every remainder; starts at
        // multiples of 7, from 0 to 112, give unaligned loads, and 112 + 49 = 161 stays inside the
        // 256 bytes.
        for (qsizetype size = 0; size <= 49; ++size) {
            const QByteArray bytes = all.sliced(from * 7, size);
            EXPECT_EQ(common::hexLiteral(bytes), "0x" + bytes.toHex().toUpper()) << from << " " << size;
            EXPECT_EQ(common::hexLiteral(bytes, HexDigits::Lower), "0x" + bytes.toHex()) << from << " " << size;
        }
    }
}

TEST(HexLiteral, WellFormedUtf8)
{
    // Refused inputs reach each branch of the length check: bad lead, lone continuation,
    // truncation, overlong forms, surrogate, above U+10FFFF, a five-byte lead, and a bad second
    // byte after a two-byte lead.
    const struct {
        QByteArray bytes;
        bool wellFormed;
    } cases[] = {
        {QByteArray(), true},
        {QByteArray("plain \0 nul", 11), true},
        {"\xd0\x96\xd1\x91\xd0\xbb", true},          // Жёл
        {"\xe2\x82\xac \xef\xbf\xbf", true},         // U+20AC, U+FFFF
        {"\xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", true}, // U+1F600, U+10FFFF
        {"\xff", false},
        {"\x80", false}, // a continuation alone
        {"\xd0", false}, // cut short
        {"\xe2\x82", false},
        {"\xd0 ", false},
        {"\xc0\xaf", false}, // overlong '/'
        {"\xe0\x80\xaf", false},
        {"\xf0\x80\x80\xaf", false},
        {"\xed\xa0\x80", false},     // surrogate U+D800
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\xf8\x88\x80\x80\x80", false},
        {"\xc2\x80 \xdf\xbf", true}, // the ends of the two-byte range
        {"\xc1\xbf", false},         // overlong U+007F
        {"\xc2\x41", false},
        {"ab\xc2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::isWellFormedUtf8(c.bytes), c.wellFormed) << c.bytes.toHex().constData();
        // The escaping pass that checks as it goes says the same, and appends nothing
        // to what was there when it refuses.
        QByteArray out("('");
        EXPECT_EQ(common::appendBackslashEscaped(out, c.bytes, common::Utf8::WellFormed), c.wellFormed)
            << c.bytes.toHex().constData();
        // Unchecked escaping accepts every input, so its output is the reference for what the
        // checking pass must append when it accepts.
        QByteArray unchecked("('");
        EXPECT_TRUE(common::appendBackslashEscaped(unchecked, c.bytes, common::Utf8::Any));
        EXPECT_EQ(out, c.wellFormed ? unchecked : QByteArray("('")) << c.bytes.toHex().constData();
    }
}

TEST(HexLiteral, BackslashEscapedAsTheClientLibraryEscapesUtf8)
{
    // Twenty-eight bytes because of the embedded NUL: the seven escaped bytes, two-, three- and
    // four-byte UTF-8, and 0x7F and 0x01, which are not in the escape table and pass unchanged.
    const QByteArray text("a\0b\nc\rd\\e'f\"g\x1ah \xd0\x96\xe2\x82\xac\xf0\x9f\x98\x80 \x7f\x01", 28);
    const QByteArray escaped("a\\0b\\nc\\rd\\\\e\\'f\\\"g\\Zh \xd0\x96\xe2\x82\xac\xf0\x9f\x98\x80 \x7f\x01");
    for (const common::Utf8 check : {common::Utf8::Any, common::Utf8::WellFormed}) {
        QByteArray out("x");
        EXPECT_TRUE(common::appendBackslashEscaped(out, text, check));
        EXPECT_EQ(out, "x" + escaped);
    }
    // Unchecked, bytes that are no UTF-8 are copied as they are.
    QByteArray out;
    // Utf8::WellFormed would refuse 0xFF and 0xC0; with Utf8::Any only the quote changes.
    EXPECT_TRUE(common::appendBackslashEscaped(out, "\xff\xc0'", common::Utf8::Any));
    EXPECT_EQ(out, "\xff\xc0\\'");
}
