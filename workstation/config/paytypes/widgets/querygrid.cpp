/*
 * Presents a DbQuery in a QTableView while reading every cell from the query on demand.
 * QueryGridModel keeps only a permutation of the query's row numbers and rebuilds it whenever the
 * query resets its data. BindQueryGrid ties the grid's current row and the query's current record
 * together in both directions, translating through QueryRow and GridRow, and refits the columns
 * after each reset. LookupColumnProxy passes a CachedTableModel through unchanged except for one
 * field, whose displayed codes it replaces with names from a hash.
 */
#include "workstation/config/paytypes/widgets/querygrid.h"

#include "workstation/core/db/cachedtablemodel.h"
#include "workstation/core/db/dbquery.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace workstation {

QueryGridModel::QueryGridModel(DbQuery& query, Columns columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_query(&query)
    , m_columns(std::move(columns))
{
    // The model rebuilds on every data reset of the query; the lambda has this model as its
    // context, so the connection ends with it.
    connect(&query, &DbQuery::dataReset, this, [this] { reset(); });
    reset();
}

void QueryGridModel::reset()
{
    beginResetModel();
    m_order.clear();
    if (m_query && m_query->active()) {
        // Starts as the identity order 0..n-1; an inactive query, or one gone from the QPointer,
        // leaves the grid empty.
        m_order.resize(size_t(m_query->recordCount()));
        std::iota(m_order.begin(), m_order.end(), 0);
        const int field = m_sortField.isEmpty() ? -1 : m_query->fieldIndex(m_sortField);
        if (field >= 0) {
            // The stable sort keeps rows with equal keys in the query's own order. When both
            // values are numbers they compare as numbers, so 9 comes before 10; if either is not a
            // number, both compare as text by locale.
            std::stable_sort(m_order.begin(), m_order.end(), [this, field](int a, int b) {
                const QString left = m_query->valueAt(a, field);
                const QString right = m_query->valueAt(b, field);
                bool leftNumber = false;
                bool rightNumber = false;
                const double l = left.toDouble(&leftNumber);
                const double r = right.toDouble(&rightNumber);
                if (leftNumber && rightNumber)
                    return l < r;
                return left.localeAwareCompare(right) < 0;
            });
        }
    }
    endResetModel();
}

void QueryGridModel::SortByColumn(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_sortField = m_columns[column].first;
    reset();
}

int QueryGridModel::QueryRow(int gridRow) const
{
    // Grid rows out of range, including -1 from an invalid index, give -1.
    return gridRow >= 0 && gridRow < int(m_order.size()) ? m_order[size_t(gridRow)] : -1;
}

int QueryGridModel::GridRow(int queryRow) const
{
    // A linear search through the order, run on each current-row change in the query.
    const auto found = std::find(m_order.begin(), m_order.end(), queryRow);
    return found == m_order.end() ? -1 : int(found - m_order.begin());
}

int QueryGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int QueryGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_query || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int field = m_query->fieldIndex(m_columns[index.column()].first);
    const int row = QueryRow(index.row());
    // A null value shows as an empty cell, as does a column whose field the query lacks.
    if (field < 0 || row < 0 || m_query->isNullAt(row, field))
        return {};
    return m_query->valueAt(row, field);
}

QVariant QueryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].second;
    return QAbstractTableModel::headerData(section, orientation, role);
}

LookupColumnProxy::LookupColumnProxy(CachedTableModel& source, QString field, const QHash<QString, QString>& names,
                                     QObject* parent)
    : QIdentityProxyModel(parent)
    , m_rows(source)
    , m_field(std::move(field))
    , m_names(names)
{
    setSourceModel(&source);
}

QVariant LookupColumnProxy::data(const QModelIndex& index, int role) const
{
    const QVariant value = QIdentityProxyModel::data(index, role);
    // Only the displayed text of the lookup field is replaced; the field's index is asked of the
    // source on each call.
    if (role != Qt::DisplayRole || !index.isValid() || index.column() != m_rows.FieldIndex(m_field))
        return value;
    // A code with no entry in the hash shows as an empty string.
    return m_names.value(value.toString());
}

namespace {

// Each column as wide as its title and its widest value, up to a share of a wide
// screen: names are read whole, not "Ксерокопир…" beside empty room.
void fitColumns(QTableView& grid)
{
    constexpr int kWidestColumn = 360;
    constexpr int kTitleMargin = 16;
    const QFontMetrics titles = grid.horizontalHeader()->fontMetrics();
    const QAbstractItemModel* model = grid.model();
    // sizeHintForColumn is protected in QTableView but public in QAbstractItemView, so the call
    // goes through a base reference.
    const QAbstractItemView& view = grid; // its size hint is public there
    for (int column = 0; column < model->columnCount(); ++column) {
        const int title = titles.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString()) + kTitleMargin;
        // The width is the larger of title plus margin and content hint, capped at 360; e.g. a
        // title of 50 and content of 400 gives 360.
        grid.setColumnWidth(column, std::min(kWidestColumn, std::max(title, view.sizeHintForColumn(column))));
    }
}

} // namespace

QueryGridModel* BindQueryGrid(QTableView* grid, DbQuery& query, QueryGridModel::Columns columns)
{
    auto* model = new QueryGridModel(query, std::move(columns), grid);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // Query record numbers are 1-based and grid rows 0-based, hence the minus one; the comparison
    // with the current row keeps the two directions from retriggering each other.
    auto showQueryRow = [grid, model, &query] {
        const int row = model->GridRow(query.recNo() - 1);
        if (row >= 0 && grid->currentIndex().row() != row)
            grid->setCurrentIndex(model->index(row, 0));
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, showQueryRow);
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, [grid] { fitColumns(*grid); });
    QObject::connect(&query, &DbQuery::currentRowChanged, grid, showQueryRow);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [model, &query](const QModelIndex& current) {
                         const int row = model->QueryRow(current.row());
                         // Setting the record only when it differs keeps the query's
                         // currentRowChanged from bouncing back through showQueryRow.
                         if (row >= 0 && row + 1 != query.recNo())
                             query.setRecNo(row + 1);
                     });
    return model;
}

} // namespace workstation
