#pragma once

#include <QString>
#include <QStringList>

namespace ilquent {

// The collations a text column of a unique key may be created with, best first, so
// that every two values the source keeps apart stay apart in the target: the
// source's own collation where the target has it in utf8mb4, otherwise one that
// compares the bytes (trailing blanks included, as SQLite and PostgreSQL do).
// sourceCollation is what a MySQL-like source names for the column; empty for a
// source that names none, which compares bytes. The first the target knows is taken.
QStringList keyCollations(const QString& sourceCollation);

} // namespace ilquent
