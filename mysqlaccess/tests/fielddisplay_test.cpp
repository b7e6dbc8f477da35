// What a BIT column is sent for a typed text: as many bytes as its width needs,
// most significant first, and nothing for a text that is no number it can hold.
#include "mysqlaccess/fielddisplay.h"

#include <gtest/gtest.h>

#include <optional>

using namespace mysqlaccess;

namespace {

TEST(FieldDisplay, BitBytesOfTypedTextFillTheColumnsWidth)
{
    const struct {
        const char* text;
        quint32 width;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"1", 1, QByteArray::fromHex("01")},
        {"0", 1, QByteArray::fromHex("00")},
        {"2", 1, std::nullopt},
        {"5", 5, QByteArray::fromHex("05")},
        {"31", 5, QByteArray::fromHex("1f")},
        {"32", 5, std::nullopt},
        {"127", 7, QByteArray::fromHex("7f")},
        {"255", 8, QByteArray::fromHex("ff")},
        {"256", 9, QByteArray::fromHex("0100")},
        {"682", 10, QByteArray::fromHex("02aa")},
        {"18446744073709551615", 64, QByteArray::fromHex("ffffffffffffffff")},
        {"0x0a0b", 16, QByteArray::fromHex("0a0b")},
        {" 12 ", 8, QByteArray::fromHex("0c")},
        {"-1", 8, std::nullopt},
        {"1e3", 16, std::nullopt},
        {"", 8, std::nullopt},
        {"1", 0, std::nullopt},
        {"1", 65, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BitBytesOfTypedText(QString::fromLatin1(c.text), c.width), c.bytes)
            << '"' << c.text << "\" in bit(" << c.width << ')';
}

} // namespace
