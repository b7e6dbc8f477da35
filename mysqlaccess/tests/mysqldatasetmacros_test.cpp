/*
 * Checks the exact SQL text a TMySQLDataset builds from its macros, filter and field values by
 * comparing LastSQL with fixed strings, for selects, update, insert, delete, blob writes and a
 * script. Each table case gets its own TableFixture, so no case sees another's posted rows.
 * Further tests cover a detail whose master key is NULL, old and current values read as macros
 * while editing, NULL kept apart from empty text, the default macro list and the hex form of
 * bytes.
 */
#include "datasetfixture.h"
#include "mysqlaccess/mysqlfields.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using namespace mysqlaccess::test;

namespace {

// A table dataset over t(id key, a, b, bin) with two rows.
struct TableFixture {
    // Auto-increment gives the rows id 1 (a=1, b='one') and id 2 (a=2, b NULL); the write cases
    // expect "where (id=1)" because Open leaves the first row current.
    explicit TableFixture(const testsupport::PrivateDb& db)
        : s(db)
    {
        s.exec(QStringLiteral("create table t (id int not null auto_increment primary key, a int, "
                              "b varchar(10), bin blob)"));
        s.exec(QStringLiteral("insert into t (a, b) values (1, 'one'), (2, NULL)"));
        ds.SetServer(&s.server);
        ds.SetTableName(QStringLiteral("t"));
    }
    // Assigning through MacroByName's result changes the dataset's own macro, as later reads of
    // the same macro show.
    void macro(const char* name, const char* value) { ds.MacroByName(QLatin1String(name)).Value = QLatin1String(value); }

    // Declared before ds so the server ds points to is built first and destroyed last.
    ServerOnTempDb s;
    TMySQLDataset ds;
};

TEST(MySQLDatasetMacros, ExpandedStatementsAreExact)
{
    REQUIRE_PRIVATE_DB(db);
    struct Case {
        const char* what;
        std::function<void(TableFixture&)> act;
        const char* expected;
    };
    // Expected texts keep the blanks that empty macros leave, such as the four spaces before ORDER
    // in the first case, so whitespace is compared exactly.
    const Case cases[] = {
        {"default select with only ORDER",
         [](TableFixture& f) {
             f.macro("ORDER", "ORDER BY id");
             f.ds.Open();
         },
         "select * from t    ORDER BY id "},
        {"filter with a WHERE macro",
         [](TableFixture& f) {
             // The expected text shows the filter wrapped in parentheses and put first, with the
             // macro's own WHERE keyword dropped and its condition joined by AND.
             f.macro("WHERE", "WHERE a<5");
             f.ds.SetFilter(QStringLiteral("a>1"));
             f.ds.SetFiltered(true);
             f.ds.Open();
         },
         "select * from t  WHERE (a>1) AND a<5 "},
        {"filter with ORDER",
         [](TableFixture& f) {
             f.macro("ORDER", "ORDER BY a");
             f.ds.SetFilter(QStringLiteral("a>1"));
             f.ds.SetFiltered(true);
             f.ds.Open();
         },
         "select * from t  WHERE (a>1) ORDER BY a "},
        {"update without the filter",
         [](TableFixture& f) {
             // The filter narrows only the select; the update's where clause holds the key alone.
             f.ds.SetFilter(QStringLiteral("a>0"));
             f.ds.SetFiltered(true);
             f.ds.Open();
             f.ds.Edit();
             // The quote is expected back escaped with a backslash.
             f.ds.FieldByName(QStringLiteral("b"))->SetAsString(QStringLiteral("it's"));
             f.ds.Post();
         },
         "update t set b='it\\'s' where (id=1)"},
        {"insert without the filter",
         [](TableFixture& f) {
             f.ds.SetFilter(QStringLiteral("a>0"));
             f.ds.SetFiltered(true);
             f.ds.Open();
             f.ds.Append();
             f.ds.FieldByName(QStringLiteral("a"))->SetAsString(QStringLiteral("7"));
             f.ds.Post();
         },
         "insert into t set a=7"},
        {"delete without the filter",
         [](TableFixture& f) {
             f.ds.SetFilter(QStringLiteral("a>0"));
             f.ds.SetFiltered(true);
             f.ds.Open();
             f.ds.Delete();
         },
         "delete from t where (id=1)"},
        {"blob bytes as hex",
         [](TableFixture& f) {
             // The stream is released before Post in this case and the next.
             f.ds.Open();
             f.ds.Edit();
             auto stream = f.ds.CreateBlobStream(f.ds.FieldByName(QStringLiteral("bin")), bmWrite);
             stream->Write("\x00", 1);
             stream->Write("\xFF", 1);
             stream.reset();
             f.ds.Post();
         },
         "update t set bin=0x00FF where (id=1)"},
        {"empty blob stays empty, not NULL",
         [](TableFixture& f) {
             f.ds.Open();
             f.ds.Edit();
             // Nothing is written, yet the expected value is '' rather than NULL.
             f.ds.CreateBlobStream(f.ds.FieldByName(QStringLiteral("bin")), bmWrite).reset();
             f.ds.Post();
         },
         "update t set bin='' where (id=1)"},
        {"a NUL in a macro value ends the statement",
         [](TableFixture& f) {
             // The NUL ends the expansion: " x" and the blank after the ORDER macro both vanish
             // from the expected text.
             f.ds.MacroByName(QStringLiteral("ORDER")).Value = QStringLiteral("ORDER BY id") + QChar(0) + QStringLiteral(" x");
             f.ds.Open();
         },
         "select * from t    ORDER BY id"},
        {"the same in a script",
         [](TableFixture& f) {
             f.ds.MacroByName(QStringLiteral("ORDER")).Value = QStringLiteral("ORDER BY id") + QChar(0) + QStringLiteral(" x");
             EXPECT_TRUE(f.ds.ExecScript({QStringLiteral("select id from t [ORDER]")}, true, false));
         },
         "select id from t ORDER BY id"},
    };
    for (const Case& c : cases) {
        // A fresh fixture creates the table anew for each case.
        TableFixture f(db);
        c.act(f);
        EXPECT_EQ(f.ds.LastSQL(), QString::fromLatin1(c.expected)) << c.what;
    }
}

TEST(MySQLDatasetMacros, MasterWithoutValueGivesAnEmptyDetail)
{
    REQUIRE_PRIVATE_DB(db);
    ServerOnTempDb s(db);
    s.exec(QStringLiteral("create table m (id int)"));
    s.exec(QStringLiteral("create table d (mid int, x int)"));
    // The only master row has a NULL id, so the detail condition mid=NULL is never true in SQL and
    // no detail row matches.
    s.exec(QStringLiteral("insert into m values (NULL)"));
    s.exec(QStringLiteral("insert into d values (1, 1)"));
    TMySQLDataset master;
    master.SetServer(&s.server);
    master.SetSQL(QStringLiteral("select id from m"));
    TDataSource source;
    source.SetDataSet(&master);
    TMySQLDataset detail;
    detail.SetServer(&s.server);
    detail.SetSQL(QStringLiteral("select mid, x from d"));
    detail.SetMasterSource(&source);
    detail.SetMasterFields(QStringLiteral("mid=id"));
    master.Open();
    detail.Open();
    EXPECT_EQ(detail.LastSQL(), QStringLiteral("select mid, x from d WHERE (mid=NULL) "));
    EXPECT_TRUE(detail.IsEmpty());
}

TEST(MySQLDatasetMacros, OldValuesWhileEditingAndNullKeptApartFromEmpty)
{
    REQUIRE_PRIVATE_DB(db);
    TableFixture f(db);
    f.ds.Open();
    // The $OLD$ prefix reads the value from before the edit; the plain name reads the current one.
    EXPECT_EQ(f.ds.GetMacroValue(QStringLiteral("$OLD$a")), QStringLiteral("1"));
    f.ds.Edit();
    f.ds.FieldByName(QStringLiteral("a"))->SetAsString(QStringLiteral("5"));
    EXPECT_EQ(f.ds.GetMacroValue(QStringLiteral("$OLD$a")), QStringLiteral("1"));
    EXPECT_EQ(f.ds.GetMacroValue(QStringLiteral("a")), QStringLiteral("5"));
    // Only a was changed, so the list holds just that name.
    EXPECT_EQ(f.ds.GetMacroValue(QStringLiteral("$MODIFIED$FIELD$NAMES")), QStringLiteral("a"));
    f.ds.Cancel();
    f.ds.Next();
    // Row 2: b is NULL; an empty text is a value.
    EXPECT_EQ(f.ds.GetMacroValue(QStringLiteral("b")), QStringLiteral("NULL"));
    // NULL columns appear as IS NULL conditions, never as =NULL.
    EXPECT_EQ(f.ds.GetMacroValue(QStringLiteral("$OLD$FIELDS&VALUES")),
              QStringLiteral("(id=2) AND (a=2) AND (b IS NULL) AND (bin IS NULL)"));
    f.ds.Edit();
    f.ds.FieldByName(QStringLiteral("b"))->SetAsString(QString());
    // An empty string gives the quoted empty text, while the NULL of row 2 gave NULL.
    EXPECT_EQ(f.ds.GetMacroValue(QStringLiteral("b")), QStringLiteral("''"));
    f.ds.Post();
    EXPECT_EQ(f.ds.LastSQL(), QStringLiteral("update t set b='' where (id=2)"));
}

TEST(MySQLDatasetMacros, MacroListsAndTheirValues)
{
    // No server is set; the nine default macros are checked in their order.
    TMySQLDataset ds;
    QStringList names;
    for (int i = 0; i < ds.Macros().Count(); ++i)
        names << ds.Macros().Items(i).Name;
    EXPECT_EQ(names,
              QStringList({"$FIELDS", "$TABLENAME", "JOIN", "WHERE", "GROUPBY", "ORDER", "LIMIT", "$MODIFIED$FIELDS&VALUES",
                           "$PRIMARYFIELDS&VALUES"}));
    ds.MacroByName(QStringLiteral("ORDER")).Value = QStringLiteral("ORDER BY a");
    EXPECT_EQ(errorOf([&] { ds.MacroByName(QStringLiteral("NOPE")); }), QStringLiteral("Parameter 'NOPE' not found"));
    // The macro list is rebuilt from the new statement: KEEP appears and ORDER's value is cleared.
    ds.SetSQLBatch(QStringList{QStringLiteral("delete from x where [KEEP]")});
    EXPECT_TRUE(ds.Macros().FindMacro(QStringLiteral("KEEP")));
    EXPECT_TRUE(ds.MacroByName(QStringLiteral("ORDER")).Value.isEmpty());

    // The semicolon is read back as a comma.
    ds.SetMacroDel(QStringLiteral("<<;>>"));
    EXPECT_EQ(ds.MacroDel(), QStringLiteral("<<,>>"));
    EXPECT_EQ(BinaryToHex("\x00\xFF\x10", 3), QStringLiteral("0x00FF10"));
    // Zero bytes give NULL, not 0x.
    EXPECT_EQ(BinaryToHex("", 0), QStringLiteral("NULL"));
}

} // namespace
