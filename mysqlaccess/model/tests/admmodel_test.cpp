/*
 * Tests the administration model (servers, their databases, tables, fields, indexes, saved queries
 * and name quoting) against a scripted MySQL client and a scripted UI, with one test that needs a
 * real private database. Scripted replies are keyed by the exact statement text, and each
 * statement sent is recorded in client.sent, so a test can check what was asked of the server. The
 * setup order matters in every test: activate the TAdmServer before taking a database from
 * Databases, and activate that database before loading tables, fields or files. The UI records
 * each box as its kind, two tabs and then its text.
 */
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/scriptedmysqlclient.h"
#include "testsupport/scriptedui.h"
#include "testsupport/testaccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mysqlaccess;
using namespace mysqlaccess::test;

namespace {

// Builds a scripted result in which every column is a var-string of length 200 and every cell is
// text, except that the literal "NULL" becomes a missing value, so a cell can never hold the
// string NULL itself.
testsupport::ScriptedMySqlClient::Reply textRows(const QByteArrayList& columns, const std::vector<QByteArrayList>& rows)
{
    testsupport::ScriptedMySqlClient::Reply reply;
    for (const QByteArray& name : columns) {
        ColumnInfo column;
        column.name = name;
        column.type = mysqltype::kVarString;
        column.length = 200;
        reply.columns.push_back(column);
    }
    for (const QByteArrayList& row : rows) {
        std::vector<std::optional<QByteArray>> values;
        for (const QByteArray& value : row)
            values.push_back(value == "NULL" ? std::nullopt : std::optional<QByteArray>(value));
        reply.rows.push_back(values);
    }
    return reply;
}

TEST(AdmServer, FlushAsksOnNewServersAndRefusesOldOnes)
{
    struct Case {
        const char* version;
        platform::MsgButton answer;
        bool sent;
        const char* box;
    };
    const Case cases[] = {
        {"3.22.8", platform::MsgYes, false,
         "message\t\tThis feature is only supported on MySQL Server verions 3.22.9 and above."},
        {"3.22.9", platform::MsgYes, true, "question\t\tThis will close and reopen the standard and update log files. Continue?"},
        {"3.22.9", platform::MsgNo, false, "question\t\tThis will close and reopen the standard and update log files. Continue?"},
        {"3.22.9", platform::MsgCancel, false,
         "question\t\tThis will close and reopen the standard and update log files. Continue?"},
    };
    for (const Case& c : cases) {
        testsupport::ScriptedUi ui;
        // One button is queued per case, enough for the single question box.
        ui.buttons.push_back(c.answer);
        testsupport::ScriptedMySqlClient client;
        client.serverVersion = c.version;
        testsupport::TestAccess access(client, ui);
        TAdmServer server(access);
        server.Flush(QStringLiteral("logs"));
        EXPECT_EQ(ui.lines, QStringList{QString::fromUtf8(c.box)}) << c.version;
        // QByteArrayList::contains matches whole elements, so the statement must be exactly "flush
        // logs ", trailing space included.
        EXPECT_EQ(client.sent.contains("flush logs "), c.sent) << c.version << " " << c.answer;
        // A connection opened only for the flush is closed again.
        EXPECT_FALSE(server.Active());
        // No handle may stay open on the scripted client in any case, including the refused one
        // where no statement went out.
        EXPECT_EQ(client.openHandles, 0);
    }
}

// With ShowAllDBs set, the list comes from "show databases". Without it, the list comes from the
// names added with AddDbProps. Either way, each database's connection takes the server's login.
TEST(AdmServer, DatabasesFromTheServerOrFromTheConfiguredList)
{
    testsupport::ScriptedMySqlClient client;
    client.replies["show databases"] = textRows({"Database"}, {{"shop"}, {"mysql"}});
    testsupport::TestAccess access(client);
    TAdmServer server(access);
    server.Server().SetUserName(QStringLiteral("root"));
    server.Server().SetPassword(QStringLiteral("pw"));
    server.Server().SetCompression(true);
    server.ShowAllDBs = true;
    server.SetActive(true);
    ASSERT_EQ(server.Databases.Count(), 2);
    EXPECT_EQ(server.Databases.GetItem(0)->Name, QStringLiteral("shop"));
    EXPECT_EQ(server.Databases.GetItem(1)->Server().UserName(), QStringLiteral("root"));
    EXPECT_TRUE(server.Databases.GetItem(1)->Server().Compression());
    // FindByName is expected to be case-sensitive: "SHOP" does not find "shop".
    EXPECT_EQ(server.Databases.FindByName(QStringLiteral("SHOP")), nullptr);

    client.replies["show databases"] = textRows({"Database"}, {{"shop"}, {"mysql"}, {"new"}});
    // RefreshDatabases reports a change: the new name is appended at index 2 and the existing
    // items stay in place. A second call with the same reply reports none.
    EXPECT_TRUE(server.RefreshDatabases());
    ASSERT_EQ(server.Databases.Count(), 3);
    EXPECT_EQ(server.Databases.GetItem(2)->Server().DatabaseName(), QStringLiteral("new"));
    // A database that arrives through a refresh is expected without the server's compression
    // setting, unlike those listed at activation.
    EXPECT_FALSE(server.Databases.GetItem(2)->Server().Compression());
    EXPECT_FALSE(server.RefreshDatabases());

    server.SetActive(false);
    // Deactivating the server empties its database list.
    EXPECT_EQ(server.Databases.Count(), 0);
    server.ShowAllDBs = false;
    auto props = std::make_unique<TAdmShowDbProps>();
    props->UserName = QStringLiteral("clerk");
    props->Password = QStringLiteral("own");
    // "zoo" has no properties of its own and so takes the server's login. "accounts" brings its
    // own user and password.
    server.AddDbProps(QStringLiteral("zoo"));
    server.AddDbProps(QStringLiteral("accounts"), std::move(props));
    server.SetActive(true);
    ASSERT_EQ(server.Databases.Count(), 2);
    // "accounts" comes first although it was added second, so the configured list is expected in
    // sorted order.
    EXPECT_EQ(server.Databases.GetItem(0)->Name, QStringLiteral("accounts"));
    EXPECT_EQ(server.Databases.GetItem(0)->Server().UserName(), QStringLiteral("clerk"));
    EXPECT_EQ(server.Databases.GetItem(0)->Server().Password(), QStringLiteral("own"));
    EXPECT_EQ(server.Databases.GetItem(1)->Server().UserName(), QStringLiteral("root"));
    // With a configured list, the refresh is expected to report true even though the count stays
    // at 2.
    EXPECT_TRUE(server.RefreshDatabases());
    EXPECT_EQ(server.Databases.Count(), 2);
}

// Each case is one "Type" text from "show full columns" and the parts LoadFields is expected to
// split it into. TypeClass is compared as the plain integer the model assigns.
TEST(AdmTable, FieldTypeTextsAsTheyParse)
{
    struct Case {
        const char* type;
        const char* typeName;
        int typeClass, length, decimals;
        bool isUnsigned, zerofill, binary;
        const char* values;
    };
    const Case cases[] = {
        {"int(11) unsigned zerofill", "int", 0, 11, 0, true, true, false, ""},
        {"decimal(10,2)", "decimal", 1, 10, 2, false, false, false, ""},
        {"double", "double", 1, 0, 0, false, false, false, ""},
        {"varchar(50) binary", "varchar", 2, 50, 0, false, false, true, ""},
        {"enum('a','b')", "enum", 6, 0, 0, false, false, false, "'a','b'"},
        {"enum('a(1)','b)')", "enum", 6, 0, 0, false, false, false, "'a(1)','b)'"}, // whole, parentheses and all
        {"year(4)", "year", 0, 4, 0, false, false, false, ""},                      // the class a new item has
        {"set('x')", "set", 5, 0, 0, false, false, false, "'x'"},
        // An attribute is a word after the type, never its name's nor a member's.
        {"varbinary(10)", "varbinary", 0, 10, 0, false, false, false, ""},
        {"binary(4)", "binary", 0, 4, 0, false, false, false, ""},
        {"set('unsigned','zerofill binary')", "set", 5, 0, 0, false, false, false, "'unsigned','zerofill binary'"},
    };
    testsupport::ScriptedMySqlClient client;
    std::vector<QByteArrayList> rows;
    for (const Case& c : cases)
        rows.push_back({"c", c.type, "YES", "", "NULL", ""});
    // A last row checks the other columns: NOT NULL, auto_increment and a default of "0".
    rows.push_back({"id", "int(11)", "NO", "PRI", "0", "auto_increment"});
    client.replies["show full columns from t"] = textRows({"Field", "Type", "Null", "Key", "Default", "Extra"}, rows);
    testsupport::TestAccess access(client);
    TAdmServer server(access);
    server.ShowAllDBs = false;
    server.AddDbProps(QStringLiteral("d"));
    server.SetActive(true);
    TAdmDatabase* database = server.Databases.GetItem(0);
    database->SetActive(true);
    // The table is added by hand, not through LoadTables, so LoadFields works from the name alone.
    TAdmTable* table = database->Tables.AddItem(database);
    table->Name = QStringLiteral("t");
    ASSERT_TRUE(table->LoadFields());
    // One field per reply row, in row order, so field i matches case i and the "id" field comes
    // last.
    ASSERT_EQ(table->Fields.Count(), int(std::size(cases)) + 1);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        const TAdmField* f = table->Fields.GetItem(i);
        EXPECT_EQ(f->TypeName, QLatin1String(c.typeName)) << c.type;
        EXPECT_EQ(f->TypeClass, c.typeClass) << c.type;
        EXPECT_EQ(f->Length, c.length) << c.type;
        EXPECT_EQ(f->Decimals, c.decimals) << c.type;
        EXPECT_EQ(f->Unsigned, c.isUnsigned) << c.type;
        EXPECT_EQ(f->ZeroFilled, c.zerofill) << c.type;
        EXPECT_EQ(f->Binary, c.binary) << c.type;
        EXPECT_EQ(f->Values, QLatin1String(c.values)) << c.type;
        EXPECT_TRUE(f->AllowNulls);
        EXPECT_EQ(f->Default, QString());
    }
    const TAdmField* id = table->Fields.GetItem(int(std::size(cases)));
    EXPECT_FALSE(id->AllowNulls);
    EXPECT_TRUE(id->AutoInc);
    EXPECT_EQ(id->Default, QStringLiteral("0"));
    EXPECT_TRUE(client.sent.contains("show table status where Name = 't'"));
}

// On 3.22.30 the columns come from plain "show columns", and no "show table status" statement may
// be sent at all.
TEST(AdmTable, OldServersGetNoStatusStatementAndQuotingFollowsTheVersion)
{
    testsupport::ScriptedMySqlClient client;
    client.serverVersion = "3.22.30";
    client.replies["show columns from t"] = textRows({"Field", "Type", "Null", "Key", "Default", "Extra"}, {});
    testsupport::TestAccess access(client);
    TAdmServer server(access);
    server.AddDbProps(QStringLiteral("d"));
    server.SetActive(true);
    TAdmDatabase* database = server.Databases.GetItem(0);
    database->SetActive(true);
    TAdmTable* table = database->Tables.AddItem(database);
    table->Name = QStringLiteral("t");
    table->LoadFields();
    for (const QByteArray& statement : client.sent)
        EXPECT_FALSE(statement.startsWith("show table status")) << statement.constData();
    // AdmQuoteNameList splits on line breaks and joins with commas after a leading space. This old
    // server leaves "order date" unquoted.
    EXPECT_EQ(AdmQuoteNameList(&database->Server(), QStringLiteral("id\norder date")), QStringLiteral(" id,order date"));

    testsupport::ScriptedMySqlClient newer;
    newer.serverVersion = "3.23.6";
    testsupport::TestAccess connectionAccess(newer);
    // A TMySQLServer opened directly on a 3.23.6 client quotes names that need it with backticks;
    // "id" stays bare.
    TMySQLServer connection(connectionAccess);
    connection.Open();
    EXPECT_EQ(AdmQuoteNameList(&connection, QStringLiteral("id\norder date")), QStringLiteral(" id,`order date`"));
    // An empty list gives an empty string. A null server returns the text unchanged, line break
    // included.
    EXPECT_EQ(AdmQuoteNameList(&connection, QString()), QString());
    EXPECT_EQ(AdmQuoteNameList(nullptr, QStringLiteral("a\nb")), QStringLiteral("a\nb"));
    // A backtick inside a name is doubled within the quotes.
    EXPECT_EQ(AdmQuoteName(&connection, QStringLiteral("a`b")), QStringLiteral("`a``b`"));
    // A name may hold a line break itself: a list keeps it whole.
    EXPECT_EQ(AdmQuoteNames(&connection, {QStringLiteral("id"), QStringLiteral("a\nb")}), QStringLiteral(" id,`a\nb`"));
}

// The table status query fails with error 1045. LoadTables must not throw, and must still list the
// tables from "show tables".
TEST(AdmDatabase, FailingTableStatusIsSwallowed)
{
    testsupport::ScriptedMySqlClient client;
    client.replies["show tables"] = textRows({"Tables_in_d"}, {{"b"}, {"a"}});
    testsupport::ScriptedMySqlClient::Reply refused;
    refused.errNo = 1045;
    refused.error = "refused";
    client.replies["show table status"] = refused;
    testsupport::TestAccess access(client);
    TAdmServer server(access);
    server.AddDbProps(QStringLiteral("d"));
    server.SetActive(true);
    TAdmDatabase* database = server.Databases.GetItem(0);
    database->SetActive(true);
    EXPECT_NO_THROW(database->LoadTables());
    ASSERT_EQ(database->Tables.Count(), 2);
    // "a" comes first although the reply gave "b" first, so the tables are sorted. Its Type stays
    // empty because the status query failed.
    EXPECT_EQ(database->Tables.GetItem(0)->Name, QStringLiteral("a"));
    EXPECT_EQ(database->Tables.GetItem(0)->Type, QString());
}

TEST(AdmDatabase, TablesAndIndexesOfALiveDatabase)
{
    // Runs only when a private database is available, given as db. Its tables live in a temporary
    // database named by temp.
    REQUIRE_PRIVATE_DB(db);
    testsupport::TempDatabase temp(db);
    testsupport::ScriptedUi ui;
    testsupport::TestAccess access(ui);
    TAdmServer server(access);
    configure(server.Server(), db);
    server.AddDbProps(temp.name());
    server.SetActive(true);
    TAdmDatabase* database = server.Databases.GetItem(0);
    database->Server().SetDatabaseName(temp.name());
    database->SetActive(true);
    database->Server().ExecSQL(
        QStringLiteral("create table Orders (id int not null primary key, code varchar(10), a int, b int, note text, "
                       "unique key ucode (code), key ab (a, b), fulltext key fnote (note)) engine=MyISAM"));
    database->Server().ExecSQL(QStringLiteral("create table old (x int)"));
    database->LoadTables();
    ASSERT_EQ(database->Tables.Count(), 2);
    // FindTable is expected to ignore case: "orders" finds "Orders".
    TAdmTable* orders = database->FindTable(QStringLiteral("orders"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->Type, QStringLiteral("MyISAM"));

    database->Server().ExecSQL(QStringLiteral("drop table old"));
    database->Server().ExecSQL(QStringLiteral("create table aardvark (x int)"));
    // On a reload the surviving item keeps its object (the same pointer) and its place. "old" is
    // dropped, and "aardvark" is appended after it rather than sorted in.
    database->LoadTables();
    ASSERT_EQ(database->Tables.Count(), 2);
    EXPECT_EQ(database->Tables.GetItem(0), orders);
    EXPECT_EQ(database->Tables.GetItem(1)->Name, QStringLiteral("aardvark"));

    ASSERT_TRUE(orders->LoadFields());
    EXPECT_EQ(orders->Fields.Count(), 5);
    // The Type read with the table list survives LoadFields.
    EXPECT_EQ(orders->Type, QStringLiteral("MyISAM"));
    ASSERT_TRUE(orders->LoadIndexes());
    ASSERT_EQ(orders->Indexes.Count(), 4);
    struct Expected {
        const char* name;
        quint8 kind;
        bool unique;
        QStringList columns;
    };
    // PRIMARY is expected with Unique false; only its Kind sets it apart from the unique key.
    const Expected expected[] = {{"PRIMARY", ikPrimary, false, {"id"}},
                                 {"ucode", ikUnique, true, {"code"}},
                                 {"ab", ikIndex, false, {"a", "b"}},
                                 {"fnote", ikFulltext, false, {"note"}}};
    for (const Expected& e : expected) {
        const TAdmIndex* index = orders->Indexes.FindIndex(QLatin1String(e.name));
        ASSERT_NE(index, nullptr) << e.name;
        EXPECT_EQ(index->Kind, e.kind) << e.name;
        EXPECT_EQ(index->Unique, e.unique) << e.name;
        QStringList columns;
        for (int i = 0; i < index->Fields.Count(); ++i) {
            columns << index->Fields.GetItem(i)->ColumnName;
            // SeqInIndex is 1-based and follows the column order of the key.
            EXPECT_EQ(index->Fields.GetItem(i)->SeqInIndex, i + 1);
        }
        EXPECT_EQ(columns, e.columns) << e.name;
    }

    EXPECT_TRUE(database->DropTable(QStringLiteral("aardvark")));
    // Dropping a table that is already gone returns false and shows exactly one error box. The
    // successful drop shows none.
    EXPECT_FALSE(database->DropTable(QStringLiteral("aardvark")));
    ASSERT_EQ(ui.lines.size(), 1);
    EXPECT_TRUE(ui.lines[0].startsWith(QStringLiteral("error\t\t")));
}

// The save folder is QuerySavePath plus the database name turned into a single path component. Its
// "/" becomes %2F, so "shop/../x" cannot climb out of the folder.
TEST(AdmDatabase, SavedQueriesAndReportsStayInsideTheirFolder)
{
    QTemporaryDir folder;
    testsupport::ScriptedMySqlClient client;
    testsupport::TestAccess access(client);
    TAdmServer server(access);
    server.QuerySavePath = folder.path();
    server.AddDbProps(QStringLiteral("shop/../x"));
    server.SetActive(true);
    TAdmDatabase* database = server.Databases.GetItem(0);
    database->SetActive(true);
    const QString own = folder.path() + QStringLiteral("/shop%2F..%2Fx");
    ASSERT_EQ(database->SaveFolder(), own);
    ASSERT_TRUE(QDir().mkpath(own));
    const auto write = [](const QString& name, const QByteArray& text) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(own + QStringLiteral("/Orders.sql"), "select * from a;\ndelete from b;\n");
    write(own + QStringLiteral("/Single.sql"), "select 1\n");
    write(own + QStringLiteral("/Sales.rtm"), "report");
    // .sql files become queries and .rtm files become reports, each named after its file's base
    // name.
    database->LoadQueries();
    database->LoadReports();
    ASSERT_EQ(database->Queries.Count(), 2);
    // FindQuery is expected to ignore case.
    TAdmQuery* orders = database->FindQuery(QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->FileName, own + QStringLiteral("/Orders.sql"));
    // The file is kept as its lines. Two statements make a script; a single SELECT makes qtSelect.
    EXPECT_EQ(orders->SQL, QStringList({"select * from a;", "delete from b;"}));
    EXPECT_EQ(orders->QueryType, qtScript);
    EXPECT_EQ(database->FindQuery(QStringLiteral("Single"))->QueryType, qtSelect);
    ASSERT_EQ(database->Reports.Count(), 1);
    EXPECT_EQ(database->Reports.GetItem(0)->Name, QStringLiteral("Sales"));

    // DeleteQuery removes the file but leaves the query in the list.
    EXPECT_TRUE(database->DeleteQuery(QStringLiteral("Orders")));
    EXPECT_FALSE(QFile::exists(own + QStringLiteral("/Orders.sql")));
    EXPECT_NE(database->FindQuery(QStringLiteral("Orders")), nullptr);
    // A file name pointing elsewhere is never deleted.
    QTemporaryDir elsewhere;
    write(elsewhere.path() + QStringLiteral("/keep.sql"), "x");
    database->FindQuery(QStringLiteral("Single"))->FileName = elsewhere.path() + QStringLiteral("/keep.sql");
    // A FileName outside the database's folder still counts as deleted (true), but the file stays.
    EXPECT_TRUE(database->DeleteQuery(QStringLiteral("Single")));
    EXPECT_TRUE(QFile::exists(elsewhere.path() + QStringLiteral("/keep.sql")));

    // Escaping "%" as %25 keeps the escape reversible: without it, "a%2Fb" would give the same
    // component as "a/b". ".." is escaped in full so it cannot name a parent folder.
    EXPECT_EQ(SavePathComponent(QStringLiteral("..")), QStringLiteral("%2E%2E"));
    EXPECT_EQ(SavePathComponent(QStringLiteral("a%b")), QStringLiteral("a%25b"));
}

// The settings object replaces the reserved words and turns the interactive client off. Both must
// reach the server and its databases' connections.
TEST(AdmModel, ConnectionsTakeTheProgramsSettings)
{
    struct Settings final : ModelSettings {
        QStringList reservedWords() const override { return {QStringLiteral("order")}; }
        bool useInteractiveClient() const override { return false; }
    };
    testsupport::ScriptedMySqlClient client;
    testsupport::TestAccess access(client);
    access.modelSettings = std::make_shared<Settings>();
    TAdmServer server(access);
    EXPECT_FALSE(server.Server().Options() & coInteractive);
    server.AddDbProps(QStringLiteral("d"));
    server.SetActive(true);
    EXPECT_EQ(server.Databases.GetItem(0)->Server().ReservedWords(), QStringList{QStringLiteral("order")});
    // A reserved word is quoted even though it has no space or special character.
    EXPECT_EQ(AdmQuoteName(&server.Server(), QStringLiteral("order")), QStringLiteral("`order`"));

    TMySQLServer copy(access);
    copy.SetLoginPrompt(true);
    server.Server().SetHost(QStringLiteral("db.example"));
    server.Server().SetPort(3307);
    // CopyServerSettings copies host and port. It also sets the target's login prompt to the
    // source's, overwriting the true set above.
    CopyServerSettings(server.Server(), copy);
    EXPECT_EQ(copy.Host(), QStringLiteral("db.example"));
    EXPECT_EQ(copy.Port(), 3307);
    EXPECT_FALSE(copy.LoginPrompt());
}

} // namespace
