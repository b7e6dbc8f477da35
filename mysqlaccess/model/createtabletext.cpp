/*
 * Reads the text of a CREATE TABLE statement as the server lists it. A scanner steps over quoted
 * literals and names and splits the table body at its top-level commas. From those pieces, the
 * callers pick out column and table CHECK expressions and the spans of quoted column defaults.
 * Expression helpers list or rename the backticked column names a CHECK holds, and the literal
 * helpers turn the server's backslash-escaped strings into doubled-quote form or into their plain
 * value. Every scan skips quotes first, so commas, parentheses and keywords inside a literal or
 * name are never counted.
 */
#include "mysqlaccess/model/createtabletext.h"

#include "mysqlaccess/names/mysqlnames.h"

#include <QStringList>

namespace mysqlaccess {

// Given the index of an opening quote, returns the index just past its closing one. A doubled
// quote stays inside the literal. In ' and " literals a backslash also hides the next character,
// while backtick names take no backslash escapes. An unterminated quote returns text.size(), so
// the callers' loops end. Example: in "'a''b' x" from 0 it returns 6.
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
    // Depth 1 is inside the body's own parentheses, and only commas there separate elements, so
    // "decimal(10,2)" stays whole. The ')' that brings depth back to 0 ends the last element.
    // Without any '(' the list is empty, and a body that is never closed loses its last element.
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

namespace {

// The expression of the first CHECK outside parentheses and quotes from `from` on,
// without its parentheses; a null text when there is none.
QString checkExpression(const QString& element, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < element.size();) {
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
                 && (i == 0 || element[i - 1].isSpace())) {
            // The keyword counts only at depth 0, at the start or after a blank, and followed by a
            // space, so a word that merely ends in CHECK or a CHECK nested in parentheses is
            // passed over. Then open steps past "CHECK" to the first non-blank, which must be '('.
            qsizetype open = i + 5;
            while (open < element.size() && element[open].isSpace())
                ++open;
            if (open >= element.size() || element[open] != u'(')
                return {};
            // Counts parentheses from the opening one on and returns what lies between it and its
            // match; an unbalanced expression gives a null text.
            int inner = 0;
            for (qsizetype j = open; j < element.size();) {
                if (IsQuote(element[j])) {
                    j = SkipQuoted(element, j);
                    continue;
                }
                if (element[j] == u'(')
                    ++inner;
                else if (element[j] == u')' && --inner == 0)
                    return element.mid(open + 1, j - open - 1);
                ++j;
            }
            return {};
        }
        ++i;
    }
    return {};
}

// Calls `found` with the place and the name of each column the expression names,
// in order: what stands between backticks outside string literals.
template<typename Found>
void walkColumns(const QString& expression, Found found)
{
    for (qsizetype i = 0; i < expression.size();) {
        const QChar c = expression[i];
        if (!IsQuote(c)) {
            ++i;
            continue;
        }
        // Only backticks mark names. ' and " literals are skipped whole, so a backtick inside a
        // string is never read as a column.
        if (c != u'`') {
            i = SkipQuoted(expression, i);
            continue;
        }
        const qsizetype end = QuotedNameEnd(expression, i);
        if (end < 0)
            return; // a name cut short is none
        found(i, end, UnquotedName(expression, i, end));
        i = end;
    }
}

} // namespace

QHash<QString, QString> ColumnChecks(const QString& createTable)
{
    QHash<QString, QString> checks;
    // Elements that start with a backtick are column definitions. The CHECK is searched only after
    // the name, and a later element with the same name replaces an earlier one in the hash.
    for (const QString& element : bodyElements(createTable)) {
        if (!element.startsWith(u'`'))
            continue; // a key or a table's constraint
        const qsizetype nameEnd = SkipQuoted(element, 0);
        const QString expression = checkExpression(element, nameEnd);
        if (!expression.isNull())
            checks.insert(UnquotedName(element, 0, nameEnd), expression);
    }
    return checks;
}

QList<TableCheck> TableChecks(const QString& createTable)
{
    static const QLatin1String constraint("CONSTRAINT ");
    QList<TableCheck> checks;
    for (const QString& element : bodyElements(createTable)) {
        if (!element.startsWith(constraint, Qt::CaseInsensitive))
            continue;
        // Only a backticked constraint name is accepted; a constraint written any other way is
        // skipped.
        qsizetype nameStart = constraint.size();
        while (nameStart < element.size() && element[nameStart].isSpace())
            ++nameStart;
        if (nameStart >= element.size() || element[nameStart] != u'`')
            continue;
        const qsizetype nameEnd = SkipQuoted(element, nameStart);
        // A foreign key names no CHECK outside its quotes.
        const QString expression = checkExpression(element, nameEnd);
        if (!expression.isNull())
            checks << TableCheck{UnquotedName(element, nameStart, nameEnd), expression};
    }
    return checks;
}

// Finds each column definition whose DEFAULT value is a single-quoted literal. It records the
// column, the literal's span from its opening quote to just past its closing one, and where the
// text after the column name begins. Numeric, expression and double-quoted defaults are not
// recorded. Example: in "(`a` char(2) DEFAULT 'x')" the entry holds a, the span of 'x', and the
// place right after `a`.
QList<QuotedDefault> QuotedColumnDefaults(const QString& columns)
{
    static const QLatin1String keyword("DEFAULT");
    QList<QuotedDefault> defaults;
    qsizetype i = 0;
    while (i < columns.size() && columns[i] != u'(')
        i = IsQuote(columns[i]) ? SkipQuoted(columns, i) : i + 1;
    int depth = 0;
    bool elementStart = false;
    QString column; // the current element's column, when it is one
    qsizetype typeFrom = 0;
    for (; i < columns.size();) {
        const QChar c = columns[i];
        // At an element's first non-blank, a backticked name makes the element a column, and the
        // name is consumed here so the quote test below never sees it. Any other start leaves
        // column empty, which keeps the DEFAULT test off for that element.
        if (elementStart && !c.isSpace()) {
            elementStart = false;
            column.clear();
            if (c == u'`') {
                const qsizetype end = SkipQuoted(columns, i);
                column = UnquotedName(columns, i, end);
                i = end;
                typeFrom = end;
                continue;
            }
        }
        if (IsQuote(c)) {
            i = SkipQuoted(columns, i);
            continue;
        }
        if (c == u'(') {
            // Only the body's own '(' starts an element; nested parentheses, as in a type's
            // length, do not.
            elementStart = ++depth == 1;
        } else if (c == u')') {
            if (--depth == 0)
                break;
        } else if (c == u',' && depth == 1) {
            elementStart = true;
        } else if (depth == 1 && !column.isEmpty() && columns[i - 1].isSpace()
                   && columns.mid(i, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0
                   && i + keyword.size() < columns.size() && columns[i + keyword.size()].isSpace()) {
            // DEFAULT counts only as a whole word at depth 1 with blanks on both sides, which
            // keeps it out of names, literals and nested expressions.
            qsizetype from = i + keyword.size();
            while (from < columns.size() && columns[from].isSpace())
                ++from;
            if (from < columns.size() && columns[from] == u'\'') {
                const qsizetype end = SkipQuoted(columns, from);
                defaults << QuotedDefault{column, from, end, typeFrom};
                i = end;
                continue;
            }
        }
        ++i;
    }
    return defaults;
}

// Case folding lets a column written in any case match. RenameExpressionColumns looks names up
// this way, so the keys of its renames must already be folded.
QString ColumnKey(const QString& name)
{
    return name.toCaseFolded();
}

QStringList ExpressionColumns(const QString& expression)
{
    QStringList columns;
    walkColumns(expression, [&](qsizetype, qsizetype, const QString& name) { columns << name; });
    return columns;
}

// Copies the expression piece by piece, replacing each backticked name whose folded form is a key
// of renames with the mapped name as BacktickedName writes it. Names that are not found and all
// text outside names stay as they are. Example: "`A` > 0" with renames {"a": "b"} gives
// BacktickedName("b") followed by " > 0".
QString RenameExpressionColumns(const QString& expression, const QHash<QString, QString>& renames)
{
    QString renamed;
    qsizetype copied = 0;
    walkColumns(expression, [&](qsizetype from, qsizetype end, const QString& name) {
        const auto found = renames.constFind(ColumnKey(name));
        if (found == renames.constEnd())
            return;
        renamed += expression.mid(copied, from - copied) + BacktickedName(*found);
        copied = end;
    });
    return renamed + expression.mid(copied);
}

namespace {

// What a backslash and `c` stand for inside a literal quoted by `quote`, written
// without the backslash; \% and \_ keep it, as the server does.
QString unescaped(QChar c, QChar quote)
{
    // An escaped copy of the enclosing quote becomes a doubled quote, so the literal still closes
    // in the right place. A doubled backslash and any other escaped character become that
    // character alone.
    switch (c.unicode()) {
    case u'0':
        return QString(QChar(u'\0'));
    case u'n':
        return QStringLiteral("\n");
    case u'r':
        return QStringLiteral("\r");
    case u't':
        return QStringLiteral("\t");
    case u'b':
        return QStringLiteral("\b");
    case u'Z':
        return QString(QChar(0x1A));
    case u'%':
    case u'_':
        return QString(u'\\') + c;
    default:
        return c == quote ? QString(2, quote) : QString(c);
    }
}

} // namespace

// Rewrites ' and " literals so they read the same with backslash escapes off. Each escape is
// replaced by what it stands for and doubled quotes stay doubled, while backtick names and all
// other text are copied unchanged. Example: 'it\'s' becomes 'it''s'. A backslash that is the
// text's last character is copied as it is.
QString WithoutBackslashEscapes(const QString& expression)
{
    QString out;
    out.reserve(expression.size());
    for (qsizetype i = 0; i < expression.size();) {
        const QChar quote = expression[i];
        if (quote == u'`') {
            const qsizetype end = SkipQuoted(expression, i);
            out += expression.mid(i, end - i);
            i = end;
            continue;
        }
        out += quote;
        ++i;
        if (quote != u'\'' && quote != u'"')
            continue;
        for (; i < expression.size(); ++i) {
            const QChar c = expression[i];
            if (c == quote && i + 1 < expression.size() && expression[i + 1] == quote) {
                out += QString(2, quote);
                ++i;
            } else if (c == quote) {
                out += quote;
                ++i;
                break;
            } else if (c == u'\\' && i + 1 < expression.size()) {
                out += unescaped(expression[++i], quote);
            } else {
                out += c;
            }
        }
    }
    return out;
}

// Returns the value a single-quoted server literal stands for, or nothing when the text is not
// exactly one complete literal. Example: 'a\'b' becomes 'a''b' through WithoutBackslashEscapes,
// then a''b without its outer quotes, then a'b.
std::optional<QString> ServerLiteralValue(const QString& literal)
{
    // A blank past the end tells a closing quote from a literal cut short.
    if (!literal.startsWith(u'\'') || SkipQuoted(literal + QLatin1Char(' '), 0) != literal.size())
        return std::nullopt;
    const QString plain = WithoutBackslashEscapes(literal);
    return plain.mid(1, plain.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

} // namespace mysqlaccess
