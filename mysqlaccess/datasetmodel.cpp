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
    void RecordChanged(TField* field) override { m_model.recordChanged(field); }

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

const QString kBlobMarker = QStringLiteral("(BLOB)");
const QString kEmptyBlobMarker = QStringLiteral("(blob)");
constexpr qsizetype kShownCharacters = 1000;

int storedRows(const TMySQLDatasetBase* dataSet)
{
    if (!dataSet || !dataSet->Active())
        return 0;
    return int(std::min<qint64>(dataSet->StoredRowCount(), std::numeric_limits<int>::max()));
}

} // namespace

void DataSetTableModel::reset()
{
    beginResetModel();
    m_insertRow = dataSet() && m_dataSet->Active() ? int(m_dataSet->InsertRowIndex()) : -1;
    m_rows = storedRows(dataSet()) + (m_insertRow >= 0 ? 1 : 0);
    m_columns = dataSet() && m_dataSet->Active() ? m_dataSet->FieldCount() : 0;
    m_shownRow = CurrentRow();
    endResetModel();
}

void DataSetTableModel::moved()
{
    syncRows();
    const int previous = m_shownRow;
    m_shownRow = CurrentRow();
    // A new row coming or going moves the grid's rows under the same number.
    if (previous != m_shownRow || m_rowsShifted)
        emit CurrentRowChanged(m_shownRow, previous);
    m_rowsShifted = false;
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
    const int stored = storedRows(dataSet());
    const int insertRow = dataSet() && m_dataSet->Active() ? int(m_dataSet->InsertRowIndex()) : -1;
    const int rows = stored + (insertRow >= 0 ? 1 : 0);
    // A new record comes and goes at its own place, so the rows around it keep
    // their cells in the grid.
    if (m_insertRow < 0 && insertRow >= 0 && rows == m_rows + 1) {
        beginInsertRows({}, insertRow, insertRow);
        m_insertRow = insertRow;
        m_rows = rows;
        endInsertRows();
        m_rowsShifted = true;
        return;
    }
    if (m_insertRow >= 0 && insertRow < 0 && rows == m_rows - 1) {
        beginRemoveRows({}, m_insertRow, m_insertRow);
        m_insertRow = -1;
        m_rows = rows;
        endRemoveRows();
        m_rowsShifted = true;
        return;
    }
    m_insertRow = insertRow;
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

void DataSetTableModel::recordChanged(TField* field)
{
    syncRows();
    if (!dataSet())
        return;
    // Where the record was last written, pop-up editors included: a failing post
    // sends the user back there.
    if (field && !field->IsCalculated() && (m_dataSet->State() == dsEdit || m_dataSet->State() == dsInsert))
        m_editedColumn = field->FieldNo() - 1;
    const int row = CurrentRow();
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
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

qint64 DataSetTableModel::StoredIndex(int row) const
{
    if (m_insertRow < 0 || row < m_insertRow)
        return row;
    return row == m_insertRow ? -1 : row - 1;
}

bool DataSetTableModel::shownAsMarker(const TField* field) const
{
    // A BLOB can hold megabytes of anything: the grid shows that it is there, and its
    // window shows what it is.
    if (field->DataType() != ftBlob)
        return false;
    const TFieldInfo* info = m_dataSet->FieldInfoOf(field);
    return info && info->FieldType != mysqltype::kBit && info->FieldType != mysqltype::kGeometry;
}

QVariant DataSetTableModel::cellText(int row, const TField* field) const
{
    const qint64 stored = StoredIndex(row);
    if (stored >= 0)
        return m_dataSet->RowText(stored, field);
    // The record being inserted lives in the dataset's buffer, not among the rows.
    if (m_dataSet->State() != dsInsert)
        return {};
    QString text;
    if (!m_dataSet->GetFieldText(const_cast<TField*>(field), &text))
        return {};
    return text;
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
    // Shown and edited as the exact text the server gave, so what the grid shows can
    // be typed back and means the same value (a view would format numbers and dates
    // in the program's locale and cut seconds). A NULL cell edits as empty text.
    const QVariant text = cellText(index.row(), field);
    if (m_dataSet->IsBinaryField(field) && text.isValid()) {
        // Bytes never reach the screen as characters: a marker or their hex digits.
        const QByteArray bytes = text.toString().toLatin1();
        if (shownAsMarker(field))
            return role == Qt::DisplayRole ? QVariant(bytes.isEmpty() ? kEmptyBlobMarker : kBlobMarker) : QVariant();
        return HexText(bytes);
    }
    const qint64 stored = StoredIndex(index.row());
    if (role == Qt::DisplayRole && stored >= 0 && !m_displays.isEmpty()) {
        const auto display = m_displays.constFind(field->FieldName());
        if (display != m_displays.constEnd() && display->Formats(field->DataType()))
            return DisplayTextOf(field->DataType(), *display, m_dataSet->RowValue(stored, field), text);
    }
    if (role == Qt::EditRole)
        return text.isValid() ? text : QVariant(QString());
    // A cell shows a line of a few hundred characters at most; laying out a long
    // text to elide it took the grid minutes for 16 MiB. Edits take the whole text.
    if (text.typeId() == QMetaType::QString && text.toString().size() > kShownCharacters)
        return text.toString().left(kShownCharacters);
    return text;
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
    // A BLOB is edited in its own window, never as the grid's text.
    if (m_dataSet->CanModify() && !field->ReadOnly() && !field->IsCalculated() && !shownAsMarker(field))
        result |= Qt::ItemIsEditable;
    return result;
}

void DataSetTableModel::writeText(TField* field, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        field->Clear();
        return;
    }
    const QString text = value.toString();
    const TFieldInfo* info = m_dataSet->FieldInfoOf(field);
    const bool holdsText = field->DataType() == ftString || field->DataType() == ftMemo || field->DataType() == ftVariant;
    const bool nullable = info && !(info->Flags & mysqlflag::kNotNull);
    // Emptying a number, a moment or bytes means "no value": only a text can be empty.
    if (text.trimmed().isEmpty() && nullable && (!holdsText || m_dataSet->IsBinaryField(field))) {
        field->Clear();
        return;
    }
    if (m_dataSet->IsBinaryField(field)) {
        m_dataSet->SetTypedBytes(field, text);
        return;
    }
    field->SetAsString(field->DataType() == ftFloat ? platform::decimalInputText(text) : text); // ',' or '.' typed
}

bool DataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Opening and leaving a cell's editor changes nothing in it (a NULL cell edits
    // as empty text), so tabbing through a new row leaves it untouched.
    if (value.isValid() && value.toString() == data(index, Qt::EditRole).toString())
        return true;
    TField* field = m_dataSet->Fields(index.column());
    const TDataSetState state = m_dataSet->State();
    if ((state == dsEdit || state == dsInsert) && CurrentRow() != index.row() && !LeaveRecord())
        return false;
    try {
        const qint64 stored = StoredIndex(index.row());
        if (m_dataSet->State() == dsBrowse && stored >= 0 && m_dataSet->RecNo() != stored)
            m_dataSet->SetRecNo(stored);
        m_dataSet->Edit();
        writeText(field, value);
    } catch (const std::exception& e) {
        // A text that is no value of the column's kind fails here, before the server;
        // the record keeps what it had.
        if (OnError)
            OnError(MessageOf(e));
        return false;
    }
    m_editedColumn = index.column();
    const int row = CurrentRow();
    if (row >= 0)
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return true;
}

bool DataSetTableModel::submit()
{
    return LeaveRecord();
}

bool DataSetTableModel::LeaveRecord()
{
    if (!dataSet() || (m_dataSet->State() != dsEdit && m_dataSet->State() != dsInsert))
        return true;
    const QModelIndex cell = index(std::max(0, CurrentRow()), std::clamp(m_editedColumn, 0, std::max(0, columnCount() - 1)));
    try {
        if (m_dataSet->Modified())
            m_dataSet->Post();
        else
            m_dataSet->Cancel();
    } catch (const std::exception& e) {
        if (OnError)
            OnError(MessageOf(e));
        emit PostFailed(cell);
        return false;
    }
    m_editedColumn = -1;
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
    if (m_dataSet->State() == dsInsert)
        return m_insertRow;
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
    try {
        m_dataSet->FetchRows(kFetchBatch);
    } catch (const std::exception& e) {
        // A server lost or stopped while the rows came: the rows read stay shown.
        if (OnError)
            OnError(MessageOf(e));
    }
    syncRows();
}

} // namespace mysqlaccess
