#include "admin/grid/delimitedtext.h"

#include <gtest/gtest.h>

using namespace quarim;

TEST(DelimitedText, WritesValuesSoThatNullAndEmptyStayApart)
{
    const struct {
        TextFormat format;
        QString value;
        const char* written;
    } cases[] = {
        {TextFormat::Csv, QStringLiteral("plain"), "\"plain\""},
        {TextFormat::Csv, QStringLiteral("a\"b"), "\"a\"\"b\""},
        {TextFormat::Csv, QStringLiteral(""), "\"\""},
        {TextFormat::Csv, QString(), ""},
        {TextFormat::Tab, QStringLiteral("plain, with comma"), "plain, with comma"},
        {TextFormat::Tab, QStringLiteral("a\tb"), "a\\tb"},
        {TextFormat::Tab, QStringLiteral("two\r\nlines"), "two\\r\\nlines"},
        {TextFormat::Tab, QStringLiteral("say \"hi\""), "say \"hi\""},
        {TextFormat::Tab, QStringLiteral("C:\\dir"), "C:\\\\dir"},
        {TextFormat::Tab, QStringLiteral(""), ""},
        {TextFormat::Tab, QString(), "\\N"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteValue(c.value, Delimiters::of(c.format)), QString::fromLatin1(c.written)) << c.written;
}

TEST(DelimitedText, RoundTripsWhatItWrites)
{
    const QList<QStringList> rows = {
        {"a\"b", "a\",b", "x"},       {"tab\there", "line\nbreak", "cr\r\nlf"},
        {"", QString(), ""},          {" spaced ", "\"\"", "end\""},
        {"\\N", "back\\slash", "\\"}, {QStringLiteral("Привет, мир"), QString(QChar(0)), "\"leading quote"},
    };
    for (const TextFormat format : {TextFormat::Csv, TextFormat::Tab}) {
        const Delimiters d = Delimiters::of(format);
        QString text;
        for (const QStringList& row : rows)
            text += BuildLine(row, d) + QStringLiteral("\r\n");
        const std::vector<QStringList> read = ParseRecords(text, d);
        ASSERT_EQ(read.size(), size_t(rows.size())) << int(format);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(read[size_t(i)], rows[i]) << int(format) << " row " << i;
            for (qsizetype k = 0; k < rows[i].size(); ++k)
                EXPECT_EQ(read[size_t(i)].value(k).isNull(), rows[i][k].isNull()) << int(format) << " row " << i << " " << k;
        }
    }
}

TEST(DelimitedText, ReadingRules)
{
    const Delimiters csv = Delimiters::of(TextFormat::Csv);
    const Delimiters tab = Delimiters::of(TextFormat::Tab);
    // Blank lines vanish; a line of one empty quoted value stays.
    EXPECT_EQ(ParseRecords(QStringLiteral("a\tb\r\n\r\n\nc\td\n"), tab), std::vector<QStringList>({{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(ParseRecords(QStringLiteral("\"\"\n"), csv), std::vector<QStringList>({{""}}));
    // A missing closing quote keeps every character to the end.
    EXPECT_EQ(ParseRecords(QStringLiteral("\"x\",\"open,value\nnext"), csv),
              std::vector<QStringList>({{"x", "open,value\nnext"}}));
    // Empty values between, before and after delimiters.
    EXPECT_EQ(ParseRecords(QStringLiteral("\ta\t\t"), tab), std::vector<QStringList>({{"", "a", "", ""}}));
    // Tab text has no quote character: a leading double quote is part of the value.
    EXPECT_EQ(ParseRecords(QStringLiteral("\"a\tb\"\r\n"), tab), std::vector<QStringList>({{"\"a", "b\""}}));
    // An unquoted empty CSV field is NULL, a quoted one ''.
    const std::vector<QStringList> nulls = ParseRecords(QStringLiteral(",\"\",\"x\",\r\n"), csv);
    ASSERT_EQ(nulls.size(), 1u);
    ASSERT_EQ(nulls[0].size(), 4);
    EXPECT_TRUE(nulls[0][0].isNull());
    EXPECT_FALSE(nulls[0][1].isNull());
    EXPECT_TRUE(nulls[0][3].isNull());
    EXPECT_TRUE(ParseRecords(QString(), tab).empty());
}
