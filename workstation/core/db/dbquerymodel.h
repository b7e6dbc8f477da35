#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace workstation {

class DbQuery;

// A read-only table view of a query's rows for the grids; follows the query when
// it is opened, closed or refreshed. Column headers are the field names.
class DbQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DbQueryModel(DbQuery* query, QObject* parent = nullptr);

    DbQuery* query() const { return m_query; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<DbQuery> m_query;
};

} // namespace workstation
