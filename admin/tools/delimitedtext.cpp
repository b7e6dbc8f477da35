#include "admin/tools/delimitedtext.h"

namespace quarim {

namespace {

constexpr QChar kQuote = u'"';

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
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
    const bool needs
        = d.quoteAll || value.contains(d.delimiter) || value.contains(kQuote) || value.contains(u'\r') || value.contains(u'\n');
    if (!needs)
        return value;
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
    std::vector<QStringList> records;
    QStringList record;
    QString value;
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
        if (c == kQuote && value.isEmpty()) {
            // A quoted value: up to the closing quote, "" being one quote.
            lineHasContent = true;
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
            while (i < n && text[i] != d.delimiter && !isLineBreak(text[i]))
                value += text[i++];
            continue;
        }
        if (c == d.delimiter) {
            lineHasContent = true;
            record << value;
            value.clear();
            ++i;
            continue;
        }
        if (isLineBreak(c)) {
            endRecord();
            while (i < n && isLineBreak(text[i]))
                ++i;
            continue;
        }
        lineHasContent = true;
        value += c;
        ++i;
    }
    endRecord();
    return records;
}

} // namespace quarim
