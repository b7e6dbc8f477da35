#include "admin/tools/tabledesign.h"

#include "mysqlaccess/model/admaltertable.h"
#include "mysqlaccess/model/admtables.h"

#include <gtest/gtest.h>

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
