/*
 * Checks the MTK-2 coder in all three registers against the kColumns table. Encoding tracks the
 * current register and emits a shift code only when a character needs a different one. A marker in
 * the text is written as the shift itself. Decoding turns each shift back into its marker, so a
 * round trip shows where the registers changed. A pending shift is written even when there is room
 * for nothing else, and the register is left updated so the next call goes on without repeating
 * it.
 */
#include "link/channel/mtk2.h"

#include "testsupport/codepage.h"

#include <array>

#include <gtest/gtest.h>

namespace {

using testsupport::cp866;

using namespace vorlink;

// Builds a byte array of raw codes, one byte per value.
QByteArray codes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Encodes all of the text into a roomy buffer.
QByteArray encode(QByteArrayView text, unsigned char& reg)
{
    // 256 slots are more than any case here produces, so the capacity limit never cuts the output
    // short.
    std::array<unsigned char, 256> out{};
    const int n = EncodeMtk2(out, text, reg);
    return QByteArray(reinterpret_cast<const char*>(out.data()), n);
}

// Code by code, the three registers of the code.
const char* const kColumns[3] = {
    "|E\nA SIU\rDRJNFCKTZLWHYPQOBG#MXV&",
    "|Е\nА СИУ\rДРЙНФЦКТЗЛВХЫПЯОБГ#МЬЖ&",
    "|3\n- '87\r\x05"
    "4Ю,Э:(5+)2Щ6019?Ш#./=&",
};

TEST(Mtk2, EveryCodeInEveryRegister)
{
    // kColumns is indexed by the register value, so the loop covers the three registers as values
    // 0 to 2.
    for (unsigned char reg = kMtk2Latin; reg <= kMtk2Figures; ++reg) {
        const QByteArray column = cp866(kColumns[reg]);
        ASSERT_EQ(column.size(), 32);
        for (int code = 0; code < 32; ++code) {
            SCOPED_TRACE(testing::Message() << "register " << int(reg) << " code " << code);
            // The register starts at the column's own register, so neither the decode nor the
            // encode below emits a shift code.
            unsigned char decodeReg = reg;
            EXPECT_EQ(DecodeMtk2(codes({code}), decodeReg), column.mid(code, 1));
            // The character goes back to its code without a shift.
            unsigned char encodeReg = reg;
            EXPECT_EQ(encode(column.mid(code, 1), encodeReg), codes({code}));
        }
    }
}

TEST(Mtk2, EncodingOfLettersOutsideTheColumnsAndOfOtherBytes)
{
    struct Case {
        QByteArray text;
        QByteArray codes;
    };
    // Letters that have no code in the Cyrillic column go through the figures register: code 27
    // (the "#" shift), then a figures code; in a run, the shift appears only once. For example, Ч
    // goes as figures code 10, whose column entry is "4". In the mixed run, code 0 shifts back to
    // Cyrillic before "я" (code 23).
    const Case cases[] = {
        {cp866("Ч"), codes({27, 10})},
        {cp866("Ш"), codes({27, 26})},
        {cp866("Щ"), codes({27, 20})},
        {cp866("Ъ"), codes({27, 5})},
        {cp866("Э"), codes({27, 13})},
        {cp866("Ю"), codes({27, 11})},
        {cp866("Ё"), codes({27, 28})},
        {cp866("чшщъэюяабпр"), codes({27, 10, 26, 20, 5, 13, 11, 0, 23, 3, 25, 22, 10})},
        {"az", codes({3, 17})},
        {"\"`", codes({27, 5, 5})},
        {"\x01!$%*;@[\\]^_{}~\x7F\xB0\xDF\xF2\xFF", QByteArray(20, char(28)).prepend(char(27))},
        {"<>", codes({8, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toHex().toStdString());
        unsigned char reg = kMtk2Latin;
        EXPECT_EQ(encode(c.text, reg), c.codes);
    }
}

TEST(Mtk2, ShiftsFollowTheRegister)
{
    unsigned char reg = kMtk2Unknown;
    // Starting from an unknown register, Ч needs the figures shift. Code 0 then switches to
    // Cyrillic for "АС", and the register is left Cyrillic.
    EXPECT_EQ(encode(cp866("ЧАС"), reg), codes({27, 10, 0, 3, 5}));
    EXPECT_EQ(reg, kMtk2Cyrillic);

    // A marker in the text is the shift itself.
    reg = kMtk2Latin;
    EXPECT_EQ(encode(cp866("|АБ"), reg), codes({0, 3, 25}));
    reg = kMtk2Latin;
    // "#" and "&" are codes 27 and 31 themselves: "1" is figures code 23, and "A" follows "&" with
    // no further shift.
    EXPECT_EQ(encode("#1&A", reg), codes({27, 23, 31, 3}));
    EXPECT_EQ(reg, kMtk2Latin);

    reg = kMtk2Latin;
    EXPECT_EQ(DecodeMtk2(codes({27, 22, 23}), reg), QByteArray("#01"));
    EXPECT_EQ(reg, kMtk2Figures);

    // Invalid codes keep their place in the text.
    reg = kMtk2Latin;
    // Codes 32 and 255 are outside the 32-code range, and each still yields one byte, so the text
    // keeps its place.
    EXPECT_EQ(DecodeMtk2(codes({1, 32, 255, 1}), reg),
              QByteArray("E\xB1\xB1"
                         "E"));

    // An unknown register reads letters as Latin until a shift arrives.
    reg = kMtk2Unknown;
    // The first code 1 reads from the Latin column. After code 0 the same code reads from the
    // Cyrillic column.
    EXPECT_EQ(DecodeMtk2(codes({1, 0, 1}), reg), QByteArray("E|\x85"));
}

TEST(Mtk2, PendingShiftAtTheCapacityLimit)
{
    const QByteArray text = cp866("ДА");
    unsigned char reg = kMtk2Latin;
    std::array<unsigned char, 1> one{};
    qsizetype consumed = -1;
    // With room for one code, only the Cyrillic shift fits. No text byte is consumed, but the
    // register already counts as Cyrillic.
    ASSERT_EQ(EncodeMtk2(one, text, reg, &consumed), 1);
    EXPECT_EQ(one[0], kMtk2ShiftCyrillic);
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(reg, kMtk2Cyrillic);

    std::array<unsigned char, 8> rest{};
    // The second call starts in Cyrillic, so it writes Д (code 9) and А (code 3) without repeating
    // the shift.
    ASSERT_EQ(EncodeMtk2(rest, text, reg, &consumed), 2);
    EXPECT_EQ(rest[0], 9);
    EXPECT_EQ(rest[1], 3);
    EXPECT_EQ(consumed, 2);

    // The text ends at a zero byte, or at its size.
    reg = kMtk2Latin;
    EXPECT_EQ(EncodeMtk2(rest, QByteArrayView("AB\0CD", 5), reg, &consumed), 2);
    EXPECT_EQ(consumed, 2);
    EXPECT_EQ(EncodeMtk2(rest, QByteArrayView("ABC", 2), reg, &consumed), 2);
    EXPECT_EQ(consumed, 2);

    // Codes without a shift stop at the capacity too.
    std::array<unsigned char, 2> two{};
    // Each E is a single Latin code, so a capacity of 2 stops after two of the three.
    EXPECT_EQ(EncodeMtk2(two, QByteArrayView("EEE"), reg, &consumed), 2);
    EXPECT_EQ(consumed, 2);
}

TEST(Mtk2, MixedTextRoundTrip)
{
    const QByteArray text = cp866("Hello мир 123-45 (abc) ДА/нет.");
    unsigned char reg = kMtk2Unknown;
    const QByteArray line = encode(text, reg);
    unsigned char decodeReg = kMtk2Latin;
    // The encoder started from an unknown register, so the decoded line opens with "&". Lowercase
    // comes back uppercase, and each register change shows as its marker.
    EXPECT_EQ(DecodeMtk2(line, decodeReg), cp866("&HELLO |МИР #123-45 (&ABC#) |ДА#/|НЕТ#."));
    EXPECT_EQ(decodeReg, reg);
}

} // namespace
