#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <optional>

namespace workstation {

// The one home of SQL literals and identifiers the workstation composes.

// An identifier between backquotes, its backquotes doubled (the access layer's
// mysqlaccess::BacktickedName): database and table names come from settings and
// from the server's own lists, so every one is quoted.
QString quoteIdentifier(const QString& name);
// A text for a single-quoted SQL literal: backslashes and quotes escaped.
QString escapeSqlText(const QString& text);
// A text matched literally by LIKE inside a single-quoted literal: the LIKE
// wildcards and the escape character are escaped, then the literal's own.
QString escapeLikeText(const QString& text);

// Typed and outside texts reach SQL only as hex literals, so the statement
// splitter never sees their quotes or backslashes.

// "0x" and two upper-case hex digits per byte; "''" for no bytes, as "0x" alone
// is no literal.
QString ToSqlHex(QByteArrayView bytes);
// The text in code page 1251, as ToSqlHex.
QString ToSqlHexText(const QString& text);
// A literal for comparisons with code page 1251 columns: "_cp1251 0x…" ("''" when empty).
QString SqlCp1251Literal(const QString& text);

// Conditions on a date or datetime column are ranges on the column itself, so its
// index serves them (a function of the column reads the whole table).
// The rows of the day: "(column >= 'yyyy-MM-dd' and column < '<next day>')";
// "false" for an invalid day, which no row matches.
QString SqlDayRange(const QString& column, const QDate& day);
// The rows from the day on: "column >= 'yyyy-MM-dd'"; "false" for an invalid day.
QString SqlFromDay(const QString& column, const QDate& day);
// The rows before the day: "column < 'yyyy-MM-dd'"; "false" for an invalid day.
QString SqlBeforeDay(const QString& column, const QDate& day);

// A database or column name as a quoted identifier (quoteIdentifier); nothing for an empty name.
std::optional<QString> SqlIdentifier(const QString& name);

} // namespace workstation
