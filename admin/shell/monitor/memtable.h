#pragma once

#include "mysqlaccess/mysqldataset.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quarim {

// What the monitor's table holds now.
enum class TInfoKind { Empty = 0, ProcessList = 1, Variables = 2, Status = 3 };

struct TMemField {
    QString name;
    int size = 0; // characters; longer values are cut
};

// The monitor's in-memory table: a dataset of text fields whose rows live only
// here, so the grid frames copy, export and find over it as over any result.
// Rows are appended or changed in place while the grid is detached; the current
// row is the dataset's.
class TMemTable : public mysqlaccess::TMySQLDatasetBase {
public:
    TMemTable();
    ~TMemTable() override;

    TInfoKind Kind() const { return m_kind; }
    // Replaces the field definitions, drops the rows, sets the kind and opens.
    void Define(TInfoKind kind, std::vector<TMemField> fields);
    // Closed, no fields, no rows, kind Empty.
    void Clear();
    // No rows; the table stays open.
    void EmptyRows();

    const std::vector<TMemField>& Fields() const { return m_fields; }
    // -1 when there is no field of that name (compared without case).
    int FieldIndex(const QString& name) const;
    int RowCount() const { return Active() ? int(StoredRowCount()) : 0; }
    QStringList Row(int row) const;
    QString Value(int row, const QString& fieldName) const;

    // A new empty row at the end, made current.
    int AppendRow();
    void SetValue(int row, const QString& fieldName, const QString& text);
    // The first row whose fields equal the values without regard to case; -1 when none.
    int FindRow(const QStringList& fieldNames, const QStringList& values) const;
    // Ascending by the field, without regard to case; the current row follows its row.
    void SortBy(const QString& fieldName);

    int Current() const;
    // A row out of range makes the first row current (none when empty).
    void SetCurrent(int row);

private:
    QString text(int row, int field) const;
    void moveTo(qint64 row);

    TInfoKind m_kind = TInfoKind::Empty;
    std::vector<TMemField> m_fields;
};

} // namespace quarim
