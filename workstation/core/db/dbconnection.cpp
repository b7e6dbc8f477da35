#include "workstation/core/db/dbconnection.h"

#include "platform/codepage.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/statementmonitor.h"

#include <mysql.h>

#include <memory>

namespace workstation {

namespace {

constexpr platform::CodePage kWireCodePage = platform::CodePage::Cp1251;
// No STRICT_* and no ONLY_FULL_GROUP_BY: the statements rely on the old server's
// lenient conversions of empty texts and out-of-range values.
constexpr char kSessionSetup[] = "SET SESSION sql_mode=''";

struct ResultCloser {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using ResultHandle = std::unique_ptr<MYSQL_RES, ResultCloser>;

QByteArray wire(const QString& text)
{
    return platform::fromUnicode(text, kWireCodePage);
}

QString fromWire(const char* bytes, unsigned long length)
{
    return platform::toUnicode(QByteArrayView(bytes, qsizetype(length)), kWireCodePage);
}

// The client's codes for a connection the server no longer holds.
constexpr unsigned kServerGone = 2006; // found before the statement was taken
constexpr unsigned kServerLost = 2013; // lost while the statement ran

bool startsWithWord(const QString& sql, const char* word)
{
    return sql.trimmed().startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

bool isReadOnly(const QString& sql)
{
    return startsWithWord(sql, "select") || startsWithWord(sql, "show") || startsWithWord(sql, "describe");
}

} // namespace

DbConnection::DbConnection() = default;

DbConnection::~DbConnection()
{
    disconnect();
}

void DbConnection::fail()
{
    const QString message = platform::toUnicode(QByteArrayView(mysql_error(m_mysql)), kWireCodePage);
    throw DbError(message, int(mysql_errno(m_mysql)));
}

void DbConnection::connect()
{
    if (m_mysql)
        return;
    MYSQL* handle = mysql_init(nullptr);
    if (!handle)
        throw DbError(QStringLiteral("Out of memory"), 0);
    mysql_options(handle, MYSQL_SET_CHARSET_NAME, "cp1251");
    mysql_options(handle, MYSQL_INIT_COMMAND, kSessionSetup);
    const QByteArray host = wire(m_host), user = wire(m_user), password = wire(m_password), db = wire(m_database);
    if (!mysql_real_connect(handle, host.isEmpty() ? nullptr : host.constData(), user.constData(), password.constData(),
                            db.isEmpty() ? nullptr : db.constData(), unsigned(m_port > 0 ? m_port : 0), nullptr, 0)) {
        const QString message = platform::toUnicode(QByteArrayView(mysql_error(handle)), kWireCodePage);
        const int code = int(mysql_errno(handle));
        mysql_close(handle);
        throw DbError(message, code);
    }
    m_mysql = handle;
}

void DbConnection::disconnect()
{
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
}

void DbConnection::notify(bool connected, const QString& line) const
{
    if (m_observer)
        m_observer(connected, line);
}

bool DbConnection::sendStatement(const QByteArray& bytes)
{
    return mysql_real_query(m_mysql, bytes.constData(), (unsigned long)bytes.size()) == 0;
}

DbResult DbConnection::execute(const QString& sql)
{
    connect();
    if (m_lost) {
        m_lost = false;
        notify(true, QStringLiteral("Соединение с сервером MySQL восстановлено"));
    }
    if (DbStatementMonitor* monitor = statementMonitor(); monitor && m_traced)
        monitor->trace(sql);
    const QByteArray bytes = wire(sql);
    if (!sendStatement(bytes)) {
        const unsigned code = mysql_errno(m_mysql);
        if (code != kServerGone && code != kServerLost)
            fail();
        const QString reason = platform::toUnicode(QByteArrayView(mysql_error(m_mysql)), kWireCodePage);
        const bool repeatable = !m_inTransaction && (code == kServerGone || isReadOnly(sql));
        m_inTransaction = false;
        disconnect();
        notify(false, QStringLiteral("Соединение с сервером MySQL потеряно: ") + reason);
        try {
            connect();
        } catch (const DbError& e) {
            m_lost = true; // the next statement tries again
            notify(false, QStringLiteral("Соединение с сервером MySQL не восстановлено: ") + e.message());
            throw;
        }
        notify(true, QStringLiteral("Соединение с сервером MySQL восстановлено"));
        if (!repeatable)
            throw DbError(reason, int(code));
        if (!sendStatement(bytes))
            fail();
    }
    if (startsWithWord(sql, "start transaction") || startsWithWord(sql, "begin"))
        m_inTransaction = true;
    else if (startsWithWord(sql, "commit") || startsWithWord(sql, "rollback"))
        m_inTransaction = false;

    DbResult result;
    bool first = true;
    for (;;) {
        ResultHandle set(mysql_store_result(m_mysql));
        if (!set && mysql_field_count(m_mysql) != 0)
            fail();
        if (first) {
            first = false;
            result.affectedRows = set ? 0 : mysql_affected_rows(m_mysql);
            if (set) {
                result.hasResultSet = true;
                const unsigned fields = mysql_num_fields(set.get());
                MYSQL_FIELD* defs = mysql_fetch_fields(set.get());
                for (unsigned i = 0; i < fields; ++i)
                    result.fieldNames.push_back(fromWire(defs[i].name, defs[i].name_length));
                result.rows.reserve(size_t(mysql_num_rows(set.get())));
                while (MYSQL_ROW row = mysql_fetch_row(set.get())) {
                    const unsigned long* lengths = mysql_fetch_lengths(set.get());
                    std::vector<std::optional<QString>> values(fields);
                    for (unsigned i = 0; i < fields; ++i) {
                        if (row[i])
                            values[i] = fromWire(row[i], lengths[i]);
                    }
                    result.rows.push_back(std::move(values));
                }
            }
        }
        const int next = mysql_next_result(m_mysql);
        if (next > 0)
            fail();
        if (next < 0)
            break;
    }
    return result;
}

QString DbConnection::escapeString(const QString& text) const
{
    const QByteArray bytes = wire(text);
    QByteArray escaped(bytes.size() * 2 + 1, '\0');
    unsigned long length = 0;
    if (m_mysql)
        length = mysql_real_escape_string(m_mysql, escaped.data(), bytes.constData(), (unsigned long)bytes.size());
    else
        length = mysql_escape_string(escaped.data(), bytes.constData(), (unsigned long)bytes.size());
    escaped.truncate(qsizetype(length));
    return platform::toUnicode(escaped, kWireCodePage);
}

int DbConnection::serverMajorVersion() const
{
    return m_mysql ? int(mysql_get_server_version(m_mysql) / 10000) : 0;
}

unsigned long long DbConnection::lastInsertId() const
{
    return m_mysql ? mysql_insert_id(m_mysql) : 0;
}

} // namespace workstation
