#pragma once

#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/client/mysqlclient.h"
#include "mysqlaccess/customconnection.h"
#include "mysqlaccess/writeoutcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace mysqlaccess {

class TMySQLServer;

enum TMySQLServerOption : quint8 {
    coCompress = 1 << 0,
    coFoundRows = 1 << 1,
    coIgnoreSpace = 1 << 2,
    coInteractive = 1 << 3,
    coNoSchema = 1 << 4,
    coODBC = 1 << 5,
    coSSL = 1 << 6,
};
using TMySQLServerOptions = quint8;

// Params is handed over as a copy; what the handler leaves in it is taken back.
using TMySQLServerLoginEvent = std::function<void(TMySQLServer& server, QStringList& loginParams)>;
using TNotifyEvent = std::function<void(TMySQLServer& sender)>;

// Raises EDatabaseError: the message when one is given, else "%d - %s" from the
// handle's error number and text (the number shows as 0 for servers up to 3.21.70,
// which report none).
// What a statement the user stopped ends with, in place of the server's error.
inline const QString kStoppedByUser = QStringLiteral("The statement was stopped at your request.");

[[noreturn]] void RaiseMySQLError(MySqlClient& client, MySqlHandle* handle, const QString& message, quint32 intVer);

// One connection to a MySQL server. The import plug-in uses the host's object by
// reference, so both build this one class from this one definition.
class TMySQLServer : public TCustomConnection {
public:
    static constexpr quint16 kDefaultPort = 3306;
    static constexpr quint32 kDefaultIdleTimer = 30;
    static constexpr quint32 kMinimumIntVer = 32100;
    static constexpr quint32 kFirstKeepingSemicolon = 32200;       // 3.22.0; older ones refuse a closing ';'
    static constexpr quint32 kFirstWithTableStatus = 32301;        // 3.23.1
    static constexpr quint32 kFirstWithPreparedStatements = 40100; // 4.1.0
    // MariaDB 10.2.7: the catalog's COLUMN_DEFAULT quotes a text and leaves an expression bare.
    static constexpr quint32 kFirstWithQuotedDefaults = 100207;
    static constexpr quint32 kFirstWithBacktickNames = 32306; // 3.23.6
    static constexpr quint32 kFirstWithEngine = 40018;        // 4.0.18

    // The program's client library and windows, kept for the connection's life;
    // tests pass a scripted client.
    explicit TMySQLServer(const AccessServices& services);
    ~TMySQLServer() override;

    static QString LoopbackHost();

    void CheckConnected();
    MySqlHandle* GetHandle() const { return m_handle; }
    bool SelectDatabase(MySqlHandle* handle, const QString& name);
    // Runs one statement; any result it returns is read and freed.
    // A failure is thrown.
    void ExecSQL(const QString& sql);
    void ExecSQL(const QByteArray& sql);
    // The same for a statement that writes what the user asked for: what it did,
    // the values the server changed on the way included (RunUserWrite).
    [[nodiscard]] WriteOutcome ExecWrite(const QString& sql);
    [[nodiscard]] WriteOutcome ExecWrite(const QByteArray& sql);
    // The one way a statement Quarim sends for the user reaches the server, on this
    // connection's handle or a dataset's: runs it (its '?' markers bound to `bound`
    // when there are any, see MySqlClient::executeBound), reads any result it gave,
    // and reads the warnings it left, which the next statement would clear. A
    // failure is thrown.
    [[nodiscard]] WriteOutcome RunUserWrite(MySqlHandle* handle, QByteArrayView statement,
                                            const std::vector<QByteArrayView>& bound = {}) const;
    // Reads every result after the first of the statement on `handle` to its end (a
    // procedure's rows are followed by its status), so that the connection takes the
    // next statement; how many of them gave rows. A failure among them is thrown.
    qsizetype ReadFurtherResults(MySqlHandle* handle) const;
    // The warnings the last statement on `handle` left, before a next one clears them.
    ServerChanges WarningsLeft(MySqlHandle* handle) const;
    void Reload();
    void GetDatabaseNames(QStringList& list);
    void GetTableNames(const QString& databaseName, QStringList& list);
    void GetFieldNames(const QString& databaseName, const QString& tableName, QStringList& list);
    QString EscapeString(const QString& text);
    // The catalog's column defaults of a table (of the current database when none is
    // named): a text quoted, an expression bare, names between backticks whatever
    // the session's settings.
    QString ColumnDefaultsSql(const QString& table, const QString& database = {});
    QByteArray EscapeBytes(QByteArrayView bytes);
    // The name as mysqlaccess::QuotedName gives it, with ReservedWords; unchanged
    // on servers before backtick names.
    QString QuoteName(const QString& name) const;
    MySqlHandle* NewConnection();
    // The client library's reason ("2002 - Can't connect to server on …") for the last
    // connection NewConnection could not make; its exception names only user and host.
    const QString& ConnectFailure() const { return m_connectFailure; }
    // Whether the last failure on this connection was the connection itself: it is
    // closed, could not be made, or was lost or refused on the way (a statement's
    // own error is not).
    bool ConnectionFailed() const;
    // What every connection of the server is made with: address, login, flags,
    // character set and TLS rule.
    ConnectOptions ConnectionOptions() const;
    void FreeConnection(MySqlHandle*& handle);
    bool Login();

    // Texts to and from the server in the connection's character set.
    QByteArray encode(const QString& text) const;
    QString decode(QByteArrayView bytes) const;

    MySqlClient& client() const { return m_services->client; }
    // What the connection was made with; whatever works on it asks the user through these.
    const AccessServices& services() const { return *m_services; }

    const QString& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& value);
    const QString& Host() const { return m_host; }
    void SetHost(const QString& value);
    quint16 Port() const { return m_port; }
    void SetPort(quint16 value);
    quint32 IdleTimer() const { return m_idleTimer; }
    void SetIdleTimer(quint32 value);
    const QString& UserName() const { return m_userName; }
    void SetUserName(const QString& value);
    const QString& Password() const { return m_password; }
    void SetPassword(const QString& value);
    const QStringList& Params() const { return m_params; }
    void SetParams(const QStringList& value);
    const QStringList& ReservedWords() const { return m_reservedWords; }
    void SetReservedWords(const QStringList& value) { m_reservedWords = value; }
    bool Compression() const { return (m_options & coCompress) != 0; }
    void SetCompression(bool value);
    TMySQLServerOptions Options() const { return m_options; }
    void SetOptions(TMySQLServerOptions value);
    // Set on every connection; utf8mb4 unless the caller names another.
    const QString& CharacterSet() const { return m_characterSet; }
    void SetCharacterSet(const QString& value);
    // Whether a lost connection is made again by the next statement, in a new
    // session (on unless TLS is asked for); takes effect at the next connect.
    void SetReconnect(bool value) { m_reconnect = value; }
    // How long a connect may wait for the server's greeting; takes effect at the next connect.
    void SetConnectTimeout(unsigned seconds) { m_connectTimeoutSeconds = seconds; }
    unsigned ConnectTimeout() const { return m_connectTimeoutSeconds; }

    const QString& ServerVersion() const { return m_serverVersion; }
    const QString& ClientVersion() const { return m_clientVersion; }
    const QString& Protocol() const { return m_protocol; }
    const QString& Info() const { return m_info; }
    quint16 Major() const { return m_major; }
    quint16 Minor() const { return m_minor; }
    quint16 Build() const { return m_build; }
    quint32 IntVer() const { return m_intVer; }

    // The client flags of mysql_real_connect for a set of options.
    static unsigned long ClientFlags(TMySQLServerOptions options);

protected:
    void DoConnect() override;
    void DoDisconnect() override;
    bool GetConnected() const override { return m_handle != nullptr; }

private:
    void resetVersion();
    void parseVersion();
    void applyParams();
    void listFirstColumn(const QByteArray& statement, QStringList& list);
    QString firstWarning(MySqlHandle* handle) const;
    QString paramValue(const QString& name, bool* present = nullptr) const;

    // Declared in the order the plug-in relies on.
    MySqlHandle* m_handle = nullptr;
    TMySQLServerOptions m_options = coInteractive;
    QString m_host;
    QString m_userName;
    QString m_password;
    QString m_serverVersion;
    QString m_clientVersion;
    QString m_protocol;
    QString m_info;
    quint16 m_major = 3;
    quint16 m_minor = 21;
    quint16 m_build = 0;
    quint16 m_port = kDefaultPort;
    quint32 m_intVer = kMinimumIntVer;
    quint32 m_idleTimer = kDefaultIdleTimer;
    QStringList m_params;
    QStringList m_reservedWords;

public:
    TNotifyEvent OnIdleTimer; // stored only, never fired
    TMySQLServerLoginEvent OnLogin;

private:
    QString m_databaseName;
    const AccessServices* m_services;
    QString m_characterSet;
    // How texts of m_characterSet are converted, worked out once per setting.
    enum class TextCodec { Utf8, Latin1, SingleByte } m_textCodec = TextCodec::Utf8;
    int m_codePage = 0;
    bool m_reconnect = true;
    unsigned m_connectTimeoutSeconds = ConnectOptions().connectTimeoutSeconds;
    QString m_connectFailure;
};

} // namespace mysqlaccess
