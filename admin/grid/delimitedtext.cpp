#include "admin/grid/delimitedtext.h"

#include "mysqlaccess/utils/backslashtext.h"

#include <algorithm>

namespace quarim {

namespace {

constexpr QChar kQuote = u'"';
const QString kTabNull = QStringLiteral("\\N");

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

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
// one value only in a one-column text.
struct Line {
    QStringList values;
    bool blank = false;
};

// The length of the line break at i (CR LF, CR or LF), 0 when none is there.
qsizetype lineBreakAt(const QString& text, qsizetype i)
{
    if (text[i] == u'\r')
        return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    return text[i] == u'\n' ? 1 : 0;
}

std::vector<Line> tabLines(const QString& text)
{
    std::vector<Line> lines;
    const auto take = [&](qsizetype from, qsizetype to) {
        if (from == to) {
            lines.push_back({{}, true});
            return;
        }
        Line line;
        for (const QStringView field : QStringView(text).sliced(from, to - from).split(u'\t'))
            line.values << unescapedTabValue(field.toString());
        lines.push_back(std::move(line));
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (const qsizetype breakLength = lineBreakAt(text, i)) {
            take(start, i);
            i += breakLength;
            start = i;
            continue;
        }
        ++i;
    }
    // The last line break ends the last line; it starts none.
    if (start < text.size())
        take(start, text.size());
    return lines;
}

std::vector<Line> csvLines(const QString& text, QChar delimiter)
{
    std::vector<Line> lines;
    QStringList record;
    QString value;
    bool lineHasContent = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto endLine = [&] {
        if (lineHasContent) {
            record << value;
            lines.push_back({record, false});
        } else {
            lines.push_back({{}, true});
        }
        record.clear();
        value.clear();
        lineHasContent = false;
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == kQuote && value.isNull()) {
            // A quoted value: up to the closing quote, "" being one quote.
            lineHasContent = true;
            value = emptyValue();
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == kQuote) {
                    if (i + 1 < n && text[i + 1] == kQuote) {
                        value += kQuote;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                break;
            // Anything up to the next delimiter or line end belongs to the value.
            while (i < n && text[i] != delimiter && !isLineBreak(text[i]))
                value += text[i++];
            continue;
        }
        if (c == delimiter) {
            lineHasContent = true;
            record << value;
            value.clear();
            ++i;
            continue;
        }
        if (const qsizetype breakLength = lineBreakAt(text, i)) {
            endLine();
            i += breakLength;
            continue;
        }
        lineHasContent = true;
        if (value.isNull())
            value = emptyValue();
        value += c;
        ++i;
    }
    // The last line break ends the last line; it starts none.
    if (lineHasContent)
        endLine();
    return lines;
}

// A one-column text writes a row of its one blank value (NULL in CSV, '' in tab
// text) as a blank line: there every line is a record. Where records have more
// values, a blank line is none of the writer's and is left out.
ParsedText records(std::vector<Line> lines, const QString& blankValue)
{
    qsizetype widest = 0;
    for (const Line& line : lines)
        widest = std::max(widest, line.values.size());
    ParsedText parsed;
    for (Line& line : lines) {
        if (!line.blank)
            parsed.records.push_back(std::move(line.values));
        else if (widest <= 1)
            parsed.records.push_back({blankValue});
        else
            ++parsed.blankLinesLeftOut;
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
    return d.quoteAll ? records(csvLines(text, d.delimiter), QString()) : records(tabLines(text), emptyValue());
}

} // namespace quarim
