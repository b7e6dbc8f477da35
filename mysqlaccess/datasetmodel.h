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
    // Edits go through the dataset: the row becomes the current record, the field
    // takes the text (an invalid value: NULL) and the record is posted; a failing
    // post is cancelled and reported to OnError.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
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
    // The dataset's current row, for the record indicator; -1 when none.
    int CurrentRow() const;

signals:
    // The dataset moved to another record; the rows themselves stayed.
    void CurrentRowChanged(int row, int previous);

private:
    class Link;
    TMySQLDatasetBase* dataSet() const;
    void reset();
    void moved();
    void rowsChanged();
    void recordChanged();
    // Rows an incremental dataset read while its cursor moved become rows of the model.
    void syncRows();

    TMySQLDatasetBase* m_dataSet;
    TDataSource m_source;
    std::unique_ptr<Link> m_link;
    int m_rows = 0;
    int m_columns = 0;
    int m_shownRow = -1;
    bool m_editable = false;
    QHash<QString, FieldDisplay> m_displays;
};

} // namespace mysqlaccess
