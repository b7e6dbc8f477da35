#include "datasetfixture.h"
#include "mysqlaccess/mysqlfields.h"
#include "testsupport/hardnames.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>

using namespace mysqlaccess;
using namespace mysqlaccess::test;

namespace {

QStringList rows(TMySQLServer& server, const QString& sql)
{
    TMySQLDataset ds;
    ds.SetServer(&server);
    ds.SetSQL(sql);
    ds.Open();
    QStringList out;
    for (; !ds.Eof(); ds.Next()) {
        QStringList values;
        for (int i = 0; i < ds.FieldCount(); ++i)
            values << (ds.Fields(i)->IsNull() ? QStringLiteral("NULL") : ds.Fields(i)->AsString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

struct Table {
    explicit Table(const testsupport::PrivateDb& db)
        : s(db)
    {
        s.exec(QStringLiteral("create table t (id int not null auto_increment primary key, "
                              "a int default 5, b varchar(10), bin mediumblob)"));
        s.exec(QStringLiteral("insert into t (a, b) values (1, 'one'), (2, 'two')"));
        ds.SetServer(&s.server);
        ds.SetTableName(QStringLiteral("t"));
        ds.Open();
    }
    TField* field(const char* name) { return ds.FieldByName(QLatin1String(name)); }
    QStringList table() { return rows(s.server, QStringLiteral("select id, a, b from t order by id")); }

    ServerOnTempDb s;
    TMySQLDataset ds;
};

// Only the columns typed into are written: a key changed alone is the key alone, and
// a post with nothing changed sends nothing.
TEST(MySQLDatasetWrite, EditsWriteOnlyTheChangedColumns)
{
    REQUIRE_PRIVATE_DB(db);
    Table t(db);
    t.ds.Edit();
    t.field("b")->SetAsString(QStringLiteral("uno"));
    t.ds.Post();
    EXPECT_EQ(t.ds.LastSQL(), QStringLiteral("update t set b='uno' where (id=1)"));
    EXPECT_EQ(t.field("b")->AsString(), QStringLiteral("uno"));

    t.ds.Edit();
    t.field("id")->SetReadOnly(false);
    t.field("id")->SetAsString(QStringLiteral("10"));
    t.ds.Post();
    EXPECT_EQ(t.ds.LastSQL(), QStringLiteral("update t set id=10 where (id=1)"));
    EXPECT_EQ(t.table(), QStringList({"2|2|two", "10|1|uno"}));

    t.ds.Edit();
    t.ds.Post();
    EXPECT_EQ(t.ds.LastSQL(), QStringLiteral("update t set id=10 where (id=1)"));
}

// A trigger may store a new row under another key than the one typed. The row is
// then shown as typed, the user told, and nothing is written by its typed key until
// the rows are read again: that key may be another row's, which must stay as it is.
// An AUTO_INCREMENT key is read back by the id the server stored.
TEST(MySQLDatasetWrite, ANewRowATriggerMovedIsNeverTakenForTheRowItsTypedKeyNames)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table tr (id int not null primary key, name varchar(9))"));
    s.exec(QStringLiteral("create table ta (id int not null auto_increment primary key, name varchar(9))"));
    for (const char* table : {"tr", "ta"}) {
        s.exec(QStringLiteral("insert into %1 values (1, 'old')").arg(QLatin1String(table)));
        s.exec(QStringLiteral("create trigger %1_move before insert on %1 for each row set new.id = new.id + 100")
                   .arg(QLatin1String(table)));
    }
    const struct {
        const char* table;
        int typed;
        const char* told; // empty: read back
    } cases[] = {
        {"tr", 1, "another row of tr already held the key it was typed with"},
        {"tr", 5, "no row of tr holds the key it was written with"},
        {"ta", 1, ""},
    };
    for (const auto& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        SCOPED_TRACE((table + QString::number(c.typed)).toStdString());
        const QString all = QStringLiteral("select id, name from %1 order by id").arg(table);
        TMySQLDataset ds;
        ds.SetServer(&s.server);
        ds.SetTableName(table);
        ds.Open();
        QString told;
        ds.OnRowNotReadBack = [&](const QString& reason) { told = reason; };
        ds.Append();
        ds.FieldByName(QStringLiteral("id"))->SetReadOnly(false);
        ds.FieldByName(QStringLiteral("id"))->SetAsString(QString::number(c.typed));
        ds.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("new"));
        ds.Post();
        const int storedId = c.typed + 100;
        const QStringList after = rows(s.server, all);
        EXPECT_TRUE(after.contains(QStringLiteral("1|old")) && after.contains(QStringLiteral("%1|new").arg(storedId)))
            << after.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(ds.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("new"));
        if (!*c.told) {
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
            EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsString(), QString::number(storedId));
            ds.Delete();
            EXPECT_EQ(rows(s.server, all), QStringList{QStringLiteral("1|old")});
            continue;
        }
        EXPECT_TRUE(told.startsWith(QString::fromLatin1(c.told))) << told.toStdString();
        EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsString(), QString::number(c.typed));
        EXPECT_TRUE(errorOf([&] { ds.Delete(); }).startsWith(QStringLiteral("The row is shown as it was typed")));
        ds.Edit();
        ds.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("lost"));
        EXPECT_TRUE(errorOf([&] { ds.Post(); }).startsWith(QStringLiteral("The row is shown as it was typed")));
        ds.Cancel();
        EXPECT_EQ(rows(s.server, all), after);
        // Read again, the rows are the table's own and are written as usual.
        ds.Refresh();
        ASSERT_TRUE(ds.Locate(QStringLiteral("id"), storedId, 0));
        ds.Delete();
        EXPECT_EQ(rows(s.server, all), QStringList{QStringLiteral("1|old")});
    }

    // A key typed over in an edit, moved likewise onto a key free before.
    s.exec(QStringLiteral("create table tu (id int not null primary key, name varchar(9))"));
    s.exec(QStringLiteral("insert into tu values (1, 'mine'), (3, 'other')"));
    s.exec(QStringLiteral("create trigger tu_move before update on tu for each row set new.id = new.id + 100"));
    TMySQLDataset ds;
    ds.SetServer(&s.server);
    ds.SetTableName(QStringLiteral("tu"));
    ds.Open();
    QString told;
    ds.OnRowNotReadBack = [&](const QString& reason) { told = reason; };
    ds.Edit();
    ds.FieldByName(QStringLiteral("id"))->SetReadOnly(false);
    ds.FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("3"));
    ds.Post();
    EXPECT_TRUE(told.startsWith(QStringLiteral("another row of tu already held the key"))) << told.toStdString();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("mine"));
    EXPECT_TRUE(errorOf([&] { ds.Delete(); }).startsWith(QStringLiteral("The row is shown as it was typed")));
    EXPECT_EQ(rows(s.server, QStringLiteral("select id, name from tu order by id")), QStringList({"3|other", "103|mine"}));

    // A join repeats a stored row: every grid row showing it is shown as typed with
    // it, and refused alike, whatever the result shows beside the table's columns.
    s.exec(QStringLiteral("create table tb (id int not null primary key)"));
    s.exec(QStringLiteral("create table tj (id int not null primary key, tb_id int)"));
    s.exec(QStringLiteral("insert into tb values (1), (3)"));
    s.exec(QStringLiteral("insert into tj values (10, 1), (11, 1)"));
    s.exec(QStringLiteral("create trigger tb_move before update on tb for each row set new.id = new.id + 100"));
    TMySQLDataset joined;
    joined.SetServer(&s.server);
    joined.SetTableName(QStringLiteral("tb"));
    joined.SetSQL(QStringLiteral("select b.id, c.id * 1 as seen from tb b join tj c on c.tb_id = b.id order by c.id"));
    joined.Open();
    told.clear();
    joined.OnRowNotReadBack = [&](const QString& reason) { told = reason; };
    joined.Edit();
    joined.FieldByName(QStringLiteral("id"))->SetReadOnly(false);
    joined.FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("3"));
    joined.Post();
    EXPECT_TRUE(told.startsWith(QStringLiteral("another row of tb already held the key"))) << told.toStdString();
    joined.Next();
    ASSERT_EQ(joined.FieldByName(QStringLiteral("seen"))->AsString(), QStringLiteral("11"));
    EXPECT_EQ(joined.FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("3"));
    EXPECT_TRUE(errorOf([&] { joined.Delete(); }).startsWith(QStringLiteral("The row is shown as it was typed")));
    EXPECT_EQ(rows(s.server, QStringLiteral("select id from tb order by id")), QStringList({"3", "103"}));

    // A key of an AUTO_INCREMENT id and a typed column: the id the server gives back
    // is the stored row's, the column beside it is as typed, and a trigger may have
    // moved it off a key another row holds.
    s.exec(QStringLiteral("create table tc (id int not null auto_increment, k varchar(9) not null, name varchar(9), "
                          "primary key (id, k))"));
    s.exec(QStringLiteral("insert into tc values (1, 'a', 'old')"));
    s.exec(QStringLiteral("create trigger tc_move before insert on tc for each row set new.k = concat(new.k, 'z')"));
    const QString all = QStringLiteral("select id, k, name from tc order by id, k");
    for (const char* typedId : {"1", ""}) {
        SCOPED_TRACE(typedId);
        TMySQLDataset tc;
        tc.SetServer(&s.server);
        tc.SetTableName(QStringLiteral("tc"));
        tc.Open();
        told.clear();
        tc.OnRowNotReadBack = [&](const QString& reason) { told = reason; };
        tc.Append();
        if (*typedId) {
            tc.FieldByName(QStringLiteral("id"))->SetReadOnly(false);
            tc.FieldByName(QStringLiteral("id"))->SetAsString(QLatin1String(typedId));
        }
        tc.FieldByName(QStringLiteral("k"))->SetAsString(QStringLiteral("a"));
        tc.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("new"));
        tc.Post();
        EXPECT_FALSE(told.isEmpty());
        EXPECT_EQ(tc.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("new"));
        const QStringList stored = rows(s.server, all);
        EXPECT_TRUE(errorOf([&] { tc.Delete(); }).startsWith(QStringLiteral("The row is shown as it was typed")));
        EXPECT_EQ(rows(s.server, all), stored);
        EXPECT_TRUE(stored.contains(QStringLiteral("1|a|old"))) << stored.join(QLatin1Char(',')).toStdString();
    }
}

TEST(MySQLDatasetWrite, InsertShowsTheNewIdAndWritesDefaults)
{
    REQUIRE_PRIVATE_DB(db);
    Table t(db);
    t.ds.Append();
    EXPECT_EQ(t.field("a")->AsString(), QStringLiteral("5")); // the column's default
    t.field("b")->SetAsString(QStringLiteral("three"));
    t.ds.Post();
    EXPECT_EQ(t.ds.LastSQL(), QStringLiteral("insert into t set a=5,b='three'"));
    EXPECT_EQ(t.field("id")->AsString(), QStringLiteral("3"));
    EXPECT_EQ(t.ds.LastInsertID(), QStringLiteral("3"));
    EXPECT_EQ(t.ds.RecordCount(), 3);
    EXPECT_EQ(t.table().last(), QStringLiteral("3|5|three"));
}

// A new row leaves a column whose default is an expression to the server (its text
// would be stored, or refused for a number or a date), and still starts with a text
// or number default as the table lists it.
TEST(MySQLDatasetWrite, ANewRowLeavesExpressionDefaultsToTheServer)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table d (id int not null auto_increment primary key, n int default (1 + 1), "
                          "c varchar(20) default (concat('x', 'y')), t varchar(20) default 'concat(1)', "
                          "k int default 5, moment datetime default current_timestamp(), v varchar(5))"));
    TMySQLDataset ds;
    ds.SetServer(&s.server);
    ds.SetTableName(QStringLiteral("d"));
    ds.Open();
    ds.Append();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("t"))->AsString(), QStringLiteral("concat(1)"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("k"))->AsString(), QStringLiteral("5"));
    ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("new"));
    ds.Post();
    EXPECT_EQ(rows(s.server, QStringLiteral("select n, c, t, k, moment is not null, v from d")),
              QStringList({"2|xy|concat(1)|5|1|new"}));
}

// A key typed into a column whose default the server keeps (an expression, or a
// text the connection cannot carry) is written as typed, even when nothing else
// of the row was typed.
TEST(MySQLDatasetWrite, AKeyTypedOverAServerDefaultIsWritten)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table ke (id int not null default (1 + 1) primary key, note varchar(5)) "
                          "default charset = utf8mb4"));
    s.exec(QStringLiteral("create table kt (id varchar(10) not null default 'a😀' primary key, note varchar(5)) "
                          "default charset = utf8mb4"));
    struct Case {
        const char* table;
        const char* charset;
        const char* typed;
        const char* stored;
    };
    for (const Case& c : {Case{"ke", "utf8mb4", "7", "7|"}, Case{"kt", "latin1", "k", "k|"}}) {
        testsupport::TestAccess access;
        TMySQLServer server{access};
        configure(server, db);
        server.SetDatabaseName(s.temp.name());
        server.SetCharacterSet(QLatin1String(c.charset));
        server.Open();
        TMySQLDataset ds;
        ds.SetServer(&server);
        ds.SetTableName(QLatin1String(c.table));
        ds.Open();
        ds.Append();
        ds.FieldByName(QStringLiteral("id"))->SetAsString(QLatin1String(c.typed));
        ds.Post();
        EXPECT_EQ(rows(s.server, QStringLiteral("select id, coalesce(note, '') from %1").arg(QLatin1String(c.table))),
                  QStringList({QLatin1String(c.stored)}))
            << c.table << " " << qPrintable(ds.LastSQL());
    }
}

// The catalog writes a default in its own set, '?' for what it lacks (a VARBINARY's
// 0xFF, an emoji): a new row starts with each default exactly as the server would
// store it, typed into or not, and over a connection whose set cannot carry a
// default whole that column is left to the server.
TEST(MySQLDatasetWrite, ANewRowStoresEachDefaultExactly)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table d (id int not null primary key, b varbinary(8) default 0x00FF, "
                          "v varchar(10) default 'a😀', bt bit(4) default b'101', w varchar(5) default 'é') "
                          "default charset = utf8mb4"));
    const QString stored = QStringLiteral("select id, hex(b), hex(v), hex(bt), hex(w) from d order by id");
    const QStringList expected = {"1|00FF|61F09F9880|5|C3A9", "2|00FF|61F09F9880|5|C3A9"};
    for (const char* charset : {"utf8mb4", "latin1"}) {
        s.exec(QStringLiteral("delete from d"));
        testsupport::TestAccess access;
        TMySQLServer server{access};
        configure(server, db);
        server.SetDatabaseName(s.temp.name());
        server.SetCharacterSet(QLatin1String(charset));
        server.Open();
        TMySQLDataset ds;
        ds.SetServer(&server);
        ds.SetTableName(QStringLiteral("d"));
        ds.Open();
        ds.Append();
        EXPECT_EQ(ds.FieldByName(QStringLiteral("b"))->AsBytes(), QByteArray("\x00\xff", 2)) << charset;
        EXPECT_EQ(ds.FieldByName(QStringLiteral("w"))->AsString(), QStringLiteral("é")) << charset;
        // Over latin1 the emoji's default is the server's to store: shown as no value.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("v"))->AsString(),
                  QLatin1String(charset) == QLatin1String("utf8mb4") ? QStringLiteral("a😀") : QString())
            << charset;
        ds.FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("1"));
        ds.FieldByName(QStringLiteral("w"))->SetAsString(QStringLiteral("é"));
        ds.Post();
        // Only the key typed: every other column as its default.
        ds.Append();
        ds.FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("2"));
        ds.Post();
        EXPECT_EQ(rows(s.server, stored), expected) << charset << " " << qPrintable(ds.LastSQL());
    }
}

TEST(MySQLDatasetWrite, CancelRestoresAndDeleteKeepsTheCursorInside)
{
    REQUIRE_PRIVATE_DB(db);
    Table t(db);
    t.ds.Edit();
    t.field("b")->SetAsString(QStringLiteral("changed"));
    t.ds.Cancel();
    EXPECT_EQ(t.field("b")->AsString(), QStringLiteral("one"));
    EXPECT_EQ(t.ds.GetRow(0).value(2).toByteArray(), QByteArray("one"));

    t.ds.Last();
    t.ds.Delete();
    EXPECT_EQ(t.field("id")->AsString(), QStringLiteral("1"));
    t.ds.Delete();
    EXPECT_TRUE(t.ds.IsEmpty());
    EXPECT_TRUE(t.table().isEmpty());
}

TEST(MySQLDatasetWrite, KeylessTableChangesOneOfEqualRowsAndFindsNulls)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table k (a int, b varchar(5))"));
    s.exec(QStringLiteral("insert into k values (1, NULL), (1, NULL), (2, '')"));
    TMySQLDataset ds;
    ds.SetServer(&s.server);
    ds.SetTableName(QStringLiteral("k"));
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("b"))->SetAsString(QStringLiteral("x"));
    ds.Post();
    EXPECT_EQ(ds.LastSQL(), QStringLiteral("update k set b='x' where (a=1) AND (b IS NULL) LIMIT 1"));
    ds.Last();
    ds.Delete();
    EXPECT_EQ(ds.LastSQL(),
              QStringLiteral("delete from k where (a=2) AND "
                             "(CAST(CONVERT(b USING utf8mb4) AS BINARY)=CAST('' AS BINARY)) LIMIT 1"));
    EXPECT_EQ(rows(s.server, QStringLiteral("select a, b from k order by b")), QStringList({"1|NULL", "1|x"}));
}

// Names the server would misread bare reach their table and columns in every
// statement the layer builds: the listings, the default select and the writes.
TEST(MySQLDatasetWrite, HardNamesInTheListingsSelectAndWrites)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    for (const QString& name : testsupport::hardNames()) {
        const QString table = s.server.QuoteName(name);
        s.exec(QStringLiteral("create table ") + table + QStringLiteral(" (") + s.server.QuoteName(name)
               + QStringLiteral(" int not null primary key, v varchar(10))"));
        s.exec(QStringLiteral("insert into ") + table + QStringLiteral(" values (1, 'a')"));
        QStringList fields;
        s.server.GetFieldNames(s.temp.name(), name, fields);
        EXPECT_EQ(fields, QStringList({name, QStringLiteral("v")}));

        TMySQLDataset ds;
        ds.SetServer(&s.server);
        ds.SetTableName(name);
        ds.Open();
        ds.Edit();
        ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("changed"));
        ds.Post();
        ds.Append();
        ds.FieldByName(name)->SetAsString(QStringLiteral("2"));
        ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("added"));
        ds.Post();
        ds.First();
        ds.Delete();
        EXPECT_EQ(rows(s.server, QStringLiteral("select * from ") + table), QStringList({"2|added"})) << qPrintable(name);
    }
    QStringList tables;
    s.server.GetTableNames(s.temp.name(), tables);
    tables.sort();
    QStringList expected = testsupport::hardNames();
    expected.sort();
    EXPECT_EQ(tables, expected);
}

TEST(MySQLDatasetWrite, RowChangedMeanwhileIsReportedAndTheEditStays)
{
    REQUIRE_PRIVATE_DB(db);
    Table t(db);
    testsupport::TestAccess otherAccess;
    TMySQLServer other(otherAccess);
    configure(other, db);
    other.SetDatabaseName(t.s.temp.name());
    other.Open();
    other.ExecSQL(QStringLiteral("update t set id=20 where id=1"));
    t.ds.Edit();
    t.field("b")->SetAsString(QStringLiteral("lost"));
    EXPECT_EQ(errorOf([&] { t.ds.Post(); }),
              QStringLiteral("The row was not found: another user may have changed or deleted it."));
    EXPECT_EQ(t.ds.State(), dsEdit);
    t.ds.Cancel();
    other.ExecSQL(QStringLiteral("delete from t where id=20"));
    EXPECT_EQ(errorOf([&] { t.ds.Delete(); }),
              QStringLiteral("The row was not found: another user may have changed or deleted it."));
    EXPECT_EQ(t.ds.RecordCount(), 2);
}

TEST(MySQLDatasetWrite, CachedEditsGoOutInOrderAtRefreshAndNewIdsAreReadBack)
{
    REQUIRE_PRIVATE_DB(db);
    Table t(db);
    t.ds.SetCachedUpdates(true);
    t.ds.Edit();
    t.field("a")->SetAsString(QStringLiteral("11"));
    t.ds.Post();
    t.ds.Next();
    t.ds.Edit();
    t.field("a")->SetAsString(QStringLiteral("12"));
    t.ds.Post();
    t.ds.Append();
    t.field("b")->SetAsString(QStringLiteral("new"));
    t.ds.Post();
    EXPECT_TRUE(t.field("id")->IsNull()); // never the id of an earlier insert
    EXPECT_EQ(t.ds.SQLQueue(),
              QStringList({"update t set a=11 where (id=1)", "update t set a=12 where (id=2)", "insert into t set a=5,b='new'"}));
    EXPECT_EQ(t.table(), QStringList({"1|1|one", "2|2|two"}));
    t.ds.Refresh();
    EXPECT_TRUE(t.ds.SQLQueue().isEmpty());
    EXPECT_EQ(t.table(), QStringList({"1|11|one", "2|12|two", "3|5|new"}));
    t.ds.Last();
    EXPECT_EQ(t.field("id")->AsString(), QStringLiteral("3"));
}

TEST(MySQLDatasetWrite, StatementRunners)
{
    REQUIRE_PRIVATE_DB(db);
    Table t(db);
    const QString before = t.ds.LastSQL();
    EXPECT_NO_THROW(t.ds.ExecStatement(QStringLiteral("; "), false, false));
    EXPECT_EQ(t.ds.LastSQL(), before);
    t.ds.OnExecSQL = [](TMySQLDatasetBase&, QString& sql, bool& proceed) { proceed = !sql.startsWith("delete"); };
    EXPECT_THROW(t.ds.Delete(), EAbort);
    EXPECT_EQ(t.ds.RecordCount(), 2);
    t.ds.OnExecSQL = nullptr;
    EXPECT_FALSE(t.ds.ExecScript({QStringLiteral("  ")}, false, false));
    EXPECT_TRUE(t.ds.ExecScript({QStringLiteral("update t set a=0 where id=[$OLD$id]; update t set a=0")}, true, false));
    EXPECT_EQ(t.ds.RowsAffected(), QStringLiteral("1"));
    // Callers' statements are not checked for the row they meant.
    EXPECT_NO_THROW(t.ds.ExecStatement(QStringLiteral("delete from t where id=99"), false, false));
}

TEST(MySQLDatasetWrite, BlobStreamWritesDoNotCopyTheStoredRowEachTime)
{
    REQUIRE_PRIVATE_DB(db);
    Table t(db);
    struct Exposed : TMySQLDataset {
        using TMySQLDataset::Records;
    };
    auto& store = static_cast<Exposed&>(static_cast<TMySQLDataset&>(t.ds)).Records();
    const size_t before = store.bytesAllocated();
    t.ds.Edit();
    {
        auto stream = t.ds.CreateBlobStream(t.field("bin"), bmWrite);
        const QByteArray piece(64 * 1024, 'x');
        for (int i = 0; i < 64; ++i)
            stream->Write(piece.constData(), piece.size());
    }
    EXPECT_EQ(t.ds.GetRow(0).value(3).size(), 64 * 64 * 1024);
    t.ds.Post();
    EXPECT_LT(store.bytesAllocated() - before, size_t(16) << 20);
    EXPECT_EQ(rows(t.s.server, QStringLiteral("select length(bin) from t where id=1")), QStringList({"4194304"}));
}

TEST(MySQLDatasetWrite, SearchesByText)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table p (n int, c varchar(10), d varchar(10))"));
    s.exec(QStringLiteral("insert into p values (1, 'alpha', 'x'), (2, 'beta', 'ALPHABET'), (3, 'gamma', 'y')"));
    TMySQLDataset ds;
    ds.SetServer(&s.server);
    ds.SetSQL(QStringLiteral("select n, c, d from p order by n"));
    ds.Open();

    EXPECT_TRUE(ds.Locate(QStringLiteral("c"), QStringLiteral("ET"), loPartialKey | loCaseInsensitive));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("n"))->AsString(), QStringLiteral("2"));
    EXPECT_FALSE(ds.Locate(QStringLiteral("c"), QStringLiteral("ET"), loPartialKey));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("n"))->AsString(), QStringLiteral("1")); // Locate starts at the first
    EXPECT_EQ(ds.Lookup(QStringLiteral("n;c"), QVariantList{3, QStringLiteral("gamma")}, QStringLiteral("d")),
              QVariant(QStringLiteral("y")));

    TField* found = nullptr;
    const TLocateOptions options = loPartialKey | loCaseInsensitive;
    EXPECT_TRUE(SearchRecord(ds, QStringLiteral("c;d"), QStringLiteral("alpha"), found, 19, options));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("n"))->AsString(), QStringLiteral("1"));
    EXPECT_EQ(found->FieldName(), QStringLiteral("c"));
    ds.Next();
    EXPECT_TRUE(SearchRecord(ds, QStringLiteral("c;d"), QStringLiteral("alpha"), found, 18, options));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("n"))->AsString(), QStringLiteral("2"));
    EXPECT_EQ(found->FieldName(), QStringLiteral("d"));
    ds.Next();
    EXPECT_FALSE(SearchRecord(ds, QStringLiteral("c;d"), QStringLiteral("alpha"), found, 18, options));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("n"))->AsString(), QStringLiteral("3"));
    ds.Prior();
    EXPECT_TRUE(SearchRecord(ds, QStringLiteral("c;d"), QStringLiteral("alpha"), found, 20, options));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("n"))->AsString(), QStringLiteral("2"));
}

} // namespace

// Bytes go bound, once and as they are: a value of more than half the server's
// packet limit (twice that as hex in a statement) is stored whole. One past the limit
// is refused before it is sent, naming the limit (the server would drop the
// connection: "2006 - Server has gone away"), and the connection serves on; a text
// goes at its own size.
TEST(MySQLDatasetWrite, ValuesUpToThePacketLimitAreStoredAndOnesPastItRefused)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table big (id int not null primary key, bin longblob, body longtext)"));
    s.exec(QStringLiteral("insert into big (id) values (1)"));
    const qint64 limit = rows(s.server, QStringLiteral("select @@max_allowed_packet")).value(0).toLongLong();
    ASSERT_GT(limit, 0);
    TMySQLDataset ds;
    ds.SetServer(&s.server);
    ds.SetTableName(QStringLiteral("big"));
    ds.Open();
    QByteArray bytes(limit / 2 + 1, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    ds.Edit();
    ds.FieldByName(QStringLiteral("bin"))->SetValue(bytes);
    ds.Post();
    EXPECT_EQ(rows(s.server, QStringLiteral("select md5(bin) from big")), QStringList{md5});

    ds.Edit();
    ds.FieldByName(QStringLiteral("bin"))->SetValue(QByteArray(limit + 1, '\x01'));
    const QString error = mysqlaccess::test::errorOf([&] { ds.Post(); });
    EXPECT_TRUE(error.contains(QStringLiteral("packet limit (max_allowed_packet) of %1 bytes").arg(limit))) << qPrintable(error);
    ds.Cancel();
    EXPECT_EQ(rows(s.server, QStringLiteral("select md5(bin) from big")), QStringList{md5});
    // A text of more than half the limit goes whole.
    ds.Edit();
    ds.FieldByName(QStringLiteral("body"))->SetAsString(QString(limit / 2 + 1, QLatin1Char('y')));
    ds.Post();
    EXPECT_EQ(rows(s.server, QStringLiteral("select length(body) from big")), QStringList{QString::number(limit / 2 + 1)});
}

// A value sent bound is checked for its row as one in the text is.
TEST(MySQLDatasetWrite, ABoundValueForARowGoneMeanwhileIsReported)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table big (id int not null primary key, bin longblob)"));
    s.exec(QStringLiteral("insert into big (id) values (1)"));
    TMySQLDataset ds;
    ds.SetServer(&s.server);
    ds.SetTableName(QStringLiteral("big"));
    ds.Open();
    s.exec(QStringLiteral("update big set id = 2"));
    ds.Edit();
    ds.FieldByName(QStringLiteral("bin"))->SetValue(QByteArray(1 << 20, 'b'));
    EXPECT_EQ(mysqlaccess::test::errorOf([&] { ds.Post(); }), TMySQLDataset::RowNotFoundText());
    ds.Cancel();
    EXPECT_EQ(rows(s.server, QStringLiteral("select id, bin is null from big")), QStringList{QStringLiteral("2|1")});
}

// A key or unique column's NULL is found by the conditions a template names: = NULL
// finds no row, so the edit would be lost as a row gone.
TEST(MySQLDatasetWrite, ConditionsOverUniqueColumnsFindTheirNulls)
{
    REQUIRE_PRIVATE_DB(db);
    for (const char* condition : {"[$UNIQUEFIELDS&VALUES]", "[$FIELDNAMES&VALUES]", "[$MULTIFIELDS&VALUES]"}) {
        SCOPED_TRACE(condition);
        ServerOnTempDb s(db);
        s.exec(QStringLiteral("create table u (id int primary key, k int, m int, unique (k), key (m))"));
        s.exec(QStringLiteral("insert into u values (1, null, null), (2, 5, 5)"));
        TMySQLDataset ds;
        ds.SetServer(&s.server);
        ds.SetSQL(QStringLiteral("select id, k, m from u order by id"));
        ds.SetSQLUpdate({QStringLiteral("update u set id=[id] where ") + QLatin1String(condition)});
        ds.SetSQLDelete({QStringLiteral("delete from u where ") + QLatin1String(condition)});
        ds.SetFieldName(QStringLiteral("k"));
        ds.Open();
        ds.Edit();
        ds.FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("3"));
        ds.Post();
        EXPECT_EQ(rows(s.server, QStringLiteral("select id, k from u order by id")), QStringList({"2|5", "3|NULL"}));
        ds.First();
        ds.Delete();
        EXPECT_EQ(rows(s.server, QStringLiteral("select id, k from u order by id")), QStringList({"2|5"}));
    }
}

// A record step whose statement would match more rows than the one shown is taken
// back whole, sent at once or held back; an engine without transactions cannot
// take it back, and the message says so.
TEST(MySQLDatasetWrite, AWriteMatchingMoreThanTheShownRowIsTakenBack)
{
    REQUIRE_PRIVATE_DB(db);
    struct Case {
        const char* engine;
        bool cached;
        const char* error;
        QStringList after;
    } const cases[] = {
        {"InnoDB",
         false,
         "The write matched 2 rows of t, not only the one shown: it was taken back, and nothing was changed.",
         {"1|1|0", "2|1|0", "3|2|0"}},
        {"InnoDB",
         true,
         "The write matched 2 rows of t, not only the one shown: it was taken back, and nothing was changed.",
         {"1|1|0", "2|1|0", "3|2|0"}},
        {"MyISAM",
         false,
         "The write matched 2 rows of t, not only the one shown, and the table's engine cannot take it back: check the table.",
         {"1|1|9", "2|1|9", "3|2|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + (c.cached ? " held back" : ""));
        ServerOnTempDb s(db);
        s.exec(QStringLiteral("create table t (id int primary key, grp int, v int) engine=%1").arg(QLatin1String(c.engine)));
        s.exec(QStringLiteral("insert into t values (1, 1, 0), (2, 1, 0), (3, 2, 0)"));
        TMySQLDataset ds;
        ds.SetServer(&s.server);
        ds.SetSQL(QStringLiteral("select id, grp, v from t order by id"));
        ds.SetSQLUpdate({QStringLiteral("update t set v=[v] where grp=[OLD$grp]")});
        ds.Open();
        ds.SetCachedUpdates(c.cached);
        ds.Edit();
        ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("9"));
        const QString error = mysqlaccess::test::errorOf([&] {
            ds.Post();
            ds.SetCachedUpdates(false);
        });
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        EXPECT_EQ(rows(s.server, QStringLiteral("select id, grp, v from t order by id")), c.after);
        // The session is left as it was: no transaction of the write stays open.
        EXPECT_EQ(rows(s.server, QStringLiteral("select @@in_transaction")), QStringList{QStringLiteral("0")});
    }
}

// Inside the user's own transaction the write is taken back to a savepoint: what
// the user did before stays, for the user to commit or roll back.
TEST(MySQLDatasetWrite, AWriteTakenBackInsideTheUsersTransactionKeepsTheirWork)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table t (id int primary key, grp int, v int)"));
    s.exec(QStringLiteral("insert into t values (1, 1, 0), (2, 1, 0)"));
    TMySQLDataset ds;
    ds.SetServer(&s.server);
    ds.SetSQL(QStringLiteral("select id, grp, v from t order by id"));
    ds.Open();
    s.exec(QStringLiteral("start transaction"));
    s.exec(QStringLiteral("insert into t values (3, 2, 0)"));
    ds.SetSQLUpdate({QStringLiteral("update t set v=[v] where grp=[OLD$grp]")});
    ds.Edit();
    ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("9"));
    EXPECT_TRUE(mysqlaccess::test::errorOf([&] { ds.Post(); }).startsWith(QStringLiteral("The write matched 2 rows of t")));
    ds.Cancel();
    ds.SetSQLUpdate({QStringLiteral("update t set v=[v] where [$PRIMARYFIELDS&VALUES]")});
    ds.Edit();
    ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("7"));
    ds.Post();
    EXPECT_EQ(rows(s.server, QStringLiteral("select @@in_transaction")), QStringList{QStringLiteral("1")});
    s.exec(QStringLiteral("rollback"));
    EXPECT_EQ(rows(s.server, QStringLiteral("select id, v from t order by id")), QStringList({"1|0", "2|0"}));
}

// A TIMESTAMP of the hour the clocks go back shows one text for two moments: an
// edit of the key alone leaves it as stored, not moved.
TEST(MySQLDatasetWrite, AKeyOnlyEditLeavesATimestampOfTheRepeatedHourAsStored)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    mysqlaccess::test::loadZone(db, s.server, QStringLiteral("Europe/London"));
    s.exec(QStringLiteral("set time_zone = '+00:00'"));
    s.exec(QStringLiteral("create table w (id int not null primary key, ts timestamp null, name varchar(9))"));
    s.exec(QStringLiteral("insert into w values (1, '2024-10-27 01:30:00', 'gmt')"));
    s.exec(QStringLiteral("set time_zone = 'Europe/London'"));
    TMySQLDataset ds;
    ds.SetServer(&s.server);
    ds.SetTableName(QStringLiteral("w"));
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("2"));
    ds.Post();
    EXPECT_EQ(ds.LastSQL(), QStringLiteral("update w set id=2 where (id=1)"));
    EXPECT_EQ(rows(s.server, QStringLiteral("select id, unix_timestamp(ts) from w")),
              QStringList{QStringLiteral("2|1729992600")});
}

// A text column the connection's set shows with '?' (characters it lacks) keeps its
// stored bytes through an edit of the key alone, never becoming '?'.
TEST(MySQLDatasetWrite, AKeyOnlyEditKeepsATextTheConnectionShowsWithQuestionMarks)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table kq (id int not null primary key, name varchar(20) character set utf8mb4)"));
    // Cyrillic, a Euro sign and an emoji: each lacking in one of the sets below.
    s.exec(QStringLiteral("insert into kq values (1, _utf8mb4 X'D0B0D0B1D0B2'), (2, _utf8mb4 X'E282AC'), "
                          "(3, _utf8mb4 X'F09F9880')"));
    const QStringList before = rows(s.server, QStringLiteral("select id, hex(name) from kq order by id"));
    const struct {
        const char* set;
        int id;
    } cases[] = {{"latin1", 1}, {"cp1251", 3}, {"utf8mb3", 3}};
    int next = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        TMySQLServer other{s.access};
        mysqlaccess::test::configure(other, db);
        other.SetDatabaseName(s.temp.name());
        other.SetCharacterSet(QString::fromLatin1(c.set));
        other.Open();
        TMySQLDataset ds;
        ds.SetServer(&other);
        ds.SetTableName(QStringLiteral("kq"));
        ds.SetSQL(QStringLiteral("select * from kq where id = %1").arg(c.id));
        ds.Open();
        ASSERT_TRUE(ds.FieldByName(QStringLiteral("name"))->AsString().contains(QLatin1Char('?')));
        ds.Edit();
        ds.FieldByName(QStringLiteral("id"))->SetReadOnly(false);
        try {
            ds.FieldByName(QStringLiteral("id"))->SetAsString(QString::number(next));
            ds.Post();
        } catch (const Exception&) {
            ds.Cancel(); // refusing the edit is fine; storing '?' is not
        }
        QStringList after = rows(s.server, QStringLiteral("select id, hex(name) from kq order by id"));
        QStringList expected = before;
        if (after != before) // the key may change; the text must not
            expected.replaceInStrings(QRegularExpression(QStringLiteral("^%1\\|").arg(c.id)), QStringLiteral("%1|").arg(next));
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return a.section('|', 0, 0).toInt() < b.section('|', 0, 0).toInt(); });
        EXPECT_EQ(after, expected) << qPrintable(ds.LastSQL());
        s.exec(QStringLiteral("update kq set id = %1 where id = %2").arg(c.id).arg(next));
        s.exec(
            QStringLiteral("update kq set name = _utf8mb4 X'%1' where id = %2").arg(before[c.id - 1].section('|', 1)).arg(c.id));
        ++next;
    }
}

// A generated column's value is the server's: it cannot be typed into, and neither an
// insert (which otherwise names every column) nor an edit names it, so the server works
// it out, as for each kind of generated column.
TEST(MySQLDatasetWrite, AGeneratedColumnIsNeverWritten)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table g (id int not null primary key, a int, v int as (a * 2) virtual, "
                          "p varchar(12) as (concat('p', a)) persistent, st int as (a + 1) stored)"));
    s.exec(QStringLiteral("insert into g (id, a) values (1, 1)"));
    s.exec(QStringLiteral("set session sql_mode = ''")); // the untyped a goes as '', read as 0
    TMySQLDataset ds;
    ds.SetServer(&s.server);
    ds.SetTableName(QStringLiteral("g"));
    ds.Open();
    ds.Edit();
    for (const char* name : {"v", "p", "st"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ds.FieldByName(QString::fromLatin1(name))->ReadOnly());
        EXPECT_THROW(ds.FieldByName(QString::fromLatin1(name))->SetAsString(QStringLiteral("9")), Exception);
    }
    ds.FieldByName(QStringLiteral("a"))->SetAsString(QStringLiteral("5"));
    ds.Post();
    ds.Append();
    ds.FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("2"));
    ds.Post();
    EXPECT_EQ(rows(s.server, QStringLiteral("select id, a, v, p, st from g order by id")),
              QStringList({"1|5|10|p5|6", "2|0|0|p0|1"}));
}
