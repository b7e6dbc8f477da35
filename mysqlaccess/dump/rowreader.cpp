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

void TMySQLRowReader::Open(const QString& sql)
{
    Close();
    m_server.CheckConnected();
    MySqlClient& client = m_server.client();
    MySqlHandle* handle = m_server.GetHandle();
    if (!handle)
        throw EDatabaseError(QStringLiteral("Not connected"));
    const QByteArray statement = m_server.encode(sql);
    if (client.realQuery(handle, statement) != 0)
        RaiseMySQLError(client, handle, {}, m_server.IntVer());
    m_result = client.useResult(handle);
    if (!m_result) {
        if (client.errNo(handle) != 0)
            RaiseMySQLError(client, handle, {}, m_server.IntVer());
        return; // a statement without rows
    }
    m_columns = client.fetchFields(m_result);
}

void TMySQLRowReader::Close()
{
    if (m_result)
        m_server.client().freeResult(m_result);
    m_result = nullptr;
    m_columns.clear();
    m_values = nullptr;
    m_lengths = nullptr;
}

bool TMySQLRowReader::Next()
{
    if (!m_result)
        return false;
    MySqlClient& client = m_server.client();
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
