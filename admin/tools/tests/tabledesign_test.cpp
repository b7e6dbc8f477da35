/*
 * Tests TableDesign, the row model behind the table designer. Fields and indexes are editable rows
 * with a change status, and FillBuilder turns them into a TAdmAlterTable's lists of changed, added
 * and dropped columns and indexes, or into a full column list for Save As. The first two tests run
 * in memory. The others need a private server: a table is loaded into the design, edited step by
 * step and altered through the builder. The server's SHOW CREATE TABLE then shows that unseen
 * attributes survive, and that renames and drops match what the server's own ALTER TABLE does,
 * refusals included.
 */
#include "admin/tools/tabledesign.h"

#include "mysqlaccess/model/admaltertable.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/names/mysqlnames.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quarim::tabledesign;
using namespace mysqlaccess;

namespace {

// Builds a row as loaded from the server, with OldName equal to Name and status unchanged, so the
// builder gets nothing for it unless it is edited.
FieldRow existing(const char* name, const char* type)
{
    FieldRow row;
    row.Name = QString::fromLatin1(name);
    row.OldName = row.Name;
    row.Type = QString::fromLatin1(type);
    row.ChangeStatus = csUnchanged;
    return row;
}

// Builds an index row. Name ties the rows of one stored index together, DisplayName may be empty,
// and status is csUnchanged for loaded rows or csNew for added ones.
IndexRow indexRow(const char* name, const char* display, const char* type, const char* field, int status)
{
    IndexRow row;
    row.Name = QString::fromLatin1(name);
    row.DisplayName = QString::fromLatin1(display);
    row.Type = QString::fromLatin1(type);
    row.FieldName = QString::fromLatin1(field);
    row.ChangeStatus = status;
    return row;
}

} // namespace

TEST(TableDesign, RowsBecomeTheBuildersInputs)
{
    TableDesign design;
    design.Fields = {existing("id", "int"), existing("name", "varchar"), existing("old", "text")};
    design.Indexes = {indexRow("PRIMARY", "PRIMARY", "Primary Key", "id", csUnchanged),
                      indexRow("ab", "ab", "Normal", "name", csUnchanged), indexRow("ab", "", "Normal", "old", csUnchanged)};
    // Rename an existing column, add one after it, add and delete another, drop one.
    design.Fields[1].Name = QStringLiteral("title");
    // The edit is reported after the name is set, so the row carries both "name" and "title" into
    // ChangeFields.
    design.FieldEdited(1);
    // InsertField returns the new row's index. Placed at 2, the row follows title, and the builder
    // later positions the column after it.
    const int added = design.InsertField(2);
    design.Fields[size_t(added)].Name = QStringLiteral("born");
    design.Fields[size_t(added)].Type = QStringLiteral("date");
    // A row added and deleted again is just removed and leaves nothing in DeletedFields. The
    // insert has moved "old" to row 3.
    const int scratch = design.AppendField();
    design.DeleteField(scratch);
    design.DeleteField(3); // "old"
    ASSERT_EQ(design.DeletedFields.size(), 1u);

    // Deleting any row of an existing index drops it once, with all its rows.
    design.DeleteIndex(2);
    EXPECT_EQ(design.DroppedIndexes, QStringList{QStringLiteral("ab")});
    EXPECT_EQ(design.Indexes.size(), 1u);
    // Two unnamed new indexes (unnamed rows that follow a new row are its further
    // columns), the second over two columns, and one named.
    design.Indexes.insert(design.Indexes.begin(), indexRow("", "", "Unique", "title", csNew));
    // After the front insert the order is Unique title, PRIMARY, then this row. It follows an
    // existing row, so it starts an index of its own, and the next unnamed row, following a new
    // one, becomes its second column.
    design.Indexes.push_back(indexRow("", "", "", "born", csNew));
    design.Indexes.push_back(indexRow("", "", "", "title", csNew));
    design.Indexes.push_back(indexRow("", "by born", "Normal", "born", csNew));

    TAdmTable table;
    table.Name = QStringLiteral("t");
    TAdmAlterTable builder(&table);
    TableOptions options;
    options.TableType = QStringLiteral("MyISAM");
    options.Checksum = true;
    // With saveAs false only changed rows become builder entries. A true Checksum becomes "1", and
    // options left unset stay empty or absent.
    design.FillBuilder(builder, false, options, table);

    ASSERT_EQ(builder.ChangeFields.Count(), 1);
    EXPECT_EQ(builder.ChangeFields.GetItem(0)->OldName, QStringLiteral("name"));
    EXPECT_EQ(builder.ChangeFields.GetItem(0)->Name, QStringLiteral("title"));
    ASSERT_EQ(builder.AddFields.Count(), 1);
    EXPECT_EQ(builder.AddFields.GetItem(0)->Name, QStringLiteral("born"));
    EXPECT_EQ(builder.AddFields.GetItem(0)->Position, QStringLiteral("title"));
    EXPECT_EQ(builder.AddFields.GetItem(0)->TypeClass, tcDateTime);
    ASSERT_EQ(builder.DropFields.Count(), 1);
    EXPECT_EQ(builder.DropFields.GetItem(0)->OldName, QStringLiteral("old"));

    ASSERT_EQ(builder.AddIndexes.Count(), 3);
    // Unnamed new indexes are numbered NewIndex1, NewIndex2 in order, while a named one keeps its
    // display name.
    EXPECT_EQ(builder.AddIndexes.GetItem(0)->Name, QStringLiteral("NewIndex1"));
    EXPECT_EQ(builder.AddIndexes.GetItem(0)->Kind, ikUnique);
    const TAdmIndex* two = builder.AddIndexes.GetItem(1);
    EXPECT_EQ(two->Name, QStringLiteral("NewIndex2"));
    ASSERT_EQ(two->Fields.Count(), 2);
    EXPECT_EQ(two->Fields.GetItem(1)->ColumnName, QStringLiteral("title"));
    // SeqInIndex counts from zero, so the second column has 1.
    EXPECT_EQ(two->Fields.GetItem(1)->SeqInIndex, 1);
    EXPECT_EQ(builder.AddIndexes.GetItem(2)->Name, QStringLiteral("by born"));
    EXPECT_EQ(builder.DropIndexes, QStringList{QStringLiteral("ab")});
    EXPECT_EQ(builder.Checksum, QStringLiteral("1"));
    EXPECT_EQ(builder.DelayKeyWrite, QString());
    EXPECT_FALSE(builder.Comment.has_value());

    // Save As passes every row as new, in order, "first" before the first.
    TAdmAlterTable copy(&table);
    // With saveAs true, all three fields are added in order with the first at "first", and all
    // four indexes are added, PRIMARY included.
    design.FillBuilder(copy, true, options, table);
    EXPECT_EQ(copy.AddFields.Count(), 3);
    EXPECT_EQ(copy.AddFields.GetItem(0)->Position, QStringLiteral("first"));
    EXPECT_EQ(copy.ChangeFields.Count(), 0);
    EXPECT_EQ(copy.AddIndexes.Count(), 4);
}

TEST(TableDesign, ValidationsCompletionAndPages)
{
    TableDesign design;
    design.AppendField();
    // A fresh row has neither name nor type, so it is the first invalid one. Once both are set, -1
    // comes back.
    EXPECT_EQ(design.FirstInvalidField(), 0);
    EXPECT_EQ(TableDesign::CheckField(design.Fields[0]), kNameAndTypeNeeded);
    design.Fields[0].Name = QStringLiteral("a");
    design.Fields[0].Type = QStringLiteral("int");
    EXPECT_EQ(design.FirstInvalidField(), -1);
    design.AppendIndex();
    // An appended index row is invalid until filled in, and a loaded index row cannot be edited.
    EXPECT_EQ(design.FirstInvalidIndex(), 0);
    EXPECT_FALSE(TableDesign::CanEditIndex(indexRow("x", "x", "Normal", "a", csUnchanged)));

    const std::pair<const char*, const char*> typed[]
        = {{"d", "double"}, {"de", "decimal"}, {"da", "date"}, {"LONGT", "longtext"}, {"q", ""}};
    // Completion ignores case and draws on TypeList: "d" gives double, while "de" and "da" narrow
    // to decimal and date. Text that starts no type gives an empty string.
    for (const auto& [text, expected] : typed)
        EXPECT_EQ(Complete(TypeList(), QString::fromLatin1(text)), QString::fromLatin1(expected)) << text;
    // The property page is chosen by type name without regard to case. A type with no page gives
    // -1.
    EXPECT_EQ(PropertyPage(QStringLiteral("INT")), 0);
    EXPECT_EQ(PropertyPage(QStringLiteral("varchar")), 1);
    EXPECT_EQ(PropertyPage(QStringLiteral("numeric")), 2);
    EXPECT_EQ(PropertyPage(QStringLiteral("longblob")), 3);
    EXPECT_EQ(PropertyPage(QStringLiteral("set")), 4);
    EXPECT_EQ(PropertyPage(QStringLiteral("json")), -1);
    // Full-text is offered for 32323 but not for 32322.
    EXPECT_FALSE(IndexTypes(32322).contains(kFullText));
    EXPECT_TRUE(IndexTypes(32323).contains(kFullText));
    EXPECT_EQ(SaveQuestion(QString()), QStringLiteral("Do you want to save your changes to the table \"New Table\"?"));
}

// What the designer does not show (a column's CHECK, COMPRESSED, INVISIBLE, its
// comment, collation and ON UPDATE, a generated column) goes from the loaded rows
// into the change of another attribute of the same column: the server's statement
// for the table afterwards differs only by what was changed.
TEST(TableDesign, AChangeKeepsEveryAttributeTheDesignerDoesNotShow)
{
    // Needs the private server bound to db. The work happens in a temporary database on it,
    // reached through the same model objects the designer uses.
    REQUIRE_PRIVATE_DB(db);
    testsupport::TempDatabase temp(db);
    testsupport::TestAccess access;
    TAdmServer server(access);
    mysqlaccess::test::configure(server.Server(), db);
    server.AddDbProps(temp.name());
    server.SetActive(true);
    TAdmDatabase* database = server.Databases.GetItem(0);
    database->Server().SetDatabaseName(temp.name());
    database->SetActive(true);
    ASSERT_TRUE(db.exec("create table keep (id int primary key, c int check (c <> 13),"
                        " v varchar(10) compressed invisible default 'x' comment 'hi',"
                        " t timestamp not null default current_timestamp on update current_timestamp,"
                        " s varchar(5) character set latin1 collate latin1_bin, gv int as (id + 1) virtual)",
                        temp.name().toUtf8()));
    // Reads the CREATE TABLE text for keep through the database's own connection.
    const auto showCreate = [&] {
        TMySQLDataset ds;
        ds.SetServer(&database->Server());
        ds.SetMacrosEnabled(false);
        ds.SetSQL(QStringLiteral("show create table keep"));
        ds.Open();
        return ds.Fields(1)->AsString();
    };
    const QString before = showCreate();
    TAdmTable* table = database->Tables.AddItem(database);
    table->Name = QStringLiteral("keep");
    TableDesign design;
    design.Load(*table);
    const struct {
        const char* column;
        int length; // 0: nulls allowed instead
        const char* from;
        const char* to;
    } changes[] = {
        {"c", 12, "`c` int(11)", "`c` int(12)"},
        {"v", 12, "`v` varchar(10)", "`v` varchar(12)"},
        {"s", 6, "`s` varchar(5)", "`s` varchar(6)"},
        {"t", 0, "`t` timestamp NOT NULL", "`t` timestamp NULL"},
    };
    QString expected = before;
    // Each change edits one visible attribute and reports it, while expected gets the matching
    // textual edit. Every other part of the statement must stay as it was before.
    for (const auto& change : changes) {
        const auto row = std::find_if(design.Fields.begin(), design.Fields.end(),
                                      [&](const FieldRow& r) { return r.Name == QLatin1String(change.column); });
        ASSERT_NE(row, design.Fields.end()) << change.column;
        if (change.length > 0)
            row->Length = change.length;
        else
            row->AllowNulls = true;
        design.FieldEdited(int(row - design.Fields.begin()));
        // Without this check, a fragment the server writes differently would leave expected
        // unchanged, and the failure would show up only at the final compare.
        ASSERT_TRUE(expected.contains(QLatin1String(change.from))) << change.from;
        expected.replace(QLatin1String(change.from), QLatin1String(change.to));
    }
    TAdmAlterTable builder(table);
    TableOptions options;
    options.Comment = table->Comment;
    design.FillBuilder(builder, false, options, *table);
    // On failure, the statements the builder produced are printed.
    ASSERT_TRUE(builder.AlterTable()) << qPrintable(builder.SQL.join(u'\n'));
    EXPECT_EQ(showCreate(), expected) << qPrintable(builder.SQL.join(u'\n'));
}

namespace {

// A database of its own on the private server, reached as the designer reaches it.
class DesignDatabase {
public:
    // Reaches the temporary database through the server model, activating the server and then its
    // single database item.
    explicit DesignDatabase(const testsupport::PrivateDb& db)
        : m_temp(db)
    {
        mysqlaccess::test::configure(m_server.Server(), db);
        m_server.AddDbProps(m_temp.name());
        m_server.SetActive(true);
        database = m_server.Databases.GetItem(0);
        database->Server().SetDatabaseName(m_temp.name());
        database->SetActive(true);
    }
    void exec(const QString& sql) { database->Server().ExecSQL(sql); }
    // The server's own statement for the table, with every name between backticks.
    QString showCreate(const QString& table)
    {
        TMySQLDataset ds;
        ds.SetServer(&database->Server());
        ds.SetMacrosEnabled(false);
        // SET STATEMENT ... FOR applies the empty sql_mode and backtick quoting to this one
        // statement only. The compared text therefore has the same form whatever the session has
        // set, such as the ANSI_QUOTES session of the rename test.
        ds.SetSQL(QStringLiteral("set statement sql_mode = '', sql_quote_show_create = 1 for show create table ")
                  + BacktickedName(table));
        ds.Open();
        return ds.Fields(1)->AsString();
    }
    // Adds a model item for the table to the database's list. compareWithServer removes it again
    // when a case ends.
    TAdmTable* table(const QString& name)
    {
        TAdmTable* table = database->Tables.AddItem(database);
        table->Name = name;
        return table;
    }

    // Declared before m_access because members are built in declaration order and m_access is
    // given ui. The tests read refusal messages from ui.lines.
    testsupport::ScriptedUi ui;

private:
    testsupport::TempDatabase m_temp;
    testsupport::TestAccess m_access{ui};
    TAdmServer m_server{m_access};

public:
    // Set in the constructor body once the server is active.
    TAdmDatabase* database = nullptr;
};

// What a user does in the designer, by the column's name at that moment.
struct Step {
    // Only Rename uses to; the other kinds need only column.
    enum Kind { Rename, Drop, Add, Index } kind;
    const char* column;
    const char* to = nullptr;
};

// A null refusal means the server and the designer must both accept the change.
struct YardstickCase {
    const char* what;
    const char* columns;      // the table's body
    std::vector<Step> steps;  // at the designer
    const char* serverChange; // the same change in the server's own words
    const char* refusal;      // the designer's reason when the server refuses the change
};

// Finds a row by its current name. A missing name records a failure and returns row 0 so the case
// runs on.
int rowNamed(const TableDesign& design, const QString& name)
{
    for (size_t i = 0; i < design.Fields.size(); ++i)
        if (design.Fields[i].Name == name)
            return int(i);
    ADD_FAILURE() << "no column " << name.toStdString();
    return 0;
}

// The designer's statement changes the table as the server's own statement changes
// its twin; where the server refuses, the designer refuses first, with its reason,
// and sends nothing.
void compareWithServer(DesignDatabase& dd, const YardstickCase& c)
{
    SCOPED_TRACE(c.what);
    // Both tables come from the same column list, so any difference at the end comes from the two
    // ALTERs.
    for (const char* name : {"by_designer", "by_server"})
        dd.exec(QStringLiteral("create table %1 (%2) engine=InnoDB").arg(QLatin1String(name), QString::fromUtf8(c.columns)));
    const QString before = dd.showCreate(QStringLiteral("by_designer"));
    TAdmTable* table = dd.table(QStringLiteral("by_designer"));
    TableDesign design;
    design.Load(*table);
    // Steps act in order and by the name at that moment, so a later step can use a name an earlier
    // rename gave.
    for (const Step& step : c.steps) {
        const QString column = QString::fromUtf8(step.column);
        switch (step.kind) {
        case Step::Rename:
            design.RenameField(rowNamed(design, column), QString::fromUtf8(step.to));
            break;
        case Step::Drop:
            design.DeleteField(rowNamed(design, column));
            break;
        case Step::Add: {
            // Added as a nullable int, matching "add column c int" in the server's statement.
            FieldRow& added = design.Fields[size_t(design.AppendField())];
            added.Name = column;
            added.Type = QStringLiteral("int");
            added.AllowNulls = true;
            break;
        }
        case Step::Index: {
            // A new index named ix over the column, matching the server's "add index ix (...)"
            // even when a rename follows.
            IndexRow& index = design.Indexes[size_t(design.AppendIndex())];
            index.DisplayName = QStringLiteral("ix");
            index.FieldName = column;
            break;
        }
        }
    }
    TAdmAlterTable builder(table);
    int previews = 0;
    // Counts previews and lets each proceed. A refusal must come before any preview, so the count
    // then stays 0.
    builder.OnPreview = [&](QStringList&, bool& proceed) {
        ++previews;
        proceed = true;
    };
    TableOptions options;
    options.Comment = table->Comment;
    design.FillBuilder(builder, false, options, *table);
    const bool saved = builder.AlterTable();
    bool serverTookIt = true;
    try {
        // The same change runs on the twin, and a refused statement shows up as the exception.
        dd.exec(QStringLiteral("alter table by_server ") + QString::fromUtf8(c.serverChange));
    } catch (const mysqlaccess::Exception&) {
        serverTookIt = false;
    }
    // An expected refusal needs the server's refusal too, nothing saved, no preview, the reason on
    // the last UI line and by_designer unchanged.
    if (c.refusal) {
        EXPECT_FALSE(serverTookIt) << "the designer refused what the server takes";
        EXPECT_FALSE(saved);
        EXPECT_EQ(previews, 0);
        EXPECT_TRUE(!dd.ui.lines.isEmpty() && dd.ui.lines.last().endsWith(QString::fromUtf8(c.refusal)))
            << qPrintable(dd.ui.lines.join(u'\n'));
        EXPECT_EQ(dd.showCreate(QStringLiteral("by_designer")), before);
    } else {
        EXPECT_TRUE(serverTookIt);
        EXPECT_TRUE(saved) << qPrintable(builder.SQL.join(u'\n') + u'\n' + dd.ui.lines.join(u'\n'));
        // With its name swapped in the text, the designer's table must read exactly as the
        // server's twin.
        EXPECT_EQ(dd.showCreate(QStringLiteral("by_designer")).replace(QLatin1String("by_designer"), QLatin1String("by_server")),
                  dd.showCreate(QStringLiteral("by_server")))
            << qPrintable(builder.SQL.join(u'\n'));
    }
    // Removing the model item and dropping both tables lets the next case reuse the same names.
    dd.database->Tables.Remove(table);
    dd.exec(QStringLiteral("drop table by_designer, by_server"));
}

} // namespace

// A column renamed is renamed in every CHECK the designer writes back, its own and
// those of other changed columns, under a session that writes names without
// backticks; the server carries the rest (tables' CHECKs, generated columns, keys).
TEST(TableDesign, RenamesDoWhatTheServersOwnRenameDoes)
{
    REQUIRE_PRIVATE_DB(db);
    DesignDatabase dd(db);
    // p is the target of the foreign key in the fourth case.
    dd.exec(QStringLiteral("create table p (id int primary key) engine=InnoDB"));
    // From here, SHOW CREATE in the session writes names without backticks, and double quotes
    // quote identifiers.
    dd.exec(QStringLiteral("set session sql_mode = 'ANSI_QUOTES', sql_quote_show_create = 0"));
    // The second case hides backticks and quotes inside names, spells the names in string
    // literals, and uses abs both as a column and as a function, so only identifiers may change.
    // Swapping two names passes through the name t.
    const YardstickCase cases[] = {
        {"its own CHECK", "id int primary key, c int check (c > 0)", {{Step::Rename, "c", "d"}}, "rename column c to d", nullptr},
        {"names that other words spell",
         "`c``x` int check (`c``x` <> 'c`x' and abs(`c``x`) < 9), `abs` varchar(5) check (`abs` <> 'abs' and `abs` <> '`abs`')",
         {{Step::Rename, "c`x", "it's \"n\""}, {Step::Rename, "abs", "c`x"}},
         "rename column `c``x` to `it's \"n\"`, rename column `abs` to `c``x`",
         nullptr},
        {"two names swapped",
         "a int check (a > c), c int check (c < 100)",
         {{Step::Rename, "a", "t"}, {Step::Rename, "c", "a"}, {Step::Rename, "t", "c"}},
         "rename column a to c, rename column c to a",
         nullptr},
        {"everything else that names it",
         "id int primary key, a int check (a > c), c int, g int as (c + 1) virtual, s int as (c * 2) stored,"
         " key kc (c, a), foreign key (c) references p (id), constraint tc check (c < a)",
         {{Step::Rename, "c", "d"}, {Step::Rename, "a", "a2"}},
         "rename column c to d, rename column a to a2",
         nullptr},
        {"a new index on it",
         "id int primary key, c int",
         {{Step::Index, "c"}, {Step::Rename, "c", "d"}},
         "rename column c to d, add index ix (d)",
         nullptr},
    };
    for (const YardstickCase& c : cases)
        compareWithServer(dd, c);
}

TEST(TableDesign, ADroppedColumnThatACheckNamesIsRefusedWithItsReason)
{
    REQUIRE_PRIVATE_DB(db);
    DesignDatabase dd(db);
    // The first three cases must be refused with the CHECK named. In the others the server also
    // accepts, because the CHECK's columns go too or the name comes back.
    const YardstickCase cases[] = {
        {"a column's CHECK",
         "a int check (a > c), c int",
         {{Step::Drop, "c"}},
         "drop column c",
         "Column \"c\" cannot be dropped: the CHECK of column \"a\" names it."},
        {"a table's CHECK",
         "a int, c int, e int, constraint tc check (c < e)",
         {{Step::Drop, "c"}},
         "drop column c",
         "Column \"c\" cannot be dropped: the CHECK \"tc\" names it."},
        {"names that need quotes",
         "`a``b` int check (`a``b` > `c'x`), `c'x` int",
         {{Step::Drop, "c'x"}},
         "drop column `c'x`",
         "Column \"c'x\" cannot be dropped: the CHECK of column \"a`b\" names it."},
        {"a table's CHECK on dropped columns alone",
         "a int, c int, e int, constraint tc check (c < e)",
         {{Step::Drop, "c"}, {Step::Drop, "e"}},
         "drop column c, drop column e",
         nullptr},
        {"the CHECK's column dropped too",
         "a int check (a > c), c int, e int",
         {{Step::Drop, "a"}, {Step::Drop, "c"}},
         "drop column a, drop column c",
         nullptr},
        {"the name given again",
         "a int check (a > c), c int",
         {{Step::Drop, "c"}, {Step::Add, "c"}},
         "drop column c, add column c int after a",
         nullptr},
    };
    for (const YardstickCase& c : cases)
        compareWithServer(dd, c);
}

// Save As makes the table from the rows: a renamed column's CHECKs follow it, and
// a CHECK that names a column left out is refused before anything is sent.
TEST(TableDesign, SaveAsWritesChecksUnderTheNewNames)
{
    REQUIRE_PRIVATE_DB(db);
    DesignDatabase dd(db);
    dd.exec(QStringLiteral("create table t (a int check (a > c), c int check (c > 0), e int)"));
    TAdmTable* table = dd.table(QStringLiteral("t"));
    // FillBuilder reads the original table, then Table is switched to a new model item so that
    // CreateTable makes a table under the new name.
    const auto saveAs = [&](TableDesign& design, const QString& name) {
        TAdmAlterTable builder(table);
        design.FillBuilder(builder, true, TableOptions{}, *table);
        builder.Table = dd.table(name);
        return builder.CreateTable();
    };
    TableDesign design;
    design.Load(*table);
    // Row 1 is c, so both its own CHECK and a's CHECK must be written with d.
    design.RenameField(1, QStringLiteral("d"));
    ASSERT_TRUE(saveAs(design, QStringLiteral("copy"))) << qPrintable(dd.ui.lines.join(u'\n'));
    const QString copy = dd.showCreate(QStringLiteral("copy"));
    EXPECT_TRUE(copy.contains(QLatin1String("`a` int(11) DEFAULT NULL CHECK (`a` > `d`)"))) << qPrintable(copy);
    EXPECT_TRUE(copy.contains(QLatin1String("`d` int(11) DEFAULT NULL CHECK (`d` > 0)"))) << qPrintable(copy);

    // Reloading discards the rename, so row 1 is c again. Dropping it leaves a's CHECK naming a
    // column that is gone.
    design.Load(*table);
    design.DeleteField(1);
    EXPECT_FALSE(saveAs(design, QStringLiteral("less")));
    EXPECT_TRUE(dd.ui.lines.last().endsWith(QLatin1String("Column \"c\" cannot be dropped: the CHECK of column \"a\" names it.")))
        << qPrintable(dd.ui.lines.join(u'\n'));
    // The refused Save As sent nothing, so "less" does not exist, and reading it throws.
    EXPECT_THROW(dd.showCreate(QStringLiteral("less")), mysqlaccess::Exception);
}
