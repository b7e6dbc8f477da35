#pragma once

#include "mysqlaccess/dataset/datasource.h"
#include "mysqlaccess/fielddisplay.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>
#include <memory>

namespace mysqlaccess {

class TMySQLDatasetBase;

// A table model over the stored rows of a dataset, for the grids: one column per
// field, NULL as an invalid value. An incremental dataset hands out more rows as
// the view asks for them. Follows the dataset through a data link.
class DataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetTableModel(TMySQLDatasetBase* dataSet, QObject* parent = nullptr);
    ~DataSetTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Edits go through the dataset: the row becomes the current record (a record
    // edited on another row is stored first) and the field takes the text; an empty
    // entry in a nullable column that holds no text, or an invalid value, is NULL.
    // The record is stored when its row is left or on submit. A text the field
    // refuses is reported to OnError and changes nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // The grid's Enter and its leaving a row: LeaveRecord.
    bool submit() override;
    // Stores the record being edited or inserted, or drops it when nothing was set in
    // it; true when the dataset browses afterwards. A failing post is reported to
    // OnError, keeps the record as typed and emits PostFailed.
    bool LeaveRecord();
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Rows an incremental dataset reads per fetchMore.
    static constexpr int kFetchBatch = 256;

    // Off by default: grids that only show rows stay read-only.
    bool Editable() const { return m_editable; }
    void SetEditable(bool value) { m_editable = value; }
    std::function<void(const QString&)> OnError;
    // Formats by field name; fields without one show their plain value.
    void SetFieldDisplays(const QHash<QString, FieldDisplay>& displays);
    // The dataset's current row, for the record indicator; -1 when none. While a
    // record is inserted, its row: the model shows it among the stored ones.
    int CurrentRow() const;
    // The row of the record being inserted; -1 when none.
    int InsertRow() const { return m_insertRow; }
    // The stored row a row of the model shows; -1 for the record being inserted.
    qint64 StoredIndex(int row) const;

signals:
    // The dataset moved to another record; the rows themselves stayed.
    void CurrentRowChanged(int row, int previous);
    // The record could not be stored; cell is where it was last typed into.
    void PostFailed(const QModelIndex& cell);

private:
    class Link;
    TMySQLDatasetBase* dataSet() const;
    void reset();
    void moved();
    void rowsChanged();
    void recordChanged(TField* field);
    // Rows an incremental dataset read while its cursor moved become rows of the model.
    void syncRows();
    QVariant cellText(int row, const TField* field) const;
    bool shownAsMarker(const TField* field) const;
    void writeText(TField* field, const QVariant& value);

    TMySQLDatasetBase* m_dataSet;
    TDataSource m_source;
    std::unique_ptr<Link> m_link;
    int m_rows = 0;
    int m_columns = 0;
    int m_shownRow = -1;
    int m_insertRow = -1;
    bool m_rowsShifted = false;
    int m_editedColumn = -1;
    bool m_editable = false;
    QHash<QString, FieldDisplay> m_displays;
};

} // namespace mysqlaccess
