#include "common/commatext/commatext.h"

#include <gtest/gtest.h>

using namespace common;

namespace {

TEST(CommaText, Split)
{
    const struct {
        QString text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"П,С,ПМ", {"П", "С", "ПМ"}},
        {"\"Иванов И.И.\",\"Петров П.П.\"", {"Иванов И.И.", "Петров П.П."}},
        {"Иванов И.И.,Петров", {"Иванов", "И.И.", "Петров"}}, // a blank ends an unquoted item
        {"a, b ,c", {"a", "b", "c"}},
        {QChar(1) + QStringLiteral("a,\tb"), {"a", "b"}}, // every control character counts as a blank
        {"a,", {"a", ""}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"open", {"open"}},
        {QStringLiteral("a,\"b") + QChar(0) + QStringLiteral("c\",d"), {"a", "b"}}, // nothing after a zero counts
        {QStringLiteral("a,") + QChar(0) + QStringLiteral("b"), {"a", ""}},
        {"  x y,,z ", {"x", "y", "", "z"}}, // blanks separate too; two commas hold an empty item
        {"'a','b,c'", {"'a'", "'b", "c'"}}, // single quotes are ordinary characters
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommaText(c.text), c.items) << c.text.toStdString();
}

TEST(CommaText, JoinQuotesWhatWouldNotSurviveAndRoundTrips)
{
    const struct {
        QStringList items;
        QString text;
    } cases[] = {
        {{"П", "С"}, "П,С"},
        {{"Иванов И.И.", "Петров"}, "\"Иванов И.И.\",Петров"},
        {{"a,b", "say \"hi\""}, "\"a,b\",\"say \"\"hi\"\"\""},
        // A quote alone needs quoting too: unquoted, a leading one would start a quoted item.
        {{"\"a", "x\"y"}, "\"\"\"a\",\"x\"\"y\""},
        {{""}, "\"\""},
        {{"a", "b,c", ""}, "a,\"b,c\","}, // a last empty item after other items is no text at all
        {{"x"}, "x"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinCommaText(c.items), c.text);
        if (!c.items.isEmpty()) {
            EXPECT_EQ(splitCommaText(c.text), c.items) << c.text.toStdString();
        }
    }
    // 8-bit lists keep every byte.
    const QByteArrayList bytes{"\x8F\xA0 \x91", "\xFF"};
    EXPECT_EQ(joinCommaText(bytes), QByteArray("\"\x8F\xA0 \x91\",\xFF"));
    EXPECT_EQ(splitCommaText(joinCommaText(bytes)), bytes);
}

} // namespace
