/*
 * Checks the byte-text helpers: PosFrom's one-based positions with 0 for no match, the count of
 * leading digits, padding to three digits, word counts of window text whatever the letter case,
 * and ReadTextFile's cap on length and its cut at a zero byte.
 */
#include "link/channel/bytetext.h"
#include "link/channel/linewordcount.h"
#include "link/channel/telegramfile.h"

#include "testsupport/files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace vorlink;

TEST(TextHelpers, PositionsDigitsAndNumbers)
{
    // Positions count from 1: "BC" searched from 1 starts at 2, and searched from 3 the next one
    // starts at 5; from 6 only "C" is left, so 0 means not found.
    EXPECT_EQ(PosFrom("ABCABC", "BC", 1), 2);
    EXPECT_EQ(PosFrom("ABCABC", "BC", 3), 5);
    EXPECT_EQ(PosFrom("ABCABC", "BC", 6), 0);
    EXPECT_EQ(PosFrom("ABCABC", "X", 1), 0);
    EXPECT_EQ(CountLeadingDigits("0123AB45"), 4);
    EXPECT_EQ(CountLeadingDigits("AB"), 0);
    EXPECT_EQ(FormatNumber3(7), QByteArray("007"));
    EXPECT_EQ(FormatNumber3(1234), QByteArray("1234"));
    // Each result is its own value, not one shared buffer.
    const QByteArray first = FormatNumber3(1);
    const QByteArray second = FormatNumber3(2);
    EXPECT_EQ(first + second, QByteArray("001002"));
}

TEST(TextHelpers, WordsOfWindowText)
{
    EXPECT_EQ(CountWordsWide(QStringLiteral("москва кремль")), CountWordsWide(QStringLiteral("МОСКВА КРЕМЛЬ")));
    // The equals sign divides words as a blank does, and a lone dash counts as a word of its own.
    EXPECT_EQ(CountWordsWide(QStringLiteral("ждите=приеду")), 2);
    EXPECT_EQ(CountWordsWide(QStringLiteral("Ёлки - палки")), 3);
}

TEST(TextHelpers, ReadTextFileTakesTheFirstBytesUpToAZero)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big"));
    const QString zero = dir.filePath(QStringLiteral("zero"));
    ASSERT_TRUE(testsupport::writeFile(big, QByteArray(20000, 'A')));
    ASSERT_TRUE(testsupport::writeFile(zero, QByteArray("AB\0CD", 5)));

    // A 20000-byte file gives only its first kMaxTextFile bytes, a zero byte ends the text after 2
    // bytes, and a missing file gives an empty array.
    EXPECT_EQ(ReadTextFile(big), QByteArray(kMaxTextFile, 'A'));
    EXPECT_EQ(ReadTextFile(zero), QByteArray("AB"));
    EXPECT_EQ(ReadTextFile(dir.filePath(QStringLiteral("missing"))), QByteArray());
}

} // namespace
