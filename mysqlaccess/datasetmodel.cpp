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
    void DataSetChanged() override { m_model.reset(); }
    void DataSetScrolled() override { m_model.syncRows(); }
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
    endResetModel();
}

void DataSetTableModel::syncRows()
{
    const int rows = storedRows(dataSet());
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        reset();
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
    const QVariant value = m_dataSet->RowValue(index.row(), field);
    if (role == Qt::DisplayRole && !m_displays.isEmpty()) {
        const auto display = m_displays.constFind(field->FieldName());
        if (display != m_displays.constEnd() && !display->displayFormat.isEmpty())
            return DisplayTextOf(field->DataType(), *display, value);
    }
    // A view would write a fraction in the program's Russian locale, with a comma;
    // numbers are shown with '.' as the server writes them.
    // The editor gets the same text: a number would open a spin box in the Russian
    // locale, which drops a typed '.' ("1.5" became 15).
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return FloatToStrDot(value.toDouble());
    return value;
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
    } catch (const Exception& e) {
        if (m_dataSet->State() == dsEdit || m_dataSet->State() == dsInsert)
            m_dataSet->Cancel();
        if (OnError)
            OnError(e.message());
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
