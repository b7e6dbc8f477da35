#pragma once

#include "importplugin/ocschema.h"

#include <QList>
#include <QString>

namespace ilquent {

namespace odbc {
class Connection;
class Statement;
} // namespace odbc

struct CatalogTable {
    QString catalog;
    QString schema;
    QString name;
    QString remarks;
};

// The tables of type TABLE of a connected data source, read once until marked for
// re-reading.
class Catalog {
public:
    explicit Catalog(odbc::Connection& connection)
        : m_connection(connection)
    {
    }

    void invalidate() { m_valid = false; }
    const QList<CatalogTable>& tables();
    // Each table's shown name: "schema.name" for a table outside the connection's
    // current schema, its name alone otherwise. Where tables have schemas, a part
    // holding a dot or a double quote is shown between double quotes (one inside
    // doubled), so that no two tables share a shown name: schema "a.b" with table
    // "c" is "a.b".c, schema "a" with table "b.c" is a."b.c".
    QStringList tableNames();
    QString shownName(const CatalogTable& table) const;
    // The table of that shown name; failing that, the one table whose shown name
    // differs from it only in case. Nullptr when none, or when several would do.
    const CatalogTable* find(const QString& name);

    void readColumns(const CatalogTable& table, TocTable& target);
    void readIndexes(const CatalogTable& table, TocTable& target);

    odbc::Connection& connection() const { return m_connection; }

private:
    // The schema the connection's unqualified names find, when the tables are of several.
    QString currentSchema() const;
    // Whether the current row of a catalog call names the table.
    static bool isOf(const CatalogTable& table, odbc::Statement& statement);
    // The primary key's columns in key order; empty when the driver names none.
    QStringList primaryKey(const CatalogTable& table);

    odbc::Connection& m_connection;
    QList<CatalogTable> m_tables;
    // The schema whose tables are shown by name alone.
    QString m_currentSchema;
    bool m_withSchemas = false;
    bool m_valid = false;
};

} // namespace ilquent
