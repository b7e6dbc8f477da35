#pragma once

#include "importplugin/collection.h"

#include <QString>
#include <QStringList>

namespace ilquent {

// The MySQL tables to be created. Names are cut to MySQL's identifier limit; the
// full source names are kept to read the source.
inline constexpr int kMaxIdentifierLength = 64;
inline constexpr int kMaxTableCommentLength = 60;

// The first count characters (not UTF-16 units, so a character is never split).
QString leftCharacters(const QString& text, int count);

struct TmyColumn {
    QString Name;
    QString TypeName;
    QString SourceName;
    qint32 Length = 0; // 0 = none
    qint32 Decimals = 0;
    bool Nullable = true;
    bool Unsigned = false;
    // The collation a key's text column compares with; empty for the target's default.
    QString Collation;
    // What of the source's type the target cannot hold; empty when it holds all.
    QString Narrowed;
    // What of the source's column the target keeps otherwise, all values whole
    // (a note in the log, not an error); empty when nothing changed.
    QString Changed;
};

struct TmyIndexColumn {
    QString Name;
    // The characters (bytes of a blob) of the column the key takes; 0 for all.
    int SubPart = 0;
};

using TmyIndexColumns = Collection<TmyIndexColumn>;

struct TmyIndex {
    QString Name;
    bool Unique = false;
    TmyIndexColumns Columns;
};

using TmyColumns = Collection<TmyColumn>;
using TmyIndexes = Collection<TmyIndex>;

struct TmyTable {
    QString Name;
    QString SourceName;
    // The source table's schema, read qualified by it; empty for a source without schemas.
    QString SourceSchema;
    // The source's table as the user chose it ("schema.name" outside the current schema).
    QString ShownName;
    // Why the table is not created under the source's name; empty when it is.
    QString Renamed;
    // The shown name of the table that holds the source's name, when renamed.
    QString NameHolder;
    QString Comment;
    TmyColumns Columns;
    TmyIndexes Indexes;
};

class TmyTables : public Collection<TmyTable> {
public:
    void GetNames(QStringList& list) const;
    // "<n> fields", or "0 fields (cannot import)" for a table without columns.
    void GetFieldSummaries(QStringList& list) const;
    // "<n> indexes", also for none.
    void GetIndexSummaries(QStringList& list) const;
};

} // namespace ilquent
