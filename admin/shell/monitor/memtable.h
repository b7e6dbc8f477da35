#pragma once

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

// The monitor's small in-memory table: text fields, rows appended or changed in
// place, a current row, case-insensitive locate and sort.
class TMemTable {
public:
    TInfoKind Kind() const { return m_kind; }
    // Replaces the field definitions, drops the rows and sets the kind.
    void Define(TInfoKind kind, std::vector<TMemField> fields);
    // No fields, no rows, kind Empty.
    void Clear();
    void EmptyRows();

    const std::vector<TMemField>& Fields() const { return m_fields; }
    // -1 when there is no field of that name (compared without case).
    int FieldIndex(const QString& name) const;
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const QStringList& Row(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    QString Value(int row, const QString& fieldName) const;

    // A new empty row at the end, made current.
    int Append();
    void SetValue(int row, const QString& fieldName, const QString& text);
    // The first row whose fields equal the values without regard to case; -1 when none.
    int Locate(const QStringList& fieldNames, const QStringList& values) const;
    // Ascending by the field, without regard to case; the current row follows its row.
    void SortBy(const QString& fieldName);

    int Current() const { return m_current; }
    void SetCurrent(int row) { m_current = (row >= 0 && row < RowCount()) ? row : (RowCount() > 0 ? 0 : -1); }

private:
    TInfoKind m_kind = TInfoKind::Empty;
    std::vector<TMemField> m_fields;
    std::vector<QStringList> m_rows;
    int m_current = -1;
};

} // namespace quarim
