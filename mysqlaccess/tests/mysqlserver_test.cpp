/*
 * Tests the MySQL server connection class in two ways: against a scripted client library that
 * reports any version and records what is sent, and against a private server named by the test
 * environment. Each test builds a TestAccess from scripted clients and UIs, gives it to a
 * TMySQLServer, then drives Open, ExecSQL and Close and checks what reached the client or the UI.
 * The scripted tests cover version parsing, the branches for old servers, name quoting, connect
 * parameters, the login prompt, event order and handle bookkeeping. The private-server tests check
 * real errors, TLS refusal, escaping and the catalog listings.
 */
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/utils/econverterror.h"
#include "testsupport/privatedb.h"
#include "testsupport/scriptedmysqlclient.h"
#include "testsupport/scriptedui.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using testsupport::ScriptedMySqlClient;

namespace {

// Runs the action and returns the message of any mysqlaccess Exception it throws, so a test can
// compare error text in one expression. Exceptions of other types are not caught and fail the
// test.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    // Fixed text for a clean run, so a test expecting an error fails with a readable value instead
    // of an empty string.
    return QStringLiteral("<no error>");
}

// Copies the private server's address and login into the server before Open.
void configure(TMySQLServer& server, const testsupport::PrivateDb& db)
{
    server.SetHost(db.host);
    // The port is narrowed to the 16-bit type the setter takes.
    server.SetPort(quint16(db.port));
    server.SetUserName(db.user);
    server.SetPassword(db.password);
}

// --- Against a scripted client library: the branches for old servers -------------

TEST(MySQLServerScripted, ParsesTheServerVersion)
{
    struct Case {
        const char* reported;
        quint16 major, minor, build;
        quint32 intVer;
    };
    // The integer version is major*10000 + minor*100 + build, so "3.23.49-nt" gives 32349. A
    // string with no digits falls back to 3.21.0, which is 32100, the lowest version Open accepts.
    const Case cases[] = {
        {"3.23.49-nt", 3, 23, 49, 32349},
        {"4.0.1-alpha", 4, 0, 1, 40001},
        {"5.0.24a-log", 5, 0, 24, 50024}, // a letter ends the build number
        {"10.11.19-MariaDB-log", 10, 11, 19, 101119},
        {"no numbers here", 3, 21, 0, 32100}, // accepted: 32100 is the floor itself
    };
    for (const Case& c : cases) {
        ScriptedMySqlClient client;
        client.serverVersion = c.reported;
        testsupport::TestAccess access(client);
        TMySQLServer server(access);
        // Open reports no error here, so every case is expected to end connected.
        server.Open();
        EXPECT_TRUE(server.Connected()) << c.reported;
        EXPECT_EQ(server.ServerVersion(), QString::fromLatin1(c.reported));
        EXPECT_EQ(server.Major(), c.major) << c.reported;
        EXPECT_EQ(server.Minor(), c.minor) << c.reported;
        EXPECT_EQ(server.Build(), c.build) << c.reported;
        EXPECT_EQ(server.IntVer(), c.intVer) << c.reported;
        server.Close();
        // Close resets the integer version to the 32100 floor, clears the version text and sets
        // Info to "Disconnected.".
        EXPECT_EQ(server.IntVer(), 32100u);
        EXPECT_EQ(server.Info(), QStringLiteral("Disconnected."));
        EXPECT_TRUE(server.ServerVersion().isEmpty());
    }
}

// 3.20.32 gives 32032, which is under the 32100 floor.
TEST(MySQLServerScripted, RefusesServersBefore321AndEndsDisconnected)
{
    ScriptedMySqlClient client;
    client.serverVersion = "3.20.32";
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    EXPECT_EQ(errorOf([&] { server.Open(); }),
              QStringLiteral("Only compatible with MySQL Server 3.21.xx and higher. Your version: 3.20.32"));
    EXPECT_FALSE(server.Connected());
    // The refused Open leaves no client handle open.
    EXPECT_EQ(client.openHandles, 0);
}

TEST(MySQLServerScripted, OldServersGetStatementsWithoutTheSemicolonAndNoErrorNumbers)
{
    struct Case {
        const char* version;
        const char* sent;
        const char* error;
    };
    // Versions below 3.22.0 get the statement without its trailing semicolon. Versions up to
    // 3.21.70 report error number 0 in place of the server's code, and 3.21.71 is the first to
    // show it.
    const Case cases[] = {
        {"3.21.70", "delete from t", "0 - Table 't' doesn't exist"},
        {"3.21.71", "delete from t", "1146 - Table 't' doesn't exist"},
        {"3.22.0", "delete from t;", "1146 - Table 't' doesn't exist"},
    };
    for (const Case& c : cases) {
        ScriptedMySqlClient client;
        client.serverVersion = c.version;
        testsupport::TestAccess access(client);
        TMySQLServer server(access);
        // ExecSQL is called without Open, so it connects on its own.
        EXPECT_NO_THROW(server.ExecSQL(QStringLiteral("delete from t;")));
        EXPECT_EQ(client.sent.last(), QByteArray(c.sent)) << c.version;
        // Scripting an error reply for the exact text sent makes the second run fail with "number
        // - message".
        client.replies[c.sent] = {1146, "Table 't' doesn't exist", {}, {}, {}};
        EXPECT_EQ(errorOf([&] { server.ExecSQL(QStringLiteral("delete from t;")); }), QString::fromLatin1(c.error)) << c.version;
    }
}

TEST(MySQLServerScripted, QuoteNameByVersionReservedWordsAndBackticks)
{
    struct Case {
        const char* version;
        const char* name;
        const char* quoted;
    };
    // Quoting starts at 3.23.6. From there a name is wrapped in backticks when it is reserved,
    // holds a space or a backtick, begins with a digit or has non-ASCII letters, and any backtick
    // inside is doubled.
    const Case cases[] = {
        {"3.23.6", "my table", "`my table`"},
        {"3.23.5", "my table", "my table"},
        {"10.11.19", "Order", "`Order`"}, // reserved whatever the case of the list
        {"10.11.19", "plain_Name1", "plain_Name1"},
        {"10.11.19", "a`b", "`a``b`"},
        {"10.11.19", "1e5", "`1e5`"},
        {"10.11.19", "straße", "`straße`"},
    };
    for (const Case& c : cases) {
        ScriptedMySqlClient client;
        client.serverVersion = c.version;
        testsupport::TestAccess access(client);
        TMySQLServer server(access);
        // The list holds mixed case, so matching against reserved words ignores case.
        server.SetReservedWords({QStringLiteral("ORDER"), QStringLiteral("select")});
        server.Open();
        EXPECT_EQ(server.QuoteName(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted)) << c.version << c.name;
    }
}

TEST(MySQLServerScripted, ParamsOverrideAtEveryConnect)
{
    ScriptedMySqlClient client;
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    server.SetUserName(QString());
    // With an empty user name, "USER NAME" from the list is used. PORT replaces the default port,
    // and "COMPRESSION=1" adds 32 to the client flags.
    server.SetParams({QStringLiteral("PORT=3307"), QStringLiteral("USER NAME=fromparams"), QStringLiteral("COMPRESSION=1")});
    server.Open();
    ASSERT_TRUE(client.lastConnect);
    EXPECT_EQ(client.lastConnect->port, 3307u);
    EXPECT_EQ(client.lastConnect->user, QByteArray("fromparams"));
    // The character set requested at connect is utf8mb4 even though no parameter asks for it.
    EXPECT_EQ(client.lastConnect->clientFlags, 1024u + 32u);
    EXPECT_EQ(client.lastConnect->characterSet, QByteArray("utf8mb4"));

    // A user name already set wins over the list; any COMPRESSION but "1" is off.
    server.SetUserName(QStringLiteral("own"));
    // Open is called again while connected, and the new parameter list still decides the next
    // connect.
    server.SetParams({QStringLiteral("USER NAME=fromparams"), QStringLiteral("COMPRESSION=yes")});
    server.Open();
    EXPECT_EQ(client.lastConnect->user, QByteArray("own"));
    EXPECT_EQ(client.lastConnect->clientFlags, 1024u);

    // A port that is not a number, 70000 (too large for 16 bits) and a negative idle timer each
    // throw EConvertError, and the server stays disconnected.
    for (const char* bad : {"PORT=abc", "PORT=70000", "IDLETIMER=-1"}) {
        server.SetParams({QString::fromLatin1(bad)});
        EXPECT_THROW(server.Open(), EConvertError) << bad;
        EXPECT_FALSE(server.Connected()) << bad;
    }
}

TEST(MySQLServerScripted, SslDemandsTlsAndEveryOptionMapsToItsClientFlag)
{
    // 0x7F sets every option bit, and ClientFlags sums the client flag of each option.
    EXPECT_EQ(TMySQLServer::ClientFlags(0x7F), 32u + 2 + 256 + 1024 + 16 + 64 + 2048);
    ScriptedMySqlClient client;
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    server.SetOptions(coSSL);
    // With coSSL alone, the connect asks for TLS and the flags hold only the SSL flag.
    server.Open();
    EXPECT_TRUE(client.lastConnect->requireTls);
    EXPECT_EQ(client.lastConnect->clientFlags, 2048u);
}

TEST(MySQLServerScripted, LoginPromptAsksAndCancelLeavesDisconnectedQuietly)
{
    testsupport::ScriptedUi ui;
    ScriptedMySqlClient client;
    testsupport::TestAccess access(client, ui);
    TMySQLServer server(access);
    server.SetLoginPrompt(true);
    server.SetHost(QString());
    // An empty optional answer is the user cancelling the login dialog.
    ui.logins.push_back(std::nullopt);
    EXPECT_NO_THROW(server.Open());
    EXPECT_FALSE(server.Connected());
    EXPECT_EQ(client.openHandles, 0);
    // The UI asks for the server first, because the host is empty, and then shows the login dialog
    // with root as the suggested user.
    ASSERT_EQ(ui.lines.size(), 2);
    EXPECT_TRUE(ui.lines[0].startsWith(QStringLiteral("input\tMySQL Server\tServer (DNS or IP)")));
    EXPECT_TRUE(ui.lines[1].startsWith(QStringLiteral("login\tDatabase Login\troot")));

    ui.logins.push_back(platform::UiService::Credentials{QStringLiteral("alice"), QStringLiteral("secret")});
    server.Open();
    EXPECT_TRUE(server.Connected());
    EXPECT_EQ(client.lastConnect->user, QByteArray("alice"));
    EXPECT_EQ(client.lastConnect->password, QByteArray("secret"));
    // An empty host answered at the prompt is stored as the loopback host.
    EXPECT_EQ(server.Host(), TMySQLServer::LoopbackHost());

    // Server and port changed in the dialog are used; a port that is no number gives 3306.
    struct Case {
        const char* port;
        unsigned expected;
    };
    // A LoginDialog that returns the same fixed values each time, replacing the UI prompt for the
    // loop below.
    struct WindowAnswer final : LoginDialog {
        std::optional<Values> ask(const Values&) override { return answer; }
        Values answer;
    };
    const auto window = std::make_shared<WindowAnswer>();
    access.loginDialog = window;
    // An empty port in the dialog gives 3306, and 3307 is used as entered.
    for (const Case c : {Case{"3307", 3307}, Case{"", 3306}}) {
        server.Close();
        window->answer = {QStringLiteral("db.example"), QString::fromLatin1(c.port), QStringLiteral("bob"), QStringLiteral("pw")};
        server.Open();
        EXPECT_EQ(client.lastConnect->host, QByteArray("db.example"));
        EXPECT_EQ(client.lastConnect->port, c.expected) << c.port;
        EXPECT_EQ(client.lastConnect->user, QByteArray("bob"));
    }
}

TEST(MySQLServerScripted, OnLoginFillsParams)
{
    ScriptedMySqlClient client;
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    server.SetLoginPrompt(true);
    server.SetUserName(QString());
    // With the login prompt on, an OnLogin handler supplies the parameters instead of any dialog,
    // so the user name comes from the list it fills.
    server.OnLogin = [](TMySQLServer&, QStringList& params) { params << QStringLiteral("USER NAME=handler"); };
    server.Open();
    EXPECT_EQ(client.lastConnect->user, QByteArray("handler"));
}

TEST(MySQLServerScripted, EventsRunInTheirFixedOrder)
{
    ScriptedMySqlClient client;
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    QStringList log;
    server.BeforeConnect = [&](TCustomConnection& c) { log << QStringLiteral("before connect %1").arg(c.Connected()); };
    server.AfterConnect = [&](TCustomConnection& c) { log << QStringLiteral("after connect %1").arg(c.Connected()); };
    server.BeforeDisconnect = [&](TCustomConnection& c) { log << QStringLiteral("before disconnect %1").arg(c.Connected()); };
    server.AfterDisconnect = [&](TCustomConnection& c) { log << QStringLiteral("after disconnect %1").arg(c.Connected()); };
    // The registered client's callback is given true while connecting and false while
    // disconnecting, and reads Connected itself.
    server.RegisterClient(nullptr, [&](bool connecting) {
        log << QStringLiteral("client %1 %2").arg(connecting ? "connecting" : "disconnecting").arg(server.Connected());
    });
    server.Open();
    server.Close();
    // BeforeConnect sees the server still disconnected, AfterDisconnect sees it already
    // disconnected, and each callback entry appears twice between them.
    const QStringList expected = {
        "before connect 0",    "client connecting 1",    "client connecting 1",    "after connect 1",
        "before disconnect 1", "client disconnecting 1", "client disconnecting 1", "after disconnect 0",
    };
    EXPECT_EQ(log, expected);
}

TEST(MySQLServerScripted, FreeConnectionClosesOnlyOtherHandles)
{
    ScriptedMySqlClient client;
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    server.Open();
    MySqlHandle* own = server.GetHandle();
    // Freeing the server's own handle does nothing: the same pointer stays in use and the server
    // stays connected.
    server.FreeConnection(own);
    EXPECT_EQ(own, server.GetHandle());
    EXPECT_TRUE(server.Connected());
    MySqlHandle* extra = server.NewConnection();
    EXPECT_EQ(client.openHandles, 2);
    // FreeConnection takes the pointer by reference: it closes an extra handle and sets the
    // caller's pointer to null.
    server.FreeConnection(extra);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(client.openHandles, 1);
}

TEST(MySQLServerScripted, SelectingADatabaseNeedsALiveConnection)
{
    testsupport::ScriptedUi ui;
    ScriptedMySqlClient client;
    testsupport::TestAccess access(client, ui);
    TMySQLServer server(access);
    server.Open();
    MySqlHandle* none = nullptr;
    MySqlHandle* extra = server.NewConnection();
    server.FreeConnection(extra);
    // A handle that was freed, and so is null, fails with a UI message instead of an exception.
    EXPECT_FALSE(server.SelectDatabase(extra, QStringLiteral("db")));
    EXPECT_TRUE(ui.lines.value(0).contains(QStringLiteral("Connection must be live to select database")));
    // A null handle with an empty name has nothing to select and succeeds.
    EXPECT_TRUE(server.SelectDatabase(none, QString()));
}

// Two programs' connections in one process: each asks its own user, sends through
// its own client and shows its own busy cursor.
TEST(MySQLServerScripted, EachConnectionUsesTheServicesItWasMadeWith)
{
    struct CountingCursor final : BusyCursor {
        void begin() override { ++begun; }
        void end() override { ++ended; }
        int begun = 0;
        int ended = 0;
    };
    ScriptedMySqlClient firstClient;
    ScriptedMySqlClient secondClient;
    testsupport::ScriptedUi firstUi;
    testsupport::ScriptedUi secondUi;
    testsupport::TestAccess first(firstClient, firstUi);
    testsupport::TestAccess second(secondClient, secondUi);
    const auto firstCursor = std::make_shared<CountingCursor>();
    first.busyCursor = firstCursor;
    TMySQLServer one(first);
    TMySQLServer other(second);
    one.Open();
    other.Open();

    // The error is shown through the UI of the access the server was built with, so only the
    // second UI gets a line.
    MySqlHandle* gone = other.NewConnection();
    other.FreeConnection(gone);
    EXPECT_FALSE(other.SelectDatabase(gone, QStringLiteral("db")));
    EXPECT_TRUE(firstUi.lines.isEmpty());
    EXPECT_EQ(secondUi.lines.size(), 1);

    TMySQLDataset ds;
    ds.SetServer(&one);
    // The dataset sends through its server's client and shows that access's busy cursor exactly
    // once.
    ds.ExecStatement(QStringLiteral("delete from t"), false, false);
    EXPECT_TRUE(firstClient.sent.contains("delete from t"));
    EXPECT_FALSE(secondClient.sent.contains("delete from t"));
    EXPECT_EQ(firstCursor->begun, 1);
    EXPECT_EQ(firstCursor->ended, 1);
}

// --- Against the private server -----------------------------------------------------

TEST(MySQLServer, ReportsVersionInfoAndProtocolOfTheServer)
{
    // Needs the private server's settings in db.
    REQUIRE_PRIVATE_DB(db);
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server, db);
    server.Open();
    ASSERT_TRUE(server.Connected());
    EXPECT_TRUE(server.ServerVersion().startsWith(
        QStringLiteral("%1.%2.%3").arg(server.Major()).arg(server.Minor()).arg(server.Build())));
    EXPECT_EQ(server.IntVer(), quint32(server.Major()) * 10000 + server.Minor() * 100 + server.Build());
    // 101100 is 10.11.0 in the major*10000 + minor*100 + build form.
    EXPECT_GE(server.IntVer(), 101100u);
    EXPECT_FALSE(server.Info().isEmpty());
    EXPECT_NE(server.Info(), QStringLiteral("Disconnected."));
    EXPECT_EQ(server.Protocol(), QStringLiteral("10"));
    EXPECT_FALSE(server.ClientVersion().isEmpty());
}

TEST(MySQLServer, WrongPasswordNamesUserAndHost)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server, db);
    server.SetPassword(QStringLiteral("wrong"));
    // The failed login names only the user and host, never the password.
    EXPECT_EQ(errorOf([&] { server.Open(); }), QStringLiteral("Could not connect using: %1@%2").arg(db.user, db.host));
    EXPECT_FALSE(server.Connected());
}

TEST(MySQLServer, SslNeverFallsBackToPlainText)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::TestAccess plainAccess;
    TMySQLServer plain(plainAccess);
    configure(plain, db);
    TMySQLDataset ds;
    ds.SetServer(&plain);
    ds.SetSQL(QStringLiteral("select @@have_ssl"));
    ds.Open();
    // The check only holds when the server has no TLS, so servers that offer it skip the test.
    if (ds.Fields(0)->AsString() == QLatin1String("YES"))
        GTEST_SKIP() << "this server speaks TLS";
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server, db);
    // coSSL must make Open fail with the login error instead of connecting without TLS.
    server.SetOptions(coInteractive | coSSL);
    EXPECT_EQ(errorOf([&] { server.Open(); }), QStringLiteral("Could not connect using: %1@%2").arg(db.user, db.host));
    EXPECT_FALSE(server.Connected());
}

TEST(MySQLServer, MissingDatabaseLeavesItDisconnected)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server, db);
    server.SetDatabaseName(QStringLiteral("no_such_database_here"));
    // Errors from Open use the same "number - message" form as ExecSQL.
    EXPECT_TRUE(errorOf([&] { server.Open(); }).startsWith(QStringLiteral("1049 - ")));
    EXPECT_FALSE(server.Connected());
}

TEST(MySQLServer, ExecSqlErrorsResultsAndQuotedNames)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::TempDatabase temp(db);
    testsupport::ScriptedUi ui;
    testsupport::TestAccess access(ui);
    TMySQLServer server(access);
    configure(server, db);
    server.SetDatabaseName(temp.name());
    server.Open();
    EXPECT_TRUE(
        errorOf([&] { server.ExecSQL(QStringLiteral("select * from no_such_table")); }).startsWith(QStringLiteral("1146 - ")));
    // A statement with rows leaves the connection ready for the next one.
    EXPECT_NO_THROW(server.ExecSQL(QStringLiteral("select 1 union select 2")));
    // Rows the server breaks off part-way are a failure, not their end.
    EXPECT_TRUE(errorOf([&] {
                    // The statement time limit stops the row stream part-way, and ExecSQL must
                    // report the break, not treat it as the end of the rows.
                    server.ExecSQL(
                        QStringLiteral("set statement max_statement_time = 0.2 for select * from seq_1_to_1000000000"));
                }).startsWith(QStringLiteral("1969 - ")));
    // Reload after the broken stream must not fail, which shows the connection was left usable.
    EXPECT_NO_THROW(server.Reload());
    const QString table = server.QuoteName(QStringLiteral("odd`name"));
    EXPECT_EQ(table, QStringLiteral("`odd``name`"));
    EXPECT_NO_THROW(server.ExecSQL(QStringLiteral("create table %1 (v varchar(20))").arg(table)));
    EXPECT_NO_THROW(server.ExecSQL(
        QStringLiteral("insert into %1 values ('%2')").arg(table, server.EscapeString(QStringLiteral("it's \\ ok")))));

    QStringList list;
    server.GetTableNames(temp.name(), list);
    EXPECT_EQ(list, QStringList{QStringLiteral("odd`name")});
    server.GetFieldNames(temp.name(), QStringLiteral("odd`name"), list);
    EXPECT_EQ(list, QStringList{QStringLiteral("v")});
    server.GetDatabaseNames(list);
    EXPECT_TRUE(list.contains(temp.name()));
    // An empty database name lists the tables of the database the connection has selected.
    server.GetTableNames(QString(), list);
    EXPECT_EQ(list, QStringList{QStringLiteral("odd`name")});

    // Field names need both a database and a table, so an empty database gives a UI message
    // instead of a list or an exception.
    server.GetFieldNames(QString(), QStringLiteral("odd`name"), list);
    EXPECT_EQ(ui.lines.size(), 1);
    EXPECT_TRUE(ui.lines.value(0).contains(QStringLiteral("No Database.Table selected")));
}

TEST(MySQLServer, EscapesWithTheConnectionAndWithoutOne)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server, db);
    const QString text = QStringLiteral("a'b\\c\"d") + QChar(0) + QStringLiteral("é");
    // Quote, backslash, double quote and NUL get a backslash, and é passes through unchanged.
    const QString expected = QStringLiteral("a\\'b\\\\c\\\"d\\0é");
    EXPECT_EQ(server.EscapeString(text), expected);
    server.Open();
    // Escaping with a live connection gives the same text as escaping before Open.
    EXPECT_EQ(server.EscapeString(text), expected);
}

} // namespace
