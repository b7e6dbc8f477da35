#include "admin/shell/monitor/memtable.h"

#include <algorithm>
#include <numeric>

namespace quarim {

void TMemTable::Define(TInfoKind kind, std::vector<TMemField> fields)
{
    m_kind = kind;
    m_fields = std::move(fields);
    EmptyRows();
}

void TMemTable::Clear()
{
    Define(TInfoKind::Empty, {});
}

void TMemTable::EmptyRows()
{
    m_rows.clear();
    m_current = -1;
}

int TMemTable::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

QString TMemTable::Value(int row, const QString& fieldName) const
{
    const int field = FieldIndex(fieldName);
    if (field < 0 || row < 0 || row >= RowCount())
        return {};
    return Row(row).at(field);
}

int TMemTable::Append()
{
    QStringList row;
    for (size_t i = 0; i < m_fields.size(); ++i)
        row.append(QString());
    m_rows.push_back(row);
    m_current = RowCount() - 1;
    return m_current;
}

void TMemTable::SetValue(int row, const QString& fieldName, const QString& text)
{
    const int field = FieldIndex(fieldName);
    if (field < 0 || row < 0 || row >= RowCount())
        return;
    m_rows[static_cast<size_t>(row)][field] = text.left(m_fields[static_cast<size_t>(field)].size);
}

int TMemTable::Locate(const QStringList& fieldNames, const QStringList& values) const
{
    std::vector<int> fields;
    for (const QString& name : fieldNames) {
        const int field = FieldIndex(name);
        if (field < 0)
            return -1;
        fields.push_back(field);
    }
    for (int row = 0; row < RowCount(); ++row) {
        bool equal = true;
        for (size_t i = 0; i < fields.size() && equal; ++i)
            equal = Row(row).at(fields[i]).compare(values.value(static_cast<int>(i)), Qt::CaseInsensitive) == 0;
        if (equal)
            return row;
    }
    return -1;
}

void TMemTable::SortBy(const QString& fieldName)
{
    const int field = FieldIndex(fieldName);
    if (field < 0)
        return;
    std::vector<size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [this, field](size_t a, size_t b) {
        return m_rows[a].at(field).compare(m_rows[b].at(field), Qt::CaseInsensitive) < 0;
    });
    std::vector<QStringList> sorted;
    sorted.reserve(m_rows.size());
    int current = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (static_cast<int>(order[i]) == m_current)
            current = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[order[i]]));
    }
    m_rows = std::move(sorted);
    m_current = current;
}

} // namespace quarim
