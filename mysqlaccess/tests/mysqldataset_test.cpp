/*
 * Tests the MySQL dataset in two settings. The scripted tests drive TMySQLDataset against a
 * ScriptedMySqlClient, whose replies are keyed by exact statement bytes and give columns, rows or
 * an error. The ServerTest fixture's tests run against a live server through m_server and exec.
 * Each test builds a server over a TestAccess, points a dataset at it with prepareQuery, opens it,
 * and checks fields, navigation, fetch modes or a DataSetTableModel view. A dataset needs a server
 * and SQL before Open, and the server's lifetime, Close and character set reach every dataset on
 * it.
 */
#include "datasetfixture.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqlfields.h"
#include "testsupport/scriptedmysqlclient.h"
#include "testsupport/scriptedui.h"
#include "testsupport/testaccess.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using namespace mysqlaccess::test;
using testsupport::ScriptedMySqlClient;

namespace {

// Collects field names in index order, so one expectation compares the whole list, qualifiers
// included; a dataset with no fields gives an empty list.
QStringList fieldNames(const TDataSet& ds)
{
    QStringList names;
    for (int i = 0; i < ds.FieldCount(); ++i)
        names << ds.Fields(i)->FieldName();
    return names;
}

// Scripts the client to answer the statement with rows of one column.
void answerOneColumn(ScriptedMySqlClient& client, const QByteArray& sql, const QByteArray& column, unsigned type,
                     const QByteArrayList& rows)
{
    ScriptedMySqlClient::Reply reply;
    ColumnInfo info;
    info.name = column;
    info.type = type;
    reply.columns = {info};
    // Each row is a one-element list holding the raw text the server would send; for example,
    // {"1","2"} gives two rows.
    for (const QByteArray& row : rows)
        reply.rows.push_back({row});
    // The reply is keyed by the exact statement bytes, so the dataset's SQL must match them byte
    // for byte; a second call for the same statement replaces the first reply.
    client.replies[sql] = reply;
}

// Points the dataset at the server with the statement.
void prepareQuery(TMySQLDataset& ds, TMySQLServer& server, const QString& sql)
{
    // Only sets the two values and opens nothing, so each test decides when Open runs and which
    // result type or events are set before it.
    ds.SetServer(&server);
    ds.SetSQL(sql);
}

// Checks Open's refusals in the order it meets them: no server, a failed login, then empty SQL;
// the dataset stays closed after each.
TEST(MySQLDatasetScripted, OpeningNamesWhatIsMissing)
{
    testsupport::ScriptedUi ui;
    ScriptedMySqlClient client;
    testsupport::TestAccess access(client, ui);
    TMySQLServer server(access);
    TMySQLDataset ds;
    // The message is compared whole, so any change to its wording breaks this expectation.
    EXPECT_EQ(errorOf([&] { ds.Open(); }), QStringLiteral("No server selected for open"));
    ds.SetServer(&server);
    // With the login prompt on, the scripted UI gives the one queued login an empty answer, so
    // connecting fails before any statement is sent.
    server.SetLoginPrompt(true);
    ui.logins.push_back(std::nullopt);
    EXPECT_EQ(errorOf([&] { ds.Open(); }), QStringLiteral("Server could not connect"));
    // Prompt off again, so the next Open gets past connecting and fails on the empty SQL instead.
    server.SetLoginPrompt(false);
    ds.SetSQL(QString());
    EXPECT_EQ(errorOf([&] { ds.Open(); }), QStringLiteral("Must have SQL"));
    EXPECT_FALSE(ds.Active());
}

TEST(MySQLDatasetScripted, VetoedStatementAbortsSilentlyAndOldServersLoseTheSemicolon)
{
    ScriptedMySqlClient client;
    // An old server version makes the dataset send each statement without its trailing semicolon,
    // as the sent list below shows.
    client.serverVersion = "3.21.33";
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    TMySQLDataset ds;
    ds.SetServer(&server);
    ds.SetSQL(QStringLiteral("delete from a; delete from b;"));
    // The handler sees each statement before it is sent and clears proceed only for the second.
    // The first statement runs, then Open raises EAbort and the dataset stays closed.
    ds.OnExecSQL = [](TMySQLDatasetBase&, QString& sql, bool& proceed) {
        if (sql.contains(QLatin1String("from b")))
            proceed = false;
    };
    EXPECT_THROW(ds.Open(), EAbort);
    EXPECT_FALSE(ds.Active());
    // Without the handler both statements go out. Only the last two entries of client.sent are
    // checked, because the client may have sent other statements before them.
    ds.OnExecSQL = nullptr;
    ds.Open();
    EXPECT_EQ(client.sent.mid(client.sent.size() - 2), (QByteArrayList{"delete from a", "delete from b"}));
    // LastSQL keeps the last statement as written, semicolon included, while the copy sent to the
    // server lost it.
    EXPECT_EQ(ds.LastSQL(), QStringLiteral("delete from b;"));
}

// Sharing is the default. An incremental result type turns sharing off, and turning sharing back
// on falls back to rtLocal, so each setter undoes the other.
TEST(MySQLDatasetScripted, ResultTypeAndSharedConnectionExcludeEachOther)
{
    TMySQLDataset ds;
    EXPECT_TRUE(ds.ShareConnection());
    ds.SetResultType(rtIncremental);
    EXPECT_FALSE(ds.ShareConnection());
    ds.SetShareConnection(true);
    EXPECT_EQ(ds.ResultType(), rtLocal);
}

// Destroying a server closes and detaches both datasets on it. openHandles is 2 while both are
// open, the server's handle plus the incremental dataset's own, and 0 afterwards.
TEST(MySQLDatasetScripted, DatasetsForgetAServerThatGoesAway)
{
    ScriptedMySqlClient client;
    answerOneColumn(client, "select a", "a", mysqltype::kLong, {"1"});
    testsupport::TestAccess access(client);
    // Held in a unique_ptr so it can be destroyed while the datasets still point at it.
    auto server = std::make_unique<TMySQLServer>(access);
    TMySQLDataset shared;
    TMySQLDataset own;
    for (TMySQLDataset* ds : {&shared, &own})
        prepareQuery(*ds, *server, QStringLiteral("select a"));
    own.SetResultType(rtIncremental);
    shared.Open();
    own.Open();
    EXPECT_EQ(client.openHandles, 2);
    server.reset();
    EXPECT_FALSE(shared.Active());
    EXPECT_FALSE(own.Active());
    EXPECT_EQ(shared.Server(), nullptr);
    EXPECT_EQ(own.Server(), nullptr);
    EXPECT_EQ(client.openHandles, 0);
}

// The model follows its dataset. Once the dataset is destroyed, the model reports no rows, no
// columns and nothing to fetch, rather than reading the gone dataset.
TEST(MySQLDatasetScripted, TableModelOutlivingItsDatasetIsEmpty)
{
    ScriptedMySqlClient client;
    answerOneColumn(client, "select a", "a", mysqltype::kLong, {"1", "2"});
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    auto ds = std::make_unique<TMySQLDataset>();
    prepareQuery(*ds, server, QStringLiteral("select a"));
    DataSetTableModel model(ds.get());
    ds->Open();
    EXPECT_EQ(model.rowCount(), 2);
    // Row 1 is the second reply row, text "2", read through the kLong column as the integer 2.
    EXPECT_EQ(model.data(model.index(1, 0)), QVariant(2));
    ds.reset();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_FALSE(model.canFetchMore({}));
}

// A double column reaches the model as text with a point: reply text 2.5 shows as "2.5".
TEST(MySQLDatasetScripted, TableModelShowsFractionsWithAPoint)
{
    ScriptedMySqlClient client;
    answerOneColumn(client, "select d", "d", mysqltype::kDouble, {"2.5"});
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    TMySQLDataset ds;
    prepareQuery(ds, server, QStringLiteral("select d"));
    DataSetTableModel model(&ds);
    ds.Open();
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole), QVariant(QStringLiteral("2.5")));
    // The editor gets text too: a number would open a spin box that drops a typed '.'.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole), QVariant(QStringLiteral("2.5")));
}

// The value lists and defaults of a table's columns come with its rows; when the
// server refuses the table's description, the read fails with the server's words
// instead of leaving a new row without its defaults and a SET without its members.
TEST(MySQLDatasetScripted, AColumnDescriptionTheServerRefusesFailsTheRead)
{
    // Scripts an ENUM column of table t, so opening also needs t's description. That description
    // is first refused, then answered in full, then answered along with the DEFAULT() query.
    ScriptedMySqlClient client;
    ScriptedMySqlClient::Reply rows;
    ColumnInfo column;
    column.name = "e";
    column.table = "t";
    column.type = mysqltype::kString;
    column.flags = mysqlflag::kEnum;
    rows.columns = {column};
    rows.rows = {{QByteArray("a")}};
    client.replies["select e from t"] = rows;
    answerOneColumn(client, "show tables from db", "Tables_in_db", mysqltype::kVarString, {"t"});
    testsupport::TestAccess access(client);
    TMySQLServer server(access);
    server.SetDatabaseName(QStringLiteral("db"));
    TMySQLDataset ds;
    prepareQuery(ds, server, QStringLiteral("select e from t"));

    // Error 1142 with the server's text. Open fails with a message naming the table and carrying
    // the server's words as "number - text", and the dataset stays closed.
    client.replies["show columns from t"] = {1142, "SELECT command denied to user 'u'@'h' for table 't'", {}, {}, {}};
    EXPECT_EQ(
        errorOf([&] { ds.Open(); }),
        QStringLiteral("The columns of table t cannot be read: 1142 - SELECT command denied to user 'u'@'h' for table 't'"));
    EXPECT_FALSE(ds.Active());

    // Described, the members and the default come with the rows.
    ScriptedMySqlClient::Reply described;
    // The six columns of a SHOW COLUMNS reply, all as text; here only Field, Type, Null and
    // Default carry values.
    for (const char* name : {"Field", "Type", "Null", "Key", "Default", "Extra"}) {
        ColumnInfo info;
        info.name = name;
        info.type = mysqltype::kVarString;
        described.columns.push_back(info);
    }
    // Type enum('a','b') yields the member list "a,b", and Default gives b as the declared
    // default.
    described.rows
        = {{QByteArray("e"), QByteArray("enum('a','b')"), QByteArray("YES"), QByteArray(), QByteArray("b"), QByteArray()}};
    client.replies["show columns from t"] = described;
    // The default itself is read through DEFAULT(), with whether the connection's set
    // carries it whole; unanswered, the column is left to the server's own default.
    ds.Open();
    EXPECT_EQ(ds.FieldInfos(0)->Values, QStringLiteral("a,b"));
    EXPECT_TRUE(ds.FieldInfos(0)->DefaultValue.isNull());
    EXPECT_TRUE(ds.FieldInfos(0)->ServerDefault);
    // Closed so that the next Open reads the description and the default again, this time with the
    // DEFAULT() query answered.
    ds.Close();
    // Two columns: the default's text and a comparison result of 1. With that answer, DefaultValue
    // becomes b and ServerDefault turns false.
    ScriptedMySqlClient::Reply exact;
    exact.columns.resize(2);
    exact.rows = {{QByteArray("b"), QByteArray("1")}};
    // The key must equal the statement the dataset builds, byte for byte. Otherwise the query goes
    // unanswered, and the default stays with the server as in the first open.
    client.replies["select default(t.e),cast(convert(convert(default(t.e) using utf8mb4) using utf8mb4) as binary) = "
                   "cast(convert(default(t.e) using utf8mb4) as binary) from (select 1) winzelk_one left join t t on 0"]
        = exact;
    ds.Open();
    EXPECT_EQ(ds.FieldInfos(0)->DefaultValue, QByteArray("b"));
    EXPECT_FALSE(ds.FieldInfos(0)->ServerDefault);
}

// Fixture for the tests against a live server; they reach it through m_server and exec.
class MySQLDataset : public ServerTest {};

TEST_F(MySQLDataset, FieldTypesSizesAndFlagsFollowTheColumns)
{
    // One column for each type mapping checked below, plus a plain key on ui alone.
    exec(QStringLiteral("create table t (id int not null auto_increment primary key, i int not null, ub bigint unsigned, "
                        "ui int unsigned, us smallint unsigned, ti tinyint, d decimal(12,3), f double, "
                        "v512 varchar(512), v513 varchar(513), "
                        "txt text, bl blob, vb varbinary(8), dt date, dtt datetime, ts timestamp null, tm time, yr year, "
                        "e enum('a','b,c') default 'a', st set('x','y'), bt bit(8), key(ui))"));
    // The members are written with SQL quote and backslash escapes, which the server turns into
    // the characters expected further down.
    exec(QStringLiteral("create table odd (e enum('x(1)','it''s','say \"hi\"','b\\nc','c:\\\\d','t\\tx','c\\rr'))"));
    TMySQLDataset ds;
    // computed is an expression rather than a table column, so it comes back read-only.
    prepareQuery(ds, m_server, QStringLiteral("select t.*, i + 1 as computed from t"));
    ds.Open();
    struct Case {
        const char* name;
        TFieldType type;
        int size;
        bool required;
        bool readOnly;
    };
    // id is auto-increment, so it is neither required nor writable, while NOT NULL i is required.
    // Unsigned int widens to ftLargeint and unsigned smallint to ftWord. v512 gives 512 × 4 = 2048
    // bytes and stays ftString; v513 gives 2052 and becomes ftMemo. e and st get 12: three
    // characters ("b,c" or "x,y") times 4.
    const Case cases[] = {
        {"id", ftAutoInc, 0, false, true},
        {"i", ftInteger, 0, true, false},
        {"ub", ftLargeint, 0, false, false},
        {"ui", ftLargeint, 0, false, false},
        {"us", ftWord, 0, false, false},
        {"ti", ftSmallint, 0, false, false},
        {"d", ftFloat, 0, false, false},
        {"f", ftFloat, 0, false, false},
        // Lengths count bytes of the utf8mb4 results: 4 per character.
        {"v512", ftString, 2048, false, false},
        {"v513", ftMemo, 2052, false, false},
        {"txt", ftMemo, 262140, false, false},
        {"bl", ftBlob, 65535, false, false},
        {"vb", ftString, 8, false, false},
        {"dt", ftDate, 0, false, false},
        {"dtt", ftDateTime, 0, false, false},
        {"ts", ftDateTime, 0, false, false},
        {"tm", ftTime, 0, false, false},
        {"yr", ftWord, 0, false, false},
        {"e", ftString, 12, false, false},
        {"st", ftString, 12, false, false},
        {"bt", ftBlob, 8, false, false},
        {"computed", ftLargeint, 0, false, true},
    };
    // Exact count, so the case list must name every field the query returns.
    ASSERT_EQ(ds.FieldCount(), int(std::size(cases)));
    for (const Case& c : cases) {
        TField* field = ds.FieldByName(QString::fromLatin1(c.name));
        EXPECT_EQ(field->DataType(), c.type) << c.name;
        // A zero size in a case means the size is not checked.
        if (c.size) {
            EXPECT_EQ(field->Size(), c.size) << c.name;
        }
        EXPECT_EQ(field->Required(), c.required) << c.name;
        EXPECT_EQ(field->ReadOnly(), c.readOnly) << c.name;
    }
    // PrimaryFields gives the primary key column; MultipleFields gives ui, the column of the plain
    // key(ui).
    EXPECT_EQ(ds.PrimaryFields(), QStringLiteral("id"));
    EXPECT_EQ(ds.MultipleFields(), QStringLiteral("ui"));
    EXPECT_TRUE(ds.GetIsIndexField(ds.FieldByName(QStringLiteral("ui"))));
    EXPECT_FALSE(ds.GetIsIndexField(ds.FieldByName(QStringLiteral("i")))); // "i" is inside "ui"

    // ENUM and SET members and the columns' defaults come from the table's description.
    auto* e = dynamic_cast<TMySQLStringField*>(ds.FieldByName(QStringLiteral("e")));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->StringType(), stEnum);
    // The member "b,c" holds a comma yet stays one member, so members are not split on commas.
    EXPECT_EQ(e->StringValues(), (QStringList{QStringLiteral("a"), QStringLiteral("b,c")}));
    EXPECT_EQ(ds.FindFieldInfo(QStringLiteral("e"))->DefaultValue, QByteArray("a"));
    auto* st = dynamic_cast<TMySQLStringField*>(ds.FieldByName(QStringLiteral("st")));
    EXPECT_EQ(st->StringType(), stSet);
    EXPECT_EQ(st->StringValues(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    // Members holding brackets, quotes, line breaks or backslashes stay whole and as they are.
    TMySQLDataset odd;
    prepareQuery(odd, m_server, QStringLiteral("select e from odd"));
    odd.Open();
    auto* oddEnum = dynamic_cast<TMySQLStringField*>(odd.Fields(0));
    ASSERT_NE(oddEnum, nullptr);
    EXPECT_EQ(oddEnum->StringValues(),
              (QStringList{QStringLiteral("x(1)"), QStringLiteral("it's"), QStringLiteral("say \"hi\""), QStringLiteral("b\nc"),
                           QStringLiteral("c:\\d"), QStringLiteral("t\tx"), QStringLiteral("c\rr")}));

    // Raw data: everything but the BLOB family is text.
    ds.SetRawData(true);
    ds.Open();
    // Even the auto-increment id reads as text, while txt stays ftMemo as part of the BLOB family.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("i"))->DataType(), ftString);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->DataType(), ftString);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("txt"))->DataType(), ftMemo);
}

// Over a single-byte connection, the 2048-byte limit applies to the declared lengths directly.
// Length 2048 stays a string and 2049 becomes a memo, for text and binary alike, and each value
// still reads whole.
TEST_F(MySQLDataset, VarcharOver2048BytesIsAMemoThatStillReadsItsValue)
{
    // A single-byte connection reports the declared lengths as they stand.
    m_server.SetCharacterSet(QStringLiteral("latin1"));
    m_server.Open();
    exec(QStringLiteral("create table t (v2048 varchar(2048), v2049 varchar(2049), b2048 varbinary(2048), "
                        "b2049 varbinary(2049)) character set latin1"));
    exec(QStringLiteral("insert into t values (repeat('a', 2048), repeat('b', 2049), repeat('c', 2048), "
                        "concat(repeat('d', 2048), 0x00))"));
    TMySQLDataset ds;
    prepareQuery(ds, m_server, QStringLiteral("select v2048, v2049, b2048, b2049 from t"));
    ds.Open();
    struct Case {
        const char* name;
        TFieldType type;
        int size;
        QByteArray value;
    };
    // b2049's value ends in a zero byte, so the read must keep the full 2049 bytes rather than
    // stopping at the 0x00.
    const Case cases[] = {
        {"v2048", ftString, 2048, QByteArray(2048, 'a')},
        {"v2049", ftMemo, 2049, QByteArray(2049, 'b')},
        {"b2048", ftString, 2048, QByteArray(2048, 'c')},
        {"b2049", ftMemo, 2049, QByteArray(2048, 'd') + QByteArray(1, '\0')},
    };
    for (const Case& c : cases) {
        TField* field = ds.FieldByName(QString::fromLatin1(c.name));
        EXPECT_EQ(field->DataType(), c.type) << c.name;
        EXPECT_EQ(field->Size(), c.size) << c.name;
        EXPECT_EQ(field->AsBytes(), c.value) << c.name;
    }
}

// Column names get their table only where two clash: a.id and b.id, while name and x stay bare.
// Once the clash is gone, id is bare too.
TEST_F(MySQLDataset, DuplicateColumnNamesAreQualifiedOnlyWhereTheyClash)
{
    exec(QStringLiteral("create table a (id int, name varchar(10))"));
    exec(QStringLiteral("create table b (id int, x int)"));
    exec(QStringLiteral("insert into a values (1, 'one')"));
    exec(QStringLiteral("insert into b values (2, 20)"));
    TMySQLDataset ds;
    prepareQuery(ds, m_server, QStringLiteral("select a.id, b.id, name, x from a, b"));
    ds.Open();
    EXPECT_EQ(fieldNames(ds), (QStringList{"a.id", "b.id", "name", "x"}));
    // The qualified name finds b's column, whose row holds 2.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("b.id"))->AsInteger(), 2);
    EXPECT_EQ(ds.TableNames(), (QStringList{"a", "b"}));
    ds.SetSQL(QStringLiteral("select a.id, x from a, b"));
    ds.Open();
    EXPECT_EQ(fieldNames(ds), (QStringList{"id", "x"}));

    // A '#' in a table's name leaves it the table its rows are written back to.
    exec(QStringLiteral("create table `a#b` (id int primary key)"));
    ds.SetSQL(QStringLiteral("select * from `a#b`"));
    ds.Open();
    EXPECT_EQ(ds.TableNames(), (QStringList{"a#b"}));
}

// A statement without a result set still opens: no fields, no records, and RowsAffected reports
// the two updated rows as text.
TEST_F(MySQLDataset, StatementWithoutRowsOpensEmpty)
{
    exec(QStringLiteral("create table t (a int)"));
    exec(QStringLiteral("insert into t values (1), (2)"));
    TMySQLDataset ds;
    prepareQuery(ds, m_server, QStringLiteral("update t set a = a + 1"));
    ds.Open();
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.RowsAffected(), QStringLiteral("2"));
}

TEST_F(MySQLDataset, NavigationBookmarksAndClosingOnDisconnect)
{
    exec(QStringLiteral("create table t (a int)"));
    exec(QStringLiteral("insert into t values (10), (20), (30)"));
    TMySQLDataset ds;
    prepareQuery(ds, m_server, QStringLiteral("select a from t order by a"));
    ds.Open();
    TField* a = ds.FieldByName(QStringLiteral("a"));
    EXPECT_EQ(ds.RecordCount(), 3);
    // Right after Open the cursor is on the first record, and Bof holds.
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(a->AsInteger(), 10);
    ds.Next();
    const TBookmark second = ds.GetBookmark();
    // RecNo counts from 0: after one Next it is 1, and SetRecNo(2) below lands on the third row,
    // 30.
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(a->AsInteger(), 30);
    ds.Next();
    EXPECT_EQ(a->AsInteger(), 30); // stays on the last record
    // Bookmarks compare by position: the later row gives 1 and the same row gives 0.
    EXPECT_EQ(ds.CompareBookmarks(ds.GetBookmark(), second), 1);
    EXPECT_EQ(ds.CompareBookmarks(second, second), 0);
    ds.GotoBookmark(second);
    EXPECT_EQ(a->AsInteger(), 20);
    ds.Prior();
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(a->AsInteger(), 10);
    ds.SetRecNo(2);
    EXPECT_EQ(a->AsInteger(), 30);
    // Eight bytes of 0x7f point to no row. Such a bookmark is not valid and compares below a valid
    // one, giving -1.
    TBookmark outside(8, '\x7f');
    EXPECT_FALSE(ds.BookmarkValid(outside));
    EXPECT_EQ(ds.CompareBookmarks(outside, second), -1);

    // The same text again does not close; another one does.
    ds.SetSQL(QStringLiteral("select a from t order by a"));
    EXPECT_TRUE(ds.Active());

    // A server that disconnects closes every dataset on it.
    TMySQLDataset second2;
    prepareQuery(second2, m_server, QStringLiteral("select 1"));
    second2.Open();
    // Server Close closes both datasets but leaves them their server, so after the server reopens,
    // ds.Open works without setting it again.
    m_server.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_FALSE(second2.Active());
    m_server.Open();
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
}

// Incremental results arrive in 256-row pieces. While more rows may follow, RecordCount is the
// stored count plus one, so 257; after Last reads to the end it is the true 600.
TEST_F(MySQLDataset, IncrementalFetchReadsAsTheCursorMoves)
{
    exec(QStringLiteral("create table t (a int)"));
    exec(QStringLiteral("insert into t select seq from seq_1_to_600"));
    TMySQLDataset ds;
    ds.SetServer(&m_server);
    ds.SetResultType(rtIncremental);
    ds.SetSQL(QStringLiteral("select a from t order by a"));
    ds.Open();
    // A piece at a time: the first at the open, the next once the cursor reaches its end.
    EXPECT_EQ(ds.StoredRowCount(), 256);
    EXPECT_EQ(ds.RecordCount(), 257); // one more may follow
    // MoveBy(255) lands on row 256, the last of the first piece, without reading more. The
    // following Next needs row 257 and fetches the second piece, giving 512.
    ds.MoveBy(255);
    EXPECT_EQ(ds.StoredRowCount(), 256);
    ds.Next();
    EXPECT_EQ(ds.StoredRowCount(), 512);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("a"))->AsInteger(), 257);
    // The result is read on a connection of its own: the server's stays usable.
    EXPECT_NE(ds.Handle(), m_server.GetHandle());
    // The insert runs on the server's handle while the dataset's result is half read. The
    // statement had already started, so row 601 is not among the 600 rows.
    EXPECT_NO_THROW(m_server.ExecSQL(QStringLiteral("insert into t values (601)")));
    ds.Last();
    EXPECT_TRUE(ds.EndOfRows());
    EXPECT_EQ(ds.RecordCount(), 600);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("a"))->AsInteger(), 600);
    EXPECT_TRUE(ds.Eof());
    ds.Close();
    // Close releases the dataset's own handle.
    EXPECT_EQ(ds.Handle(), nullptr);
}

// Rows nobody will see are not read: read again, the statement is killed from the
// server's connection and the dataset's own connection goes on with the next
// statement; closed, the dataset's connection is cut, which ends the statement.
TEST_F(MySQLDataset, APartlyReadStreamedResultIsStoppedNotReadToItsEnd)
{
    // 200000 rows of 100 bytes each, so the server is still sending when the test stops reading.
    exec(QStringLiteral("create table big (a int primary key, b varchar(100))"));
    exec(QStringLiteral("insert into big select seq, repeat('x', 100) from seq_1_to_200000"));
    TMySQLDataset ds;
    ds.SetServer(&m_server);
    ds.SetResultType(rtIncremental);
    ds.SetSQL(QStringLiteral("select a, b from big order by a"));
    ds.Open();
    for (int i = 0; i < 10; ++i)
        ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("a"))->AsInteger(), 11);
    // Read again from the start, back at the same row, and on from there.
    ds.Refresh();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("a"))->AsInteger(), 11);
    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("a"))->AsInteger(), 12);
    // The thread id of the dataset's own connection, taken before Close cuts it, so the process
    // list can be watched for it.
    const unsigned long thread = m_server.client().threadId(ds.Handle());
    ds.Close();
    TMySQLDataset kills;
    kills.SetServer(&m_server);
    kills.SetSQL(QStringLiteral("show session status like 'Com_kill'"));
    kills.Open();
    // Com_kill is a session counter of the server's connection, which this dataset shares. A value
    // of 1 means one kill went through it, the one from Refresh.
    EXPECT_EQ(kills.Fields(1)->AsString(), QStringLiteral("1"));
    TMySQLDataset running;
    running.SetServer(&m_server);
    running.SetSQL(QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(thread));
    // The cut connection may stay in the process list for a moment. waitUntil polls, reopening
    // running each time, until the count for that id is 0.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        running.Close();
        running.Open();
        return running.Fields(0)->AsInteger() == 0;
    }));
    // The same statement read to its end on its own connection still gives every row.
    ds.Open();
    ds.Last();
    EXPECT_EQ(ds.RecordCount(), 200000);
}

// A whole read that passes its budget asks whether to read on: yes reads every
// row; no keeps the rows read and stops the statement on the server (it reports
// the statement interrupted), so the rest is never read, and the connection goes
// on with the next statement.
TEST_F(MySQLDataset, AReadPastItsBudgetAsksAndNoStopsTheStatement)
{
    // Rows that keep coming for seconds, a few at a time.
    const QString slow = QStringLiteral("select seq, repeat('x', 4000) as pad, sleep(0.01) from seq_1_to_500");
    // A budget of 0 means no budget of that kind. Case one sets 100 rows on a fast query and
    // answers yes, so all 1000 rows are read. Case two sets 8 rows on the slow query and answers
    // no. Case three sets 40000 bytes, about ten 4000-byte pad values, and answers no.
    struct Case {
        qint64 rows;
        qint64 bytes;
        bool readOn;
    };
    for (const Case& c : {Case{100, 0, true}, Case{8, 0, false}, Case{0, 40000, false}}) {
        TMySQLDataset ds;
        prepareQuery(ds, m_server, c.readOn ? QStringLiteral("select seq from seq_1_to_1000") : slow);
        ds.SetReadBudget(c.rows, c.bytes);
        ds.SetAllFieldValues(false); // no statement after the rows: the connection's last word stays
        QList<qint64> asked;
        // Called once the budget is passed, with the rows read so far; the return value decides
        // whether to read on.
        ds.OnLargeResult = [&](qint64 rowsRead) {
            asked << rowsRead;
            return c.readOn;
        };
        ds.Open();
        ASSERT_EQ(asked.size(), 1) << c.rows;
        // A row budget is asked at exactly that many rows. With a byte budget the count depends on
        // row sizes, so it is not checked.
        if (c.rows > 0) {
            EXPECT_EQ(asked.first(), c.rows);
        }
        EXPECT_TRUE(ds.EndOfRows());
        EXPECT_EQ(ds.ResultCut(), !c.readOn);
        if (c.readOn) {
            EXPECT_EQ(ds.RecordCount(), 1000);
            continue;
        }
        // Answered no, the dataset keeps exactly the rows read when it asked and marks the result
        // as cut.
        EXPECT_EQ(ds.RecordCount(), asked.first());
        EXPECT_EQ(m_server.client().errNo(m_server.GetHandle()), 1317u); // interrupted, not read to its end
        ds.Last();
        EXPECT_EQ(ds.FieldByName(QStringLiteral("seq"))->AsInteger(), asked.first());
        TMySQLDataset next;
        // The server's connection answers the next statement normally after the interrupted one.
        prepareQuery(next, m_server, QStringLiteral("select 42"));
        next.Open();
        EXPECT_EQ(next.Fields(0)->AsInteger(), 42);
        ds.Close();
        ds.Open(); // asked again for the next result
        EXPECT_EQ(asked.size(), 2);
    }
}

// The detail reruns its statement whenever the master moves or closes, which OnExecSQL counts: 1
// on open, 2 after master.Next, 3 on master.Close. MasterFields "mid=id" links the detail's mid to
// the master's id.
TEST_F(MySQLDataset, DetailFollowsItsMaster)
{
    exec(QStringLiteral("create table m (id int)"));
    exec(QStringLiteral("create table d (mid int, x int)"));
    exec(QStringLiteral("insert into m values (1), (2)"));
    TMySQLDataset master;
    prepareQuery(master, m_server, QStringLiteral("select id from m order by id"));
    TDataSource source;
    source.SetDataSet(&master);
    TMySQLDataset detail;
    prepareQuery(detail, m_server, QStringLiteral("select mid, x from d"));
    int runs = 0;
    detail.OnExecSQL = [&](TMySQLDatasetBase&, QString&, bool&) { ++runs; };
    detail.SetMasterSource(&source);
    detail.SetMasterFields(QStringLiteral("mid=id"));
    master.Open();
    detail.Open();
    EXPECT_EQ(runs, 1);
    // New detail rows start with the master's key.
    EXPECT_EQ(detail.FindFieldInfo(QStringLiteral("mid"))->DefaultValue, QByteArray("1"));
    master.Next();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(detail.FindFieldInfo(QStringLiteral("mid"))->DefaultValue, QByteArray("2"));
    master.Close();
    EXPECT_EQ(runs, 3);

    TDataSource own;
    own.SetDataSet(&detail);
    // A data source over the detail itself cannot be its master; the setter refuses with "Circular
    // Reference".
    EXPECT_EQ(errorOf([&] { detail.SetMasterSource(&own); }), QStringLiteral("Circular Reference"));
}

// Requery drops the stored rows but keeps the current record's values, so it still reads "before";
// Refresh then shows "after".
TEST_F(MySQLDataset, RequeryKeepsTheShownRecordUntilTheCursorMoves)
{
    exec(QStringLiteral("create table t (a varchar(10))"));
    exec(QStringLiteral("insert into t values ('before')"));
    TMySQLDataset ds;
    prepareQuery(ds, m_server, QStringLiteral("select a from t"));
    ds.Open();
    exec(QStringLiteral("update t set a = 'after'"));
    // The rows read before are gone; the shown record still reads as it was.
    ds.Requery();
    EXPECT_EQ(ds.Fields(0)->AsString(), QStringLiteral("before"));
    ds.Refresh();
    EXPECT_EQ(ds.Fields(0)->AsString(), QStringLiteral("after"));
}

// By default the client and results sets are utf8mb4, and the Cyrillic and euro text comes back
// unchanged; version() matches ServerVersion.
TEST_F(MySQLDataset, TextsTravelInTheConnectionsCharacterSet)
{
    TMySQLDataset ds;
    prepareQuery(ds, m_server,
                 QStringLiteral("select @@character_set_client, @@character_set_results, 'Привет €' as t, version()"));
    ds.Open();
    EXPECT_EQ(ds.Fields(0)->AsString(), QStringLiteral("utf8mb4"));
    EXPECT_EQ(ds.Fields(1)->AsString(), QStringLiteral("utf8mb4"));
    EXPECT_EQ(ds.Fields(2)->AsString(), QStringLiteral("Привет €"));
    EXPECT_EQ(ds.Fields(3)->AsString(), m_server.ServerVersion());

    // Another character set: statements and values travel in it both ways.
    m_server.SetCharacterSet(QStringLiteral("cp1251"));
    ds.Open();
    EXPECT_EQ(ds.Fields(0)->AsString(), QStringLiteral("cp1251"));
    EXPECT_EQ(ds.Fields(2)->AsString(), QStringLiteral("Привет €"));
}

// Fields added before Open are the only ones created, so b gets no field and FieldCount is 2.
// OnCalcFields fills twice for each record: a = 3 on the last row gives 6.
TEST_F(MySQLDataset, CalculatedFieldsAndTheTableModel)
{
    exec(QStringLiteral("create table t (a int, b varchar(5))"));
    exec(QStringLiteral("insert into t values (1, 'x'), (2, null), (3, '')"));
    TMySQLDataset ds;
    prepareQuery(ds, m_server, QStringLiteral("select a, b from t order by a"));
    auto a = std::make_unique<TField>(ftInteger);
    a->SetFieldName(QStringLiteral("a"));
    TField* aField = ds.AddField(std::move(a));
    auto twice = std::make_unique<TField>(ftInteger);
    twice->SetFieldName(QStringLiteral("twice"));
    twice->SetFieldKind(fkCalculated);
    TField* twiceField = ds.AddField(std::move(twice));
    // The captured pointers stay valid because the dataset owns the added fields.
    ds.OnCalcFields = [&](TDataSet&) { twiceField->SetValue(aField->AsInteger() * 2); };
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), 2); // persistent fields only
    ds.Last();
    EXPECT_EQ(twiceField->AsInteger(), 6);
    ds.Close();

    TMySQLDataset plain;
    prepareQuery(plain, m_server, QStringLiteral("select a, b from t order by a"));
    // Built before the dataset opens: the model shows no rows until Open, then follows the
    // dataset.
    DataSetTableModel model(&plain);
    EXPECT_EQ(model.rowCount(), 0);
    plain.Open();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("b"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("x"));
    EXPECT_FALSE(model.data(model.index(1, 1)).isValid());                  // NULL
    EXPECT_EQ(model.data(model.index(2, 1)), QVariant(QStringLiteral(""))); // empty, not NULL
    plain.Close();

    // 600 rows in all, counting the 3 already there.
    exec(QStringLiteral("insert into t select seq + 3, 'y' from seq_1_to_597"));
    plain.SetResultType(rtIncremental);
    plain.Open();
    // Incremental again. The model first shows the 256-row piece and offers more; rows the cursor
    // fetches raise it to 512, and fetchMore reads the rest, giving 600.
    EXPECT_EQ(model.rowCount(), 256);
    ASSERT_TRUE(model.canFetchMore({}));
    plain.MoveBy(256); // rows the cursor fetches are announced
    EXPECT_EQ(model.rowCount(), 512);
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 600);
    EXPECT_FALSE(model.canFetchMore({}));
}

} // namespace
