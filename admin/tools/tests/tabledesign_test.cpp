#include "admin/tools/tabledesign.h"

#include "mysqlaccess/model/admaltertable.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/tests/datasetfixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quarim::tabledesign;
using namespace mysqlaccess;

namespace {

FieldRow existing(const char* name, const char* type)
{
    FieldRow row;
    row.Name = QString::fromLatin1(name);
    row.OldName = row.Name;
    row.Type = QString::fromLatin1(type);
    row.ChangeStatus = csUnchanged;
    return row;
}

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
    design.FieldEdited(1);
    const int added = design.InsertField(2);
    design.Fields[size_t(added)].Name = QStringLiteral("born");
    design.Fields[size_t(added)].Type = QStringLiteral("date");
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
    design.Indexes.push_back(indexRow("", "", "", "born", csNew));
    design.Indexes.push_back(indexRow("", "", "", "title", csNew));
    design.Indexes.push_back(indexRow("", "by born", "Normal", "born", csNew));

    TAdmTable table;
    table.Name = QStringLiteral("t");
    TAdmAlterTable builder(&table);
    TableOptions options;
    options.TableType = QStringLiteral("MyISAM");
    options.Checksum = true;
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
    EXPECT_EQ(builder.AddIndexes.GetItem(0)->Name, QStringLiteral("NewIndex1"));
    EXPECT_EQ(builder.AddIndexes.GetItem(0)->Kind, ikUnique);
    const TAdmIndex* two = builder.AddIndexes.GetItem(1);
    EXPECT_EQ(two->Name, QStringLiteral("NewIndex2"));
    ASSERT_EQ(two->Fields.Count(), 2);
    EXPECT_EQ(two->Fields.GetItem(1)->ColumnName, QStringLiteral("title"));
    EXPECT_EQ(two->Fields.GetItem(1)->SeqInIndex, 1);
    EXPECT_EQ(builder.AddIndexes.GetItem(2)->Name, QStringLiteral("by born"));
    EXPECT_EQ(builder.DropIndexes, QStringList{QStringLiteral("ab")});
    EXPECT_EQ(builder.Checksum, QStringLiteral("1"));
    EXPECT_EQ(builder.DelayKeyWrite, QString());
    EXPECT_EQ(builder.Comment, QString());

    // Save As passes every row as new, in order, "first" before the first.
    TAdmAlterTable copy(&table);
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
    EXPECT_EQ(design.FirstInvalidField(), 0);
    EXPECT_EQ(TableDesign::CheckField(design.Fields[0]), kNameAndTypeNeeded);
    design.Fields[0].Name = QStringLiteral("a");
    design.Fields[0].Type = QStringLiteral("int");
    EXPECT_EQ(design.FirstInvalidField(), -1);
    design.AppendIndex();
    EXPECT_EQ(design.FirstInvalidIndex(), 0);
    EXPECT_FALSE(TableDesign::CanEditIndex(indexRow("x", "x", "Normal", "a", csUnchanged)));

    const std::pair<const char*, const char*> typed[]
        = {{"d", "double"}, {"de", "decimal"}, {"da", "date"}, {"LONGT", "longtext"}, {"q", ""}};
    for (const auto& [text, expected] : typed)
        EXPECT_EQ(Complete(TypeList(), QString::fromLatin1(text)), QString::fromLatin1(expected)) << text;
    EXPECT_EQ(PropertyPage(QStringLiteral("INT")), 0);
    EXPECT_EQ(PropertyPage(QStringLiteral("varchar")), 1);
    EXPECT_EQ(PropertyPage(QStringLiteral("numeric")), 2);
    EXPECT_EQ(PropertyPage(QStringLiteral("longblob")), 3);
    EXPECT_EQ(PropertyPage(QStringLiteral("set")), 4);
    EXPECT_EQ(PropertyPage(QStringLiteral("json")), -1);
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
    for (const auto& change : changes) {
        const auto row = std::find_if(design.Fields.begin(), design.Fields.end(),
                                      [&](const FieldRow& r) { return r.Name == QLatin1String(change.column); });
        ASSERT_NE(row, design.Fields.end()) << change.column;
        if (change.length > 0)
            row->Length = change.length;
        else
            row->AllowNulls = true;
        design.FieldEdited(int(row - design.Fields.begin()));
        ASSERT_TRUE(expected.contains(QLatin1String(change.from))) << change.from;
        expected.replace(QLatin1String(change.from), QLatin1String(change.to));
    }
    TAdmAlterTable builder(table);
    TableOptions options;
    options.Comment = table->Comment;
    design.FillBuilder(builder, false, options, *table);
    ASSERT_TRUE(builder.AlterTable()) << qPrintable(builder.SQL.join(u'\n'));
    EXPECT_EQ(showCreate(), expected) << qPrintable(builder.SQL.join(u'\n'));
}
