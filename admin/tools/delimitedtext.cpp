/*
 * Converts grid rows to and from delimited text in two styles chosen by Delimiters. In CSV every
 * non-null value is wrapped in double quotes, with inner quotes doubled. In tab text each value is
 * backslash-escaped and a null becomes \N. BuildLine quotes each value with QuoteValue and joins
 * them; ParseRecords picks the parser that matches. Both parsers keep a null QString (a NULL
 * value) apart from an empty one, so emptyValue is used wherever a value exists but has no
 * characters.
 */
#include "admin/tools/delimitedtext.h"

#include "mysqlaccess/utils/backslashtext.h"

#include <QRegularExpression>

namespace quarim {

namespace {

constexpr QChar kQuote = u'"';
// Written for a null value in tab text, and read back as a null QString only when a field is
// exactly this text.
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
    // A null result from unescaping is turned into an empty value, so only the \N marker reads as
    // NULL.
    return value.isNull() ? emptyValue() : value;
}

std::vector<QStringList> parseTabRecords(const QString& text)
{
    std::vector<QStringList> records;
    // Runs of CR and LF count as one break and empty pieces are dropped, so blank lines give no
    // record and a tab value never spans lines.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        QStringList record;
        for (const QString& field : line.split(u'\t'))
            record << unescapedTabValue(field);
        records.push_back(record);
    }
    return records;
}

// A character-by-character scan in which value stays null until something is put into it. An
// unquoted empty field therefore reads as NULL, while "" reads as an empty value: a,,"" gives "a",
// NULL, "".
std::vector<QStringList> parseCsvRecords(const QString& text, QChar delimiter)
{
    std::vector<QStringList> records;
    QStringList record;
    QString value;
    // Tells a blank line, which yields no record, from a line that held at least one delimiter or
    // character.
    bool lineHasContent = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto endRecord = [&] {
        if (lineHasContent) {
            record << value;
            records.push_back(record);
        }
        record.clear();
        value.clear();
        lineHasContent = false;
    };
    while (i < n) {
        const QChar c = text[i];
        // A quote opens a quoted value only at the start of a value; inside an unquoted value it
        // is kept as an ordinary character.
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
            // With no closing quote the outer loop ends, and the final endRecord stores everything
            // collected up to the end of the text.
            if (!closed)
                break;
            // Anything up to the next delimiter or line end belongs to the value.
            while (i < n && text[i] != delimiter && !isLineBreak(text[i]))
                value += text[i++];
            continue;
        }
        if (c == delimiter) {
            lineHasContent = true;
            // The value is stored as it stands, so a field with nothing before the delimiter is
            // stored as NULL.
            record << value;
            value.clear();
            ++i;
            continue;
        }
        if (isLineBreak(c)) {
            endRecord();
            // Skipping every following break makes CR LF one line end and drops blank lines.
            while (i < n && isLineBreak(text[i]))
                ++i;
            continue;
        }
        lineHasContent = true;
        if (value.isNull())
            value = emptyValue();
        value += c;
        ++i;
    }
    // Stores the last record when the text does not end with a line break.
    endRecord();
    return records;
}

} // namespace

TextFormat DataSheetFileFormat(int filterIndex)
{
    // Index 2 is tab text; every other index, including 0 or one past the list, gives CSV.
    return filterIndex == 2 ? TextFormat::Tab : TextFormat::Csv;
}

Delimiters Delimiters::of(TextFormat format)
{
    return format == TextFormat::Csv ? Delimiters{u',', true} : Delimiters{u'\t', false};
}

QString QuoteValue(const QString& value, const Delimiters& d)
{
    // Tab style: a null value becomes \N and any other value is backslash-escaped. CSV: a null
    // value becomes an empty field, and a"b becomes "a""b".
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

std::vector<QStringList> ParseRecords(const QString& text, const Delimiters& d)
{
    return d.quoteAll ? parseCsvRecords(text, d.delimiter) : parseTabRecords(text);
}

} // namespace quarim
