/*
 * Checks the plug-in's naming and text helpers against fixed cases: when QuoteIdent backquotes a
 * name, the built-in reserved-word list, the small spacing helpers, the table list's summaries,
 * cutting text by characters, and the reason IdentifierProblem gives for a name MySQL would
 * refuse. Each table-driven test streams the input after its expectation, so a failure names the
 * case that broke.
 */
#include "importplugin/myconsts.h"
#include "importplugin/myschema.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace ilquent;

TEST(QuoteIdent, QuotesWhatMySqlWouldMisread)
{
    // Plain letters, digits and underscores pass unquoted, and the empty name stays empty. A
    // blank, a reserved word in any case, a letter outside ASCII, or a name that reads as a number
    // ("1e5", "2024") is quoted. An inner backtick is doubled, so "a`b" becomes "`a``b`".
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"Customers", "Customers"},
        {"Order2Lines_x", "Order2Lines_x"},
        {"first name", "`first name`"},
        {"order", "`order`"},
        {"ORDER", "`ORDER`"},
        {"Kunde_Größe", "`Kunde_Größe`"},
        {"Клиенты", "`Клиенты`"},
        {"1e5", "`1e5`"},
        {"2024", "`2024`"},
        {"a`b", "`a``b`"},
        {"sql_low_priority_", "`sql_low_priority_`"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteIdent(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(ImportReservedWords, HoldsTheWholeListSorted)
{
    // The raw text's length and the parsed count together pin the list, so adding or dropping one
    // word changes both. The sorted check and the first and last words guard the order the list is
    // kept in.
    EXPECT_EQ(std::strlen(kImportReservedWordsText), 1776u);
    const QStringList& words = ImportReservedWords();
    EXPECT_EQ(words.size(), 233);
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    EXPECT_EQ(words.front(), QStringLiteral("action"));
    EXPECT_EQ(words.back(), QStringLiteral("zerofill"));
}

TEST(TextHelpers, PutBlanksAndParentheses)
{
    EXPECT_EQ(SpaceBefore(QStringLiteral("a")), QStringLiteral(" a"));
    EXPECT_EQ(SpaceAfter(QStringLiteral("a")), QStringLiteral("a "));
    EXPECT_EQ(SpaceAround(QStringLiteral("a")), QStringLiteral(" a "));
    EXPECT_EQ(InParentheses(QStringLiteral("a")), QStringLiteral("(a)"));
}

TEST(TmyTables, SummarisesNamesFieldsAndIndexes)
{
    TmyTables tables;
    // Add returns a reference to the new entry, so it is filled in place. The second table is
    // given no columns or indexes, to show the zero case.
    TmyTable& customers = tables.Add();
    customers.Name = QStringLiteral("Customers");
    customers.Columns.Add();
    customers.Columns.Add();
    customers.Indexes.Add();
    tables.Add().Name = QStringLiteral("Empty");

    QStringList names, fields, indexes;
    tables.GetNames(names);
    tables.GetFieldSummaries(fields);
    tables.GetIndexSummaries(indexes);
    EXPECT_EQ(names, QStringList({"Customers", "Empty"}));
    // A table without columns is summarised with the note that it cannot be imported; a table
    // without indexes gets no such note.
    EXPECT_EQ(fields, QStringList({"2 fields", "0 fields (cannot import)"}));
    EXPECT_EQ(indexes, QStringList({"1 indexes", "0 indexes"}));
}

TEST(LeftCharacters, CountsCharactersNotUnits)
{
    // The emoji is one character but two UTF-16 units. A cut at 2 characters keeps it whole (three
    // units), and a limit beyond the length returns the text unchanged.
    const QString text = QString::fromUtf8("a😀b");
    EXPECT_EQ(leftCharacters(text, 2), QString::fromUtf8("a😀"));
    EXPECT_EQ(leftCharacters(text, 64), text);
}

} // namespace

TEST(IdentifierProblem, WhatMySqlRefusesAsAName)
{
    // Names MySQL takes give an empty problem, among them one with newlines, one with a leading
    // blank, and one of exactly 64 characters. Each refused name gives its reason in the words the
    // error text uses.
    const struct {
        QString name;
        const char* problem;
    } cases[] = {
        {QStringLiteral("plain"), ""},
        {QStringLiteral("evil\ndrop table x;\n#"), ""},
        {QStringLiteral(" lead"), ""},
        {QString(64, QLatin1Char('x')), ""},
        {QString(), "it is empty"},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "it holds a NUL character"},
        {QString::fromUtf8("smile😀"), "it holds a character beyond U+FFFF"},
        {QString(65, QLatin1Char('x')), "it is longer than 64 characters"},
        {QStringLiteral("trail "), "it ends with a blank"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IdentifierProblem(c.name), QLatin1String(c.problem)) << c.name.toStdString();
}
