#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QList>
#include <QPair>
#include <QPointer>

#include <vector>

class QTableView;

namespace workstation {

class CachedTableModel;
class DbQuery;

// A grid's view of chosen fields of a query, with their titles, sortable on the
// client; the grid's current row and the query's current row follow each other.
class QueryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Columns = QList<QPair<QString, QString>>; // field, title

    QueryGridModel(DbQuery& query, Columns columns, QObject* parent = nullptr);

    // Sorts the shown rows by a column's field (numbers as numbers); the query's
    // own order is left alone.
    void SortByColumn(int column);
    // The query's row (0-based) shown at a grid row, and back; -1 when none.
    int QueryRow(int gridRow) const;
    int GridRow(int queryRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void reset();

    QPointer<DbQuery> m_query;
    Columns m_columns;
    std::vector<int> m_order;
    QString m_sortField;
};

// Shows a column of codes by their names (a script's number by its comment).
class LookupColumnProxy : public QIdentityProxyModel {
public:
    LookupColumnProxy(CachedTableModel& source, QString field, const QHash<QString, QString>& names, QObject* parent);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    CachedTableModel& m_rows;
    QString m_field;
    const QHash<QString, QString>& m_names;
};

// Sets the grid up as a read-only whole-row grid over the query.
QueryGridModel* BindQueryGrid(QTableView* grid, DbQuery& query, QueryGridModel::Columns columns);

} // namespace workstation
