/*
 * Tests the report designer's parts: the session's vocabulary and server lookup, the query
 * builder's quoting and join rules by server version, and template text and file handling. It also
 * tests the save flow against a scripted UI and, on a private test server, the field lists, the
 * built queries and the data view. The save tests share ReportSaveTest, which provides a temporary
 * folder, a scripted UI and a database named "shop". The server tests run on ReportDataTest's
 * fixture tables.
 */
#include "admin/shell/reports/mysqlsession.h"
#include "admin/shell/reports/querybuilder.h"
#include "admin/shell/reports/reportdocs.h"
#include "admin/shell/reports/reporttemplate.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/names/mysqlnames.h"
#include "testsupport/files.h"
#include "testsupport/hardnames.h"
#include "testsupport/scriptedui.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/testaccess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quarim;
using mysqlaccess::TMySQLDataset;
using mysqlaccess::TMySQLServer;

namespace {

TEST(ReportSession, Vocabulary)
{
    testsupport::TestAccess access;
    TReportServers servers(access);
    const TdaMySQLSession session(servers);
    // The reserved-word and function lists have fixed sizes, so any change to either list fails
    // here.
    EXPECT_EQ(TdaMySQLSession::ReservedWords().size(), 232);
    EXPECT_EQ(TdaMySQLSession::FunctionNames().size(), 132);

    const struct {
        const char* text;
        bool function;
    } functions[] = {
        {"count(id)", true},        // upper-cased before the search
        {"myif(a, b)", true},       // "IF(" at the end of a longer name
        {"x + CURRENT_DATE", true}, // an item without parenthesis
        {"count (id)", false},      // the blank breaks "COUNT("
        {"select name", false},
    };
    for (const auto& c : functions)
        EXPECT_EQ(session.IsSQLFunction(QString::fromLatin1(c.text)), c.function) << c.text;

    const struct {
        const char* word;
        bool reserved;
    } words[] = {{"SELECT", true}, {"Select", true}, {"selects", false}, {"year_month", true}, {"name", false}};
    for (const auto& c : words)
        EXPECT_EQ(session.IsReservedWord(QString::fromLatin1(c.word)), c.reserved) << c.word;
}

TEST(ReportSession, ServersByComponentOrDatabaseName)
{
    testsupport::TestAccess access;
    TMySQLServer thisDB(access);
    thisDB.SetDatabaseName(QStringLiteral("shop"));
    TMySQLServer other(access);
    int asked = 0;
    // The provider counts its calls so the test can check how often the servers ask for the
    // components.
    TReportServers servers(access, [&] {
        ++asked;
        return std::vector<TNamedServer>{{kThisDB, &thisDB}, {QStringLiteral("Other"), &other}};
    });
    TdaMySQLSession session(servers);
    // Until the session lists the database names nothing is known.
    EXPECT_EQ(&servers.GetServerByName(kThisDB), &servers.DefaultMySQLServer());

    session.SetOwner(true);
    QStringList names;
    session.GetDatabaseNames(names);
    EXPECT_EQ(names, (QStringList{kThisDB, QStringLiteral("Other")}));
    EXPECT_EQ(servers.KnownServers().size(), 2u); // listing twice adds nothing
    EXPECT_EQ(asked, 2);

    EXPECT_EQ(&servers.GetServerByName(kThisDB), &thisDB);
    EXPECT_EQ(&servers.GetServerByName(QStringLiteral("shop")), &thisDB);
    // Database names match with case, so "SHOP" finds nothing and falls back to the default
    // server.
    EXPECT_EQ(&servers.GetServerByName(QStringLiteral("SHOP")), &servers.DefaultMySQLServer());
    EXPECT_EQ(&servers.GetServerByName(QStringLiteral("Other")), &other);
}

TEST(ReportSession, UnconnectedProbeQuotesTheTableName)
{
    testsupport::TestAccess access;
    const TMySQLServer server(access);
    // Backticks inside the name are doubled, and the condition 'c' <> 'c' matches no row, so the
    // probe returns only the column layout.
    EXPECT_EQ(TdaMySQLDataset::ProbeSQL(server, QStringLiteral("my `odd` table")),
              QStringLiteral("SELECT * FROM `my ``odd`` table` WHERE 'c' <> 'c' "));
}

// The builder's four MySQL rules over one query, by server version.
TEST(ReportQueryBuilder, RulesByServerVersion)
{
    testsupport::TestAccess access;
    TReportServers servers(access);
    const TdaMySQLSession session(servers);
    TdaSQL sql;
    // The first table's dajtNone is never written, since the first table opens FROM.
    sql.Tables.push_back({QStringLiteral("orders"), QStringLiteral("o"), TdaJoinType::dajtNone, {}});
    // customers has no alias, so its conditions and fields name it by its table name.
    sql.Tables.push_back({QStringLiteral("customers"),
                          QString(),
                          TdaJoinType::dajtInner,
                          {{{QStringLiteral("o"), QStringLiteral("cust")},
                            QStringLiteral("="),
                            {QStringLiteral("customers"), QStringLiteral("id")}}}});
    sql.Tables.push_back(
        {QStringLiteral("order lines"),
         QStringLiteral("l"),
         TdaJoinType::dajtLeftOuter,
         {{{QStringLiteral("o"), QStringLiteral("id")}, QStringLiteral("="), {QStringLiteral("l"), QStringLiteral("order")}},
          {{QStringLiteral("o"), QStringLiteral("n`r")}, QStringLiteral(">="), {QStringLiteral("l"), QStringLiteral("n")}}}});
    sql.SelectFields = {{{QStringLiteral("o"), QStringLiteral("id")}, QStringLiteral("id")},
                        {{QStringLiteral("customers"), QStringLiteral("name")}, QStringLiteral("Customer")},
                        {{QStringLiteral("l"), QStringLiteral("select")}, QString()}};
    sql.Criteria = {{{QStringLiteral("o"), QStringLiteral("total")}, QStringLiteral(">"), QStringLiteral("10")},
                    {{QStringLiteral("customers"), QStringLiteral("city")}, QStringLiteral("="), QStringLiteral("O'Hara")}};
    sql.OrderFields = {{{QStringLiteral("o"), QStringLiteral("id")}, true}};

    const QString select = QStringLiteral("SELECT o.id, customers.name AS Customer, l.`select`");
    const QString where = QStringLiteral("WHERE o.total > 10 AND customers.city = 'O\\'Hara'");
    const QString order = QStringLiteral("ORDER BY o.id DESC");
    const struct {
        quint32 version;
        QStringList lines;
    } cases[] = {
        {32305,
         {select,
          QStringLiteral("FROM orders o , customers  LEFT OUTER JOIN order lines l ON (o.id = l.`order`) AND (o.n`r >= l.n)"),
          where + QStringLiteral(" AND ((o.cust = customers.id))"), order}},
        {32306,
         {select,
          QStringLiteral(
              "FROM orders o , customers  LEFT OUTER JOIN `order lines` l ON (o.id = l.`order`) AND (o.`n``r` >= l.n)"),
          where + QStringLiteral(" AND ((o.cust = customers.id))"), order}},
        {32315,
         {select,
          QStringLiteral(
              "FROM orders o , customers  LEFT OUTER JOIN `order lines` l ON (o.id = l.`order`) AND (o.`n``r` >= l.n)"),
          where + QStringLiteral(" AND ((o.cust = customers.id))"), order}},
        {32316,
         {select,
          QStringLiteral("FROM orders o INNER JOIN customers ON (o.cust = customers.id) LEFT OUTER JOIN `order lines` l ON "
                         "(o.id = l.`order`) AND (o.`n``r` >= l.n)"),
          where, order}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql.GetSQLText(session, c.version), c.lines) << c.version;

    // Without criteria the inner joins open the WHERE clause themselves.
    sql.Criteria.clear();
    EXPECT_EQ(sql.GetSQLText(session, 32315).at(2), QStringLiteral("WHERE (o.cust = customers.id)"));
}

// A saved template is the owner's alone (its SQL may hold anything typed), and a
// template that is no file (a pipe would never end) is refused with its reason.
TEST(ReportTemplate, SavedOwnerOnlyAndNoFileIsRefused)
{
    testsupport::TempFolder folder;
    const QString saved = folder.filePath(QStringLiteral("r.rep"));
    // A umask of 022 alone would give 0644, so 0600 shows that the save itself restricts the mode;
    // the old mask is restored right after.
    const mode_t umask = ::umask(022);
    TReportTemplate report;
    report.Title = QStringLiteral("t");
    report.SQL = {QStringLiteral("select 'S3cret-probe'")};
    report.SaveToFile(saved);
    ::umask(umask);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(saved).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QString fifo = folder.filePath(QStringLiteral("pipe.rep"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    try {
        // Reading a FIFO would block, so the load must refuse it and name the reason.
        TReportTemplate().LoadFromFile(fifo);
        ADD_FAILURE() << "a pipe was read";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("it is a pipe"))) << e.what();
    }

    // A template a hand left in a code page is refused, naming the byte.
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // One byte of the SQL is replaced by a byte that is not UTF-8 on its own. The SQL line is the
    // file's third line, after the header and Title, and the expected offset is that byte's index
    // in the whole file.
    bytes.replace("S3cret", "S3cr\xE9t");
    ASSERT_TRUE(testsupport::writeFile(saved, bytes));
    try {
        TReportTemplate().LoadFromFile(saved);
        ADD_FAILURE() << "a code page was read";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
            QStringLiteral("byte 0xE9 at line 3, byte offset %1 is no UTF-8 text").arg(bytes.indexOf('\xE9'))))
            << e.what();
    }
}

TEST(ReportTemplate, TextRoundTripAndRefusals)
{
    TReportTemplate report;
    // A tab and a backslash in the title and a newline in a caption exercise the escaping; the
    // backslash inside the SQL text must also survive.
    report.Title = QStringLiteral("Orders\tby\\day");
    report.SQL = {QStringLiteral("select id, name"), QStringLiteral("from orders where note = 'a\\nb'")};
    report.Columns
        = {{QStringLiteral("id"), QStringLiteral("No."), 20}, {QStringLiteral("name"), QStringLiteral("Name\nfull"), 60}};
    TReportTemplate read;
    ASSERT_TRUE(read.FromText(report.ToText()));
    EXPECT_EQ(read.Title, report.Title);
    EXPECT_EQ(read.SQL, report.SQL);
    EXPECT_EQ(read.Columns, report.Columns);

    // In order: an empty text, a wrong header, a negative width, a column of two parts and an
    // unknown key.
    for (const char* bad : {"", "REPORT\nTitle=x\n", "QUARIM REPORT 1\nColumn=a\t-1\tb\n", "QUARIM REPORT 1\nColumn=a\tb\n",
                            "QUARIM REPORT 1\nWhat=x\n"})
        EXPECT_FALSE(read.FromText(bad)) << bad;
    EXPECT_EQ(read.Title, report.Title); // a refused text leaves the template as it was
}

// A fake database window that records the reports added to it.
class ReportList : public ReportWindowPort {
public:
    bool AddReportItem(mysqlaccess::TAdmReport* report) override
    {
        added << report->Name;
        return true;
    }
    QStringList added;
};

class ReportSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_connection.QuerySavePath = m_folder.path();
        m_database = m_connection.Databases.AddItem(&m_connection);
        m_database->Name = QStringLiteral("shop");
        m_report.Title = QStringLiteral("Sales");
    }
    QString defaultFolder() const { return reportdocs::DefaultFolder(*m_database); }
    bool save(const QString& fileName)
    {
        // Every save passes the fake window and the caption member, so the tests can check both.
        return reportdocs::CustomSaveDoc(m_ui, *m_database, &m_window, m_report, fileName, &m_caption);
    }

    testsupport::TempFolder m_folder;
    testsupport::ScriptedUi m_ui;
    // m_access is built from m_ui and m_connection from m_access; members are initialized in
    // declaration order, so this order must stay.
    testsupport::TestAccess m_access{m_ui};
    mysqlaccess::TAdmServer m_connection{m_access};
    mysqlaccess::TAdmDatabase* m_database = nullptr;
    TReportTemplate m_report;
    ReportList m_window;
    QString m_caption;
};

TEST_F(ReportSaveTest, DefaultFolderAddsTheReport)
{
    // The database has no folder yet: the first save makes it.
    EXPECT_TRUE(save(defaultFolder() + QStringLiteral("sales.rtm")));
    EXPECT_TRUE(QFile::exists(defaultFolder() + QStringLiteral("sales.rtm")));
    EXPECT_EQ(m_window.added, QStringList{QStringLiteral("sales")});
    EXPECT_EQ(m_caption, QStringLiteral("Quarim Report: sales"));
    ASSERT_NE(m_database->FindReport(QStringLiteral("sales")), nullptr);
    EXPECT_TRUE(m_ui.lines.isEmpty());

    // Saved again: just written, no second item.
    m_caption.clear();
    // The second save finds the file already known to the database, so it only writes: still one
    // item, caption untouched.
    EXPECT_TRUE(save(defaultFolder() + QStringLiteral("sales.rtm")));
    EXPECT_EQ(m_window.added.size(), 1);
    EXPECT_TRUE(m_caption.isEmpty());
}

TEST_F(ReportSaveTest, AnotherFolderAsksWhereToSave)
{
    const QString elsewhere = m_folder.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString chosen = elsewhere + QStringLiteral("/sales.rtm");

    // The scripted answer to the folder question.
    m_ui.buttons = {platform::MsgCancel};
    // Cancel writes nothing; the only UI line recorded is the question itself.
    EXPECT_FALSE(save(chosen));
    EXPECT_FALSE(QFile::exists(chosen));
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines.at(0).contains(QStringLiteral("[Cancel] cancel save operation")));

    m_ui.buttons = {platform::MsgOk};
    // Ok writes in the chosen folder and adds no item to the window.
    EXPECT_TRUE(save(chosen));
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_TRUE(m_window.added.isEmpty());

    // Yes sends it to the report folder, made with its parents.
    QFile::remove(chosen);
    m_ui.buttons = {platform::MsgYes};
    EXPECT_TRUE(save(chosen));
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_TRUE(QFile::exists(defaultFolder() + QStringLiteral("sales.rtm")));
    EXPECT_EQ(m_window.added, QStringList{QStringLiteral("sales")});
    EXPECT_EQ(m_report.FileName, defaultFolder() + QStringLiteral("sales.rtm"));
}

TEST_F(ReportSaveTest, YesOntoAnExistingFileSavesNothing)
{
    ASSERT_TRUE(QDir().mkpath(defaultFolder()));
    QFile existing(defaultFolder() + QStringLiteral("sales.rtm"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    const QString elsewhere = m_folder.filePath(QStringLiteral("x/sales.rtm"));
    ASSERT_TRUE(QDir().mkpath(m_folder.filePath(QStringLiteral("x"))));

    // Yes finds sales.rtm already in the default folder: the message names that path, nothing is
    // written and the content "keep" survives.
    m_ui.buttons = {platform::MsgYes};
    EXPECT_FALSE(save(elsewhere));
    EXPECT_EQ(m_ui.lines.last(),
              QStringLiteral("show\tInformation\tThe file ") + defaultFolder()
                  + QStringLiteral("sales.rtm already exists.  Please select another file name."));
    EXPECT_FALSE(QFile::exists(elsewhere));
    EXPECT_TRUE(m_window.added.isEmpty());
    QFile kept(defaultFolder() + QStringLiteral("sales.rtm"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
}

TEST(ReportDocs, CaptionsAndNames)
{
    // The folders differ only in case, so the caption holds just the report name.
    EXPECT_EQ(reportdocs::CaptionForFile(QStringLiteral("/q/Shop/"), QStringLiteral("/q/shop/Sales.rtm")),
              QStringLiteral("Quarim Report: Sales"));
    // A file outside the default folder shows its full path.
    EXPECT_EQ(reportdocs::CaptionForFile(QStringLiteral("/q/shop/"), QStringLiteral("/tmp/Sales.rtm")),
              QStringLiteral("Quarim Report: /tmp/Sales.rtm"));
    // Empty, whitespace-only and dot names are all refused.
    for (const char* bad : {"", "  ", ".", ".."})
        EXPECT_FALSE(reportdocs::ValidReportName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(reportdocs::ValidReportName(QStringLiteral("sales 2026")));
}

// On the private server: the field lists the designer gets from tables and SQL.
class ReportDataTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        // A table name holding a blank and a backtick checks quoting against a real server.
        exec("create table `a ``b` (id int not null primary key, name varchar(20))");
        // orders and customers share the column cust, which the alias check below relies on.
        exec("create table orders (id int not null, cust int, total decimal(9,2))");
        exec("create table customers (cust int not null, city varchar(30))");
        exec("insert into orders values (1, 7, 12.50)");
        m_server.SetHost(db().host);
        m_server.SetPort(quint16(db().port));
        m_server.SetUserName(db().user);
        m_server.SetPassword(db().password);
        m_server.SetDatabaseName(databaseName());
        m_server.SetLoginPrompt(false);
    }
    testsupport::TestAccess m_access;
    TMySQLServer m_server{m_access};
    // The component provider names only this database, on the fixture's server.
    TReportServers m_servers{m_access, [this] { return std::vector<TNamedServer>{{kThisDB, &m_server}}; }};
};

TEST_F(ReportDataTest, TableProbeAndSQLFields)
{
    TdaMySQLSession session(m_servers);
    session.SetOwner(true);
    QStringList tables;
    session.GetTableNames(kThisDB, tables);
    tables.sort();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("a `b"), QStringLiteral("customers"), QStringLiteral("orders")}));
    // The version read from the server is at least 100000, beyond both of TdaSQL's thresholds.
    EXPECT_GE(session.ServerVersion(), 100000u);
    // The list is kept until a database window points the designer anew.
    exec("create table later (a int)");
    QStringList again;
    session.GetTableNames(kThisDB, again);
    EXPECT_EQ(again.size(), 3);
    // Clearing the metadata makes the next listing read the server again.
    m_servers.ClearMetaData();
    again.clear();
    session.GetTableNames(kThisDB, again);
    EXPECT_TRUE(again.contains(QStringLiteral("later")));

    TdaMySQLDataset dataset(m_servers);
    dataset.SetDatabaseName(kThisDB);
    dataset.SetDataName(QStringLiteral("a `b"));
    // The probe asks for no rows, so BuildFieldList gets the layout while the record count stays
    // 0.
    EXPECT_EQ(dataset.Query().SQL().join(QString()), QStringLiteral("SELECT * FROM `a ``b` WHERE 'c' <> 'c' "));
    std::vector<TppField> fields;
    dataset.BuildFieldList(fields);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].FieldName, QStringLiteral("id"));
    EXPECT_EQ(fields[0].TableName, QStringLiteral("a `b"));
    EXPECT_EQ(fields[0].DataType, TppDataType::dtInteger);
    EXPECT_TRUE(fields[0].RightAligned);
    EXPECT_EQ(dataset.Query().RecordCount(), 0);

    // A column two tables share: the alias names its table, the field name stays plain.
    dataset.GetFieldsForSQL(fields, {QStringLiteral("select * from orders o join customers c on o.cust = c.cust")});
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[1].FieldName, QStringLiteral("cust"));
    EXPECT_EQ(fields[3].FieldName, QStringLiteral("cust"));
    EXPECT_NE(fields[1].FieldAlias, fields[3].FieldAlias);
    EXPECT_TRUE(fields[3].FieldAlias.contains(QStringLiteral("c"))) << qPrintable(fields[3].FieldAlias);
    EXPECT_EQ(fields[3].TableName, QStringLiteral("c"));

    QStringList names;
    // A computed column is named by its AS alias.
    dataset.GetFieldNamesForSQL(names, {QStringLiteral("select id, total * 2 as twice from orders")});
    EXPECT_EQ(names, (QStringList{QStringLiteral("id"), QStringLiteral("twice")}));
}

// Every name the builder writes (tables, aliases, fields in the select list, the
// joins, the criteria and the order) reaches its table and column on the server.
TEST_F(ReportDataTest, HardNamesInEveryPartOfTheBuiltQuery)
{
    const QStringList& names = testsupport::hardNames();
    for (const QString& name : names) {
        // Each hard name becomes a table with one column of the same name, holding 1, 2 and 3.
        const QByteArray quoted = mysqlaccess::BacktickedName(name).toUtf8();
        exec("create table " + quoted + " (" + quoted + " int)");
        exec("insert into " + quoted + " values (1), (2), (3)");
    }
    // As the designer does: the session finds its database, and so the server's version.
    TdaMySQLSession session(m_servers);
    session.SetOwner(true);
    QStringList tables;
    session.GetTableNames(kThisDB, tables);
    // The three fixture tables come on top of the hard names.
    ASSERT_EQ(tables.size(), names.size() + 3); // and the fixture's own
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& left = names[i];
        // Name i is joined to name i+1 under the alias of name i+2, wrapping around, so every name
        // is used as a table, an alias and a field.
        const QString& right = names[(i + 1) % names.size()];
        const QString alias = names[(i + 2) % names.size()];
        TdaSQL sql;
        sql.Tables.push_back({left, QString(), TdaJoinType::dajtNone, {}});
        sql.Tables.push_back({right, alias, TdaJoinType::dajtInner, {{{left, left}, QStringLiteral("="), {alias, right}}}});
        sql.SelectFields = {{{left, left}, QString()}, {{alias, right}, alias}};
        // The join on equal values pairs each row with itself, the criterion > 1 drops row 1, and
        // descending order puts 3 before 2.
        sql.Criteria = {{{left, left}, QStringLiteral(">"), QStringLiteral("1")}};
        sql.OrderFields = {{{alias, right}, true}};
        TMySQLDataset query;
        query.SetServer(&m_server);
        query.SetSQL(sql.GetSQLText(session));
        query.Open();
        QStringList rows;
        for (; !query.Eof(); query.Next())
            rows << query.Fields(0)->AsString() + QLatin1Char('|') + query.Fields(1)->AsString();
        // On failure the built SQL is printed.
        EXPECT_EQ(rows, (QStringList{QStringLiteral("3|3"), QStringLiteral("2|2")}))
            << qPrintable(sql.GetSQLText(session).join(QLatin1Char('\n')));
    }
}

TEST_F(ReportDataTest, DataViewFollowsItsSQL)
{
    TReportServers servers(m_access, [this] { return std::vector<TNamedServer>{{kThisDB, &m_server}}; });
    servers.FindComponents();
    // "nowhere" names no known database, so the view starts on the default server.
    TdaMySQLQueryDataView view(servers, QStringLiteral("nowhere"));
    EXPECT_EQ(view.Query().Server(), &servers.DefaultMySQLServer());
    // Naming kThisDB moves the query onto that database's server.
    view.SQLChanged(kThisDB, QStringLiteral("select total from orders"));
    EXPECT_EQ(view.Query().Server(), &m_server);
    view.Query().Open();
    EXPECT_EQ(view.Query().RecordCount(), 1);
    // Changing the SQL closes the query, so it must be opened again; id > 1 finds no row because
    // orders holds only id 1.
    view.SQLChanged(kThisDB, QStringLiteral("select id from orders where id > 1"));
    EXPECT_FALSE(view.Query().Active());
    view.Query().Open();
    EXPECT_EQ(view.Query().RecordCount(), 0);
}

} // namespace
