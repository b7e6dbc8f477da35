#include "admin/grid/delimitedtext.h"

#include "mysqlaccess/utils/backslashtext.h"
#include "platform/linebreaks.h"

#include <algorithm>

namespace quarim {

namespace {

constexpr QChar kQuote = u'"';
const QString kTabNull = QStringLiteral("\\N");

// An empty value that is not NULL.
QString emptyValue()
{
    return QStringLiteral("");
}

QString unescapedTabValue(const QString& field)
{
    if (field == kTabNull)
        return {};
    const QString value = mysqlaccess::BackslashUnescaped(field);
    return value.isNull() ? emptyValue() : value;
}

// A line of the text as read: its values, or a blank line, which is a record of
// one value only in a one-column text; or a record refused, and why.
struct Line {
    QStringList values;
    int number = 0;
    bool blank = false;
    QString refusal;
};

std::vector<Line> tabLines(const QString& text)
{
    std::vector<Line> lines;
    int number = 0;
    for (const platform::TextLine& read : platform::splitLines(text)) {
        Line line{{}, ++number, read.text.isEmpty(), {}};
        if (!line.blank)
            for (const QStringView field : read.text.split(u'\t'))
                line.values << unescapedTabValue(field.toString());
        lines.push_back(std::move(line));
    }
    return lines;
}

// CSV as the grid writes it, read strictly: a record that is none of its shapes is
// refused rather than guessed at, since a guess merges a value into its neighbour.
class CsvReader {
public:
    CsvReader(const QString& text, QChar delimiter)
        : m_text(text)
        , m_delimiter(delimiter)
    {
    }

    std::vector<Line> lines()
    {
        std::vector<Line> lines;
        while (m_at < m_text.size()) {
            const qsizetype start = m_at;
            const int number = m_line;
            Line line = record();
            line.number = number;
            if (!line.refusal.isEmpty())
                skipLineFrom(start, number);
            lines.push_back(std::move(line));
        }
        return lines;
    }

private:
    qsizetype breakHere() const { return platform::lineBreakAt(m_text, m_at); }
    bool isBlank(QChar c) const { return (c == u' ' || c == u'\t') && c != m_delimiter; }
    // The first position from `at` that holds no blank, the text's end at most.
    qsizetype blanksFrom(qsizetype at) const
    {
        while (at < m_text.size() && isBlank(m_text[at]))
            ++at;
        return at;
    }
    bool quoteAfterBlanks() const
    {
        const qsizetype at = blanksFrom(m_at);
        return at < m_text.size() && m_text[at] == kQuote;
    }

    // One record from m_at, through the line break that ends it.
    Line record()
    {
        Line line;
        QString value;
        bool content = false;
        while (m_at < m_text.size()) {
            const QChar c = m_text[m_at];
            if (c == kQuote && value.isNull()) {
                content = true;
                if (const QString refusal = quotedValue(value); !refusal.isEmpty())
                    return refused(refusal);
            } else if (c == m_delimiter) {
                content = true;
                line.values << value;
                value = QString();
                ++m_at;
            } else if (const qsizetype length = breakHere()) {
                m_at += length;
                ++m_line;
                break;
            } else if (value.isNull() && isBlank(c) && quoteAfterBlanks()) {
                // Blanks before a quoted value are no part of it: "a", "b".
                m_at = blanksFrom(m_at);
            } else if (c == kQuote) {
                return refused(QStringLiteral("a double quote inside a value that does not begin with one"));
            } else {
                content = true;
                if (value.isNull())
                    value = emptyValue();
                value += c;
                ++m_at;
            }
        }
        if (content)
            line.values << value;
        line.blank = !content;
        return line;
    }

    // The value from its opening quote to the closing one, "" being one quote; the
    // reason it is no value, empty when it is one.
    QString quotedValue(QString& value)
    {
        value = emptyValue();
        for (++m_at; m_at < m_text.size();) {
            if (m_text[m_at] != kQuote) {
                const qsizetype breakLength = breakHere();
                const qsizetype length = breakLength > 0 ? breakLength : 1;
                m_line += breakLength > 0 ? 1 : 0;
                value += QStringView(m_text).sliced(m_at, length);
                m_at += length;
            } else if (m_at + 1 < m_text.size() && m_text[m_at + 1] == kQuote) {
                value += kQuote;
                m_at += 2;
            } else {
                m_at = blanksFrom(m_at + 1);
                if (m_at < m_text.size() && m_text[m_at] != m_delimiter && !breakHere())
                    return QStringLiteral("a quoted value goes on after its closing quote");
                return {};
            }
        }
        return QStringLiteral("a quoted value is not closed");
    }

    static Line refused(const QString& reason)
    {
        Line line;
        line.refusal = reason;
        return line;
    }

    // Reading goes on at the line after the one the refused record began on.
    void skipLineFrom(qsizetype start, int number)
    {
        m_at = start;
        while (m_at < m_text.size() && !breakHere())
            ++m_at;
        if (m_at < m_text.size())
            m_at += breakHere();
        m_line = number + 1;
    }

    const QString& m_text;
    const QChar m_delimiter;
    qsizetype m_at = 0;
    int m_line = 1;
};

// A one-column text writes a row of its one blank value (NULL in CSV, '' in tab
// text) as a blank line: there every line is a record. Where records have more
// values, a blank line is none of the writer's and no record.
ParsedText records(std::vector<Line> lines, const QString& blankValue)
{
    qsizetype widest = 0;
    for (const Line& line : lines)
        widest = std::max(widest, line.values.size());
    ParsedText parsed;
    for (Line& line : lines) {
        if (!line.refusal.isEmpty()) {
            parsed.refused.push_back({line.number, line.refusal});
            continue;
        }
        if (line.blank && widest > 1) {
            parsed.blankLines.push_back(line.number);
            continue;
        }
        parsed.records.push_back(line.blank ? QStringList{blankValue} : std::move(line.values));
        parsed.lines.push_back(line.number);
    }
    return parsed;
}

} // namespace

TextFormat DataSheetFileFormat(int filterIndex)
{
    return filterIndex == 2 ? TextFormat::Tab : TextFormat::Csv;
}

Delimiters Delimiters::of(TextFormat format)
{
    return format == TextFormat::Csv ? Delimiters{u',', true} : Delimiters{u'\t', false};
}

QString QuoteValue(const QString& value, const Delimiters& d)
{
    if (!d.quoteAll)
        return value.isNull() ? kTabNull : mysqlaccess::BackslashEscaped(value);
    if (value.isNull())
        return {};
    QString out = value;
    out.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + out + kQuote;
}

QString BuildLine(const QStringList& values, const Delimiters& d)
{
    QStringList quoted;
    quoted.reserve(values.size());
    for (const QString& value : values)
        quoted << QuoteValue(value, d);
    return quoted.join(d.delimiter);
}

ParsedText ParseRecords(const QString& text, const Delimiters& d)
{
    return d.quoteAll ? records(CsvReader(text, d.delimiter).lines(), QString()) : records(tabLines(text), emptyValue());
}

} // namespace quarim
