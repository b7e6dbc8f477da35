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
