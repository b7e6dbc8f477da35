#include "mysqlaccess/utils/vxstringlist.h"

#include <algorithm>

namespace {

constexpr QChar kCommaQuote = u'"';
constexpr QChar kCommaDelimiter = u',';

bool isBlankOrControl(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

QString TVXStringList::GetTextStr() const
{
    QString text;
    qsizetype size = 0;
    for (const QString& line : *this)
        size += line.size() + m_lineBreak.size();
    text.reserve(size);
    for (const QString& line : *this) {
        text += line;
        text += m_lineBreak;
    }
    return text;
}

void TVXStringList::SetTextStr(const QString& text)
{
    clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && !m_lineBreak.contains(text[i]))
            ++i;
        append(text.mid(start, i - start));
        while (i < n && m_lineBreak.contains(text[i]))
            ++i;
    }
}

QString TVXStringList::CommaText() const
{
    if (size() == 1 && first().isEmpty())
        return QStringLiteral("\"\"");
    QString text;
    for (qsizetype k = 0; k < size(); ++k) {
        const QString& line = at(k);
        if (k > 0)
            text += kCommaDelimiter;
        const bool quote = std::any_of(line.begin(), line.end(), [](QChar c) {
            return c.unicode() <= 32 || c == kCommaQuote || c == kCommaDelimiter;
        });
        if (!quote) {
            text += line;
            continue;
        }
        QString quoted = line;
        quoted.replace(kCommaQuote, QStringLiteral("\"\""));
        text += kCommaQuote + quoted + kCommaQuote;
    }
    return text;
}

void TVXStringList::SetCommaText(const QString& text)
{
    clear();
    // Nothing after a zero character counts, so a stray NUL cannot stall the scan.
    const qsizetype zero = text.indexOf(QChar(0));
    const qsizetype n = zero < 0 ? text.size() : zero;
    qsizetype i = 0;
    while (i < n && isBlankOrControl(text[i]))
        ++i;
    while (i < n) {
        QString value;
        if (text[i] == kCommaQuote) {
            ++i;
            while (i < n) {
                if (text[i] == kCommaQuote) {
                    if (i + 1 < n && text[i + 1] == kCommaQuote) {
                        value += kCommaQuote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i].unicode() > 32 && text[i] != kCommaDelimiter)
                ++i;
            value = text.mid(start, i - start);
        }
        append(value);
        while (i < n && isBlankOrControl(text[i]))
            ++i;
        if (i < n && text[i] == kCommaDelimiter) {
            if (i + 1 == n)
                append(QString());
            do
                ++i;
            while (i < n && isBlankOrControl(text[i]));
        }
    }
}
