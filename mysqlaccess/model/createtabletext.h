#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mysqlaccess {

// The CHECK expression of each column that has one, by column name, read from
// the server's SHOW CREATE TABLE text (a column's own CHECK is listed with the
// column there and nowhere else). Quoted names and texts may hold anything,
// line breaks, parentheses and the word CHECK included.
QHash<QString, QString> ColumnChecks(const QString& createTable);

// A CHECK constraint of the table itself, not of one column.
struct TableCheck {
    QString Name;
    QString Expression;
};
// The table's own CHECK constraints, in the order of the statement.
QList<TableCheck> TableChecks(const QString& createTable);

// A column's default as SHOW CREATE TABLE writes it, when that is a quoted literal:
// the column's name, where its type starts and where the literal stands in the
// text, its quotes included.
struct QuotedDefault {
    QString Column;
    qsizetype From = 0;
    qsizetype End = 0;
    qsizetype TypeFrom = 0;
};
// Those of a table's column list (in its parentheses, as the server writes it).
QList<QuotedDefault> QuotedColumnDefaults(const QString& columns);

// Column names compare without regard to case on the server.
QString ColumnKey(const QString& name);
// The columns an expression names, as the server writes it back: each between
// backticks. A string literal names none, whatever it holds.
QStringList ExpressionColumns(const QString& expression);
// The expression with every column found in `renames` (keyed by ColumnKey of the
// old name) under its new name, all at once, so that two names swapped stay
// swapped. String literals and everything else stay as they are.
QString RenameExpressionColumns(const QString& expression, const QHash<QString, QString>& renames);

// The expression with its string literals written for a session whose sql_mode has
// NO_BACKSLASH_ESCAPES (a quote doubled, the other escapes as the characters they
// stand for): the server writes them with backslash escapes whatever its mode.
QString WithoutBackslashEscapes(const QString& expression);

// The value of a string literal as the server writes it ('it''s \\ ok', with
// backslash escapes); none when the text is not one literal.
std::optional<QString> ServerLiteralValue(const QString& literal);

// Whether a character opens a quoted text: ', " or `.
bool IsQuote(QChar c);
// Past the quoted text whose quote character is at `from`, past its closing quote:
// a doubled quote or (in strings) a backslash escapes.
qsizetype SkipQuoted(const QString& text, qsizetype from);

} // namespace mysqlaccess
