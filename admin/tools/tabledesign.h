#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace mysqlaccess {
class TAdmAlterTable;
class TAdmTable;
} // namespace mysqlaccess

namespace quarim {

// The table designer's rows and the rules that turn them into the statement
// builder's inputs; the window shows and edits them.
namespace tabledesign {

enum ChangeStatus { csUnchanged = 0, csNew = 1, csModified = 2 };

inline const QString kNormal = QStringLiteral("Normal");
inline const QString kPrimaryKey = QStringLiteral("Primary Key");
inline const QString kUnique = QStringLiteral("Unique");
inline const QString kFullText = QStringLiteral("Full Text");
inline const QString kNameAndTypeNeeded = QStringLiteral("Field Name and Field Type must be entered");
inline const QString kIndexesReadOnly = QStringLiteral("Existing indexes cannot be modified.");
inline const QString kIndexFieldNeeded = QStringLiteral("The field for the index must be specified");
inline const QString kNotSaved = QStringLiteral("Table not saved.");
inline const QString kNameTaken
    = QStringLiteral("The table name is either invalid or already exists in the database.\n\rWould you like to enter a new one?");

// One column as the field grid and the property pages edit it.
struct FieldRow {
    QString Name;
    QString OldName;
    QString Type;
    int Length = 0;
    int Decimals = 0;
    bool AllowNulls = false;
    bool AutoInc = false;
    bool Unsigned = false;
    bool ZeroFilled = false;
    bool Binary = false;
    QString Default;
    bool HasDefault = false;
    bool DefaultIsExpression = false;
    // The loaded default's exact literal, sent while Default is as loaded.
    QString DefaultLiteral;
    QString LoadedDefault;
    QString SetEnumValues;
    int ChangeStatus = csNew;
    // Kept from the loaded column for a change clause.
    QString OnUpdate;
    QString Collation;
    QString Comment;
    bool Generated = false;
    QString Check;
    bool Invisible = false;
    bool Compressed = false;
    bool WithoutVersioning = false;
};

// One column of an index; the rows of one index follow each other.
struct IndexRow {
    QString Name;
    QString DisplayName;
    QString Type;
    QString FieldName;
    QString SubPart;
    QString Collation;
    QString Cardinality;
    QString Packed;
    int ChangeStatus = csNew;
};

// The Options page.
struct TableOptions {
    QString Comment;
    QString TableType;
    QString AutoIncrement;
    bool Checksum = false;
    bool DelayKeyWrite = false;
};

// The field grid's type pick list, in its order.
const QStringList& TypeList();
// The property page of a type: 0 integer, 1 text, 2 float, 3 date/blob, 4 set/enum; -1 none.
int PropertyPage(const QString& type);
// The first entry of the list that starts with the typed text (no case); empty for none.
QString Complete(const QStringList& list, const QString& typed);
QString IndexTypeName(quint8 kind);
quint8 IndexKind(const QString& typeName);
QStringList IndexTypes(quint32 intVer);
QString SaveQuestion(const QString& tableName);
QString DeleteFieldQuestion(const QString& name);
QString DeleteIndexQuestion(const QString& name);

class TableDesign {
public:
    std::vector<FieldRow> Fields;
    std::vector<FieldRow> DeletedFields;
    std::vector<IndexRow> Indexes;
    QStringList DroppedIndexes;
    bool Saved = true;

    // Reads the table's columns and indexes (errors pass to the caller).
    void Load(mysqlaccess::TAdmTable& table);
    void Clear();

    int AppendField();
    int InsertField(int before);
    // Marks an edited row (an existing row becomes modified).
    void FieldEdited(int row);
    // Gives the column a new name; the index rows that named the column follow it.
    void RenameField(int row, const QString& name);
    void DeleteField(int row);
    // The refusal text of a row that cannot be posted, or empty.
    static QString CheckField(const FieldRow& row);
    // The first row that cannot be posted, or -1.
    int FirstInvalidField() const;

    int AppendIndex();
    int InsertIndex(int before);
    static bool CanEditIndex(const IndexRow& row) { return row.ChangeStatus == csNew; }
    // Deletes the row, or every row of a named index; existing names go to DroppedIndexes.
    void DeleteIndex(int row);
    static QString CheckIndex(const IndexRow& row);
    int FirstInvalidIndex() const;

    // Names the new indexes ("NewIndex" + counter for unnamed ones) and fills the
    // builder: changed, added and dropped columns, new indexes, dropped indexes and
    // the options that differ from the table's (a new table: those set).
    void FillBuilder(mysqlaccess::TAdmAlterTable& builder, bool saveAs, const TableOptions& options,
                     const mysqlaccess::TAdmTable& table);
};

} // namespace tabledesign
} // namespace quarim
