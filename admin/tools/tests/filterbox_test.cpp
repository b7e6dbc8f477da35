/*
 * Tests TFilterBox. It composes a SELECT from a head, an additional filter, template-based
 * filters, sorts and an order-by tail. It turns values into SQL literals and reports changes
 * through OnChange. Changes made inside a FilterBoxUpdate scope are expected to reach OnChange
 * once at its end, and calls that leave the state as it was report nothing.
 */
#include "admin/tools/filterbox.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

using namespace quarim;

TEST(FilterBox, ComposesThePartsInOrderAfterOneBlank)
{
    TFilterBox box;
    // :Field and :Value in the template are replaced by the filter's field and the value's
    // literal.
    box.AddTemplate({QStringLiteral("equals"), QStringLiteral("Text"), QStringLiteral(":Field = :Value")});
    box.SetHead(QStringLiteral("select [$FIELDS] from [$TABLENAME]"));
    // With only the head set, ComposeSQL returns it unchanged.
    EXPECT_EQ(box.ComposeSQL(), QStringLiteral("select [$FIELDS] from [$TABLENAME]"));

    box.SetOrderByTail(QStringLiteral("LIMIT 0,10"));
    // Without a custom EscapeText, the quote in it's is doubled inside the literal.
    box.AddFilter({QStringLiteral("name"), QStringLiteral("name"), QStringLiteral("equals"), QStringLiteral("it's")});
    // No template named "is empty" is added, yet it is composed as IS NULL.
    box.AddFilter({QStringLiteral("note"), QStringLiteral("note"), QStringLiteral("is empty"), {}});
    // The flag means descending: true adds DESC, false adds no keyword. The second name is the
    // text written into ORDER BY.
    box.AddSort({QStringLiteral("id"), QStringLiteral("id"), true});
    box.AddSort({QStringLiteral("order"), QStringLiteral("`order`"), false});
    // The additional filter comes first in the WHERE clause. Each part is parenthesized and the
    // parts are joined with and, before ORDER BY and the tail.
    box.SetAdditionalFilter(QStringLiteral("id > 3 or id < 2"));
    EXPECT_EQ(box.ComposeSQL(),
              QStringLiteral("select [$FIELDS] from [$TABLENAME] WHERE (id > 3 or id < 2) and "
                             "(name = 'it''s') and (note IS NULL) ORDER BY id DESC, `order` LIMIT 0,10"));
}

TEST(FilterBox, LiteralsAreEscapedOnceAndTypedByValue)
{
    TFilterBox box;
    int escapes = 0;
    // A replacement escaper writes a backslash before quotes, and counts its calls.
    box.EscapeText = [&escapes](const QString& t) {
        ++escapes;
        return QString(t).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    };
    const struct {
        QVariant value;
        const char* literal;
    } cases[] = {
        {QStringLiteral("O'Brien"), "'O\\'Brien'"},
        {QVariant(), "NULL"},
        {42, "42"},
        {qint64(-9000000000), "-9000000000"},
        {2.5, "2.5"},
        {QDate(2026, 3, 7), "'20260307'"},
        {QTime(14, 5, 9), "'14:05:09'"},
        {QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)), "'20260307 14:05:09'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(box.Literal(c.value), QString::fromLatin1(c.literal));
    // Only the string case passes through EscapeText. NULL and numbers are written bare. Dates,
    // times and timestamps are quoted as yyyyMMdd, hh:mm:ss, or both separated by a space.
    EXPECT_EQ(escapes, 1);
}

TEST(FilterBox, OneChangePerUpdateBracket)
{
    TFilterBox box;
    int changes = 0;
    box.OnChange = [&changes] { ++changes; };
    {
        // Inside the bracket the two added sorts produce a single change.
        FilterBoxUpdate bracket(box);
        box.AddSort({QStringLiteral("a"), {}, false});
        box.AddSort({QStringLiteral("b"), {}, false});
        box.ClearFilters(); // nothing to clear: no change
    }
    EXPECT_EQ(changes, 1);
    // Sort a is already ascending, so this call reports nothing.
    box.SetDescending(QStringLiteral("a"), false);
    EXPECT_EQ(changes, 1);
    // Outside a bracket, each real change is reported at once.
    box.RemoveSort(QStringLiteral("a"));
    EXPECT_EQ(changes, 2);
}
