#pragma once

#include "workstation/core/db/dbconnection.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace workstation {

class DbQuery;

// One field of a query's current row.
class DbField {
public:
    DbField(const DbQuery& query, int index)
        : m_query(&query)
        , m_index(index)
    {
    }
    int index() const { return m_index; }
    QString name() const;
    bool isNull() const;
    QString asString() const; // NULL reads as ""

private:
    const DbQuery* m_query;
    int m_index;
};

// A query dataset: SQL lines run on a connection; "open" keeps every row of the
// result and a current row, "execute" keeps only the affected-row count.
class DbQuery : public QObject {
    Q_OBJECT
public:
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };

    explicit DbQuery(DbConnection* connection = nullptr, QObject* parent = nullptr);

    void setConnection(DbConnection* connection) { m_connection = connection; }
    DbConnection* connection() const { return m_connection; }

    QStringList& sql() { return m_sql; }
    const QStringList& sql() const { return m_sql; }
    void setSql(const QString& text);
    QString sqlText() const; // lines joined with line feeds

    // Both throw DbError; a failed open leaves the query closed.
    void open();
    void execSql();
    void close();
    bool active() const { return m_active; }
    // Runs the SQL again and stays on the same record number where it still exists.
    void refresh();

    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_result.rows.empty(); }
    int recNo() const; // 1-based; 0 when there is no row
    void setRecNo(int recNo);
    int recordCount() const { return int(m_result.rows.size()); }
    unsigned long long rowsAffected() const { return m_rowsAffected; }

    int fieldCount() const { return int(m_result.fieldNames.size()); }
    QString fieldName(int index) const;
    // Case-insensitive, first match; -1 when missing.
    int fieldIndex(const QString& name) const;
    std::optional<DbField> findField(const QString& name) const;
    DbField fieldByName(const QString& name) const; // throws DbError when missing

    // The current row's value ("" for NULL, no row or no field).
    QString value(int field) const { return valueAt(m_row, field); }
    QString value(const QString& fieldName) const { return value(fieldIndex(fieldName)); }
    bool isNull(int field) const { return isNullAt(m_row, field); }
    QString valueAt(int row, int field) const;
    bool isNullAt(int row, int field) const;

    // Moves to the first row whose field matches; stays put and returns false otherwise.
    bool locate(const QString& fieldName, const QString& value, int options = 0);

signals:
    void dataReset(); // opened, closed or refreshed
    void currentRowChanged(int row);

private:
    void run(bool open);
    void setRow(int row);

    DbConnection* m_connection;
    QStringList m_sql;
    DbResult m_result;
    bool m_active = false;
    int m_row = 0;
    bool m_eof = true;
    bool m_bof = true;
    unsigned long long m_rowsAffected = 0;
};

// Every row of an open query, in order, each made by readRow from the query
// standing on it.
template<class ReadRow>
auto ReadEveryRow(DbQuery& query, ReadRow readRow) -> std::vector<decltype(readRow(query))>
{
    std::vector<decltype(readRow(query))> rows;
    for (query.first(); !query.eof(); query.next())
        rows.push_back(readRow(query));
    return rows;
}

} // namespace workstation
