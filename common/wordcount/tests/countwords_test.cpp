/*
 * Checks CountWords over a table of texts, each converted from UTF-8 to code page 1251 and counted
 * in all three modes, then checks that counting stops at a zero byte and that unknown modes give
 * 0.
 */
#include "common/wordcount/countwords.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace common;

namespace {

struct Case {
    const char* text; // UTF-8, counted as code page 1251
    int words;
    int groups;
    int tens;
};

// Example: "a - b" has words a and b plus the lone dash, so 3 words; the dash is its own group, so
// 3 groups. "12345678901" is one group of 11 characters, and (11+9)/10 gives 2 tens.
const Case kCases[] = {
    {"", 0, 0, 0},
    {"\n\n\n\n\n\n\n\n", 0, 0, 0}, // a form with every field empty
    {"a-b", 2, 1, 1},
    {"a - b", 3, 3, 3},
    {"--", 1, 1, 1},
    {"-a", 1, 1, 1},
    {"a-", 1, 1, 1},
    {"А=Б", 2, 1, 1},
    {"А==Б", 3, 1, 1},
    {"А = Б", 3, 3, 3},
    {"=А", 1, 1, 1},
    {"А=", 1, 1, 1},
    {"А= Б", 2, 2, 2},
    {"А =Б", 2, 2, 2},
    {"ТЕ#КСТ", 1, 1, 1},
    {"123456789&0", 1, 1, 1}, // the markers take no place in a ten
    {"123456789|0", 1, 1, 1},
    {"&", 0, 0, 0},
    {"#", 0, 0, 0},
    {"# - #", 1, 1, 1},
    {"1234567890", 1, 1, 1},
    {"12345678901", 1, 1, 2},
    {"1234567890123456789012345", 1, 1, 3},
    {"1234567890|1", 1, 1, 2},
    {"1234567890 123456789\tА", 3, 3, 3}, // groups of ten and nine before a blank
    {"А\rБ", 2, 2, 2},
    {"МОСКВА\tУЛ ЛЕНИНА\r\nДОМ 5-7", 6, 5, 5},
    {"СРОЧНО\nИВАНОВУ\nЖДИ=ПРИЕДУ\r\nПЕТР", 5, 4, 4},
};

TEST(CountWords, ModesOverTheCases)
{
    for (const Case& c : kCases) {
        // After conversion each Cyrillic letter is a single byte, so lengths match the tens
        // column.
        const QByteArray text = platform::fromUnicode(QString::fromUtf8(c.text), platform::CodePage::Cp1251);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CountWords(text, kCountWords), c.words);
        EXPECT_EQ(CountWords(text, kCountGroups), c.groups);
        EXPECT_EQ(CountWords(text, kCountTens), c.tens);
    }
}

TEST(CountWords, TextEndsAtZeroByteAndUnknownModeIsZero)
{
    // The explicit length keeps the bytes after the zero in the array; only AB and CD are counted.
    const QByteArray text("AB CD\0EF GH", 11);
    EXPECT_EQ(CountWords(text, kCountWords), 2);
    // Modes 0 and 4 lie outside the three defined modes.
    EXPECT_EQ(CountWords("AB CD", 0), 0);
    EXPECT_EQ(CountWords("AB CD", 4), 0);
}

} // namespace
