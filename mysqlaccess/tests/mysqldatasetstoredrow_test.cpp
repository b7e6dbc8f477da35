// After a write of a shown row the grid shows what the table stored, not what was
// typed: out of strict mode the server cuts, clamps and zeroes values; defaults,
// triggers, ON UPDATE and AUTO_INCREMENT fill in what was not typed. Every column
// kind is typed, posted, and the row shown compared byte for byte with the same
// row read afresh.
#include "datasetfixture.h"
#include "testsupport/qtprinters.h"
#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

#include <utility>

using namespace mysqlaccess;
using namespace mysqlaccess::test;

namespace {

struct Typed {
    const char* column;
    QByteArray value; // as the user typed it (bytes for the binary kinds)
};

class StoredRowTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        configure(m_server, db());
        m_server.SetDatabaseName(databaseName());
        m_server.Open();
        m_server.ExecSQL(QStringLiteral("set session sql_mode = ''"));
        m_server.ExecSQL(QStringLiteral(
            "create table k (id int not null auto_increment primary key, ti tinyint, tu tinyint unsigned, bi bigint, bu bigint "
            "unsigned, "
            "de decimal(6,2), fl float, db double, bt bit(5), en enum('a','b'), st set('x','y'), d date, "
            "dt datetime(3), ts timestamp(6) null, tm time, vc varchar(3) charset utf8mb4, l1 varchar(3) charset latin1, "
            "ch char(4), tx text, bn binary(3), vb varbinary(3), bl tinyblob, js json, df int default 42, "
            "tr varchar(20), up timestamp null default null on update current_timestamp) engine=InnoDB"));
        m_server.ExecSQL(QStringLiteral("create trigger k_typed before insert on k for each row "
                                        "set new.tr = concat('by trigger ', ifnull(new.vc, '-'))"));
        m_server.ExecSQL(QStringLiteral("insert into k (vc) values ('one')"));
    }

    void openOver(TMySQLDataset& ds, const QString& table)
    {
        ds.SetServer(&m_server);
        ds.SetTableName(table);
        ds.Open();
    }

    void type(TMySQLDataset& ds, const std::vector<Typed>& values)
    {
        for (const Typed& typed : values) {
            TField* field = ds.FieldByName(QString::fromLatin1(typed.column));
            if (ds.IsBinaryField(field))
                field->SetValue(typed.value);
            else
                field->SetAsString(QString::fromUtf8(typed.value));
        }
    }

    // Every column of the row shown against the same row read afresh, as bytes.
    void expectShownAsStored(TMySQLDataset& ds)
    {
        const QString id = ds.FieldByName(QStringLiteral("id"))->AsString();
        TMySQLDataset fresh;
        fresh.SetServer(&m_server);
        fresh.SetTableName(ds.TableName());
        // Read as the shown row was: a FLOAT as its exact double.
        fresh.SetSQL(QStringLiteral("select [$FIELDS] from %1 where id=%2").arg(ds.TableName(), id));
        fresh.Open();
        ASSERT_EQ(fresh.RecordCount(), 1) << "no stored row has the id shown, " << qPrintable(id);
        for (int i = 0; i < ds.FieldCount(); ++i) {
            QByteArray shown, stored;
            const bool shownValue = ds.GetRawFieldData(ds.Fields(i), &shown);
            const bool storedValue = fresh.GetRawFieldData(fresh.Fields(i), &stored);
            EXPECT_EQ(shownValue, storedValue) << qPrintable(ds.Fields(i)->FieldName());
            EXPECT_EQ(shown.toHex(), stored.toHex()) << qPrintable(ds.Fields(i)->FieldName());
        }
    }

    QStringList takeLines() { return std::exchange(m_ui.lines, {}); }

    testsupport::ScriptedUi m_ui;
    testsupport::TestAccess m_access{m_ui};
    TMySQLServer m_server{m_access};
};

// Values the server stores otherwise than typed, one or more per column kind.
const std::vector<Typed> kChanged = {
    {"ti", "300"},
    {"tu", "-5"},
    {"bi", "-9223372036854775808"},
    {"bu", "18446744073709551615"},
    {"de", "12345.678"},
    {"fl", "0.1"},
    {"db", "0.30000000000000004"},
    {"bt", QByteArray("\xff", 1)},
    {"en", "c"},
    {"st", "x,z"},
    {"d", "2026-02-30"},
    {"dt", "2026-01-02 03:04:05.6789"},
    {"ts", "2026-01-02 03:04:05.1234567"},
    {"tm", "838:59:60"},
    {"vc", "ABCDEFG"},
    {"l1", "\xce\xa9\xc3\x84xyz"}, // Greek Omega is no latin1 character
    {"ch", "ab  "},
    {"tx", "text"},
    {"bn", "ab"},
    {"vb", "abcd"},
    {"bl", QByteArray("\x00\x01\x02", 3)},
    {"js", "{\"a\":  1}"},
};

} // namespace

TEST_F(StoredRowTest, ANewRowAndAnEditShowWhatTheTableStored)
{
    TMySQLDataset ds;
    openOver(ds, QStringLiteral("k"));

    ds.Append();
    type(ds, kChanged);
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("2"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("vc"))->AsString(), QStringLiteral("ABC"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("df"))->AsString(), QStringLiteral("42"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("tr"))->AsString(), QStringLiteral("by trigger ABC"));
    expectShownAsStored(ds);

    // Another new row, every value as typed but for what the trigger and the
    // defaults set; then an edit of every column of the first.
    ds.Append();
    type(ds, {{"vc", "ok"}});
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("3"));
    expectShownAsStored(ds);

    ds.First();
    ds.Edit();
    type(ds, kChanged);
    type(ds, {{"ti", "-300"}, {"vc", "XYZW"}, {"d", "2026-13-01"}});
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ti"))->AsString(), QStringLiteral("-128"));
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("up"))->IsNull()); // set ON UPDATE
    expectShownAsStored(ds);
    // The warnings are told besides; nothing else.
    for (const QString& line : takeLines())
        EXPECT_TRUE(line.contains(QStringLiteral("The server changed"))) << qPrintable(line);
}

// A trigger that moves the key leaves no row under the key written: the grid says
// so instead of showing the typed row as if it were stored.
TEST_F(StoredRowTest, ARowWhoseKeyATriggerChangedIsToldNotGuessed)
{
    m_server.ExecSQL(QStringLiteral("create table mk (id int not null primary key, v varchar(5))"));
    m_server.ExecSQL(QStringLiteral("create trigger mk_moves before insert on mk for each row set new.id = new.id + 100"));
    TMySQLDataset ds;
    openOver(ds, QStringLiteral("mk"));
    ds.Append();
    type(ds, {{"id", "1"}, {"v", "a"}});
    ds.Post();
    const QStringList lines = takeLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("cannot be read back: no row of mk holds the key it was written with")))
        << qPrintable(lines[0]);
}

// A table without a key is found again by every value written; one the server
// changed cannot be, and is told.
TEST_F(StoredRowTest, AKeylessRowIsReadBackByItsValues)
{
    m_server.ExecSQL(QStringLiteral("create table nk (a int, v varchar(3))"));
    m_server.ExecSQL(QStringLiteral("insert into nk values (1, 'abc')"));
    TMySQLDataset ds;
    openOver(ds, QStringLiteral("nk"));
    ds.Edit();
    type(ds, {{"a", "2"}});
    ds.Post();
    EXPECT_EQ(takeLines(), QStringList());
    ds.Edit();
    type(ds, {{"v", "ABCD"}});
    ds.Post();
    const QStringList lines = takeLines();
    ASSERT_EQ(lines.size(), 2) << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("cannot be read back"))) << qPrintable(lines[1]);
}

// A value longer than its column goes to the server whole: in strict mode it is
// refused and nothing is stored; otherwise the server cuts it and says so. Cut
// before it was sent, it would be stored cut with no word to anyone.
TEST_F(StoredRowTest, AValueLongerThanItsColumnIsJudgedByTheServerAndTold)
{
    const std::vector<Typed> tooLong = {{"l1", "abcd"}, {"vb", "abcd"}, {"bn", "abcd"}};
    m_server.ExecSQL(QStringLiteral("set session sql_mode = 'STRICT_ALL_TABLES'"));
    for (const Typed& value : tooLong) {
        SCOPED_TRACE(value.column);
        TMySQLDataset ds;
        openOver(ds, QStringLiteral("k"));
        ds.Append();
        type(ds, {value});
        EXPECT_TRUE(errorOf([&] { ds.Post(); }).contains(QStringLiteral("1406"))) << "refused as too long";
        ds.Cancel();
    }
    TMySQLDataset count;
    count.SetServer(&m_server);
    count.SetSQL(QStringLiteral("select count(*) from k"));
    count.Open();
    EXPECT_EQ(count.Fields(0)->AsString(), QStringLiteral("1"));

    m_server.ExecSQL(QStringLiteral("set session sql_mode = ''"));
    TMySQLDataset ds;
    openOver(ds, QStringLiteral("k"));
    ds.Append();
    type(ds, tooLong);
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("l1"))->AsString(), QStringLiteral("abc"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("vb"))->AsBytes(), QByteArray("abc"));
    const QStringList lines = takeLines();
    ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("The server changed 3 values"))) << qPrintable(lines[0]);
}
