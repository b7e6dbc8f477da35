#include "datasetfixture.h"
#include "mysqlaccess/readonlyquery.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mysqlaccess;
using namespace mysqlaccess::test;

namespace {

// What a read-only query read, and the statement it sent.
struct Read {
    QString value; // the first value, or the server's refusal
    QString sent;
};

// One option of a read-only query and what a statement reads with it.
struct OptionCase {
    const char* what;
    ReadOnlyQueryOptions options;
    QString sql;
    std::function<bool(const Read&)> holds;
};

class ReadOnlyQueryTest : public ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        m_plain.SetServer(&m_server);
    }
    // The first value of a statement, read through a dataset set up by hand.
    QString plainValue(const QString& sql)
    {
        m_plain.Close();
        m_plain.SetSQL(sql);
        m_plain.Open();
        return m_plain.Fields(0)->AsString();
    }
    Read readOnly(const ReadOnlyQueryOptions& options, const QString& sql)
    {
        TMySQLDataset query;
        SetUpReadOnlyQuery(query, options);
        query.SetServer(&m_server);
        query.SetSQL(sql);
        if (TMySQLMacro* macro = query.Macros().FindMacro(QStringLiteral("x")))
            macro->Value = QStringLiteral("'expanded'");
        const QString error = errorOf([&] { query.Open(); });
        return {query.Active() ? query.Fields(0)->AsString() : error, query.LastSQL()};
    }
    TMySQLDataset m_plain;
};

TEST_F(ReadOnlyQueryTest, EachOptionChangesWhatIsRead)
{
    const QString sharedConnection = plainValue(QStringLiteral("select connection_id()"));
    const OptionCase cases[] = {
        {"a fixed statement goes as written",
         {},
         QStringLiteral("select [x]"),
         [](const Read& read) { return read.sent == QLatin1String("select [x]"); }},
        {"macros are expanded",
         {.macros = true},
         QStringLiteral("select [x]"),
         [](const Read& read) { return read.value == QLatin1String("expanded"); }},
        {"the server's shared connection",
         {},
         QStringLiteral("select connection_id()"),
         [&](const Read& read) { return read.value == sharedConnection; }},
        {"a connection of its own",
         {.ownConnection = true},
         QStringLiteral("select connection_id()"),
         [&](const Read& read) { return !read.value.isEmpty() && read.value != sharedConnection; }},
        {"the connection's database",
         {},
         QStringLiteral("select database()"),
         [&](const Read& read) { return read.value == databaseName(); }},
        {"a database named",
         {.database = QStringLiteral("mysql")},
         QStringLiteral("select database()"),
         [](const Read& read) { return read.value == QLatin1String("mysql"); }},
    };
    for (const OptionCase& c : cases) {
        const Read read = readOnly(c.options, c.sql);
        EXPECT_TRUE(c.holds(read)) << c.what << ": read " << qPrintable(read.value) << " sending " << qPrintable(read.sent);
    }
}

// Rows are read, no member lists of ENUM/SET columns are (only editing offers
// them), and every step that would change a row is refused before anything is sent.
TEST_F(ReadOnlyQueryTest, ReadsRowsAndRefusesEveryChange)
{
    exec(QStringLiteral("create table t (id int not null primary key, e enum('a','b'))"));
    exec(QStringLiteral("insert into t values (1, 'a'), (2, 'b')"));
    const QString rowsBefore = plainValue(QStringLiteral("select group_concat(id, e order by id) from t"));
    ASSERT_EQ(rowsBefore, QStringLiteral("1a,2b"));
    TMySQLDataset editable;
    editable.SetServer(&m_server);
    editable.SetSQL(QStringLiteral("select id, e from t order by id"));
    editable.Open();
    ASSERT_FALSE(editable.GetFieldStringValues(editable.FieldByName(QStringLiteral("e"))).isEmpty())
        << "a dataset set up by hand lists the members";

    const std::unique_ptr<TMySQLDataset> query = OpenReadOnlyQuery(m_server, QStringLiteral("select id, e from t order by id"));
    EXPECT_EQ(query->RecordCount(), 2);
    EXPECT_EQ(query->FieldByName(QStringLiteral("e"))->AsString(), QStringLiteral("a"));
    EXPECT_EQ(query->GetFieldStringValues(query->FieldByName(QStringLiteral("e"))), QString());

    const std::pair<const char*, std::function<void()>> steps[] = {
        {"Edit", [&] { query->Edit(); }},
        {"Insert", [&] { query->Insert(); }},
        {"Append", [&] { query->Append(); }},
        {"Delete", [&] { query->Delete(); }},
    };
    for (const auto& [name, step] : steps) {
        EXPECT_EQ(errorOf(step), QStringLiteral("Cannot modify a read-only dataset")) << name;
        EXPECT_EQ(query->State(), dsBrowse) << name;
    }
    // A dataset made read-only while a row is being edited does not store it.
    editable.Edit();
    editable.FieldByName(QStringLiteral("e"))->SetAsString(QStringLiteral("b"));
    editable.SetReadOnly(true);
    EXPECT_EQ(errorOf([&] { editable.Post(); }), QStringLiteral("Cannot modify a read-only dataset"));
    editable.Cancel();
    EXPECT_EQ(plainValue(QStringLiteral("select group_concat(id, e order by id) from t")), rowsBefore);
}

// A connection of its own goes with its query, whether the query was read or the
// server refused it.
TEST_F(ReadOnlyQueryTest, AnOwnConnectionEndsWithItsQuery)
{
    const QString connections
        = QStringLiteral("select count(*) from information_schema.processlist where db = '%1'").arg(databaseName());
    const int before = plainValue(connections).toInt();
    {
        const std::unique_ptr<TMySQLDataset> held
            = OpenReadOnlyQuery(m_server, QStringLiteral("select 1"), {.ownConnection = true});
        ASSERT_EQ(plainValue(connections).toInt(), before + 1) << "the query's own connection is counted";
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(
            errorOf([&] { OpenReadOnlyQuery(m_server, QStringLiteral("select * from no_such_table"), {.ownConnection = true}); }),
            QStringLiteral("<no error>"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return plainValue(connections).toInt() <= before; }))
        << "the refused queries' connections were not closed: " << qPrintable(plainValue(connections)) << " open, " << before
        << " before";
}

// A database named with quotes and backticks is the one read in, and text that
// looks like a macro or a parameter in a fixed statement reaches the server as is.
TEST_F(ReadOnlyQueryTest, HardNamesAndMacroLikeTextGoAsWritten)
{
    const QString database = databaseName() + QStringLiteral("`q'\"x");
    exec(QStringLiteral("create database ") + m_server.QuoteName(database));
    const std::unique_ptr<TMySQLDataset> query = OpenReadOnlyQuery(
        m_server, QStringLiteral("select database(), '[x]', '{x}', ':x', '[$FIELDS]'"), {.database = database});
    const QStringList expected{database, QStringLiteral("[x]"), QStringLiteral("{x}"), QStringLiteral(":x"),
                               QStringLiteral("[$FIELDS]")};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(query->Fields(i)->AsString(), expected[i]) << "column " << i;
    query->Close();
    exec(QStringLiteral("drop database ") + m_server.QuoteName(database));
}

} // namespace
