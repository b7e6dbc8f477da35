#pragma once

#include "importplugin/collection.h"

#include <QString>
#include <QStringList>

namespace ilquent {

// What the ODBC catalog says about the chosen source tables.

struct TocColumn {
    static constexpr qint16 kTableColumn = 3;

    QString Name;
    QString Remarks;
    qint16 ColumnKind = kTableColumn;
    qint16 DataType = 0;  // ODBC SQL type code
    QString TypeName;     // the source's own type name
    qint32 Precision = 0; // column size
    qint16 Scale = 0;     // decimal digits
    qint16 Radix = 0;     // 10 or 2, 0 when not numeric
    qint16 Nullable = 2;  // 0 no nulls, 1 nullable, 2 unknown
    QString Default;
};

struct TocIndex {
    QString Name;
    QStringList Columns; // in index order
    bool Unique = false;
};

using TocColumns = Collection<TocColumn>;
using TocIndexes = Collection<TocIndex>;

struct TocTable {
    QString Name;
    QString Schema;
    // As the user chose it: "schema.name" outside the connection's current schema.
    QString ShownName;
    QString Remarks;
    // Why the catalog could not give the columns; empty when it did.
    QString CatalogError;
    TocColumns Columns;
    TocIndexes Indexes;
    // Keys made otherwise than the source holds them, each a line of the log.
    QStringList KeyNotes;
};

using TocTables = Collection<TocTable>;

} // namespace ilquent
