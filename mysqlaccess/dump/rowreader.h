#pragma once

#include "mysqlaccess/client/mysqlclient.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace mysqlaccess {

class TMySQLServer;

// Reads the rows of one statement forward, one at a time, on the server's own
// handle, holding only the current row: the raw texts, NULL markers and type codes
// as the client library gives them. The result is freed with the reader.
class TMySQLRowReader {
public:
    explicit TMySQLRowReader(TMySQLServer& server);
    ~TMySQLRowReader();
    TMySQLRowReader(const TMySQLRowReader&) = delete;
    TMySQLRowReader& operator=(const TMySQLRowReader&) = delete;

    // Raises EDatabaseError when the statement fails.
    void Open(const QString& sql);
    // A SELECT read over a prepared statement where the client and the server have
    // them (see MySqlClient::executeRows: FLOAT and DOUBLE come as their shortest
    // exact text). False, with nothing opened, where either has none.
    bool OpenBinary(const QString& select);
    void Close();
    // False after the last row.
    bool Next();

    const std::vector<ColumnInfo>& Columns() const { return m_columns; }
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    // -1 when the result has no such column.
    int IndexOf(const char* name) const;
    bool IsNull(int column) const { return m_values[column] == nullptr; }
    QByteArrayView Raw(int column) const { return {m_values[column], static_cast<qsizetype>(m_lengths[column])}; }
    // The text of a column by name, decoded; empty for NULL or a missing column.
    QString Text(const char* name) const;
    bool IsNull(const char* name) const;

private:
    // Closes what was open and returns the live connection's handle, or throws.
    MySqlHandle* startOver();
    // The failed statement's error as its message (it throws a stop by the user).
    QString statementFailure() const;

    TMySQLServer& m_server;
    MySqlResult* m_result = nullptr;
    MySqlStatement* m_statement = nullptr;
    std::vector<ColumnInfo> m_columns;
    const char* const* m_values = nullptr;
    const unsigned long* m_lengths = nullptr;
};

} // namespace mysqlaccess
