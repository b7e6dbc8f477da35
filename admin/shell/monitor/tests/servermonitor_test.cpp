/*
 * Tests the monitor's table on its own, then ProcessIdOf. It next drives the monitor through a
 * scripted client that plays given server versions and replies, and finally runs it against a
 * private MariaDB server under two connection names. The scripted tests check which statements
 * were sent and which errors were reported. The server tests check merging, ordering, the current
 * row across refreshes and killing a session, and they skip when no private server is configured.
 */
#include "admin/shell/monitor/servermonitor.h"

#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "testsupport/privatedb.h"
#include "testsupport/scriptedmysqlclient.h"
#include "testsupport/testaccess.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using quarim::TInfoKind;
using quarim::TMemTable;
using quarim::TServerMonitor;

// The column type the scripted replies give their columns.
constexpr unsigned kVarString = 253;

TEST(MemTable, LocateAndSortIgnoreCaseAndCutLongValues)
{
    TMemTable table;
    table.Define(TInfoKind::Variables, {{QStringLiteral("Variable"), 5}, {QStringLiteral("A"), 10}});
    // The lower-case field name still finds Variable, and size 5 cuts "gammas" to "gamma".
    for (const char* name : {"beta", "Alpha", "gammas"})
        table.SetValue(table.AppendRow(), QStringLiteral("variable"), QString::fromLatin1(name));
    // Alpha is current, so after sorting it must stay current at its new row 0.
    table.SetCurrent(1);
    EXPECT_EQ(table.Value(2, QStringLiteral("Variable")), QStringLiteral("gamma"));
    EXPECT_EQ(table.FindRow({QStringLiteral("Variable")}, {QStringLiteral("ALPHA")}), 1);
    // Values compare whole, so a prefix does not match.
    EXPECT_EQ(table.FindRow({QStringLiteral("Variable")}, {QStringLiteral("alp")}), -1);
    EXPECT_EQ(table.FindRow({QStringLiteral("Nope")}, {QStringLiteral("x")}), -1);
    table.SortBy(QStringLiteral("Variable"));
    EXPECT_EQ(table.Value(0, QStringLiteral("Variable")), QStringLiteral("Alpha"));
    EXPECT_EQ(table.Current(), 0) << "the current row follows its row";
    // FieldByName reads the dataset's record, which SortBy's resync has moved onto the sorted
    // rows.
    EXPECT_EQ(table.FieldByName(QStringLiteral("Variable"))->AsString(), QStringLiteral("Alpha"))
        << "the dataset's record follows the rows it holds";
    table.Clear();
    EXPECT_EQ(table.Kind(), TInfoKind::Empty);
    EXPECT_EQ(table.RowCount(), 0);
    // Clear closes the table, and RowCount reads 0 for a closed table.
    EXPECT_FALSE(table.Active());
}

// The grid frames write into the table as into any dataset: edits and appends
// stay in its rows (no server), text keeps every character and sizes count characters.
TEST(MemTable, EditsAndAppendsThroughTheDatasetStayInItsRows)
{
    TMemTable table;
    table.Define(TInfoKind::ProcessList, {{QStringLiteral("Server"), 4}, {QStringLiteral("Info"), 20}});
    table.SetValue(table.AppendRow(), QStringLiteral("Info"), QStringLiteral("old"));
    table.SetCurrent(0);
    // Edit, Post and Append are the dataset's own path, as a grid uses it.
    table.Edit();
    table.FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("Привет \"quoted\""));
    table.Post();
    table.Append();
    table.FieldByName(QStringLiteral("Server"))->SetAsString(QStringLiteral("Сервер-1"));
    table.Post();
    ASSERT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.Value(0, QStringLiteral("Info")), QStringLiteral("Привет \"quoted\""));
    // Size 4 counts characters: the four Cyrillic letters that are kept take eight bytes in UTF-8.
    EXPECT_EQ(table.Value(1, QStringLiteral("Server")), QStringLiteral("Серв"));
    table.EmptyRows();
    EXPECT_TRUE(table.Active());
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.Current(), -1);
}

TEST(ProcessId, OnlyUnsignedIntegers)
{
    EXPECT_EQ(quarim::ProcessIdOf(QStringLiteral("42")), 42u);
    // Each one is refused: empty, a sign, text after the digits, text after a semicolon, a leading
    // space, a letter, and a number beyond 64 bits.
    for (const char* bad : {"", "-1", "1 or 1", "1;drop table t", " 7", "0x10", "99999999999999999999999"})
        EXPECT_FALSE(quarim::ProcessIdOf(QString::fromLatin1(bad))) << bad;
}

// Connections of a scripted client that plays an old or failing server.
struct ScriptedMonitor {
    // The members are built in declaration order before this body runs, and access is built from
    // client, so client must stay declared first.
    explicit ScriptedMonitor(const QByteArray& version)
    {
        client.serverVersion = version;
        connection = std::make_unique<mysqlaccess::TAdmServer>(access);
        connection->ConnectionName = QStringLiteral("Old");
        connection->Server().SetHost(QStringLiteral("old.example"));
        connection->Server().SetLoginPrompt(false);
        monitor = std::make_unique<TServerMonitor>(access);
        monitor->SetConnections({connection.get()});
        monitor->SetChecked(connection.get(), true);
        // Errors from refreshes are collected instead of shown.
        monitor->ShowError = [this](const QString& text) { errors.append(text); };
    }
    testsupport::ScriptedMySqlClient client;
    testsupport::TestAccess access{client};
    std::unique_ptr<mysqlaccess::TAdmServer> connection;
    std::unique_ptr<TServerMonitor> monitor;
    QStringList errors;
};

TEST(ServerMonitor, StatementsByServerVersion)
{
    struct Case {
        QByteArray version;
        bool fullList;
        bool variables;
        bool status;
    };
    // In these cases variables start at 3.22.9, status at 3.23.6 and the full process list at
    // 3.23.7, so each threshold is checked on both sides.
    const Case cases[] = {
        {"3.21.20", false, false, false},
        {"3.22.9", false, true, false},
        {"3.23.6", false, true, true},
        {"3.23.7", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.constData());
        ScriptedMonitor scripted(c.version);
        scripted.monitor->RefreshProcessList();
        scripted.monitor->RefreshVariables();
        EXPECT_EQ(scripted.monitor->Info().Kind(), TInfoKind::Variables);
        // The connection's column is made even when its server is too old to be asked.
        EXPECT_EQ(scripted.monitor->Info().Fields().back().name, QStringLiteral("Old"));
        scripted.monitor->RefreshStatus();
        const QByteArrayList& sent = scripted.client.sent;
        EXPECT_EQ(sent.contains("show full processlist"), c.fullList);
        EXPECT_EQ(sent.contains("show processlist"), !c.fullList);
        EXPECT_EQ(sent.contains("show variables"), c.variables);
        EXPECT_EQ(sent.contains("show status"), c.status);
        // Skipping an old server reports nothing.
        EXPECT_TRUE(scripted.errors.isEmpty());
    }
}

TEST(ServerMonitor, UnreadableListingsAreReportedOrSkipped)
{
    ScriptedMonitor scripted("10.11.6-MariaDB");
    testsupport::ScriptedMySqlClient::Reply denied;
    // Replies are keyed by statement text; the two denied statements fail when they are opened.
    denied.errNo = 1227;
    denied.error = "Access denied";
    scripted.client.replies.insert("show status", denied);
    scripted.client.replies.insert("show full processlist", denied);
    testsupport::ScriptedMySqlClient::Reply variables;
    variables.columns = {{"Variable_name", {}, {}, kVarString}, {"Value", {}, {}, kVarString}};
    // Stored unsorted; RefreshVariables sorts by name without case, so Autocommit comes first.
    variables.rows = {{QByteArray("version"), QByteArray("10.11.6")}, {QByteArray("Autocommit"), QByteArray("ON")}};
    scripted.client.replies.insert("show variables", variables);

    scripted.monitor->RefreshProcessList();
    // The denied full listing leaves a process table with no rows.
    EXPECT_EQ(scripted.monitor->Info().RowCount(), 0);
    EXPECT_TRUE(scripted.errors.isEmpty()) << "a process list is skipped silently";

    scripted.monitor->RefreshVariables();
    const TMemTable& info = scripted.monitor->Info();
    ASSERT_EQ(info.RowCount(), 2);
    EXPECT_EQ(info.Value(0, QStringLiteral("Variable")), QStringLiteral("Autocommit"));
    EXPECT_EQ(info.Value(1, QStringLiteral("Old")), QStringLiteral("10.11.6"));

    scripted.monitor->RefreshStatus();
    // The failure text ends with the connection's name.
    EXPECT_EQ(scripted.errors, QStringList{QStringLiteral("Could not retrieve status from server Old")});
}

TEST(ServerMonitor, ConnectionThatCannotOpenStopsTheRefresh)
{
    ScriptedMonitor scripted("10.11.6-MariaDB");
    scripted.client.refuseConnect = true;
    // pointAt's Open raises out of RefreshProcessList; the fields were already built, so the kind
    // is set.
    EXPECT_ANY_THROW(scripted.monitor->RefreshProcessList());
    EXPECT_EQ(scripted.monitor->Info().Kind(), TInfoKind::ProcessList);
}

TEST(ServerMonitor, KillRefusesAnIdThatIsNotANumber)
{
    ScriptedMonitor scripted("10.11.6-MariaDB");
    // The id is refused before a connection opens, so the client has sent nothing.
    EXPECT_ANY_THROW(scripted.monitor->KillProcess(*scripted.connection, QStringLiteral("1; drop database x")));
    EXPECT_TRUE(scripted.client.sent.isEmpty());
    scripted.monitor->KillProcess(*scripted.connection, QStringLiteral("17"));
    EXPECT_TRUE(scripted.client.sent.contains("kill 17"));
}

// The private server under two connection names, and one more session to watch.
class MonitorOnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db = testsupport::PrivateDb::fromEnvironment();
        if (!m_db)
            GTEST_SKIP() << "private MariaDB server not configured (run through tools/test)";
        // Both names point at the same server, so every session shows under each of them.
        for (const char* name : {"First", "Second"}) {
            auto connection = std::make_unique<mysqlaccess::TAdmServer>(m_access);
            connection->ConnectionName = QString::fromLatin1(name);
            configure(connection->Server());
            m_connections.push_back(std::move(connection));
        }
        m_monitor.SetConnections({m_connections[0].get(), m_connections[1].get()});
        // A separate open session gives each listing a known row to find.
        configure(m_watched);
        m_watched.Open();
        m_watchedId = connectionId(m_watched);
    }
    void configure(mysqlaccess::TMySQLServer& server) const
    {
        server.SetHost(m_db->host);
        server.SetPort(quint16(m_db->port));
        server.SetUserName(m_db->user);
        server.SetPassword(m_db->password);
        server.SetLoginPrompt(false);
    }
    static QString connectionId(mysqlaccess::TMySQLServer& server)
    {
        mysqlaccess::TMySQLDataset ds;
        ds.SetServer(&server);
        ds.SetSQL(QStringLiteral("select connection_id()"));
        ds.Open();
        return ds.Fields(0)->AsString();
    }
    // -1 when no row has that Server and Id, compared without case.
    int rowOf(const QString& server, const QString& id) const
    {
        return m_monitor.Info().FindRow({QStringLiteral("Server"), QStringLiteral("Id")}, {server, id});
    }

    // m_access is declared before the monitor and the servers built on it; m_monitor is destroyed
    // before m_connections, whose connections it points at.
    std::optional<testsupport::PrivateDb> m_db;
    testsupport::TestAccess m_access;
    std::vector<std::unique_ptr<mysqlaccess::TAdmServer>> m_connections;
    TServerMonitor m_monitor{m_access};
    mysqlaccess::TMySQLServer m_watched{m_access};
    QString m_watchedId;
};

TEST_F(MonitorOnServer, ProcessesOfBothConnectionsWithoutItsOwnAndKill)
{
    // Checked in reverse order, so Second's rows come first.
    m_monitor.SetChecked(m_connections[1].get(), true);
    m_monitor.SetChecked(m_connections[0].get(), true);
    m_monitor.RefreshProcessList();
    const TMemTable& info = m_monitor.Info();
    ASSERT_EQ(info.Kind(), TInfoKind::ProcessList);
    EXPECT_EQ(info.Value(0, QStringLiteral("Server")), QStringLiteral("Second")) << "checking order";
    EXPECT_GE(rowOf(QStringLiteral("First"), m_watchedId), 0);
    EXPECT_GE(rowOf(QStringLiteral("Second"), m_watchedId), 0);
    // After the refresh m_srvInfo stays on First, the last connection checked, so this is the
    // session that listed First and was left out.
    const QString own = connectionId(m_monitor.srvInfo());
    EXPECT_LT(rowOf(QStringLiteral("First"), own), 0) << "the monitor's own connection is listed";

    // The refresh remembers this row by Server and Id and finds it again.
    m_monitor.Info().SetCurrent(rowOf(QStringLiteral("First"), m_watchedId));
    m_monitor.RefreshProcessList();
    ASSERT_TRUE(m_monitor.CurrentProcess());
    EXPECT_EQ(m_monitor.CurrentProcess()->server, QStringLiteral("First"));
    EXPECT_EQ(m_monitor.CurrentProcess()->id, m_watchedId) << "the selection moved";

    mysqlaccess::TMySQLServer other(m_access); // keeps a row in the list after the kill
    configure(other);
    other.Open();
    ASSERT_EQ(m_monitor.ConnectionNamed(QStringLiteral("First")), m_connections[0].get());
    // Kills the watched session through First; since both names reach one server, it goes from
    // both listings.
    m_monitor.KillProcess(*m_connections[0], m_watchedId);
    // The server ends a killed session in its own time, listing it meanwhile.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // Each refresh remembers the current row; once the watched session is gone, FindRow gives
        // -1 and the first row becomes current.
        m_monitor.RefreshProcessList();
        return rowOf(QStringLiteral("First"), m_watchedId) < 0;
    }));
    EXPECT_GE(rowOf(QStringLiteral("First"), connectionId(other)), 0);
    EXPECT_EQ(m_monitor.Info().Current(), 0) << "a gone process leaves the first row current";
}

TEST_F(MonitorOnServer, VariablesMergedByName)
{
    // Checked First, then Second, so the fields are Variable, First, Second.
    m_monitor.SetChecked(m_connections[0].get(), true);
    m_monitor.SetChecked(m_connections[1].get(), true);
    m_monitor.RefreshVariables();
    const TMemTable& info = m_monitor.Info();
    ASSERT_EQ(info.Fields().size(), 3u);
    // Upper-case VERSION finds the row however the server spells the name.
    const int row = info.FindRow({QStringLiteral("Variable")}, {QStringLiteral("VERSION")});
    ASSERT_GE(row, 0);
    EXPECT_FALSE(info.Value(row, QStringLiteral("First")).isEmpty());
    // Both names reach the same server, so the merged row holds equal values.
    EXPECT_EQ(info.Value(row, QStringLiteral("First")), info.Value(row, QStringLiteral("Second")));
    // Rows must be ascending without case after the sort that ends refreshValues.
    for (int i = 1; i < info.RowCount(); ++i)
        ASSERT_LE(
            info.Value(i - 1, QStringLiteral("Variable")).compare(info.Value(i, QStringLiteral("Variable")), Qt::CaseInsensitive),
            0);
    // Unchecking rebuilds the columns at the next refresh.
    m_monitor.SetChecked(m_connections[0].get(), false);
    m_monitor.RefreshStatus();
    EXPECT_EQ(info.Kind(), TInfoKind::Status);
    ASSERT_EQ(info.Fields().size(), 2u);
    EXPECT_EQ(info.Fields()[1].name, QStringLiteral("Second"));
}

} // namespace
