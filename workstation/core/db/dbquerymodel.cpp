/*
 * Shows a DbQuery as a read-only table without holding rows itself: each call reads the query, and
 * the query's dataReset resets the whole model so views ask for counts again. The QPointer clears
 * if the query is destroyed, and the model is then empty.
 */
#include "workstation/core/db/dbquerymodel.h"

#include "workstation/core/db/dbquery.h"

namespace workstation {

DbQueryModel::DbQueryModel(DbQuery* query, QObject* parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
    if (m_query) {
        connect(m_query, &DbQuery::dataReset, this, [this] {
            // Nothing lies between begin and end because the query has already changed when the
            // signal arrives.
            beginResetModel();
            endResetModel();
        });
    }
}

int DbQueryModel::rowCount(const QModelIndex& parent) const
{
    // A closed query shows as an empty grid.
    if (parent.isValid() || !m_query || !m_query->active())
        return 0;
    return m_query->recordCount();
}

int DbQueryModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_query || !m_query->active())
        return 0;
    return m_query->fieldCount();
}

QVariant DbQueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_query || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (m_query->isNullAt(index.row(), index.column()))
        return {};
    return m_query->valueAt(index.row(), index.column());
}

QVariant DbQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_query)
        return {};
    if (orientation == Qt::Horizontal)
        return m_query->fieldName(section);
    // Rows are numbered from 1, like recNo.
    return section + 1;
}

} // namespace workstation
