#include "mysqlaccess/client/mysqlclient.h"

#include <mysql.h>

namespace mysqlaccess {
namespace {

MYSQL* my(MySqlHandle* handle)
{
    return reinterpret_cast<MYSQL*>(handle);
}
MYSQL_RES* my(MySqlResult* result)
{
    return reinterpret_cast<MYSQL_RES*>(result);
}

class MariaDbClient final : public MySqlClient {
public:
    MySqlHandle* init() override { return reinterpret_cast<MySqlHandle*>(mysql_init(nullptr)); }

    bool realConnect(MySqlHandle* handle, const ConnectOptions& o) override
    {
        MYSQL* m = my(handle);
        if (!o.characterSet.isEmpty())
            mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, o.characterSet.constData());
        if (o.requireTls) {
            const my_bool on = 1;
            mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
        }
        // A silent reconnect would not be checked for TLS again.
        const my_bool reconnect = o.requireTls ? 0 : 1;
        mysql_optionsv(m, MYSQL_OPT_RECONNECT, &reconnect);
        if (!mysql_real_connect(m, o.host.constData(), o.user.constData(), o.password.constData(), nullptr, o.port, nullptr,
                                o.clientFlags))
            return false;
        // The library quietly stays in plain text with a server that offers no TLS
        // unless certificates are verified too; a connection asked for TLS must have it.
        return !o.requireTls || mysql_get_ssl_cipher(m) != nullptr;
    }

    void close(MySqlHandle* handle) override { mysql_close(my(handle)); }
    int selectDb(MySqlHandle* handle, const QByteArray& database) override
    {
        return mysql_select_db(my(handle), database.constData());
    }
    int realQuery(MySqlHandle* handle, QByteArrayView statement) override
    {
        return mysql_real_query(my(handle), statement.data(), static_cast<unsigned long>(statement.size()));
    }
    MySqlResult* useResult(MySqlHandle* handle) override { return reinterpret_cast<MySqlResult*>(mysql_use_result(my(handle))); }
    std::vector<ColumnInfo> fetchFields(MySqlResult* result) override
    {
        std::vector<ColumnInfo> columns;
        while (MYSQL_FIELD* f = mysql_fetch_field(my(result))) {
            ColumnInfo c;
            c.name = QByteArray(f->name, f->name_length);
            c.table = QByteArray(f->table, f->table_length);
            if (f->def)
                c.defaultValue = QByteArray(f->def, f->def_length);
            c.type = f->type;
            c.length = f->length;
            c.maxLength = f->max_length;
            c.flags = f->flags;
            c.decimals = f->decimals;
            c.charsetNr = f->charsetnr;
            columns.push_back(std::move(c));
        }
        return columns;
    }
    bool fetchRow(MySqlResult* result, const char* const** values, const unsigned long** lengths) override
    {
        MYSQL_ROW row = mysql_fetch_row(my(result));
        if (!row)
            return false;
        *values = row;
        *lengths = mysql_fetch_lengths(my(result));
        return true;
    }
    unsigned numFields(MySqlResult* result) override { return mysql_num_fields(my(result)); }
    void freeResult(MySqlResult* result) override { mysql_free_result(my(result)); }
    quint64 affectedRows(MySqlHandle* handle) override { return mysql_affected_rows(my(handle)); }
    quint64 insertId(MySqlHandle* handle) override { return mysql_insert_id(my(handle)); }
    QByteArray info(MySqlHandle* handle) override
    {
        const char* text = mysql_info(my(handle));
        return text ? QByteArray(text) : QByteArray();
    }
    unsigned errNo(MySqlHandle* handle) override { return mysql_errno(my(handle)); }
    QByteArray error(MySqlHandle* handle) override { return QByteArray(mysql_error(my(handle))); }
    QByteArray escape(MySqlHandle* handle, QByteArrayView text) override
    {
        // Escaping without a connection reads the library's default character set,
        // which exists only once the library is initialised.
        static const bool initialised = mysql_library_init(0, nullptr, nullptr) == 0;
        (void)initialised;
        QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
        const auto length = static_cast<unsigned long>(text.size());
        const unsigned long written = handle ? mysql_real_escape_string(my(handle), out.data(), text.data(), length)
                                             : mysql_escape_string(out.data(), text.data(), length);
        out.truncate(static_cast<qsizetype>(written));
        return out;
    }
    int refresh(MySqlHandle* handle, unsigned options) override { return mysql_refresh(my(handle), options); }
    QByteArray serverInfo(MySqlHandle* handle) override { return QByteArray(mysql_get_server_info(my(handle))); }
    QByteArray clientInfo() override { return QByteArray(mysql_get_client_info()); }
    QByteArray hostInfo(MySqlHandle* handle) override { return QByteArray(mysql_get_host_info(my(handle))); }
    unsigned protoInfo(MySqlHandle* handle) override { return mysql_get_proto_info(my(handle)); }
    unsigned long threadId(MySqlHandle* handle) override { return mysql_thread_id(my(handle)); }
};

} // namespace

MySqlClient& mariadbClient()
{
    static MariaDbClient client;
    return client;
}

} // namespace mysqlaccess
