/*
 * Tests TVXStringList's line-break and comma text handling. It also tests the helpers
 * ExtractWordN, ExtractPiece, IsIntStr, IIF and SplitDelimitedLine, each over a table of cases
 * whose inputs are printed on failure.
 */
#include "mysqlaccess/utils/vxstringlist.h"
#include "mysqlaccess/utils/vxstrutils.h"

#include <gtest/gtest.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Builds a QStringList from UTF-8 literals so case tables can hold expected lists.
QStringList lines(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

} // namespace

TEST(TVXStringList, TextSetterEndsLinesAtEveryLineBreakCharacterAndDropsEmptyLines)
{
    struct Case {
        const char* lineBreak;
        const char* text;
        QStringList expected;
    };
    // A run of breaks after a line is dropped, but a break at the very start still gives an empty
    // first line. An empty line break leaves CR LF inside one line.
    const Case cases[] = {
        {"\r\n", "a\r\n\r\nb", lines({"a", "b"})},
        {"\r\n", "a\rb\nc", lines({"a", "b", "c"})},
        {"\r\n", "a\r\nb\r\n\r\n", lines({"a", "b"})},
        {"\r\n", "\nfirst", lines({"", "first"})},
        {"\r\n", "", {}},
        {"", "a\r\nb", lines({"a\r\nb"})},
        {";", "x;;y", lines({"x", "y"})},
    };
    for (const Case& c : cases) {
        TVXStringList list;
        list.SetLineBreak(QString::fromUtf8(c.lineBreak));
        list.SetTextStr(QString::fromUtf8(c.text));
        EXPECT_EQ(list, c.expected) << c.text;
    }
}

TEST(TVXStringList, TextGetterEndsEveryLineWithTheLineBreak)
{
    TVXStringList list(lines({"a", "", "b"}));
    EXPECT_EQ(list.LineBreak(), kCrLf);
    // Three lines with the default CR LF give three breaks, the last one included; an empty break
    // just joins the lines.
    EXPECT_EQ(list.GetTextStr(), QStringLiteral("a\r\n\r\nb\r\n"));
    list.SetLineBreak(QString());
    EXPECT_EQ(list.GetTextStr(), QStringLiteral("ab"));
    EXPECT_EQ(TVXStringList().GetTextStr(), QString());
}

TEST(TVXStringList, CommaTextQuotesWhatWouldNotReadBackAndRoundTrips)
{
    TVXStringList list(lines({"a", "b,c", "say \"hi\"", ""}));
    // The empty last line is written as nothing after the final comma and still reads back as a
    // line.
    EXPECT_EQ(list.CommaText(), QStringLiteral("a,\"b,c\",\"say \"\"hi\"\"\","));
    TVXStringList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(back, list);

    // Blanks outside quotes separate values and vanish, two commas give an empty value, and single
    // quotes are plain characters.
    back.SetCommaText(QStringLiteral("  x y,,z "));
    EXPECT_EQ(back, lines({"x", "y", "", "z"}));
    back.SetCommaText(QStringLiteral("'a','b,c'"));
    EXPECT_EQ(back, lines({"'a'", "'b", "c'"}));
}

TEST(VXStrUtils, ExtractWordN)
{
    const QString versionDelimiters = QStringLiteral(".- ");
    const QString withLetters = versionDelimiters + QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    struct Case {
        int n;
        const char* text;
        QString delimiters;
        const char* expected;
    };
    // A run of delimiters counts as one and leading ones are skipped, so ..a gives a as word 1. An
    // n of 0, or one past the last word, gives empty text, and empty delimiters make the whole
    // text one word.
    const Case cases[] = {
        {2, "3.23.49-nt", versionDelimiters, "23"},
        {4, "3.23.49-nt", versionDelimiters, "nt"},
        {3, "4.0.1-alpha", withLetters, "1"},
        {1, "..a", versionDelimiters, "a"},
        {0, "a b", versionDelimiters, ""},
        {3, "a b", versionDelimiters, ""},
        {1, "", versionDelimiters, ""},
        {1, "word", QString(), "word"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractWordN(c.n, QString::fromUtf8(c.text), c.delimiters), QString::fromUtf8(c.expected))
            << c.text << " " << c.n;
}

TEST(VXStrUtils, ExtractPiece)
{
    struct Case {
        const char* text;
        const char* separator;
        int n;
        const char* expected;
    };
    // Pieces count from 1 and an n of 0 acts as 1. An empty text or separator gives empty text, as
    // does a piece past the end or an empty trailing one.
    const Case cases[] = {
        {"a;b;c", ";", 2, "b"},      {"a;b;c", ";", 3, "c"},    {"a;b;c", ";", 4, ""}, {"a;b;c", ";", 0, "a"},
        {";abc", ";", 1, ""},        {"abc", ";", 1, "abc"},    {"abc", ";", 2, ""},   {"a;b;", ";", 3, ""},
        {"user=pw=x", "=", 2, "pw"}, {"a::b::c", "::", 3, "c"}, {"", ";", 1, ""},      {"abc", "", 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractPiece(QString::fromUtf8(c.text), QString::fromUtf8(c.separator), c.n), QString::fromUtf8(c.expected))
            << c.text << " " << c.n;
    }
    EXPECT_EQ(ExtractPieceN(2, QStringLiteral("a,b"), QStringLiteral(",")), QStringLiteral("b"));
}

TEST(VXStrUtils, IsIntStrAndIIF)
{
    EXPECT_TRUE(IsIntStr(QStringLiteral("-123")));
    EXPECT_TRUE(IsIntStr(QStringLiteral("+7")));
    EXPECT_FALSE(IsIntStr(QStringLiteral("1.5")));
    EXPECT_FALSE(IsIntStr(QString()));
    EXPECT_FALSE(IsIntStr(QStringLiteral("12 ")));
    EXPECT_FALSE(IsIntStr(QStringLiteral("\u0663"))); // a digit, but not an ASCII one
    EXPECT_EQ(IIF(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(IIF(false, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));
}

TEST(VXStrUtils, SplitDelimitedLine)
{
    const QString tab = QStringLiteral("\t");
    const QString comma = QStringLiteral(",");
    const QString dquote = QStringLiteral("\"");
    struct Case {
        const char* line;
        QString quote;
        QString delimiter;
        QStringList expected;
    };
    // Unquoted values keep their inner blanks and end at the delimiter, and blanks after a
    // delimiter are skipped. Doubled quotes stay doubled, an unclosed quote ends one character
    // before the line does, and an empty quote text leaves quotes as plain text.
    const Case cases[] = {
        {"\"x\",\"y,z\",w", dquote, comma, lines({"x", "y,z", "w"})},
        {"a,,b", dquote, comma, lines({"a", "", "b"})},
        {"a,b,", dquote, comma, lines({"a", "b", ""})},
        {",a", dquote, comma, lines({"", "a"})},
        {",", dquote, comma, lines({"", ""})},
        {"a,  b ,c", dquote, comma, lines({"a", "b ", "c"})},
        {"a, ,b", dquote, comma, lines({"a", "", "b"})},
        {"\"say \"\"hi\"\"\",x", dquote, comma, lines({"say \"\"hi\"\"", "x"})},
        {"\"open,end", dquote, comma, lines({"open,en"})},
        {"\"\",x", dquote, comma, lines({"", "x"})},
        {"1\t\"2\"\t\t3", QString(), tab, lines({"1", "\"2\"", "", "3"})},
        {"a\tb\t", QString(), tab, lines({"a", "b", ""})},
        {"", dquote, comma, {}},
    };
    // The list starts non-empty and is reused, so each case also shows that a call replaces the
    // previous contents.
    QStringList list = lines({"stale"});
    for (const Case& c : cases) {
        SplitDelimitedLine(list, QString::fromUtf8(c.line), c.quote, c.delimiter);
        EXPECT_EQ(list, c.expected) << c.line;
    }
}

TEST(VXStrUtils, SplitDelimitedLineStopsAtAZeroCharacter)
{
    QStringList list;
    SplitDelimitedLine(list, QStringLiteral("a,b") + QChar(0) + QStringLiteral(",c"), QStringLiteral("\""), QStringLiteral(","));
    EXPECT_EQ(list, lines({"a", "b"}));
}
