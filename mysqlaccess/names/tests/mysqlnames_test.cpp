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
