/*
 * Manages one MySQL connection through the MySqlClient held in the services. Setters first drop
 * the connection. DoConnect then runs the optional login, applies the Params overrides, opens a
 * handle and parses the server version into m_intVer. That number decides how errors are numbered,
 * whether trailing semicolons are cut and whether names are quoted. Statements go through
 * ExecWrite to RunUserWrite, which drains every result and gathers warnings. Text crosses to the
 * server through encode and decode, whose codec SetCharacterSet picks. Most calls go through
 * CheckConnected, which asks SetConnected(true) whenever no handle is open.
 */
#include "mysqlaccess/mysqlserver.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqllogin.h"
#include "mysqlaccess/names/mysqlnames.h"
#include "mysqlaccess/utils/econverterror.h"
#include "platform/codepage.h"
#include "platform/uiservice.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace mysqlaccess {
namespace {

// Compared with m_intVer, which is major*10000 + minor*100 + build, so 3.21.71 gives 3*10000 +
// 21*100 + 71 = 32171. Errors from older servers are shown with the number 0.
constexpr quint32 kFirstWithErrorNumbers = 32171; // 3.21.71
// Passed to the client's refresh by Reload.
constexpr unsigned kRefreshGrant = 1;
const QString kDefaultCharacterSet = QStringLiteral("utf8mb4");
// "3.23.49-nt": the numbers are cut at points, dashes and blanks; the build number
// at letters too ("5.0.24a-log").
const QRegularExpression kVersionSeparators(QStringLiteral("[-. ]+"));
// The letters make "5.0.24a-log" split into "5", "0", "24", so the build is 24. With
// kVersionSeparators the third word would be "24a", which is not a number.
const QRegularExpression kBuildSeparators(QStringLiteral("[-. A-Za-z]+"));

// Pairs a server option with the client flag it adds to the connection.
struct ClientFlag {
    TMySQLServerOption option;
    unsigned long flag;
};
// Each value is a distinct power of two, so the sum built in ClientFlags equals a bitwise OR of
// the chosen flags.
constexpr ClientFlag kClientFlags[] = {
    {coCompress, 32}, {coFoundRows, 2}, {coIgnoreSpace, 256}, {coInteractive, 1024},
    {coNoSchema, 16}, {coODBC, 64},     {coSSL, 2048},
};

// Matches only these three names, ignoring case. Any other name yields nullopt, and
// SetCharacterSet then tries Latin-1 or keeps UTF-8.
std::optional<platform::CodePage> singleByteCodePage(const QString& characterSet)
{
    const QString cs = characterSet.toLower();
    if (cs == QLatin1String("cp1251"))
        return platform::CodePage::Cp1251;
    if (cs == QLatin1String("cp866"))
        return platform::CodePage::Cp866;
    if (cs == QLatin1String("koi8r"))
        return platform::CodePage::Koi8r;
    return std::nullopt;
}

// Both names are decoded and encoded as Latin-1, ignoring case.
bool isLatin1(const QString& characterSet)
{
    const QString cs = characterSet.toLower();
    return cs == QLatin1String("latin1") || cs == QLatin1String("binary");
}

// Returns the fallback for an empty word, a non-number such as "24a", or a value above 65535.
// words.value(i) gives an empty string when the part is missing.
quint16 versionPart(const QString& word, quint16 fallback)
{
    bool ok = false;
    const uint value = word.toUInt(&ok);
    return ok && value <= 0xFFFF ? static_cast<quint16>(value) : fallback;
}

// Removes trailing blanks only; tabs and leading blanks stay.
QString trimRight(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

// Conversions of Params values; a text that is no number, or one out of range,
// is refused like any other conversion.
quint32 paramNumber(const QString& value, quint32 maximum)
{
    bool ok = false;
    // The text is trimmed, so " 3306 " is accepted. A PORT of "70000" passes this parse but fails
    // the range check below.
    const qlonglong number = value.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    if (number < 0 || number > static_cast<qlonglong>(maximum))
        throw EConvertError(QStringLiteral("Range check error"));
    return static_cast<quint32>(number);
}

} // namespace

// Always throws. A given message wins, then a stop made by the user, and otherwise the client's
// number and text for the handle, with the number forced to 0 on servers older than
// kFirstWithErrorNumbers.
void RaiseMySQLError(MySqlClient& client, MySqlHandle* handle, const QString& message, quint32 intVer)
{
    if (!message.isEmpty())
        throw EDatabaseError(message);
    if (client.stoppedByUser(handle))
        throw EStoppedByUser(kStoppedByUser);
    const unsigned number = intVer < kFirstWithErrorNumbers ? 0 : client.errNo(handle);
    throw EDatabaseError(QStringLiteral("%1 - %2").arg(number).arg(QString::fromUtf8(client.error(handle))));
}

// Defaults are the loopback host, the user root and utf8mb4. The services are kept by address, so
// they must outlive the server.
TMySQLServer::TMySQLServer(const AccessServices& services)
    : m_host(LoopbackHost())
    , m_userName(QStringLiteral("root"))
    , m_services(&services)
    , m_characterSet(kDefaultCharacterSet)
{
}

// Closes the connection before sending the notice that it is gone.
TMySQLServer::~TMySQLServer()
{
    SetConnected(false);
    SendConnectionGone();
}

QString TMySQLServer::LoopbackHost()
{
    // The numeric form: the client library takes "localhost" as "use the local socket".
    return QStringLiteral("127.0.0.1");
}

// For example, coCompress plus coSSL gives 32 + 2048 = 2080.
unsigned long TMySQLServer::ClientFlags(TMySQLServerOptions options)
{
    unsigned long flags = 0;
    for (const ClientFlag& f : kClientFlags)
        if (options & f.option)
            flags += f.flag;
    return flags;
}

// Opens the connection only when no handle exists; an open handle is not checked for liveness.
void TMySQLServer::CheckConnected()
{
    if (!m_handle)
        SetConnected(true);
}

// Returns the text after the first Params line that starts with "name=", ignoring case and without
// trimming, so "port=3306" matches "PORT". present tells a missing line apart from an empty value.
QString TMySQLServer::paramValue(const QString& name, bool* present) const
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString& line : m_params) {
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            if (present)
                *present = true;
            return line.mid(prefix.size());
        }
    }
    if (present)
        *present = false;
    return {};
}

// Params fill in user, password and host only when those are empty, but they override port, idle
// timer and compression whenever the line exists. A present COMPRESSION turns the option on only
// for exactly "1"; any other value turns it off. A bad PORT or IDLETIMER throws EConvertError
// before any handle is opened.
void TMySQLServer::applyParams()
{
    if (m_userName.isEmpty())
        m_userName = paramValue(QStringLiteral("USER NAME"));
    if (m_password.isEmpty())
        m_password = paramValue(QStringLiteral("PASSWORD"));
    if (m_host.isEmpty())
        m_host = paramValue(QStringLiteral("HOST"));
    bool present = false;
    QString value = paramValue(QStringLiteral("PORT"), &present);
    if (present)
        m_port = static_cast<quint16>(paramNumber(value, 65535));
    value = paramValue(QStringLiteral("IDLETIMER"), &present);
    if (present)
        m_idleTimer = paramNumber(value, 0xFFFFFFFFu);
    value = paramValue(QStringLiteral("COMPRESSION"), &present);
    if (present) {
        if (value == QLatin1String("1"))
            m_options |= coCompress;
        else
            m_options &= static_cast<TMySQLServerOptions>(~coCompress);
    }
}

void TMySQLServer::DoConnect()
{
    if (m_handle)
        DoDisconnect();
    // When the login is refused, DoConnect returns without throwing and leaves no handle.
    if (LoginPrompt() && !Login())
        return;
    applyParams();
    m_handle = NewConnection();
    // Past this point a handle exists, so any failure closes it and is reported from the client's
    // own error state.
    try {
        m_info = QString::fromUtf8(client().hostInfo(m_handle));
        m_serverVersion = QString::fromUtf8(client().serverInfo(m_handle));
        parseVersion();
        m_clientVersion = QString::fromUtf8(client().clientInfo());
        m_protocol = QString::number(client().protoInfo(m_handle));
        // The version text is copied first because DoDisconnect resets it. DoDisconnect also nulls
        // m_handle, so the catch below rethrows this message unchanged.
        if (m_intVer < kMinimumIntVer) {
            const QString reported = m_serverVersion;
            DoDisconnect();
            throw EDatabaseError(QStringLiteral("Only compatible with MySQL Server 3.21.xx and higher. Your version: ")
                                 + reported);
        }
        // Selects the remembered database on the new handle. A failure there is raised inside the
        // try and turned into the client's error below.
        if (!m_databaseName.isEmpty())
            SetDatabaseName(m_databaseName);
        SendConnectEvent(true);
    } catch (...) {
        // With a live handle, the caught exception's own text is replaced by the client's last
        // error number and text.
        if (!m_handle)
            throw;
        const unsigned number = m_intVer < kFirstWithErrorNumbers ? 0 : client().errNo(m_handle);
        const QString text = QStringLiteral("%1 - %2").arg(number).arg(QString::fromUtf8(client().error(m_handle)));
        client().close(m_handle);
        m_handle = nullptr;
        throw EDatabaseError(text);
    }
}

// For "5.0.24a-log" the major is 5 and the minor is 0. The build split gives "24", so intVer is
// 50000 + 0 + 24 = 50024. Missing or unreadable parts fall back to 3, 21 and 0.
void TMySQLServer::parseVersion()
{
    const QStringList words = m_serverVersion.split(kVersionSeparators, Qt::SkipEmptyParts);
    m_major = versionPart(words.value(0), 3);
    m_minor = versionPart(words.value(1), 21);
    m_build = versionPart(m_serverVersion.split(kBuildSeparators, Qt::SkipEmptyParts).value(2), 0);
    m_intVer = quint32(m_major) * 10000 + quint32(m_minor) * 100 + m_build;
}

void TMySQLServer::resetVersion()
{
    m_serverVersion.clear();
    m_clientVersion.clear();
    m_protocol.clear();
    m_major = 3;
    m_minor = 21;
    m_build = 0;
    m_intVer = kMinimumIntVer;
}

// The event goes out while the handle is still open. This can be called without a handle.
void TMySQLServer::DoDisconnect()
{
    SendConnectEvent(false);
    if (m_handle) {
        client().close(m_handle);
        m_handle = nullptr;
    }
    m_info = QStringLiteral("Disconnected.");
    resetVersion();
}

// On failure the client's number and text are kept in m_connectFailure, the handle is closed, and
// the exception names only user@host. On success m_connectFailure is cleared.
MySqlHandle* TMySQLServer::NewConnection()
{
    MySqlHandle* handle = client().init();
    if (!handle)
        throw EDatabaseError(QStringLiteral("Could not initialize LibMySQL.dll"));
    if (!client().realConnect(handle, ConnectionOptions())) {
        m_connectFailure = QStringLiteral("%1 - %2").arg(client().errNo(handle)).arg(QString::fromUtf8(client().error(handle)));
        client().close(handle);
        throw EDatabaseError(QStringLiteral("Could not connect using: ") + m_userName + QLatin1Char('@') + m_host);
    }
    m_connectFailure.clear();
    return handle;
}

// True when there is no handle, or when the handle's last error number is one of the
// connection-loss numbers below.
bool TMySQLServer::ConnectionFailed() const
{
    if (!m_handle)
        return true;
    // The client library's numbers for a connection that could not be made or was
    // lost (CR_CONNECTION_ERROR, CR_CONN_HOST_ERROR, CR_UNKNOWN_HOST, CR_SERVER_GONE_ERROR,
    // CR_SERVER_LOST, CR_SERVER_LOST_EXTENDED).
    static constexpr unsigned kConnectionErrors[] = {2002, 2003, 2005, 2006, 2013, 2055};
    const unsigned number = client().errNo(m_handle);
    return std::find(std::begin(kConnectionErrors), std::end(kConnectionErrors), number) != std::end(kConnectionErrors);
}

// Host, user and password are sent as UTF-8 whatever the character set; the character set name is
// sent as Latin-1. coSSL both adds its client flag and sets requireTls.
ConnectOptions TMySQLServer::ConnectionOptions() const
{
    ConnectOptions options;
    options.host = m_host.toUtf8();
    options.user = m_userName.toUtf8();
    options.password = m_password.toUtf8();
    options.port = m_port;
    options.clientFlags = ClientFlags(m_options);
    options.characterSet = m_characterSet.toLatin1();
    options.requireTls = (m_options & coSSL) != 0;
    options.reconnect = m_reconnect;
    options.connectTimeoutSeconds = m_connectTimeoutSeconds;
    return options;
}

// Closes and nulls only a handle other than the main one, which is left for DoDisconnect.
void TMySQLServer::FreeConnection(MySqlHandle*& handle)
{
    if (handle && handle != m_handle) {
        client().close(handle);
        handle = nullptr;
    }
}

// With an OnLogin handler, the handler edits a copy of Params and the login always succeeds.
// Without one, values in Params win over the stored user and password, and the dialog then
// confirms them.
bool TMySQLServer::Login()
{
    if (OnLogin) {
        QStringList copy = m_params;
        OnLogin(*this, copy);
        m_params = copy;
        return true;
    }
    bool present = false;
    QString user = paramValue(QStringLiteral("USER NAME"), &present);
    if (!present)
        user = m_userName;
    QString password = paramValue(QStringLiteral("PASSWORD"), &present);
    if (!present)
        password = m_password;
    if (m_host.isEmpty()) {
        // Like the input box of the class library: cancelling keeps the default.
        const std::optional<QString> answer
            = m_services->ui.inputBox(QStringLiteral("MySQL Server"), QStringLiteral("Server (DNS or IP)"), LoopbackHost());
        m_host = answer.value_or(LoopbackHost());
    }
    QString port = QString::number(m_port);
    // On Cancel, user, password and port keep their old values, but a host taken from the input
    // box above stays set.
    if (!TMySQLLogin(*m_services->loginDialog, m_host, port, user, password))
        return false;
    bool ok = false;
    const uint portNumber = port.toUInt(&ok);
    // A port that is not a number or is above 65535 becomes kDefaultPort.
    m_port = ok && portNumber <= 65535 ? static_cast<quint16>(portNumber) : kDefaultPort;
    m_userName = user;
    m_password = password;
    return true;
}

// An empty name succeeds without a call.
bool TMySQLServer::SelectDatabase(MySqlHandle* handle, const QString& name)
{
    if (name.isEmpty())
        return true;
    // For the main handle, CheckConnected may open a new connection, so the handle is read again.
    if (handle == m_handle) {
        CheckConnected();
        handle = m_handle;
    }
    if (!handle) {
        m_services->ui.messageBox(QString(), QStringLiteral("Connection must be live to select database"),
                                  platform::MsgIcon::Error, platform::MsgOk);
        return false;
    }
    // Any nonzero result throws through RaiseMySQLError, so false is returned only for a missing
    // handle.
    if (client().selectDb(handle, encode(name)) != 0)
        RaiseMySQLError(client(), handle, {}, m_intVer);
    return true;
}

// The name is kept even while disconnected and is selected on the next DoConnect.
void TMySQLServer::SetDatabaseName(const QString& value)
{
    if (value != m_databaseName)
        m_databaseName = value;
    if (m_handle)
        SelectDatabase(m_handle, m_databaseName);
}

void TMySQLServer::ExecSQL(const QString& sql)
{
    ExecSQL(encode(sql));
}

// The counts and warnings of the outcome are dropped.
void TMySQLServer::ExecSQL(const QByteArray& sql)
{
    (void)ExecWrite(sql);
}

WriteOutcome TMySQLServer::ExecWrite(const QString& sql)
{
    return ExecWrite(encode(sql));
}

// Cuts one trailing semicolon for servers older than kFirstKeepingSemicolon, so "select 1;" is
// sent as "select 1". Throws "0 - Not connected" when CheckConnected leaves no handle.
WriteOutcome TMySQLServer::ExecWrite(const QByteArray& sql)
{
    CheckConnected();
    if (!m_handle)
        throw Exception(QStringLiteral("0 - Not connected"));
    QByteArray statement = sql;
    if (m_intVer < kFirstKeepingSemicolon && statement.endsWith(';'))
        statement.chop(1);
    return RunUserWrite(m_handle, statement);
}

WriteOutcome TMySQLServer::RunUserWrite(MySqlHandle* handle, QByteArrayView statement,
                                        const std::vector<QByteArrayView>& bound) const
{
    MySqlClient& client = this->client();
    WriteOutcome outcome;
    // Without bound values, the statement goes as plain text and failures come from the handle's
    // error state.
    if (bound.empty()) {
        if (client.realQuery(handle, statement) != 0)
            RaiseMySQLError(client, handle, {}, m_intVer);
        // Taken right after the query, so they describe the first statement before the further
        // results are read.
        outcome.affectedRows = client.affectedRows(handle);
        outcome.insertId = client.insertId(handle);
        outcome.info = client.info(handle);
        // A result left unread would put the connection out of step for the next statement.
        if (MySqlResult* result = client.useResult(handle)) {
            const char* const* values = nullptr;
            const unsigned long* lengths = nullptr;
            while (client.fetchRow(result, &values, &lengths)) {}
            client.freeResult(result);
            // A connection lost while the rows came ends them early: a failure, not their end.
            if (client.errNo(handle) != 0)
                RaiseMySQLError(client, handle, {}, m_intVer);
        } else if (client.errNo(handle) != 0) {
            RaiseMySQLError(client, handle, {}, m_intVer);
        }
        (void)ReadFurtherResults(handle);
        // Counted once any rows are read: their end carries the count.
        outcome.changes.count = client.warningCount(handle);
    } else {
        // With bound values, failures come back in BoundOutcome rather than being read from the
        // handle, and the error number is not gated by version.
        const BoundOutcome run = client.executeBound(handle, statement, bound);
        if (run.errorNumber != 0)
            throw EDatabaseError(QStringLiteral("%1 - %2").arg(run.errorNumber).arg(QString::fromUtf8(run.errorText)));
        outcome.affectedRows = run.affectedRows;
        outcome.insertId = client.insertId(handle);
        outcome.info = run.info;
        outcome.changes.count = run.warnings;
    }
    // Fetching the warning runs a further query on the same handle, so it comes after everything
    // else has been read.
    if (outcome.changes.any())
        outcome.changes.first = firstWarning(handle);
    return outcome;
}

// Reads each further result of a multi-statement run and returns how many carried rows. A step
// without a result set is skipped, unless the handle reports an error, which ends the loop and is
// raised below.
qsizetype TMySQLServer::ReadFurtherResults(MySqlHandle* handle) const
{
    MySqlClient& client = this->client();
    qsizetype withRows = 0;
    while (client.nextResult(handle)) {
        const ResultGuard more{client, client.useResult(handle)};
        if (!more.result) {
            if (client.errNo(handle) != 0)
                break;
            continue;
        }
        ++withRows;
        // Read at once: asking for the next result clears the failure of this one.
        if (client.fetchRows(handle, more.result, nullptr, {}) == FetchEnd::Failed)
            RaiseMySQLError(client, handle, {}, m_intVer);
    }
    if (client.errNo(handle) != 0)
        RaiseMySQLError(client, handle, {}, m_intVer);
    return withRows;
}

// Reports the warning count of the handle's last statement, plus the first warning text when the
// count is nonzero.
ServerChanges TMySQLServer::WarningsLeft(MySqlHandle* handle) const
{
    ServerChanges left;
    left.count = client().warningCount(handle);
    if (left.any())
        left.first = firstWarning(handle);
    return left;
}

// The first of the warnings the last statement on `handle` left; empty when it
// cannot be read (the write itself is done, and its count is still told).
QString TMySQLServer::firstWarning(MySqlHandle* handle) const
{
    MySqlClient& client = this->client();
    if (client.realQuery(handle, QByteArrayLiteral("show warnings limit 1")) != 0)
        return {};
    MySqlResult* result = client.useResult(handle);
    if (!result)
        return {};
    QString text;
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    // Level, Code, Message.
    if (client.numFields(result) >= 3 && client.fetchRow(result, &values, &lengths) && values[1] && values[2])
        text = QStringLiteral("%1 - %2").arg(decode(QByteArrayView(values[1], qsizetype(lengths[1]))),
                                             decode(QByteArrayView(values[2], qsizetype(lengths[2]))));
    client.freeResult(result);
    return text;
}

// Connects if needed, then asks the server to refresh with kRefreshGrant.
void TMySQLServer::Reload()
{
    CheckConnected();
    if (m_handle && client().refresh(m_handle, kRefreshGrant) != 0)
        RaiseMySQLError(client(), m_handle, {}, m_intVer);
}

// Runs on the main handle, so callers must ensure a connection first. A NULL first column becomes
// an empty string, and each value is right-trimmed.
void TMySQLServer::listFirstColumn(const QByteArray& statement, QStringList& list)
{
    list.clear();
    if (client().realQuery(m_handle, statement) != 0)
        RaiseMySQLError(client(), m_handle, {}, m_intVer);
    MySqlResult* result = client().useResult(m_handle);
    if (!result)
        RaiseMySQLError(client(), m_handle, {}, m_intVer);
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    while (client().fetchRow(result, &values, &lengths))
        list.append(trimRight(values[0] ? decode(QByteArrayView(values[0], qsizetype(lengths[0]))) : QString()));
    client().freeResult(result);
}

void TMySQLServer::GetDatabaseNames(QStringList& list)
{
    CheckConnected();
    if (m_handle)
        listFirstColumn("show databases", list);
}

void TMySQLServer::GetTableNames(const QString& databaseName, QStringList& list)
{
    CheckConnected();
    if (!m_handle)
        return;
    const QString statement
        = databaseName.isEmpty() ? QStringLiteral("show tables") : QStringLiteral("show tables from ") + QuoteName(databaseName);
    listFirstColumn(encode(statement), list);
}

void TMySQLServer::GetFieldNames(const QString& databaseName, const QString& tableName, QStringList& list)
{
    CheckConnected();
    if (!m_handle)
        return;
    // Both names are needed because the columns are asked for as database.table.
    if (tableName.isEmpty() || databaseName.isEmpty()) {
        m_services->ui.messageBox(QString(), QStringLiteral("No Database.Table selected"), platform::MsgIcon::Error,
                                  platform::MsgOk);
        return;
    }
    listFirstColumn(
        encode(QStringLiteral("show columns from ") + QuoteName(databaseName) + QLatin1Char('.') + QuoteName(tableName)), list);
}

QByteArray TMySQLServer::EscapeBytes(QByteArrayView bytes)
{
    return client().escape(m_handle, bytes);
}

// An empty database name uses the current database through database(). Both names pass through
// EscapeString, which uses the connection's handle.
QString TMySQLServer::ColumnDefaultsSql(const QString& table, const QString& database)
{
    const QString schema
        = database.isEmpty() ? QStringLiteral("database()") : QLatin1Char('\'') + EscapeString(database) + QLatin1Char('\'');
    return QStringLiteral("set statement sql_mode = '', sql_quote_show_create = 1 for select COLUMN_NAME, COLUMN_DEFAULT "
                          "from information_schema.COLUMNS where TABLE_SCHEMA = ")
        + schema + QStringLiteral(" and TABLE_NAME = '") + EscapeString(table) + QLatin1Char('\'');
}

// Escapes the bytes the server will actually receive, so the round trip goes through the same
// codec.
QString TMySQLServer::EscapeString(const QString& text)
{
    return decode(EscapeBytes(encode(text)));
}

// Servers older than kFirstWithBacktickNames get names unquoted; newer ones quote them, taking the
// reserved words into account.
QString TMySQLServer::QuoteName(const QString& name) const
{
    if (m_intVer < kFirstWithBacktickNames)
        return name;
    return QuotedName(name, m_reservedWords);
}

// The codec comes from SetCharacterSet; any codec not handled in the switch falls through to
// UTF-8.
QByteArray TMySQLServer::encode(const QString& text) const
{
    switch (m_textCodec) {
    case TextCodec::SingleByte:
        return platform::fromUnicode(text, static_cast<platform::CodePage>(m_codePage));
    case TextCodec::Latin1:
        return text.toLatin1();
    case TextCodec::Utf8:
        break;
    }
    return text.toUtf8();
}

QString TMySQLServer::decode(QByteArrayView bytes) const
{
    switch (m_textCodec) {
    case TextCodec::SingleByte:
        return platform::toUnicode(bytes, static_cast<platform::CodePage>(m_codePage));
    case TextCodec::Latin1:
        return QString::fromLatin1(bytes);
    case TextCodec::Utf8:
        break;
    }
    return QString::fromUtf8(bytes);
}

// This setter and the ones below drop the connection first, so the new value takes effect at the
// next connect.
void TMySQLServer::SetHost(const QString& value)
{
    SetConnected(false);
    m_host = value;
}

void TMySQLServer::SetPort(quint16 value)
{
    SetConnected(false);
    m_port = value;
}

void TMySQLServer::SetIdleTimer(quint32 value)
{
    SetConnected(false);
    m_idleTimer = value;
}

void TMySQLServer::SetUserName(const QString& value)
{
    SetConnected(false);
    m_userName = value;
}

void TMySQLServer::SetPassword(const QString& value)
{
    SetConnected(false);
    m_password = value;
}

void TMySQLServer::SetParams(const QStringList& value)
{
    SetConnected(false);
    m_params = value;
}

// Toggles only the compression bit and keeps the other options.
void TMySQLServer::SetCompression(bool value)
{
    SetConnected(false);
    if (value)
        m_options |= coCompress;
    else
        m_options &= static_cast<TMySQLServerOptions>(~coCompress);
}

void TMySQLServer::SetOptions(TMySQLServerOptions value)
{
    SetConnected(false);
    m_options = value;
}

// An empty value means utf8mb4. "CP1251" picks the single-byte codec, "binary" picks Latin-1, and
// any other name, such as "utf8", keeps UTF-8. The name itself is also sent in the connect
// options.
void TMySQLServer::SetCharacterSet(const QString& value)
{
    SetConnected(false);
    m_characterSet = value.isEmpty() ? kDefaultCharacterSet : value;
    m_textCodec = TextCodec::Utf8;
    if (const auto codePage = singleByteCodePage(m_characterSet)) {
        m_textCodec = TextCodec::SingleByte;
        m_codePage = static_cast<int>(*codePage);
    } else if (isLatin1(m_characterSet)) {
        m_textCodec = TextCodec::Latin1;
    }
}

} // namespace mysqlaccess
