#include "mysqlaccess/client/mariadbclient.h"
#include "mysqlaccess/client/mariadblongdata.h"

#include "mysqlaccess/client/waitingclient.h"
#include "mysqlaccess/guard/connectionguard.h"
#include "mysqlaccess/utils/mysqlstrutils.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <errmsg.h>
#include <mysql.h>
#include <sys/socket.h>

namespace mysqlaccess {
namespace {

// Sets what a connection is made with; a file goes to the server only through
// `gate` (none without one).
void applyOptions(MYSQL* m, const ConnectOptions& o, mysqlguard::LocalFileGate* gate)
{
    mysqlguard::guardConnection(m, gate, o.requireTls ? mysqlguard::ServerProof::VerifiedTls : mysqlguard::ServerProof::None);
    if (!o.characterSet.isEmpty())
        mysql_options(m, MYSQL_SET_CHARSET_NAME, o.characterSet.constData());
    if (o.timeoutSeconds != 0) {
        const unsigned timeout = o.timeoutSeconds;
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &timeout);
        mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    } else if (o.connectTimeoutSeconds != 0) {
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &o.connectTimeoutSeconds);
    }
    // A silent reconnect would not be checked for TLS again.
    const my_bool reconnect = o.requireTls || !o.reconnect ? 0 : 1;
    mysql_options(m, MYSQL_OPT_RECONNECT, &reconnect);
}

// The connection as the options ask for it: one asked for TLS must have it.
bool connectAsAsked(MYSQL* m, const ConnectOptions& o)
{
    if (!mysql_real_connect(m, o.host.constData(), o.user.constData(), o.password.constData(), nullptr, o.port, nullptr,
                            o.clientFlags))
        return false;
    return !o.requireTls || mysql_get_ssl_cipher(m) != nullptr;
}

// Qt's vector code (its hashing) can leave the upper halves of the AVX registers
// in use, and the library's SSE code then runs at half its speed or less, every
// instruction waiting on them: measured, reading a million rows took twice the
// processor time. Cleared before the library reads a row.
void clearUpperVectorHalves()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx"))
        asm volatile("vzeroupper" ::: "memory");
#endif
}

MYSQL* my(MySqlHandle* handle)
{
    return reinterpret_cast<MYSQL*>(handle);
}
MYSQL_RES* my(MySqlResult* result)
{
    return reinterpret_cast<MYSQL_RES*>(result);
}

// The first column description of a result, as the access layer keeps it.
ColumnInfo columnInfo(const MYSQL_FIELD& f)
{
    ColumnInfo c;
    c.name = QByteArray(f.name, f.name_length);
    c.table = QByteArray(f.table, f.table_length);
    c.orgName = QByteArray(f.org_name, f.org_name_length);
    c.orgTable = QByteArray(f.org_table, f.org_table_length);
    c.database = QByteArray(f.db, f.db_length);
    if (f.def)
        c.defaultValue = QByteArray(f.def, f.def_length);
    c.type = f.type;
    c.length = f.length;
    c.maxLength = f.max_length;
    c.flags = f.flags;
    c.decimals = f.decimals;
    c.charsetNr = f.charsetnr;
    return c;
}

// A prepared SELECT's rows and one buffer per column that the library fills; the
// values are handed on as text, formatted in place.
class BinaryRows {
public:
    explicit BinaryRows(MYSQL* connection)
        : m_connection(connection)
        , m_statement(mysql_stmt_init(connection))
    {
    }
    ~BinaryRows()
    {
        if (m_statement)
            mysql_stmt_close(m_statement);
    }
    BinaryRows(const BinaryRows&) = delete;
    BinaryRows& operator=(const BinaryRows&) = delete;

    MYSQL_STMT* statement() const { return m_statement; }
    MySqlHandle* handle() const { return reinterpret_cast<MySqlHandle*>(m_connection); }
    const std::vector<ColumnInfo>& columns() const { return m_columns; }

    // The failure that ended the rows, 0 at their end. A connection lost mid-read
    // is the connection's error, not the statement's, which reads 0 then.
    unsigned errorNumber() const { return mysql_stmt_errno(m_statement) != 0 ? mysql_stmt_errno(m_statement) : m_failure; }
    QByteArray errorText() const
    {
        return mysql_stmt_errno(m_statement) != 0 ? QByteArray(mysql_stmt_error(m_statement)) : m_failureText;
    }

    // After a successful execute: the columns and their buffers.
    bool bind()
    {
        MYSQL_RES* metadata = mysql_stmt_result_metadata(m_statement);
        if (!metadata)
            return mysql_stmt_errno(m_statement) == 0;
        const unsigned count = mysql_num_fields(metadata);
        const MYSQL_FIELD* fields = mysql_fetch_fields(metadata);
        m_columns.clear();
        m_cells = std::vector<Cell>(count);
        m_binds = std::vector<MYSQL_BIND>(count);
        m_values.assign(count, nullptr);
        m_lengths.assign(count, 0);
        for (unsigned i = 0; i < count; ++i) {
            m_columns.push_back(columnInfo(fields[i]));
            Cell& cell = m_cells[i];
            MYSQL_BIND& b = m_binds[i];
            std::memset(&b, 0, sizeof b);
            b.is_null = &cell.isNull;
            b.length = &cell.length;
            b.error = &cell.truncated;
            cell.kind = kindOf(fields[i].type);
            cell.decimals = fields[i].decimals;
            cell.isUnsigned = (fields[i].flags & UNSIGNED_FLAG) != 0;
            switch (cell.kind) {
            case Kind::Integer:
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &cell.integer;
                b.is_unsigned = cell.isUnsigned;
                break;
            case Kind::Year:
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &cell.integer;
                // YEAR(2) comes as 0..99: written with four digits, 2000 would read as the zero year.
                cell.yearDigits = fields[i].length == 2 ? 2 : 4;
                break;
            case Kind::Single:
                b.buffer_type = MYSQL_TYPE_FLOAT;
                b.buffer = &cell.single;
                break;
            case Kind::Double:
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &cell.real;
                break;
            case Kind::Date:
            case Kind::DateTime:
            case Kind::Time:
                b.buffer_type = fields[i].type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : fields[i].type;
                b.buffer = &cell.time;
                b.buffer_length = sizeof cell.time;
                break;
            case Kind::Bytes:
                cell.bytes.resize(kFirstBufferBytes);
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = cell.bytes.data();
                b.buffer_length = static_cast<unsigned long>(cell.bytes.size());
                break;
            }
        }
        mysql_free_result(metadata);
        return mysql_stmt_bind_result(m_statement, m_binds.data()) == 0;
    }

    // Prepared, and executed only where each value's text comes out here as the text
    // protocol writes it; false when nothing ran.
    bool executeIfWrittenAlike(QByteArrayView select)
    {
        if (mysql_stmt_prepare(m_statement, select.data(), static_cast<unsigned long>(select.size())) != 0
            || mysql_stmt_param_count(m_statement) != 0)
            return false;
        MYSQL_RES* metadata = mysql_stmt_result_metadata(m_statement);
        if (!metadata)
            return false;
        const MYSQL_FIELD* fields = mysql_fetch_fields(metadata);
        const bool alike = std::all_of(fields, fields + mysql_num_fields(metadata), writtenAlike);
        mysql_free_result(metadata);
        if (!alike)
            return false;
        if (mysql_stmt_execute(m_statement) == 0)
            bind();
        return true;
    }

    bool fetch(const char* const** values, const unsigned long** lengths)
    {
        clearUpperVectorHalves();
        int result = mysql_stmt_fetch(m_statement);
        if (result == MYSQL_NO_DATA)
            return false;
        if (result == 1)
            return failed();
        bool rebind = false;
        for (size_t i = 0; i < m_cells.size(); ++i) {
            Cell& cell = m_cells[i];
            if (cell.isNull) {
                m_values[i] = nullptr;
                m_lengths[i] = 0;
                continue;
            }
            if (cell.kind == Kind::Bytes && cell.length > cell.bytes.size()) {
                // Larger than any value before it: the buffer grows for the rest of the rows.
                cell.bytes.resize(cell.length);
                MYSQL_BIND& b = m_binds[i];
                b.buffer = cell.bytes.data();
                b.buffer_length = static_cast<unsigned long>(cell.bytes.size());
                if (mysql_stmt_fetch_column(m_statement, &b, static_cast<unsigned>(i), 0) != 0)
                    return failed();
                rebind = true;
            }
            m_lengths[i] = cell.text(m_values[i]);
        }
        if (rebind && mysql_stmt_bind_result(m_statement, m_binds.data()) != 0)
            return failed();
        *values = m_values.data();
        *lengths = m_lengths.data();
        return true;
    }

private:
    static constexpr size_t kFirstBufferBytes = 256;

    // Keeps why the rows ended early: never taken for their end.
    bool failed()
    {
        if (mysql_stmt_errno(m_statement) == 0) {
            m_failure = mysql_errno(m_connection);
            m_failureText = mysql_error(m_connection);
            if (m_failure == 0) {
                m_failure = CR_UNKNOWN_ERROR;
                m_failureText = "Reading the rows failed";
            }
        }
        return false;
    }
    static constexpr unsigned kMaxSecondDigits = 6;

    enum class Kind { Integer, Year, Single, Double, Date, DateTime, Time, Bytes };

    // Whether a column's values are written here as the text protocol writes them.
    static bool writtenAlike(const MYSQL_FIELD& field)
    {
        switch (field.type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
            return (field.flags & ZEROFILL_FLAG) == 0; // the text protocol pads these with zeros
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
            return field.decimals <= kMaxSecondDigits;
        case MYSQL_TYPE_YEAR:
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_ENUM:
        case MYSQL_TYPE_SET:
        case MYSQL_TYPE_NULL:
            return true;
        default: // FLOAT and DOUBLE are written otherwise; BIT and spatial values are left to the text protocol
            return false;
        }
    }

    static Kind kindOf(enum_field_types type)
    {
        switch (type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
            return Kind::Integer;
        case MYSQL_TYPE_YEAR:
            return Kind::Year;
        case MYSQL_TYPE_FLOAT:
            return Kind::Single;
        case MYSQL_TYPE_DOUBLE:
            return Kind::Double;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            return Kind::Date;
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
            return Kind::DateTime;
        case MYSQL_TYPE_TIME:
            return Kind::Time;
        default: // DECIMAL comes as its text, BIT and the string kinds as their bytes
            return Kind::Bytes;
        }
    }

    struct Cell {
        Kind kind = Kind::Bytes;
        unsigned decimals = 0;
        int yearDigits = 4;
        bool isUnsigned = false;
        my_bool isNull = 0;
        my_bool truncated = 0;
        unsigned long length = 0;
        long long integer = 0;
        float single = 0;
        double real = 0;
        MYSQL_TIME time{};
        std::vector<char> bytes;
        char formatted[64];

        // The value's text (as the text protocol writes it) and its length.
        unsigned long text(const char*& value)
        {
            char* const begin = formatted;
            char* const end = formatted + sizeof formatted;
            char* p = begin;
            switch (kind) {
            case Kind::Bytes:
                value = bytes.data();
                return length;
            case Kind::Integer:
                p = isUnsigned ? std::to_chars(p, end, static_cast<unsigned long long>(integer)).ptr
                               : std::to_chars(p, end, integer).ptr;
                break;
            case Kind::Year:
                p = digits(p, static_cast<unsigned>(integer), yearDigits);
                break;
            case Kind::Single: {
                const QByteArray shortest = ShortestFloatText(single);
                std::memcpy(p, shortest.constData(), size_t(shortest.size()));
                p += shortest.size();
                break;
            }
            case Kind::Double:
                p = serverExponent(begin, std::to_chars(p, end, real).ptr);
                break;
            case Kind::Date:
                p = date(p);
                break;
            case Kind::DateTime:
                p = date(p);
                *p++ = ' ';
                p = clock(p, time.hour);
                break;
            case Kind::Time:
                if (time.neg)
                    *p++ = '-';
                // A TIME may pass a day; the library may give the days apart.
                p = clock(p, time.day * 24 + time.hour);
                break;
            }
            value = begin;
            return static_cast<unsigned long>(p - begin);
        }

        // The exponent as the server writes a DOUBLE's: 1e300 and 1e-5, not 1e+300 and 1e-05.
        static char* serverExponent(char* begin, char* end)
        {
            char* e = std::find(begin, end, 'e');
            if (e == end)
                return end;
            char* from = e + 1;
            char* to = from;
            if (*from == '+')
                ++from;
            else if (*from == '-')
                to = ++from;
            while (from + 1 < end && *from == '0')
                ++from;
            return std::copy(from, end, to);
        }

        // At least `width` digits, zeros in front (the value fits the buffer: at most 10 digits).
        static char* digits(char* p, unsigned value, int width)
        {
            char reversed[10];
            int n = 0;
            do {
                reversed[n++] = char('0' + value % 10);
                value /= 10;
            } while (value != 0);
            while (n < width)
                reversed[n++] = '0';
            while (n > 0)
                *p++ = reversed[--n];
            return p;
        }
        char* date(char* p) const
        {
            p = digits(p, time.year, 4);
            *p++ = '-';
            p = digits(p, time.month, 2);
            *p++ = '-';
            return digits(p, time.day, 2);
        }
        // Hours, minutes, seconds and as many digits of the fraction as the column has.
        char* clock(char* p, unsigned hours) const
        {
            p = digits(p, hours, 2);
            *p++ = ':';
            p = digits(p, time.minute, 2);
            *p++ = ':';
            p = digits(p, time.second, 2);
            if (decimals == 0 || decimals > kMaxSecondDigits)
                return p;
            char fraction[kMaxSecondDigits];
            digits(fraction, static_cast<unsigned>(time.second_part % 1000000), kMaxSecondDigits);
            *p++ = '.';
            std::memcpy(p, fraction, decimals);
            return p + decimals;
        }
    };

    MYSQL* m_connection;
    MYSQL_STMT* m_statement;
    unsigned m_failure = 0;
    QByteArray m_failureText;
    std::vector<ColumnInfo> m_columns;
    std::vector<Cell> m_cells;
    std::vector<MYSQL_BIND> m_binds;
    std::vector<const char*> m_values;
    std::vector<unsigned long> m_lengths;
};

BinaryRows* rows(MySqlStatement* statement)
{
    return reinterpret_cast<BinaryRows*>(statement);
}

// Rows of the binary protocol pass for a result with the lowest bit of the pointer
// set (the library's results are aligned), so the result calls tell them apart.
MySqlResult* asResult(BinaryRows* binary)
{
    return reinterpret_cast<MySqlResult*>(reinterpret_cast<quintptr>(binary) | 1u);
}
BinaryRows* binaryRows(MySqlResult* result)
{
    const auto address = reinterpret_cast<quintptr>(result);
    return (address & 1u) != 0 ? reinterpret_cast<BinaryRows*>(address & ~quintptr(1)) : nullptr;
}

class MariaDbClient final : public MySqlClient {
public:
    MySqlHandle* init() override { return reinterpret_cast<MySqlHandle*>(mysql_init(nullptr)); }

    bool realConnect(MySqlHandle* handle, const ConnectOptions& o) override
    {
        applyOptions(my(handle), o, gateOf(handle));
        return connectAsAsked(my(handle), o);
    }

    void close(MySqlHandle* handle) override
    {
        {
            std::lock_guard lock(m_cutMutex);
            m_cut.erase(handle);
        }
        std::vector<std::unique_ptr<BinaryRows>> finished = takeFinished(handle);
        mysql_close(my(handle));
        // Closed after their connection, they send nothing.
        finished.clear();
        std::lock_guard lock(m_gatesMutex);
        m_gates.erase(handle);
    }
    int selectDb(MySqlHandle* handle, const QByteArray& database) override
    {
        noReconnectWhenCut(handle);
        closeFinished(handle);
        return mysql_select_db(my(handle), database.constData());
    }
    int realQuery(MySqlHandle* handle, QByteArrayView statement) override
    {
        noReconnectWhenCut(handle);
        closeFinished(handle);
        gateOf(handle)->expectFor(statement);
        return mysql_real_query(my(handle), statement.data(), static_cast<unsigned long>(statement.size()));
    }
    MySqlResult* useResult(MySqlHandle* handle) override { return reinterpret_cast<MySqlResult*>(mysql_use_result(my(handle))); }
    bool nextResult(MySqlHandle* handle) override { return mysql_next_result(my(handle)) == 0; }
    bool useBinaryResult(MySqlHandle* handle, QByteArrayView select, MySqlResult** result) override
    {
        noReconnectWhenCut(handle);
        closeFinished(handle);
        *result = nullptr;
        auto binary = std::make_unique<BinaryRows>(my(handle));
        if (!binary->statement() || !binary->executeIfWrittenAlike(select))
            return false;
        if (binary->errorNumber() == 0)
            *result = asResult(binary.release());
        return true;
    }
    std::vector<ColumnInfo> fetchFields(MySqlResult* result) override
    {
        if (BinaryRows* binary = binaryRows(result))
            return binary->columns();
        std::vector<ColumnInfo> columns;
        while (MYSQL_FIELD* f = mysql_fetch_field(my(result)))
            columns.push_back(columnInfo(*f));
        return columns;
    }
    bool fetchRow(MySqlResult* result, const char* const** values, const unsigned long** lengths) override
    {
        if (BinaryRows* binary = binaryRows(result))
            return binary->fetch(values, lengths);
        clearUpperVectorHalves();
        MYSQL_ROW row = mysql_fetch_row(my(result));
        if (!row)
            return false;
        *values = row;
        *lengths = mysql_fetch_lengths(my(result));
        return true;
    }
    FetchEnd fetchRows(MySqlHandle* handle, MySqlResult* result, RowStore* rows, const FetchLimit& limit,
                       std::atomic<qint64>* rowsRead) override
    {
        const FetchEnd end = MySqlClient::fetchRows(handle, result, rows, limit, rowsRead);
        // A statement's failure is not always the connection's too.
        if (const BinaryRows* binary = binaryRows(result); end == FetchEnd::LastRow && binary && binary->errorNumber() != 0)
            return FetchEnd::Failed;
        return end;
    }
    unsigned numFields(MySqlResult* result) override
    {
        if (BinaryRows* binary = binaryRows(result))
            return static_cast<unsigned>(binary->columns().size());
        return mysql_num_fields(my(result));
    }
    void freeResult(MySqlResult* result) override
    {
        BinaryRows* binary = binaryRows(result);
        if (!binary) {
            mysql_free_result(my(result));
            return;
        }
        // The rows not read yet are read, as a result of the text protocol has them read.
        const char* const* values = nullptr;
        const unsigned long* lengths = nullptr;
        while (binary->fetch(&values, &lengths)) {}
        std::lock_guard lock(m_finishedMutex);
        m_finished[binary->handle()].emplace_back(binary);
    }
    quint64 affectedRows(MySqlHandle* handle) override { return mysql_affected_rows(my(handle)); }
    quint64 insertId(MySqlHandle* handle) override { return mysql_insert_id(my(handle)); }
    QByteArray info(MySqlHandle* handle) override
    {
        const char* text = mysql_info(my(handle));
        return text ? QByteArray(text) : QByteArray();
    }
    unsigned warningCount(MySqlHandle* handle) override { return mysql_warning_count(my(handle)); }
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
    int refresh(MySqlHandle* handle, unsigned options) override
    {
        noReconnectWhenCut(handle);
        closeFinished(handle);
        return mysql_refresh(my(handle), options);
    }
    QByteArray serverInfo(MySqlHandle* handle) override { return QByteArray(mysql_get_server_info(my(handle))); }
    QByteArray clientInfo() override { return QByteArray(mysql_get_client_info()); }
    QByteArray hostInfo(MySqlHandle* handle) override { return QByteArray(mysql_get_host_info(my(handle))); }
    unsigned protoInfo(MySqlHandle* handle) override { return mysql_get_proto_info(my(handle)); }
    unsigned long threadId(MySqlHandle* handle) override { return mysql_thread_id(my(handle)); }
    std::function<void()> queryKiller(const ConnectOptions& options, unsigned long threadId) override
    {
        // Only the library: the job may outlive this object.
        return [options, threadId] {
            mysql_thread_init();
            MYSQL* m = mysql_init(nullptr);
            if (m) {
                applyOptions(m, options, nullptr);
                if (connectAsAsked(m, options)) {
                    const QByteArray statement = "KILL QUERY " + QByteArray::number(quint64(threadId));
                    mysql_real_query(m, statement.constData(), static_cast<unsigned long>(statement.size()));
                }
                mysql_close(m);
            }
            mysql_thread_end();
        };
    }
    std::function<bool()> serverProbe(const ConnectOptions& options) override
    {
        // Only the library: the job may outlive this object.
        return [options] {
            mysql_thread_init();
            bool answered = false;
            if (MYSQL* m = mysql_init(nullptr)) {
                applyOptions(m, options, nullptr);
                answered = connectAsAsked(m, options) && mysql_real_query(m, "do 0", 4) == 0;
                mysql_close(m);
            }
            mysql_thread_end();
            return answered;
        };
    }
    void cutConnection(MySqlHandle* handle) override
    {
        {
            std::lock_guard lock(m_cutMutex);
            m_cut.insert(handle);
        }
        // A call may wait on the socket on another thread: only the socket is
        // touched here, the handle not.
        if (const my_socket socket = mysql_get_socket(my(handle)); socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
    }

    MySqlStatement* executeRows(MySqlHandle* handle, QByteArrayView select) override
    {
        closeFinished(handle);
        auto statement = std::make_unique<BinaryRows>(my(handle));
        if (!statement->statement())
            return nullptr;
        MYSQL_STMT* s = statement->statement();
        // Prepared and executed in one round trip where the server takes it (the
        // library does the two steps otherwise): a dump of many small tables
        // would wait for the second one per table.
        mariadb_stmt_execute_direct(s, select.data(), size_t(select.size()));
        if (mysql_stmt_errno(s) == 0)
            statement->bind();
        return reinterpret_cast<MySqlStatement*>(statement.release());
    }
    unsigned statementErrNo(MySqlStatement* statement) override { return rows(statement)->errorNumber(); }
    QByteArray statementError(MySqlStatement* statement) override { return rows(statement)->errorText(); }
    std::vector<ColumnInfo> statementFields(MySqlStatement* statement) override { return rows(statement)->columns(); }
    bool fetchStatementRow(MySqlStatement* statement, const char* const** values, const unsigned long** lengths) override
    {
        return rows(statement)->fetch(values, lengths);
    }
    void closeStatement(MySqlStatement* statement) override { delete rows(statement); }
    bool takesBoundValues() override { return true; }
    BoundOutcome executeBound(MySqlHandle* handle, QByteArrayView statement, const std::vector<QByteArrayView>& values) override
    {
        closeFinished(handle);
        return executeWithLongData(my(handle), statement, values);
    }

private:
    // The connection's file gate, made at its first use and kept until it is closed.
    mysqlguard::LocalFileGate* gateOf(MySqlHandle* handle)
    {
        std::lock_guard lock(m_gatesMutex);
        std::unique_ptr<mysqlguard::LocalFileGate>& gate = m_gates[handle];
        if (!gate)
            gate = std::make_unique<mysqlguard::LocalFileGate>();
        return gate.get();
    }

    // Cut for a server that did not answer: the next statement says the server has
    // gone instead of connecting again on its own to one that may not answer that.
    void noReconnectWhenCut(MySqlHandle* handle)
    {
        std::lock_guard lock(m_cutMutex);
        if (m_cut.count(handle) == 0)
            return;
        const my_bool reconnect = 0;
        mysql_options(my(handle), MYSQL_OPT_RECONNECT, &reconnect);
    }

    // The binary results read to their end whose statements are still to close:
    // closing sends a command, which would wipe the connection's last error (a
    // statement stopped, a server gone) before the reader has reported it, or
    // connect again on its own. The next command on the connection closes them
    // first.
    void closeFinished(MySqlHandle* handle) { takeFinished(handle).clear(); }
    std::vector<std::unique_ptr<BinaryRows>> takeFinished(MySqlHandle* handle)
    {
        std::lock_guard lock(m_finishedMutex);
        const auto found = m_finished.find(handle);
        if (found == m_finished.end())
            return {};
        std::vector<std::unique_ptr<BinaryRows>> finished = std::move(found->second);
        m_finished.erase(found);
        return finished;
    }

    std::mutex m_cutMutex;
    std::set<MySqlHandle*> m_cut;
    std::mutex m_finishedMutex;
    std::map<MySqlHandle*, std::vector<std::unique_ptr<BinaryRows>>> m_finished;
    std::mutex m_gatesMutex;
    std::map<MySqlHandle*, std::unique_ptr<mysqlguard::LocalFileGate>> m_gates;
};

} // namespace

std::unique_ptr<MySqlClient> makeMariaDbClient(std::shared_ptr<StatementWait> wait)
{
    auto client = std::make_unique<MariaDbClient>();
    if (!wait)
        return client;
    return makeWaitingClient(std::move(client), std::move(wait));
}

} // namespace mysqlaccess
