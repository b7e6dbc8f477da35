/*
 * Tests the delimited-text helpers for the CSV and tab formats: quoting one value, building a
 * line, and parsing text back into records. The round trip writes each row with a CRLF ending and
 * expects ParseRecords to return exactly the original rows, including embedded delimiters, quotes
 * and line breaks.
 */
#include "admin/tools/delimitedtext.h"

#include <gtest/gtest.h>

using namespace quarim;

TEST(DelimitedText, WritesQuotesWhereTheFormatNeedsThem)
{
    // CSV quotes every value, even an empty one. Tab format quotes only values holding a tab, a
    // line break or a quote. Both formats double a quote inside the value.
    const struct {
        TextFormat format;
        const char* value;
        const char* written;
    } cases[] = {
        {TextFormat::Csv, "plain", "\"plain\""},
        {TextFormat::Csv, "a\"b", "\"a\"\"b\""},
        {TextFormat::Csv, "", "\"\""},
        {TextFormat::Tab, "plain, with comma", "plain, with comma"},
        {TextFormat::Tab, "a\tb", "\"a\tb\""},
        {TextFormat::Tab, "two\r\nlines", "\"two\r\nlines\""},
        {TextFormat::Tab, "say \"hi\"", "\"say \"\"hi\"\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteValue(QString::fromLatin1(c.value), Delimiters::of(c.format)), QString::fromLatin1(c.written)) << c.value;
}

TEST(DelimitedText, RoundTripsWhatItWrites)
{
    // The rows mix characters that force quoting, all-empty values and values made only of quotes,
    // so each writer's escaping is exercised.
    const QList<QStringList> rows = {
        {"a\"b", "a\",b", "x"},
        {"tab\there", "line\nbreak", "cr\r\nlf"},
        {"", "", ""},
        {" spaced ", "\"\"", "end\""},
    };
    for (const TextFormat format : {TextFormat::Csv, TextFormat::Tab}) {
        const Delimiters d = Delimiters::of(format);
        QString text;
        for (const QStringList& row : rows)
            text += BuildLine(row, d) + QStringLiteral("\r\n");
        const std::vector<QStringList> read = ParseRecords(text, d);
        ASSERT_EQ(read.size(), size_t(rows.size())) << int(format);
        for (qsizetype i = 0; i < rows.size(); ++i)
            EXPECT_EQ(read[size_t(i)], rows[i]) << int(format) << " row " << i;
    }
}

TEST(DelimitedText, ReadingRules)
{
    const Delimiters csv = Delimiters::of(TextFormat::Csv);
    const Delimiters tab = Delimiters::of(TextFormat::Tab);
    // Blank lines vanish; a line of one empty quoted value stays.
    EXPECT_EQ(ParseRecords(QStringLiteral("a\tb\r\n\r\n\nc\td\n"), tab), std::vector<QStringList>({{"a", "b"}, {"c", "d"}}));
    // Two quotes alone give one empty value, where a blank line gives nothing.
    EXPECT_EQ(ParseRecords(QStringLiteral("\"\"\n"), csv), std::vector<QStringList>({{""}}));
    // A missing closing quote keeps every character to the end.
    EXPECT_EQ(ParseRecords(QStringLiteral("\"x\",\"open,value\nnext"), csv),
              std::vector<QStringList>({{"x", "open,value\nnext"}}));
    // Empty values between, before and after delimiters.
    EXPECT_EQ(ParseRecords(QStringLiteral("\ta\t\t"), tab), std::vector<QStringList>({{"", "a", "", ""}}));
    // Empty input gives an empty list, not one empty record.
    EXPECT_TRUE(ParseRecords(QString(), tab).empty());
}
