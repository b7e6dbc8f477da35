/*
 * Keeps the monitor's rows in memory as a dataset of text columns. Define declares the columns and
 * opens the table; AppendRow and SetValue write the stored rows directly. When a change touches
 * the whole store or the current row, it ends in moveTo, which resyncs the dataset's record so it
 * never shows a row that moved or went. Lookups compare field names and values without case, and
 * stored bytes are read as UTF-8. EmptyRows and SortBy detach the shown record before they clear
 * the store.
 */
#include "admin/shell/monitor/memtable.h"

#include <algorithm>
#include <numeric>

namespace quarim {

using namespace mysqlaccess;

namespace {

// The table name its fields carry; without one they would be read-only.
const QString kMemTableName = QStringLiteral("mdsInfo");

} // namespace

TMemTable::TMemTable() = default;

TMemTable::~TMemTable()
{
    CloseBeforeDestruction();
}

void TMemTable::Define(TInfoKind kind, std::vector<TMemField> fields)
{
    // Close comes first, so the old rows and columns go before the new columns are set; a negative
    // size becomes length 0.
    Close();
    m_kind = kind;
    m_fields = std::move(fields);
    std::vector<TFieldInfo> columns;
    for (const TMemField& field : m_fields) {
        TFieldInfo info;
        info.FieldName = field.name;
        info.TableName = kMemTableName;
        info.FieldType = mysqltype::kVarString;
        info.Length = quint32(std::max(0, field.size));
        columns.push_back(info);
    }
    SetLocalColumns(std::move(columns));
    Open();
}

void TMemTable::Clear()
{
    Close();
    m_kind = TInfoKind::Empty;
    m_fields.clear();
}

void TMemTable::EmptyRows()
{
    if (!Active())
        return;
    CheckBrowseMode();
    // The shown record must not point into the rows that go.
    if (auto* shown = static_cast<TRecInfo*>(ActiveBuffer()))
        shown->detach();
    Records().clear();
    // -1 leaves no record current, so Current() reports -1 afterwards while the table stays open.
    moveTo(-1);
}

int TMemTable::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

QString TMemTable::text(int row, int field) const
{
    return QString::fromUtf8(GetRow(row).value(field));
}

QStringList TMemTable::Row(int row) const
{
    QStringList values;
    if (row < 0 || row >= RowCount())
        return values;
    for (int field = 0; field < int(m_fields.size()); ++field)
        values.append(text(row, field));
    return values;
}

QString TMemTable::Value(int row, const QString& fieldName) const
{
    const int field = FieldIndex(fieldName);
    if (field < 0 || row < 0 || row >= RowCount())
        return {};
    return text(row, field);
}

int TMemTable::AppendRow()
{
    if (!Active())
        return -1;
    CheckBrowseMode();
    // One empty, non-null value per field, so a new row reads as empty text in every column.
    const std::vector<std::optional<QByteArray>> empty(m_fields.size(), QByteArray(""));
    Records().append(RowBlock::fromValues(empty).view());
    const int row = RowCount() - 1;
    moveTo(row);
    return row;
}

void TMemTable::SetValue(int row, const QString& fieldName, const QString& text)
{
    const int field = FieldIndex(fieldName);
    if (field < 0 || row < 0 || row >= RowCount())
        return;
    // The cut counts characters before encoding: "gammas" with size 5 is stored as "gamma",
    // however many bytes the characters take.
    const QByteArray bytes = text.left(m_fields[size_t(field)].size).toUtf8();
    Records().replace(size_t(row), RowBlock(GetRow(row)).withValue(field, QByteArrayView(bytes)).view());
    // Resyncing the current row makes the dataset's record show the new value.
    if (row == Current())
        moveTo(row);
}

int TMemTable::FindRow(const QStringList& fieldNames, const QStringList& values) const
{
    // Any unknown field name fails the whole search; a value missing from values compares as an
    // empty string.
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
            equal = text(row, fields[i]).compare(values.value(static_cast<int>(i)), Qt::CaseInsensitive) == 0;
        if (equal)
            return row;
    }
    return -1;
}

void TMemTable::SortBy(const QString& fieldName)
{
    const int field = FieldIndex(fieldName);
    if (field < 0 || RowCount() == 0)
        return;
    CheckBrowseMode();
    std::vector<int> order(static_cast<size_t>(RowCount()));
    std::iota(order.begin(), order.end(), 0);
    // Keys are read once, and the stable sort keeps rows with equal keys in their old order.
    std::vector<QString> keys;
    for (int row = 0; row < RowCount(); ++row)
        keys.push_back(text(row, field));
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)], Qt::CaseInsensitive) < 0; });
    std::vector<RowBlock> sorted;
    sorted.reserve(order.size());
    // The current row is tracked by its old index: with rows beta, Alpha, gamma and Alpha current,
    // order becomes 1, 0, 2 and the current row moves to 0.
    const int current = Current();
    int newCurrent = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == current)
            newCurrent = int(i);
        sorted.emplace_back(GetRow(order[i]));
    }
    // sorted is complete before the store is cleared, since its rows are built from the stored
    // ones.
    if (auto* shown = static_cast<TRecInfo*>(ActiveBuffer()))
        shown->detach();
    Records().clear();
    for (const RowBlock& row : sorted)
        Records().append(row.view());
    moveTo(newCurrent);
}

int TMemTable::Current() const
{
    if (RowCount() == 0 || IsEmpty())
        return -1;
    return int(RecNo());
}

void TMemTable::SetCurrent(int row)
{
    if (!Active())
        return;
    CheckBrowseMode();
    // With three rows, SetCurrent(5) or SetCurrent(-1) makes row 0 current.
    moveTo((row >= 0 && row < RowCount()) ? row : (RowCount() > 0 ? 0 : -1));
}

void TMemTable::moveTo(qint64 row)
{
    // The stored rows changed under the cursor: read the record again wherever it
    // now is, even when its number stayed.
    m_currentIndex = row;
    ResyncAfterMove(deDataSetChange);
}

} // namespace quarim
