/*
 * Tests the cipher block's cutting helpers and MovedCipherText. A table of cases runs each cutter
 * on a copy of a block and checks both the piece it returns and what remains of the block. The
 * cases cover empty input, a block without a line feed, and a block too short to yield a line.
 */
#include "link/shell/editor/cipherblock.h"

#include <gtest/gtest.h>

namespace vorlink {
namespace {

TEST(CipherBlockTest, CutsFromEitherEnd)
{
    using Cut = QByteArray (*)(QByteArray&);
    // Each row names a cutter, the block it starts from, the piece it should return, and the block
    // it should leave behind.
    const struct {
        const char* name;
        Cut cut;
        QByteArray block;
        QByteArray piece;
        QByteArray left;
    } cases[] = {
        {"first char", CutFirstCharacter, "AB", "A", "B"},
        {"first char of nothing", CutFirstCharacter, "", "", ""},
        {"first line", CutFirstLine, "AAA\nBBB\n", "AAA\n", "BBB\n"},
        {"first line, no line feed", CutFirstLine, "AAA", "AAA", ""},
        {"first line, feed only at the end", CutFirstLine, "AAA\n", "AAA\n", ""},
        {"first line, too short", CutFirstLine, "A", "", "A"},
        {"last char", CutLastCharacter, "AB", "B", "A"},
        {"last line", CutLastLine, "AAA\nBBB\n", "BBB\n", "AAA\n"},
        {"last line, no feed", CutLastLine, "AAA", "AAA", ""},
        {"last line, too short", CutLastLine, "\n", "", "\n"},
    };
    for (const auto& c : cases) {
        // Each cutter changes its argument, so it works on a copy and the table stays unchanged
        // for later rows.
        QByteArray block = c.block;
        EXPECT_EQ(c.cut(block), c.piece) << c.name;
        EXPECT_EQ(block, c.left) << c.name;
    }
}

TEST(CipherBlockTest, MovedTextShowsOrDropsTheMarkers)
{
    // With true, "|" is kept and CR LF shows as "<>" followed by LF. With false, "|" and "#" are
    // dropped and CR LF becomes LF.
    EXPECT_EQ(MovedCipherText("|AB\r\n", true), QStringLiteral("|AB<>\n"));
    EXPECT_EQ(MovedCipherText("|AB\r\n#1", false), QStringLiteral("AB\n1"));
}

} // namespace
} // namespace vorlink
