#include "common/hexliteral/hexliteral.h"

#include <gtest/gtest.h>

using common::HexDigits;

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
    for (int b = 0; b < 256; ++b)
        all += char(b);
    QByteArray out("insert ");
    common::appendHexLiteral(out, all);
    EXPECT_EQ(out, "insert 0x" + all.toHex().toUpper());
    EXPECT_EQ(common::hexLiteral(all, HexDigits::Lower), "0x" + all.toHex());
    out = "values (";
    common::appendHexLiteral(out, all, HexDigits::Upper, common::HexForm::Quoted);
    EXPECT_EQ(out, "values (x'" + all.toHex().toUpper() + "'");
}

TEST(HexLiteral, WellFormedUtf8)
{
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::isWellFormedUtf8(c.bytes), c.wellFormed) << c.bytes.toHex().constData();
}
