/*
 * Tests ScanText, a scanf-like matcher over cp866 bytes that fills the given outputs in order and
 * returns how many fields matched before the first failure, and IsTelegramLetter. %A reads letters
 * (".3" means up to three), %D reads digits kept as bytes, %d reads an int, %s reads a word, and
 * "% " takes one or more blanks.
 */
#include "link/channel/scantext.h"

#include "testsupport/codepage.h"

#include <gtest/gtest.h>

namespace {

using testsupport::cp866;

using namespace vorlink;

// Worked cases: in "ПР12 12345 7" the five digits fail %06D, so the count is 2 and last stays 0.
// In "ПРСТ12" the letter field stops at three and %d meets "Т", so the count is 1. With no letters
// the empty letter field still counts.
TEST(ScanText, HeaderWithSixDigitGroup)
{
    struct Case {
        const char* text;
        int fields;
        const char* letters;
        const char* digits;
        int last;
    };
    const Case cases[] = {
        {"ПР12 123456 7", 4, "ПР", "123456", 7},
        {"ПР12 12345 7", 2, "ПР", "", 0},
        {"ПРСТ12 123456 7", 1, "ПРС", "", 0},
        {"12 123456 7", 4, "", "123456", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QByteArray letters, digits;
        int number = 0, last = 0;
        EXPECT_EQ(ScanText("%.3A%d %06D %d", cp866(c.text), {&letters, &number, &digits, &last}), c.fields);
        EXPECT_EQ(letters, cp866(c.letters));
        EXPECT_EQ(digits, QByteArray(c.digits));
        EXPECT_EQ(last, c.last);
    }
}

TEST(ScanText, HeaderWithThreeDigitGroups)
{
    QByteArray letters, first, second, six;
    int number = 0, last = 0;
    EXPECT_EQ(ScanText("%.3A%03D %03D %d", cp866("Б012 345 67"), {&letters, &first, &second, &number}), 4);
    EXPECT_EQ(second, QByteArray("345"));
    EXPECT_EQ(number, 67);
    // "34" fails the second %03D, so only letters and the first group count.
    EXPECT_EQ(ScanText("%.3A%03D %03D %d", cp866("Б012 34 67"), {&letters, &first, &second, &number}), 2);

    const QByteArray format = "%.3A%03D=%03D %d %06D %d";
    EXPECT_EQ(ScanText(format, cp866("ПР012=012 5 654321 8"), {&letters, &first, &second, &number, &six, &last}), 6);
    EXPECT_EQ(six, QByteArray("654321"));
    EXPECT_EQ(last, 8);
    // Input that ends after 5 leaves the count at 4, with the earlier fields filled.
    EXPECT_EQ(ScanText(format, cp866("ПР012=013 5"), {&letters, &first, &second, &number, &six, &last}), 4);
    EXPECT_EQ(second, QByteArray("013"));

    // Without "." the width of letters is exact.
    EXPECT_EQ(ScanText("%3A", cp866("ПР1"), {&letters}), 0);
}

// Literal Cyrillic in a cp866 format must match exactly. %3d reads exactly three digits into an
// int, so "007" gives 7.
TEST(ScanText, ServiceMessageFields)
{
    int ours = -1, theirs = -1;
    QByteArray w1, w2;
    EXPECT_EQ(
        ScanText(cp866("%3d НАШ %3d ПОСЛЕДНИЕ %s %s"), cp866("007 НАШ 012 ПОСЛЕДНИЕ СВЯЗЬ ЕСТЬ"), {&ours, &theirs, &w1, &w2}), 4);
    EXPECT_EQ(ours, 7);
    EXPECT_EQ(theirs, 12);
    EXPECT_EQ(w1, cp866("СВЯЗЬ"));
    EXPECT_EQ(w2, cp866("ЕСТЬ"));
    // "%3d" needs exactly three digits.
    EXPECT_EQ(ScanText(cp866("%3d НАШ %3d"), cp866("7 НАШ 012"), {&ours, &theirs}), 0);

    int a = 0, b = 0;
    // Leading zeros read as decimal: "041" gives 41.
    EXPECT_EQ(ScanText("%03d-%03d", "041-045", {&a, &b}), 2);
    EXPECT_EQ(a * 1000 + b, 41045);
    int index = 0, from = 0, to = 0;
    EXPECT_EQ(ScanText("%08d %06d/%06d", "00000012 123456/654321", {&index, &from, &to}), 3);
    EXPECT_EQ(to, 654321);
}

TEST(ScanText, LiteralsBlanksAndWidthRules)
{
    QByteArray text;
    int n = 0;
    // "% " takes one blank or more; a literal blank exactly one.
    EXPECT_EQ(ScanText("%d% %s", "12    AB", {&n, &text}), 2);
    EXPECT_EQ(text, QByteArray("AB"));
    // ... so the field after it starts at the second blank and reads nothing.
    EXPECT_EQ(ScanText("%d %s", "12  AB", {&n, &text}), 2);
    EXPECT_EQ(text, QByteArray());
    EXPECT_EQ(ScanText("%d% %s", "12AB", {&n, &text}), 1);
    // "%%" matches one literal percent sign.
    EXPECT_EQ(ScanText("%%%d", "%5", {&n}), 1);
    EXPECT_EQ(n, 5);

    // Without a width "d" needs a digit; text fields may be empty.
    EXPECT_EQ(ScanText("%d", "X", {&n}), 0);
    EXPECT_EQ(ScanText("%A%d", "12", {&text, &n}), 2);
    EXPECT_EQ(text, QByteArray());
    // A text field without a width stops at its capacity and matching goes on.
    EXPECT_EQ(ScanText("%s%s", "ABCDEF", {ScanOut(&text, 4), ScanOut(&text, 4)}), 2);
    EXPECT_EQ(text, QByteArray("EF"));

    // A null output or an unknown letter ends the match.
    EXPECT_EQ(ScanText("%d %d", "1 2", {&n, nullptr}), 1);
    EXPECT_EQ(ScanText("%x", "1", {&n}), 0);
}

// A number past the int range fails its field and leaves the output as it was, 5 here.
TEST(ScanText, OverflowIsNotRead)
{
    int n = 0;
    EXPECT_EQ(ScanText("%d", "2147483647", {&n}), 1);
    EXPECT_EQ(n, 2147483647);
    n = 5;
    EXPECT_EQ(ScanText("%d", "2147483648", {&n}), 0);
    EXPECT_EQ(ScanText("%d", "99999999999999999999999", {&n}), 0);
    EXPECT_EQ(n, 5);

    QByteArray digits("untouched");
    // Five digits exceed the capacity of 4 and fail without touching the output. A %06D field
    // fails outright against a capacity of 4, even with six digits present.
    EXPECT_EQ(ScanText("%D", "12345", {ScanOut(&digits, 4)}), 0);
    EXPECT_EQ(digits, QByteArray("untouched"));
    EXPECT_EQ(ScanText("%D", "1234", {ScanOut(&digits, 4)}), 1);
    EXPECT_EQ(digits, QByteArray("1234"));
    EXPECT_EQ(ScanText("%06D", "123456", {ScanOut(&digits, 4)}), 0);
    // Digits only: no sign, no blank.
    EXPECT_EQ(ScanText("%03D", "-12", {&digits}), 0);
    EXPECT_EQ(ScanText("%03D", " 12", {&digits}), 0);
}

TEST(ScanText, TelegramLetters)
{
    // A letter is an ASCII letter or a byte in the two high ranges the loop lists; every one of
    // the 256 bytes is checked.
    for (int b = 0; b < 256; ++b) {
        const bool letter
            = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xEF);
        EXPECT_EQ(IsTelegramLetter(static_cast<unsigned char>(b)), letter) << b;
    }
}

} // namespace
