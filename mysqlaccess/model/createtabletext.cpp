#include "mysqlaccess/model/createtabletext.h"

#include <QStringList>

namespace mysqlaccess {

qsizetype SkipQuoted(const QString& text, qsizetype from)
{
    const QChar quote = text[from];
    qsizetype i = from + 1;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\\' && quote != u'`') {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'"' || c == u'`';
}

namespace {

// The table body's elements, split at the commas outside quotes and parentheses.
QStringList bodyElements(const QString& text)
{
    QStringList elements;
    qsizetype i = 0;
    // The body starts after the table's name.
    while (i < text.size() && text[i] != u'(') {
        i = IsQuote(text[i]) ? SkipQuoted(text, i) : i + 1;
    }
    int depth = 0;
    qsizetype start = i + 1;
    for (; i < text.size();) {
        const QChar c = text[i];
        if (IsQuote(c)) {
            i = SkipQuoted(text, i);
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0) {
                elements << text.mid(start, i - start).trimmed();
                break;
            }
        } else if (c == u',' && depth == 1) {
            elements << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
        ++i;
    }
    return elements;
}

} // namespace

QHash<QString, QString> ColumnChecks(const QString& createTable)
{
    QHash<QString, QString> checks;
    for (const QString& element : bodyElements(createTable)) {
        if (!element.startsWith(u'`'))
            continue; // a key or a table's constraint
        const qsizetype nameEnd = SkipQuoted(element, 0);
        const QString name = element.mid(1, nameEnd - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
        int depth = 0;
        for (qsizetype i = nameEnd; i < element.size();) {
            const QChar c = element[i];
            if (IsQuote(c)) {
                i = SkipQuoted(element, i);
                continue;
            }
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            else if (depth == 0 && element.mid(i, 6).compare(QLatin1String("CHECK "), Qt::CaseInsensitive) == 0
                     && element[i - 1].isSpace()) {
                qsizetype open = i + 5;
                while (open < element.size() && element[open].isSpace())
                    ++open;
                if (open >= element.size() || element[open] != u'(')
                    break;
                int inner = 0;
                for (qsizetype j = open; j < element.size();) {
                    if (IsQuote(element[j])) {
                        j = SkipQuoted(element, j);
                        continue;
                    }
                    if (element[j] == u'(')
                        ++inner;
                    else if (element[j] == u')' && --inner == 0) {
                        checks.insert(name, element.mid(open + 1, j - open - 1));
                        break;
                    }
                    ++j;
                }
                break;
            }
            ++i;
        }
    }
    return checks;
}

} // namespace mysqlaccess
