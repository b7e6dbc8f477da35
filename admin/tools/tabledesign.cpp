/*
 * Window-free model of the table designer: field rows and index rows loaded from a TAdmTable,
 * edited through TableDesign's methods, which keep each row's ChangeStatus and the Saved flag, and
 * turned by FillBuilder into a TAdmAlterTable's add, change and drop lists and table options. An
 * index shows as one row per column, and only its first row carries DisplayName. Deleted fields
 * and dropped index names wait in their own lists until FillBuilder reads them. FillBuilder also
 * names new indexes inside Indexes, so it changes the design it reads.
 */
#include "admin/tools/tabledesign.h"

#include "mysqlaccess/model/admaltertable.h"
#include "mysqlaccess/model/admtables.h"

namespace quarim::tabledesign {

using namespace mysqlaccess;

namespace {

// Generated index names are this plus a count from 1: NewIndex1, NewIndex2.
const QString kNewIndex = QStringLiteral("NewIndex");
// The position the first added field is placed at; each later one goes after the row above it.
const QString kFirst = QStringLiteral("first");
// Servers whose intVer is at least this are offered the full-text index type.
constexpr quint32 kFirstWithFullText = 32323;

FieldRow rowOf(const TAdmField& field)
{
    FieldRow row;
    row.Name = field.Name;
    // OldName starts as the loaded name and is not changed by a rename.
    row.OldName = field.Name;
    row.Type = field.TypeName;
    row.Length = field.Length;
    row.Decimals = field.Decimals;
    row.AllowNulls = field.AllowNulls;
    row.AutoInc = field.AutoInc;
    row.Unsigned = field.Unsigned;
    row.ZeroFilled = field.ZeroFilled;
    row.Binary = field.Binary;
    row.Default = field.Default;
    row.HasDefault = field.HasDefault;
    row.DefaultIsExpression = field.DefaultIsExpression;
    row.DefaultLiteral = field.DefaultLiteral;
    row.LoadedDefault = field.LoadedDefault;
    row.SetEnumValues = field.Values;
    row.ChangeStatus = csUnchanged;
    row.OnUpdate = field.OnUpdate;
    row.Collation = field.Collation;
    row.Comment = field.Comment;
    row.Generated = field.Generated;
    row.Check = field.Check;
    row.Invisible = field.Invisible;
    row.Compressed = field.Compressed;
    row.WithoutVersioning = field.WithoutVersioning;
    return row;
}

void copyInto(TAdmField& field, const FieldRow& row)
{
    field.Name = row.Name;
    field.OldName = row.OldName;
    // The type goes through SetFieldType; ChangeStatus and Position are not copied, and
    // FillBuilder sets Position for added fields.
    field.SetFieldType(row.Type);
    field.Length = row.Length;
    field.Decimals = row.Decimals;
    field.AllowNulls = row.AllowNulls;
    field.AutoInc = row.AutoInc;
    field.Unsigned = row.Unsigned;
    field.ZeroFilled = row.ZeroFilled;
    field.Binary = row.Binary;
    field.Default = row.Default;
    field.HasDefault = row.HasDefault;
    field.DefaultIsExpression = row.DefaultIsExpression;
    field.DefaultLiteral = row.DefaultLiteral;
    field.LoadedDefault = row.LoadedDefault;
    field.Values = row.SetEnumValues;
    field.OnUpdate = row.OnUpdate;
    field.Collation = row.Collation;
    field.Comment = row.Comment;
    field.Generated = row.Generated;
    field.Check = row.Check;
    field.Invisible = row.Invisible;
    field.Compressed = row.Compressed;
    field.WithoutVersioning = row.WithoutVersioning;
}

} // namespace

const QStringList& TypeList()
{
    // PropertyPage depends on this order: six integer types, five real ones, two character types,
    // twelve date, blob and text types, then enum and set.
    static const QStringList types
        = {QStringLiteral("tinyint"),  QStringLiteral("smallint"), QStringLiteral("mediumint"), QStringLiteral("int"),
           QStringLiteral("integer"),  QStringLiteral("bigint"),   QStringLiteral("real"),      QStringLiteral("double"),
           QStringLiteral("float"),    QStringLiteral("decimal"),  QStringLiteral("numeric"),   QStringLiteral("char"),
           QStringLiteral("varchar"),  QStringLiteral("date"),     QStringLiteral("time"),      QStringLiteral("timestamp"),
           QStringLiteral("datetime"), QStringLiteral("tinyblob"), QStringLiteral("blob"),      QStringLiteral("mediumblob"),
           QStringLiteral("longblob"), QStringLiteral("tinytext"), QStringLiteral("text"),      QStringLiteral("mediumtext"),
           QStringLiteral("longtext"), QStringLiteral("enum"),     QStringLiteral("set")};
    return types;
}

int PropertyPage(const QString& type)
{
    // Example: "VARCHAR" is found at 12 and opens page 1, "float" at 8 page 2, "set" page 4; an
    // unlisted type gives -1.
    const int at = int(TypeList().indexOf(type.toLower()));
    if (at < 0)
        return -1;
    if (at <= 5)
        return 0;
    if (at <= 10)
        return 2;
    if (at <= 12)
        return 1;
    if (at <= 24)
        return 3;
    return 4;
}

QString Complete(const QStringList& list, const QString& typed)
{
    // Empty input completes to nothing, not to the first entry.
    if (typed.isEmpty())
        return {};
    // Case is ignored and list order decides: "me" completes to "mediumint" before "mediumblob".
    for (const QString& entry : list)
        if (entry.toLower().startsWith(typed.toLower()))
            return entry;
    return {};
}

QString IndexTypeName(quint8 kind)
{
    switch (kind) {
    case ikPrimary:
        return kPrimaryKey;
    case ikUnique:
        return kUnique;
    case ikFulltext:
        return kFullText;
    default:
        // A kind not named here, ikIndex included, shows as kNormal.
        return kNormal;
    }
}

quint8 IndexKind(const QString& typeName)
{
    // Exact, case-sensitive compares; any other text, kNormal included, is ikIndex, so name and
    // kind convert back and forth.
    if (typeName == kPrimaryKey)
        return ikPrimary;
    if (typeName == kUnique)
        return ikUnique;
    if (typeName == kFullText)
        return ikFulltext;
    return ikIndex;
}

QStringList IndexTypes(quint32 intVer)
{
    QStringList types{kNormal, kPrimaryKey, kUnique};
    if (intVer >= kFirstWithFullText)
        types << kFullText;
    return types;
}

QString SaveQuestion(const QString& tableName)
{
    return QStringLiteral("Do you want to save your changes to the table \"")
        + (tableName.isEmpty() ? QStringLiteral("New Table") : tableName) + QStringLiteral("\"?");
}

QString DeleteFieldQuestion(const QString& name)
{
    return QStringLiteral("Delete field \"") + name + QStringLiteral("\"?");
}

QString DeleteIndexQuestion(const QString& name)
{
    return QStringLiteral("Delete the Index \"") + name + QStringLiteral("\"?");
}

void TableDesign::Clear()
{
    Fields.clear();
    DeletedFields.clear();
    Indexes.clear();
    DroppedIndexes.clear();
    // An emptied design counts as saved.
    Saved = true;
}

void TableDesign::Load(TAdmTable& table)
{
    // Cleared first, so a table without a name, or one whose loads fail, leaves an empty, saved
    // design.
    Clear();
    if (table.Name.isEmpty())
        return;
    if (table.LoadFields())
        for (int i = 0; i < table.Fields.Count(); ++i)
            Fields.push_back(rowOf(*table.Fields.GetItem(i)));
    // Failing to load indexes keeps the fields already loaded.
    if (!table.LoadIndexes())
        return;
    for (int i = 0; i < table.Indexes.Count(); ++i) {
        const TAdmIndex* index = table.Indexes.GetItem(i);
        // One row per column of the index; every row repeats the index's name and type, and only
        // the first shows the name.
        for (int f = 0; f < index->Fields.Count(); ++f) {
            IndexRow row;
            row.ChangeStatus = csUnchanged;
            row.Name = index->Name;
            if (f == 0)
                row.DisplayName = index->Name;
            row.Type = IndexTypeName(index->Kind);
            row.Collation = index->Collation;
            row.Cardinality = index->Cardinality;
            row.Packed = index->Packed;
            row.SubPart = index->Fields.GetItem(f)->SubPart;
            row.FieldName = index->Fields.GetItem(f)->ColumnName;
            Indexes.push_back(row);
        }
    }
}

int TableDesign::AppendField()
{
    Fields.push_back(FieldRow{});
    Saved = false;
    return int(Fields.size()) - 1;
}

int TableDesign::InsertField(int before)
{
    // Out-of-range positions are clamped: 10 with 3 fields inserts at 3, the end; -1 inserts at 0.
    before = std::clamp(before, 0, int(Fields.size()));
    Fields.insert(Fields.begin() + before, FieldRow{});
    Saved = false;
    return before;
}

void TableDesign::FieldEdited(int row)
{
    FieldRow& field = Fields.at(size_t(row));
    // Only Unchanged becomes Modified; a New row stays New, so FillBuilder adds it rather than
    // changing it.
    if (field.ChangeStatus == csUnchanged)
        field.ChangeStatus = csModified;
    Saved = false;
}

void TableDesign::RenameField(int row, const QString& name)
{
    FieldRow& field = Fields.at(size_t(row));
    const QString previous = field.Name;
    field.Name = name;
    // The server takes an index's columns by the names they have after the statement.
    if (!previous.isEmpty())
        for (IndexRow& index : Indexes)
            if (index.FieldName.compare(previous, Qt::CaseInsensitive) == 0)
                index.FieldName = name;
    FieldEdited(row);
}

void TableDesign::DeleteField(int row)
{
    const FieldRow& field = Fields.at(size_t(row));
    // A row that never reached the server leaves no trace and does not mark the design unsaved;
    // any other is kept for a drop.
    if (field.ChangeStatus != csNew) {
        DeletedFields.push_back(field);
        Saved = false;
    }
    Fields.erase(Fields.begin() + row);
}

QString TableDesign::CheckField(const FieldRow& row)
{
    return row.Name.isEmpty() || row.Type.isEmpty() ? kNameAndTypeNeeded : QString();
}

int TableDesign::FirstInvalidField() const
{
    for (size_t i = 0; i < Fields.size(); ++i)
        if (!CheckField(Fields[i]).isEmpty())
            return int(i);
    return -1;
}

int TableDesign::AppendIndex()
{
    Indexes.push_back(IndexRow{});
    Saved = false;
    return int(Indexes.size()) - 1;
}

int TableDesign::InsertIndex(int before)
{
    before = std::clamp(before, 0, int(Indexes.size()));
    Indexes.insert(Indexes.begin() + before, IndexRow{});
    Saved = false;
    return before;
}

void TableDesign::DeleteIndex(int row)
{
    // Copied, not referenced: erase_if below shifts the vector while the lambda still reads the
    // name.
    const IndexRow index = Indexes.at(size_t(row));
    if (index.ChangeStatus != csNew) {
        // Each name is recorded once, however many column rows it had.
        if (!DroppedIndexes.contains(index.Name))
            DroppedIndexes << index.Name;
        Saved = false;
    }
    // A row without a name takes only itself; a named one takes every row of its index with it.
    if (index.Name.trimmed().isEmpty()) {
        Indexes.erase(Indexes.begin() + row);
        return;
    }
    std::erase_if(Indexes, [&](const IndexRow& other) { return other.Name == index.Name; });
}

QString TableDesign::CheckIndex(const IndexRow& row)
{
    return row.FieldName.trimmed().isEmpty() ? kIndexFieldNeeded : QString();
}

int TableDesign::FirstInvalidIndex() const
{
    // Only New rows are checked, so a loaded index row never blocks the save.
    for (size_t i = 0; i < Indexes.size(); ++i)
        if (Indexes[i].ChangeStatus == csNew && !CheckIndex(Indexes[i]).isEmpty())
            return int(i);
    return -1;
}

void TableDesign::FillBuilder(TAdmAlterTable& builder, bool saveAs, const TableOptions& options, const TAdmTable& table)
{
    // Example: rows [id unchanged, x new] place x after "id"; a new first row goes "first".
    QString position = kFirst;
    for (const FieldRow& row : Fields) {
        // Save As writes the whole table, so every row is added and none changed.
        if (row.ChangeStatus == csModified && !saveAs) {
            copyInto(*builder.ChangeFields.AddItem(builder.Table), row);
        } else if (row.ChangeStatus == csNew || saveAs) {
            TAdmField* field = builder.AddFields.AddItem(builder.Table);
            copyInto(*field, row);
            field->Position = position;
        }
        // Every row, changed or not, is the anchor for the next one.
        position = row.Name;
    }
    for (const FieldRow& row : DeletedFields)
        copyInto(*builder.DropFields.AddItem(builder.Table), row);

    int counter = 1;
    for (size_t i = 0; i < Indexes.size(); ++i) {
        IndexRow& row = Indexes[i];
        // A New row with an empty DisplayName right after another New row is a further column of
        // that index, named with it below, so it starts no index.
        if (row.ChangeStatus != csNew || (i > 0 && Indexes[i - 1].ChangeStatus == csNew && row.DisplayName.trimmed().isEmpty()))
            continue;
        QString name = row.DisplayName.trimmed();
        if (name.isEmpty())
            name = kNewIndex + QString::number(counter++);
        row.Name = name;
        // The unnamed New rows that follow take the same name: rows ["ix", "", ""] all become
        // "ix".
        for (size_t next = i + 1;
             next < Indexes.size() && Indexes[next].ChangeStatus == csNew && Indexes[next].DisplayName.trimmed().isEmpty();
             ++next)
            Indexes[next].Name = name;
    }
    for (const IndexRow& row : Indexes) {
        // Loaded index rows are added again only for Save As.
        if (row.ChangeStatus != csNew && !saveAs)
            continue;
        // Rows sharing a Name gather as columns of one index; the first row of a name sets its
        // kind from Type.
        TAdmIndex* index = builder.AddIndexes.FindIndex(row.Name);
        if (!index) {
            index = builder.AddIndexes.AddItem(builder.Table);
            index->Name = row.Name;
            index->Kind = IndexKind(row.Type);
        }
        TAdmIndexField* column = index->Fields.AddItem(builder.Table);
        column->IndexName = row.Name;
        column->ColumnName = row.FieldName;
        column->SubPart = row.SubPart;
        column->SeqInIndex = 1;
    }
    // Every name deleted from a loaded index is dropped.
    builder.DropIndexes = DroppedIndexes;

    // A new table gets every option that is set; an existing one only those the user
    // changed: the engine named again would rebuild the whole table.
    const bool creating = saveAs || table.Name.isEmpty();
    // A new table gets a comment only when it is not empty; an existing one only when it differs
    // from the table's.
    if (creating ? !options.Comment.isEmpty() : options.Comment != table.Comment)
        builder.Comment = options.Comment;
    // The engine compare ignores case, so "innodb" against "InnoDB" sends no engine.
    if (creating || options.TableType.compare(table.Type, Qt::CaseInsensitive) != 0)
        builder.TableType = options.TableType;
    // The auto-increment value is passed in every case.
    builder.AutoIncrement = options.AutoIncrement;
    if (creating ? options.Checksum : options.Checksum != table.Checksum)
        builder.Checksum = options.Checksum ? QStringLiteral("1") : QStringLiteral("0");
    if (creating ? options.DelayKeyWrite : options.DelayKeyWrite != table.DelayKeyWrite)
        builder.DelayKeyWrite = options.DelayKeyWrite ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace quarim::tabledesign
