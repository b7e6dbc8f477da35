#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace workstation {

// Typed and outside texts reach SQL only as hex literals, so the statement
// splitter never sees their quotes or backslashes.

// "0x" and two upper-case hex digits per byte; "''" for no bytes, as "0x" alone
// is no literal.
QString ToSqlHex(QByteArrayView bytes);
// The text in code page 1251, as ToSqlHex.
QString ToSqlHexText(const QString& text);
// A literal for comparisons with code page 1251 columns: "_cp1251 0x…" ("''" when empty).
QString SqlCp1251Literal(const QString& text);

// A database or column name as a quoted identifier; nothing for an empty name.
std::optional<QString> SqlIdentifier(const QString& name);
// A tariff row's cost column: one to four letters, digits or '_'.
bool IsTwsName(const QString& name);
// Only the digits 0-9, at least one (no sign, blank or hex).
bool IsDigitsOnly(const QString& text);

} // namespace workstation
