// A result row's edit or delete reaches exactly the table row it shows, named by
// that table's whole key under the server's own column names, or changes nothing
// and says why; every row of the table is read back as hex() before and after.
#include "datasetfixture.h"
#include "testsupport/qtprinters.h"
#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using namespace mysqlaccess::test;

namespace {

struct Shape {
    const char* name;
    QStringList setup;
    const char* table;             // whose rows are compared
    const char* select;            // as the SQL window runs it
    int row;                       // the row shown, from 0
    const char* field;             // edited, to "7"
    const char* shownHex;          // the table row it stands for, hex of each column joined by '|'
    const char* editedHex;         // that row after the edit; null: nothing may change
    const char* refusal;           // part of the reason told when nothing may change
    const char* window = nullptr;  // a table window over this table or view instead
    const char* charset = nullptr; // the connection's, when not the default
};

// Every column of the table, its invisible ones too, as hex, one text per row.
QStringList tableHexRows(TMySQLServer& server, const QString& table)
{
    TMySQLDataset columns;
    columns.SetServer(&server);
    // Numbers as their exact text (hex() of one is of its integer part), a moment as
    // the instant it stores (its text repeats in the hour the clocks go back).
    columns.SetSQL(QStringLiteral("select group_concat(concat('ifnull(', case when DATA_TYPE in ('float', 'double') then "
                                  "concat('`', COLUMN_NAME, '`*1e0') when DATA_TYPE = 'decimal' then concat('`', "
                                  "COLUMN_NAME, '`') when DATA_TYPE = 'timestamp' then concat('unix_timestamp(`', "
                                  "COLUMN_NAME, '`)') else concat('hex(`', COLUMN_NAME, '`)') end, ', ''NULL'')') order by "
                                  "ORDINAL_POSITION) from information_schema.COLUMNS where TABLE_SCHEMA=database() and "
                                  "TABLE_NAME='%1'")
                       .arg(table));
    columns.Open();
    TMySQLDataset rows;
    rows.SetServer(&server);
    rows.SetSQL(QStringLiteral("select concat_ws('|', %1) from `%2`").arg(columns.Fields(0)->AsString(), table));
    rows.Open();
    QStringList out;
    for (; !rows.Eof(); rows.Next())
        out << rows.Fields(0)->AsString();
    out.sort();
    return out;
}

struct ShapeRun {
    ShapeRun(const testsupport::PrivateDb& db, const Shape& shape)
        : access(ui)
        , temp(db)
    {
        configure(server, db);
        server.SetDatabaseName(temp.name());
        if (shape.charset)
            server.SetCharacterSet(QString::fromLatin1(shape.charset));
        server.Open();
        for (const QString& statement : shape.setup)
            server.ExecSQL(statement);
        ds.SetServer(&server);
        if (!shape.window) {
            // As the SQL window sets its result up.
            ds.SetMacroDel(QStringLiteral("[,]"));
            ds.SetSQL(QString::fromLatin1(shape.select));
            ds.SetSQLUpdate({QStringLiteral("update [TABLENAME] set [$MODIFIED$FIELDS&VALUES] where [$PRIMARYFIELDS&VALUES]")});
            ds.SetSQLDelete({QStringLiteral("delete from [TABLENAME] where [$PRIMARYFIELDS&VALUES]")});
            ds.Open();
            ds.MacroByName(QStringLiteral("TABLENAME")).Value = ds.WriteTable();
        } else {
            ds.SetTableName(QString::fromLatin1(shape.window));
            ds.Open();
        }
        ds.First();
        for (int i = 0; i < shape.row; ++i)
            ds.Next();
    }

    testsupport::ScriptedUi ui;
    testsupport::TestAccess access;
    testsupport::TempDatabase temp;
    TMySQLServer server{access};
    TMySQLDataset ds;
};

// Three moments of the night Europe/London's clocks go back: the first two show
// alike, 01:30, and an edit of the second once changed the first.
const QStringList kClockChange
    = {"set time_zone = '+00:00'", "create table tk (ts timestamp primary key, v int)",
       "insert into tk values ('2026-10-25 00:30:00', 1), ('2026-10-25 01:30:00', 1), ('2026-10-25 03:00:00', 1)",
       "set time_zone = 'Europe/London'"};

// A real table beside one the statement derives from another under its name.
const QStringList kNamesakes
    = {"create table t1 (id int primary key, v varchar(3))", "create table t2 (id int primary key, v varchar(3))",
       "insert into t1 values (1, 'a')", "insert into t2 values (1, 'b')"};

// Text keys a latin1 connection shows with '?' for each Cyrillic letter: 'абв'
// shows as '???', as the row that holds '???' does, and an edit of the first once
// changed the second.
const QStringList kQuestionMarks = {"create table ku (k varchar(5) character set utf8mb4 primary key, v int)",
                                    "insert into ku values (_utf8mb4 X'D0B0D0B1D0B2', 1), (X'3F3F3F', 2)"};
const QStringList kOneShownWithMarks = {"create table ku (k varchar(5) character set utf8mb4 primary key, v int)",
                                        "insert into ku values (_utf8mb4 X'D0B0D0B1D0B2', 1), ('abc', 2)",
                                        "insert into ku values (_utf8mb4 X'D18F5F2521', 3), (_utf8mb4 X'D18F5F2522', 4)"};

const Shape kShapes[] = {
    {"part of a composite key",
     {"create table cp (a int, b int, c varchar(3), primary key (a, b))", "insert into cp values (1, 1, 'x'), (1, 2, 'y')"},
     "cp",
     "select a, c from cp order by a, c",
     0,
     "c",
     "1|1|78",
     nullptr,
     "does not hold the whole key of cp (a, b)"},
    {"the whole composite key",
     {"create table cp (a int, b int, c varchar(3), primary key (a, b))", "insert into cp values (1, 1, 'x'), (1, 2, 'y')"},
     "cp",
     "select c, b, a from cp order by b",
     1,
     "c",
     "1|2|79",
     "1|2|37",
     nullptr},
    {"a group",
     {"create table g (id int, seq int, primary key (id, seq))", "insert into g values (1, 1), (1, 2), (2, 1)"},
     "g",
     "select id, count(*) as n from g group by id",
     0,
     "id",
     "1|1",
     nullptr,
     "does not hold the whole key of g (id, seq)"},
    {"aliases swapped",
     {"create table sw (k varchar(3) primary key, v varchar(3))", "insert into sw values ('a', 'b'), ('b', 'a')"},
     "sw",
     "select v as k, k as v from sw order by sw.k",
     0,
     "k",
     "61|62",
     "61|37",
     nullptr},
    {"two tables",
     {"create table t (id int primary key, v int)", "create table u (id int primary key, w int)", "insert into t values (1, 1)",
      "insert into u values (1, 2)"},
     "t",
     "select t.id, t.v, u.w from t join u on u.id = t.id",
     0,
     "v",
     "1|1",
     nullptr,
     "come from 2 tables"},
    {"an expression over the key",
     {"create table t (id int primary key, v int)", "insert into t values (1, 1), (2, 1)"},
     "t",
     "select id + 0 as id, v from t order by id",
     0,
     "v",
     "1|1",
     nullptr,
     "does not hold the whole key of t (id)"},
    {"a unique key over a NULL-able column",
     {"create table nu (u int unique, v int)", "insert into nu values (1, 1), (null, 1)"},
     "nu",
     "select u, v from nu order by u",
     1,
     "v",
     "1|1",
     nullptr,
     "nu has no primary key"},
    {"a unique key over NOT NULL columns",
     {"create table nn (u int not null unique, v int)", "insert into nn values (1, 1), (2, 1)"},
     "nn",
     "select v, u from nn order by u",
     1,
     "v",
     "2|1",
     "2|7",
     nullptr},
    {"a join view with its key repeated",
     {"create table t (id int primary key, v int)", "create table u (tid int, w int)", "insert into t values (1, 1)",
      "insert into u values (1, 5), (1, 5)", "create view jv as select t.id, u.w from t join u on u.tid = t.id"},
     "u",
     nullptr,
     0,
     "w",
     "1|5",
     nullptr,
     "2 rows of jv match",
     "jv"},
    {"an invisible key",
     {"create table iv (id int auto_increment invisible primary key, v int)", "insert into iv (v) values (1), (1), (1)"},
     "iv",
     nullptr,
     1,
     "v",
     "2|1",
     "2|7",
     nullptr,
     "iv"},
    {"text of a case-blind key with trailing blanks",
     {"create table kt (k varchar(5) collate utf8mb4_general_nopad_ci primary key, v int)",
      "insert into kt values ('a', 1), ('a ', 1)"},
     "kt",
     "select k, v from kt order by hex(k)",
     1,
     "v",
     "6120|1",
     "6120|7",
     nullptr},
    {"a FLOAT key shown with six digits",
     {"create table kf (k float primary key, v int)", "insert into kf values (0.1, 1), (0.1000001, 1)"},
     "kf",
     "select k, v from kf order by k",
     1,
     "v",
     "0.10000009834766388|1",
     nullptr,
     "2 rows of kf match"},
    {"a FLOAT key read whole",
     {"create table kf (k float primary key, v int)", "insert into kf values (0.1, 1), (0.1000001, 1)"},
     "kf",
     nullptr,
     1,
     "v",
     "0.10000009834766388|1",
     "0.10000009834766388|7",
     nullptr,
     "kf"},
    {"a DECIMAL key",
     {"create table kd (k decimal(30, 10) primary key, v int)",
      "insert into kd values (12345678901234567890.0000000001, 1), (12345678901234567890.0000000002, 1)"},
     "kd",
     "select k, v from kd order by k",
     0,
     "v",
     "12345678901234567890.0000000001|1",
     "12345678901234567890.0000000001|7",
     nullptr},
    {"a BIT key",
     {"create table kb (k bit(10) primary key, v int)", "insert into kb values (b'101', 1), (b'1010101010', 1)"},
     "kb",
     "select k, v from kb order by k",
     1,
     "v",
     "2AA|1",
     "2AA|7",
     nullptr},
    {"a BINARY key",
     {"create table kn (k binary(4) primary key, v int)", "insert into kn values ('ab', 1), ('ab ', 1)"},
     "kn",
     "select k, v from kn order by k",
     1,
     "v",
     "61622000|1",
     "61622000|7",
     nullptr},
    {"a TIMESTAMP key in the hour the clocks go back", kClockChange, "tk", "select ts, v from tk order by ts", 1, "v",
     "1792891800|1", nullptr, "2 rows of tk match"},
    {"a derived table named as a table", kNamesakes, "t1", "select * from (select id, v from t2) as t1", 0, "v", "1|61", nullptr,
     "t1 is a table the statement makes itself"},
    {"a WITH query named as a table", kNamesakes, "t1", "with t1 as (select id, v from t2) select * from t1", 0, "v", "1|61",
     nullptr, "t1 is a table the statement makes itself"},
    {"a derived table the server filled itself", kNamesakes, "t2", "select * from (select id, v from t2 limit 5) as x", 0, "v",
     "1|62", nullptr, "t2 is a table the statement makes itself"},
    {"a text key shown as ??? beside the row that holds ???", kQuestionMarks, "ku", "select k, v from ku order by v", 0, "v",
     "D0B0D0B1D0B2|1", nullptr, "2 rows of ku match", nullptr, "latin1"},
    {"the row that holds ??? beside a text key shown so", kQuestionMarks, "ku", "select k, v from ku order by v", 1, "v",
     "3F3F3F|2", nullptr, "2 rows of ku match", nullptr, "latin1"},
    {"a text key shown as ??? alone", kOneShownWithMarks, "ku", "select k, v from ku order by v", 0, "v", "D0B0D0B1D0B2|1",
     "D0B0D0B1D0B2|7", nullptr, nullptr, "latin1"},
    {"a text key shown with ? among characters LIKE reads", kOneShownWithMarks, "ku", "select k, v from ku order by v", 2, "v",
     "D18F5F2521|3", "D18F5F2521|7", nullptr, nullptr, "latin1"},
    {"a text key shown with ? in a table window", kOneShownWithMarks, "ku", nullptr, 1, "v", "D0B0D0B1D0B2|1", "D0B0D0B1D0B2|7",
     nullptr, "ku", "latin1"},
    {"texts in another set than the connection reads", kQuestionMarks + QStringList{"set names latin1"}, "ku",
     "select k, v from ku order by v", 0, "v", "D0B0D0B1D0B2|1", nullptr,
     "k comes in the character set latin1, but the connection's texts are read and written as utf8mb4"},
    {"a TIMESTAMP key after the clocks went back", kClockChange, "tk", "select ts, v from tk order by ts", 2, "v", "1792897200|1",
     "1792897200|7", nullptr},
};

TEST(RowTarget, AnEditOrDeleteReachesExactlyTheRowShownOrNothingAndSaysWhy)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb zones(db);
    loadZone(db, zones.server, QStringLiteral("Europe/London"));
    for (const Shape& shape : kShapes) {
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(std::string(shape.name) + (deleting ? ", delete" : ", edit"));
            ShapeRun run(db, shape);
            const QString table = QString::fromLatin1(shape.table);
            const QStringList before = tableHexRows(run.server, table);
            ASSERT_TRUE(before.contains(QString::fromLatin1(shape.shownHex))) << qPrintable(before.join(QLatin1Char(' ')));
            const QString error = errorOf([&] {
                if (deleting) {
                    run.ds.Delete();
                } else {
                    run.ds.Edit();
                    run.ds.FieldByName(QString::fromLatin1(shape.field))->SetAsString(QStringLiteral("7"));
                    run.ds.Post();
                }
            });
            QStringList expected = before;
            if (shape.editedHex) {
                EXPECT_EQ(error, QStringLiteral("<no error>"));
                const qsizetype at = expected.indexOf(QString::fromLatin1(shape.shownHex));
                if (deleting)
                    expected.removeAt(at);
                else
                    expected[at] = QString::fromLatin1(shape.editedHex);
                expected.sort();
            } else {
                EXPECT_TRUE(error.contains(QString::fromLatin1(shape.refusal))) << qPrintable(error);
            }
            EXPECT_EQ(tableHexRows(run.server, table), expected) << qPrintable(run.ds.LastSQL());
        }
    }
}

// A result that cannot name its rows says so before any edit, in one sentence.
TEST(RowTarget, AResultThatCannotNameItsRowsSaysWhyAtOnce)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb zones(db);
    loadZone(db, zones.server, QStringLiteral("Europe/London"));
    for (const Shape& shape : kShapes) {
        if (shape.window)
            continue;
        SCOPED_TRACE(shape.name);
        ShapeRun run(db, shape);
        const QString refusal = run.ds.WriteRefusal();
        const bool dynamic = shape.editedHex || QString::fromLatin1(shape.refusal).contains(QLatin1String(" match"));
        if (dynamic) {
            EXPECT_EQ(refusal, QString());
            continue;
        }
        EXPECT_TRUE(refusal.contains(QString::fromLatin1(shape.refusal))) << qPrintable(refusal);
        EXPECT_TRUE(refusal.endsWith(QLatin1Char('.')) && refusal.count(QLatin1String(". ")) == 0) << qPrintable(refusal);
    }
}

} // namespace

// A table of another database with the name of one of the connection's is written
// in the database its columns name; read through a derived table, in none.
TEST(RowTarget, ATableOfAnotherDatabaseIsWrittenThereOnly)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb own(db);
    testsupport::TempDatabase other(db);
    const QString otherName = own.server.QuoteName(other.name());
    own.exec(QStringLiteral("create table t1 (id int primary key, v varchar(3))"));
    own.exec(QStringLiteral("insert into t1 values (1, 'a')"));
    own.exec(QStringLiteral("create table %1.t1 (id int primary key, v varchar(3))").arg(otherName));
    own.exec(QStringLiteral("insert into %1.t1 values (1, 'o')").arg(otherName));
    const auto values = [&] {
        TMySQLDataset both;
        both.SetServer(&own.server);
        both.SetSQL(QStringLiteral("select concat((select v from t1), '|', (select v from %1.t1))").arg(otherName));
        both.Open();
        return both.Fields(0)->AsString();
    };
    struct Case {
        QString select;
        QString refusal; // empty: the other database's row is written
    };
    const Case cases[] = {
        {QStringLiteral("select * from %1.t1").arg(otherName), {}},
        {QStringLiteral("select * from (select id, v from %1.t1) as t1").arg(otherName),
         QStringLiteral("t1 is a table the statement makes itself")},
        {QStringLiteral("select * from (select id, v from %1.t1 limit 1) as t1").arg(otherName),
         QStringLiteral("t1 is a table the statement makes itself")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select.toStdString());
        TMySQLDataset ds;
        ds.SetServer(&own.server);
        ds.SetMacroDel(QStringLiteral("[,]"));
        ds.SetSQL(c.select);
        ds.SetSQLUpdate({QStringLiteral("update [TABLENAME] set [$MODIFIED$FIELDS&VALUES] where [$PRIMARYFIELDS&VALUES]")});
        ds.Open();
        EXPECT_TRUE(ds.WriteRefusal().contains(c.refusal)) << qPrintable(ds.WriteRefusal());
        ds.MacroByName(QStringLiteral("TABLENAME")).Value = ds.WriteTable();
        const QString error = errorOf([&] {
            ds.Edit();
            ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("7"));
            ds.Post();
        });
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(error, QStringLiteral("<no error>"));
            EXPECT_EQ(values(), QStringLiteral("a|7"));
            own.exec(QStringLiteral("update %1.t1 set v = 'o'").arg(otherName));
        } else {
            EXPECT_TRUE(error.contains(c.refusal)) << qPrintable(error);
            EXPECT_EQ(values(), QStringLiteral("a|o"));
        }
    }
}

// A value typed with a character the connection's set lacks is refused whole, the
// character named, instead of reaching the table as '?'.
TEST(RowTarget, ATypedCharacterTheConnectionCannotCarryIsRefused)
{
    REQUIRE_PRIVATE_DB(db);
    struct Case {
        const char* charset;
        QString typed;
        QString named;
    } const cases[] = {
        {"latin1", QStringLiteral("caf\u00e9 \u0436"), QStringLiteral("'\u0436'")},
        {"cp1251", QStringLiteral("\u0436 \U0001F600"), QStringLiteral("'\U0001F600'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        ServerOnTempDb s(db);
        s.exec(QStringLiteral("create table tv (id int primary key, v varchar(9) character set utf8mb4)"));
        s.exec(QStringLiteral("insert into tv values (1, 'a')"));
        s.server.SetCharacterSet(QString::fromLatin1(c.charset));
        s.server.Open();
        TMySQLDataset ds;
        ds.SetServer(&s.server);
        ds.SetTableName(QStringLiteral("tv"));
        ds.Open();
        QString error = QStringLiteral("<no error>");
        try {
            ds.Edit();
            ds.FieldByName(QStringLiteral("v"))->SetAsString(c.typed);
            ds.Post();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(error.contains(c.named) && error.contains(QLatin1String(c.charset))) << qPrintable(error);
        TMySQLDataset stored;
        stored.SetServer(&s.server);
        stored.SetSQL(QStringLiteral("select hex(v) from tv"));
        stored.Open();
        EXPECT_EQ(stored.Fields(0)->AsString(), QStringLiteral("61"));
    }
}
