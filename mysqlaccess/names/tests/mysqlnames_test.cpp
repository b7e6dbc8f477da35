#include "mysqlaccess/names/mysqlnames.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mysqlaccess;

namespace {

TEST(MySqlNames, QuotedOnlyWhereTheServerWouldMisreadThem)
{
    const QStringList settingsWords{QStringLiteral("DATE")};
    const struct {
        const char* name;
        const char* quoted;
    } cases[] = {
        {"", ""},
        {"plain_Name1", "plain_Name1"},
        {"_x", "_x"},
        {"1e5", "`1e5`"},
        {"2x", "`2x`"},
        {"2024", "`2024`"},
        {"order", "`order`"},
        {"Order", "`Order`"},
        {"row_number", "`row_number`"},
        {"date", "`date`"}, // one of the caller's words, in another case
        {"dates", "dates"},
        {"a`b", "`a``b`"},
        {"``", "``````"},
        {"a b", "`a b`"},
        {"a\nb", "`a\nb`"},
        {"a.b", "`a.b`"},
        {"Клиенты", "`Клиенты`"},
        {"straße", "`straße`"},
        // Each end of each plain range, and the character beside it.
        {"x09AZaz_", "x09AZaz_"},
        {"x/", "`x/`"},
        {"x:", "`x:`"},
        {"x@", "`x@`"},
        {"x[", "`x[`"},
        {"x^", "`x^`"},
        {"x{", "`x{`"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedName(QString::fromUtf8(c.name), settingsWords), QString::fromUtf8(c.quoted)) << c.name;
    EXPECT_EQ(QuotedName(QStringLiteral("date")), QStringLiteral("date"));
    EXPECT_EQ(BacktickedName(QStringLiteral("plain")), QStringLiteral("`plain`"));
    EXPECT_EQ(BacktickedName(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
}

TEST(MySqlNames, ReservedWordsAreSortedLowerCase)
{
    const QStringList& words = ServerReservedWords();
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end());
    for (const QString& word : words)
        EXPECT_EQ(word, word.toLower());
}

} // namespace

// A quoted name is read to the quote that closes it, the quote doubled inside
// standing for one, in text and in bytes alike; the other quote is a character of
// the name.
TEST(MySqlNames, AQuotedNameEndsAtItsClosingQuote)
{
    const struct {
        const char* text;
        qsizetype from;
        qsizetype end;
        const char* name;
    } cases[] = {
        {"`a` x", 0, 3, "a"},
        {"`a``b` x", 0, 6, "a`b"},
        {"````", 0, 4, "`"},
        {"``", 0, 2, ""},
        {"\"a\"\"b\".c", 0, 6, "a\"b"},
        {"`a\"b`", 0, 5, "a\"b"},
        {"\"a`b\"", 0, 5, "a`b"},
        {"x.`y`", 2, 5, "y"},
        // No name: the text ends inside it, or no quote stands there.
        {"`a", 0, -1, nullptr},
        {"`a``", 0, -1, nullptr},
        {"x.`y`", 0, -1, nullptr},
        {"'a'", 0, -1, nullptr},
        {"`a`", 3, -1, nullptr},
        {"`a`", -1, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(QuotedNameEnd(text, c.from), c.end);
        EXPECT_EQ(QuotedNameEnd(QByteArrayView(c.text), c.from), c.end);
        if (c.name) {
            EXPECT_EQ(UnquotedName(text, c.from, c.end).toStdString(), c.name);
        }
    }
    // A view that ends before its text does: what lies past either of its ends is
    // none of the name, a quote there neither closes it nor doubles one.
    const struct {
        const char* buffer;
        qsizetype offset, length, from, end;
    } views[] = {
        {"`a``", 0, 3, 0, 3},
        {"`a`", 0, 2, 0, -1},
        {"``a`", 1, 3, -1, -1},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.buffer);
        const QString buffer = QString::fromLatin1(v.buffer);
        EXPECT_EQ(QuotedNameEnd(QStringView(buffer).mid(v.offset, v.length), v.from), v.end);
        EXPECT_EQ(QuotedNameEnd(QByteArrayView(v.buffer + v.offset, v.length), v.from), v.end);
    }
    // Bytes beyond ASCII are the name's own.
    EXPECT_EQ(QuotedNameEnd(QByteArrayView("`\xe9\x60\x60\xff` "), 0), 6);
    EXPECT_EQ(UnquotedName(QStringLiteral("`Клиенты`"), 0, 9), QStringLiteral("Клиенты"));
}
