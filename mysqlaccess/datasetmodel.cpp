#include "mysqlaccess/datasetmodel.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/utils/mysqlstrutils.h"
#include "platform/decimalinput.h"

#include <algorithm>
#include <limits>

namespace mysqlaccess {

class DataSetTableModel::Link final : public TDataLink {
public:
    explicit Link(DataSetTableModel& model)
        : m_model(model)
    {
    }

protected:
    void ActiveChanged() override { m_model.reset(); }
    void LayoutChanged() override { m_model.reset(); }
    void DataSetChanged() override { m_model.rowsChanged(); }
    void DataSetScrolled() override { m_model.moved(); }
    void RecordChanged(TField* /*field*/) override { m_model.recordChanged(); }

private:
    DataSetTableModel& m_model;
};

DataSetTableModel::DataSetTableModel(TMySQLDatasetBase* dataSet, QObject* parent)
    : QAbstractTableModel(parent)
    , m_dataSet(dataSet)
    , m_link(std::make_unique<Link>(*this))
{
    m_source.SetDataSet(dataSet);
    m_link->SetDataSource(&m_source);
}

DataSetTableModel::~DataSetTableModel()
{
    m_link->SetDataSource(nullptr);
}

namespace {

int storedRows(const TMySQLDatasetBase* dataSet)
{
    if (!dataSet || !dataSet->Active())
        return 0;
    return int(std::min<qint64>(dataSet->StoredRowCount(), std::numeric_limits<int>::max()));
}

bool isFraction(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

} // namespace

void DataSetTableModel::reset()
{
    beginResetModel();
    m_rows = storedRows(dataSet());
    m_columns = dataSet() && m_dataSet->Active() ? m_dataSet->FieldCount() : 0;
    m_shownRow = CurrentRow();
    endResetModel();
}

void DataSetTableModel::moved()
{
    syncRows();
    const int previous = m_shownRow;
    m_shownRow = CurrentRow();
    if (previous != m_shownRow)
        emit CurrentRowChanged(m_shownRow, previous);
}

void DataSetTableModel::rowsChanged()
{
    // Only other columns make the grid start over; changed values and rows added or
    // gone keep its current cell, scroll position and column widths.
    const int columns = dataSet() && m_dataSet->Active() ? m_dataSet->FieldCount() : 0;
    if (columns != m_columns || columns == 0) {
        reset();
        return;
    }
    syncRows();
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    moved();
}

void DataSetTableModel::syncRows()
{
    const int rows = storedRows(dataSet());
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
}

TMySQLDatasetBase* DataSetTableModel::dataSet() const
{
    // Empty once the dataset is gone.
    return m_source.DataSet() ? m_dataSet : nullptr;
}

void DataSetTableModel::recordChanged()
{
    syncRows();
    if (!dataSet())
        return;
    const qint64 row = m_dataSet->RecNo();
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(int(row), 0), index(int(row), columnCount() - 1));
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !dataSet() || !m_dataSet->Active())
        return 0;
    return m_dataSet->FieldCount();
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() >= columnCount() || index.row() >= rowCount())
        return {};
    const TField* field = m_dataSet->Fields(index.column());
    if (field->IsCalculated())
        return {};
    if (role == Qt::DisplayRole && !m_displays.isEmpty()) {
        const auto display = m_displays.constFind(field->FieldName());
        if (display != m_displays.constEnd() && !display->displayFormat.isEmpty())
            return DisplayTextOf(field->DataType(), *display, m_dataSet->RowValue(index.row(), field));
    }
    if (field->DataType() == ftBlob)
        return m_dataSet->RowValue(index.row(), field);
    // Shown and edited as the exact text the server gave, so what the grid shows can
    // be typed back and means the same value (a view would format numbers and dates
    // in the program's locale and cut seconds). A NULL cell edits as empty text.
    const QVariant text = m_dataSet->RowText(index.row(), field);
    return role == Qt::EditRole && !text.isValid() ? QVariant(QString()) : text;
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return {};
    return m_dataSet->Fields(section)->FieldName();
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (!m_editable || !index.isValid() || !dataSet() || index.column() >= columnCount())
        return result;
    const TField* field = m_dataSet->Fields(index.column());
    if (m_dataSet->CanModify() && !field->ReadOnly() && !field->IsCalculated())
        result |= Qt::ItemIsEditable;
    return result;
}

bool DataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TField* field = m_dataSet->Fields(index.column());
    const bool wasNull = !m_dataSet->RowText(index.row(), field).isValid();
    // A NULL cell left empty stays NULL: opening its editor changes nothing.
    if (wasNull && (!value.isValid() || value.toString().isEmpty()))
        return false;
    try {
        if (m_dataSet->State() == dsBrowse)
            m_dataSet->SetRecNo(index.row());
        m_dataSet->Edit();
        if (!value.isValid() || value.isNull())
            field->Clear();
        else if (isFraction(m_dataSet->RowValue(index.row(), field)))
            field->SetAsString(platform::decimalInputText(value.toString())); // ',' or '.' typed
        else
            field->SetAsString(value.toString());
        m_dataSet->Post();
    } catch (const std::exception& e) {
        // A text that is no value of the column's kind fails here, before the server.
        if (m_dataSet->State() == dsEdit || m_dataSet->State() == dsInsert)
            m_dataSet->Cancel();
        if (OnError)
            OnError(MessageOf(e));
        return false;
    }
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    return true;
}

void DataSetTableModel::SetFieldDisplays(const QHash<QString, FieldDisplay>& displays)
{
    m_displays = displays;
    if (m_rows > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1), {Qt::DisplayRole});
}

int DataSetTableModel::CurrentRow() const
{
    if (!dataSet() || !m_dataSet->Active())
        return -1;
    const qint64 row = m_dataSet->RecNo();
    return row >= 0 && row < m_rows ? int(row) : -1;
}

bool DataSetTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && dataSet() && m_dataSet->Active() && !m_dataSet->EndOfRows();
}

void DataSetTableModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    for (int i = 0; i < kFetchBatch && !m_dataSet->EndOfRows(); ++i)
        m_dataSet->FetchRow();
    syncRows();
}

} // namespace mysqlaccess
