/*
 * Reads one statement's rows forward on the server's shared handle, either streamed as text
 * through Open or through a prepared statement in OpenBinary. Each opening first closes what was
 * open, so at most one of m_result and m_statement is held. Next points m_values and m_lengths at
 * the client's current row, and the accessors read from them until the next call. Failures raise
 * EDatabaseError, and a stop by the user raises EStoppedByUser.
 */
#include "mysqlaccess/dump/rowreader.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqlserver.h"

namespace mysqlaccess {

TMySQLRowReader::TMySQLRowReader(TMySQLServer& server)
    : m_server(server)
{
}

TMySQLRowReader::~TMySQLRowReader()
{
    Close();
}

// Closing first frees an unfinished result before the same handle is given another statement.
MySqlHandle* TMySQLRowReader::startOver()
{
    Close();
    m_server.CheckConnected();
    MySqlHandle* handle = m_server.GetHandle();
    if (!handle)
        throw EDatabaseError(QStringLiteral("Not connected"));
    return handle;
}

void TMySQLRowReader::Open(const QString& sql)
{
    MySqlHandle* handle = startOver();
    MySqlClient& client = m_server.client();
    const QByteArray statement = m_server.encode(sql);
    if (client.realQuery(handle, statement) != 0)
        RaiseMySQLError(client, handle, {}, m_server.IntVer());
    m_result = client.useResult(handle);
    // In that case m_columns stays empty and Next returns false at once.
    if (!m_result) {
        if (client.errNo(handle) != 0)
            RaiseMySQLError(client, handle, {}, m_server.IntVer());
        return; // a statement without rows
    }
    m_columns = client.fetchFields(m_result);
}

bool TMySQLRowReader::OpenBinary(const QString& select)
{
    MySqlHandle* handle = startOver();
    MySqlClient& client = m_server.client();
    // This returns after startOver, so an earlier result is closed even when false comes back.
    if (m_server.IntVer() < TMySQLServer::kFirstWithPreparedStatements)
        return false;
    QByteArray statement = m_server.encode(select).trimmed();
    // A statement prepared alone has no terminator.
    if (statement.endsWith(';'))
        statement = statement.chopped(1).trimmed();
    m_statement = client.executeRows(handle, statement);
    if (!m_statement)
        return false;
    if (client.statementErrNo(m_statement) != 0) {
        // The message is taken before Close, which releases the statement it is read from.
        const QString message = statementFailure();
        Close();
        throw EDatabaseError(message);
    }
    m_columns = client.statementFields(m_statement);
    return true;
}

QString TMySQLRowReader::statementFailure() const
{
    MySqlClient& client = m_server.client();
    // Stopped while it was waited for: the user's word, told as such (RaiseMySQLError's rule).
    if (MySqlHandle* handle = m_server.GetHandle(); handle && client.stoppedByUser(handle))
        throw EStoppedByUser(kStoppedByUser);
    return QStringLiteral("%1 - %2")
        .arg(client.statementErrNo(m_statement))
        .arg(QString::fromUtf8(client.statementError(m_statement)));
}

// Pointers are nulled after freeing, so the destructor's call after an explicit Close frees
// nothing a second time.
void TMySQLRowReader::Close()
{
    if (m_result)
        m_server.client().freeResult(m_result);
    m_result = nullptr;
    if (m_statement)
        m_server.client().closeStatement(m_statement);
    m_statement = nullptr;
    m_columns.clear();
    m_values = nullptr;
    m_lengths = nullptr;
}

bool TMySQLRowReader::Next()
{
    MySqlClient& client = m_server.client();
    // A prepared statement is read first. After the last row m_values is null, so Text gives empty
    // and the named IsNull gives true.
    if (m_statement) {
        if (client.fetchStatementRow(m_statement, &m_values, &m_lengths))
            return true;
        m_values = nullptr;
        m_lengths = nullptr;
        if (client.statementErrNo(m_statement) != 0)
            throw EDatabaseError(statementFailure());
        return false;
    }
    if (!m_result)
        return false;
    if (client.fetchRow(m_result, &m_values, &m_lengths))
        return true;
    m_values = nullptr;
    m_lengths = nullptr;
    // The end of a streamed result and a broken stream look alike until asked.
    if (MySqlHandle* handle = m_server.GetHandle(); handle && client.errNo(handle) != 0)
        RaiseMySQLError(client, handle, {}, m_server.IntVer());
    return false;
}

int TMySQLRowReader::IndexOf(const char* name) const
{
    // The comparison is case-insensitive, and with duplicate names the first one wins.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

QString TMySQLRowReader::Text(const char* name) const
{
    const int i = IndexOf(name);
    if (i < 0 || !m_values || IsNull(i))
        return {};
    return m_server.decode(Raw(i));
}

bool TMySQLRowReader::IsNull(const char* name) const
{
    const int i = IndexOf(name);
    return i < 0 || !m_values || IsNull(i);
}

} // namespace mysqlaccess
