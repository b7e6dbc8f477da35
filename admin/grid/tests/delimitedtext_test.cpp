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
        const std::vector<QStringList> read = ParseRecords(text, d).records;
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
    // Blank lines among records of more values are no records; their lines are kept.
    const ParsedText blanks = ParseRecords(QStringLiteral("a\tb\r\n\r\n\nc\td\n\r"), tab);
    EXPECT_EQ(blanks.records, std::vector<QStringList>({{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(blanks.lines, std::vector<int>({1, 4}));
    EXPECT_EQ(blanks.blankLines, std::vector<int>({2, 3, 5}));
    EXPECT_EQ(ParseRecords(QStringLiteral("\"\"\n"), csv).records, std::vector<QStringList>({{""}}));
    // Empty values between, before and after delimiters.
    EXPECT_EQ(ParseRecords(QStringLiteral("\ta\t\t"), tab).records, std::vector<QStringList>({{"", "a", "", ""}}));
    // Tab text has no quote character: a leading double quote is part of the value.
    EXPECT_EQ(ParseRecords(QStringLiteral("\"a\tb\"\r\n"), tab).records, std::vector<QStringList>({{"\"a", "b\""}}));
    // An unquoted empty CSV field is NULL, a quoted one ''.
    const std::vector<QStringList> nulls = ParseRecords(QStringLiteral(",\"\",\"x\",\r\n"), csv).records;
    ASSERT_EQ(nulls.size(), 1u);
    ASSERT_EQ(nulls[0].size(), 4);
    EXPECT_TRUE(nulls[0][0].isNull());
    EXPECT_FALSE(nulls[0][1].isNull());
    EXPECT_TRUE(nulls[0][3].isNull());
    EXPECT_TRUE(ParseRecords(QString(), tab).records.empty());
}

// A one-column text writes a row of its blank value as a blank line: NULL in CSV,
// '' in tab text. Every line there is a row, in any position, whatever ends the
// lines, and the last line break starts none.
TEST(DelimitedText, OneColumnRowsOfBlankValuesComeBack)
{
    const QStringList values = {QStringLiteral("a"), QString(), QStringLiteral(""), QStringLiteral("b")};
    const QList<QStringList> orders = {values,
                                       {values[1], values[2], values[0], values[3]},
                                       {values[0], values[3], values[2], values[1]},
                                       {values[1], values[1]},
                                       {values[2]},
                                       {values[1]}};
    for (const TextFormat format : {TextFormat::Csv, TextFormat::Tab}) {
        const Delimiters d = Delimiters::of(format);
        for (const QString& lineEnd : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}) {
            for (const QStringList& column : orders) {
                QStringList lines{QStringLiteral("c")};
                for (const QString& value : column)
                    lines << BuildLine({value}, d);
                for (const bool lastBreak : {true, false}) {
                    const QString text = lines.join(lineEnd) + (lastBreak ? lineEnd : QString());
                    const ParsedText read = ParseRecords(text, d);
                    // Without its last line break a text cannot end in a blank line.
                    if (!lastBreak && BuildLine({column.last()}, d).isEmpty())
                        continue;
                    SCOPED_TRACE(text.toStdString());
                    ASSERT_EQ(read.records.size(), size_t(column.size() + 1));
                    EXPECT_EQ(read.blankLines, std::vector<int>());
                    for (qsizetype i = 0; i < column.size(); ++i) {
                        EXPECT_EQ(read.records[size_t(i + 1)], QStringList{column[i]});
                        EXPECT_EQ(read.records[size_t(i + 1)].front().isNull(), column[i].isNull()) << i;
                    }
                }
            }
        }
    }
}

// A CSV record that is none of the shapes the grid writes is refused with the line
// it begins on, and the records after it are read from the next line on: no value
// takes in its neighbour's.
TEST(DelimitedText, MalformedCsvRecordsAreRefusedWithTheirLine)
{
    const struct {
        const char* text;
        std::vector<QStringList> records;
        std::vector<int> lines;
        std::vector<int> refused;
        const char* firstReason;
    } cases[] = {
        // A quote left open at the end of a line: the next line's opening quote closed it.
        {"\"1\",\"a\r\n\"2\",\"b\"\r\n\"3\",\"c\"",
         {{"2", "b"}, {"3", "c"}},
         {2, 3},
         {1},
         "a quoted value goes on after its closing quote"},
        {"\"x\",\"open,value\nnext", {{"next"}}, {2}, {1}, "a quoted value is not closed"},
        {"\"a\"b,\"c\"\n\"d\",\"e\"\n", {{"d", "e"}}, {2}, {1}, "a quoted value goes on after its closing quote"},
        {"a\"b,c\rd,e\r", {{"d", "e"}}, {2}, {1}, "a double quote inside a value that does not begin with one"},
        // Lines are counted through a value's own line breaks, CR LF, CR and LF alike.
        {"\"1\",\"two\r\nli\rnes\"\n\"2\",x\"\n\"3\",\"z\"\n",
         {{"1", "two\r\nli\rnes"}, {"3", "z"}},
         {1, 5},
         {4},
         "a double quote inside a value that does not begin with one"},
        {"\"1\",\"ok\"\r\n\r\n\"2\",\"\"\"\"\r\n", {{"1", "ok"}, {"2", "\""}}, {1, 3}, {}, ""},
        // Blanks around a quoted value are no part of it; an unquoted value keeps its own.
        {"\"a\" , \t\"b\" \n c,\"d\"\t\n", {{"a", "b"}, {" c", "d"}}, {1, 2}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedText read = ParseRecords(QString::fromUtf8(c.text), Delimiters::of(TextFormat::Csv));
        EXPECT_EQ(read.records, c.records);
        EXPECT_EQ(read.lines, c.lines);
        std::vector<int> refused;
        for (const RefusedRecord& r : read.refused)
            refused.push_back(r.line);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(read.refused.empty() ? QString() : read.refused.front().reason, QString::fromUtf8(c.firstReason));
    }
}
