#pragma once

#include "importplugin/ocschema.h"

#include <QList>
#include <QString>

namespace ilquent {

namespace odbc {
class Connection;
}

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
    QStringList tableNames();
    // The table of that name ignoring case, of any owner; nullptr when none.
    const CatalogTable* find(const QString& name);

    void readColumns(const CatalogTable& table, TocTable& target);
    void readIndexes(const CatalogTable& table, TocTable& target);

    odbc::Connection& connection() const { return m_connection; }

private:
    // The primary key's columns in key order; empty when the driver names none.
    QStringList primaryKey(const CatalogTable& table);

    odbc::Connection& m_connection;
    QList<CatalogTable> m_tables;
    bool m_valid = false;
};

} // namespace ilquent
