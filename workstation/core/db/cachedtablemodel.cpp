/*
 * Keeps an in-memory copy of a select's rows for a Qt grid and turns edits into SQL. Each Row
 * holds its current values and the values as read; appended rows have no original. Deleted rows'
 * originals go to m_deleted, and m_snapshot keeps the rows as read or last applied for
 * CancelUpdates. Edits go through setCell, AppendRow and DeleteRow, each followed by notePending,
 * which signals when the pending state flips. ApplyUpdates runs the DELETE, UPDATE and INSERT
 * statements built from these in one transaction, then makes the current values the new originals.
 */
#include "workstation/core/db/cachedtablemodel.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"

namespace workstation {

CachedTableModel::CachedTableModel(DbConnection* connection, QString table, QString keyField, QObject* parent)
    : QAbstractTableModel(parent)
    , m_connection(connection)
    , m_table(std::move(table))
    , m_keyField(std::move(keyField))
{
}

void CachedTableModel::Open()
{
    DbQuery query(m_connection);
    // The failure is only noted here. The model is reset and emptied first, and the error is
    // thrown at the end, so the view's reset stays balanced.
    const int failed = DbExecSQL(&query, m_sql.join(QLatin1Char('\n')), 1, 1);
    beginResetModel();
    m_fields.clear();
    m_rows.clear();
    m_deleted.clear();
    m_snapshot.clear();
    m_active = failed == 0 && query.active();
    if (m_active) {
        for (int field = 0; field < query.fieldCount(); ++field)
            m_fields.push_back(query.fieldName(field));
        for (int row = 0; row < query.recordCount(); ++row) {
            Values values;
            for (int field = 0; field < query.fieldCount(); ++field)
                values.push_back(query.isNullAt(row, field) ? std::nullopt : std::optional<QString>(query.valueAt(row, field)));
            // Values equal the original, so a freshly read row is not pending.
            m_rows.push_back({values, values});
            m_snapshot.push_back(values);
        }
    }
    endResetModel();
    // Reopening drops pending changes, so a model that had them signals ModifiedChanged(false).
    notePending();
    if (failed != 0)
        throw DbError(DbLastError(&query), 0);
}

void CachedTableModel::Close()
{
    beginResetModel();
    m_active = false;
    m_fields.clear();
    m_rows.clear();
    m_deleted.clear();
    m_snapshot.clear();
    endResetModel();
    notePending();
}

// A reset because columnCount and what each column shows both change.
void CachedTableModel::SetColumns(std::vector<CachedColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

int CachedTableModel::FindPrefix(const QString& field, const QString& text) const
{
    // Value gives "" for NULL, so an empty text matches row 0. "ab" matches "ABC".
    for (int row = 0; row < int(m_rows.size()); ++row)
        if (Value(row, field).startsWith(text, Qt::CaseInsensitive))
            return row;
    return -1;
}

int CachedTableModel::fieldOfColumn(int column) const
{
    // Without a column list a view column is the field index itself. With one, -1 marks a column
    // out of range or a field missing from the select.
    if (m_columns.empty())
        return column;
    if (column < 0 || column >= int(m_columns.size()))
        return -1;
    return FieldIndex(m_columns[size_t(column)].field);
}

void CachedTableModel::notePending()
{
    const bool pending = HasPendingUpdates();
    // Signals only on a change of state, not on every edit.
    if (pending == m_pending)
        return;
    m_pending = pending;
    emit ModifiedChanged(pending);
}

int CachedTableModel::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString CachedTableModel::Value(int row, const QString& field) const
{
    const int column = FieldIndex(field);
    if (row < 0 || row >= int(m_rows.size()) || column < 0)
        return {};
    return m_rows[size_t(row)].values[size_t(column)].value_or(QString());
}

bool CachedTableModel::SetValue(int row, const QString& field, const QString& text)
{
    // An unknown field gives -1, which setCell refuses.
    return setCell(row, FieldIndex(field), text);
}

bool CachedTableModel::setCell(int row, int column, const std::optional<QString>& value)
{
    if (!m_editable || row < 0 || row >= int(m_rows.size()) || column < 0 || column >= int(m_fields.size()))
        return false;
    auto& cell = m_rows[size_t(row)].values[size_t(column)];
    // Setting the value a cell already has emits nothing. The whole row is reported because with a
    // column list one field may sit in any view column.
    if (cell != value) {
        cell = value;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        notePending();
    }
    return true;
}

int CachedTableModel::AppendRow()
{
    if (!m_editable || !m_active)
        return -1;
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    // All fields NULL and no original: the row is pending and becomes an INSERT.
    m_rows.push_back({Values(m_fields.size()), std::nullopt});
    endInsertRows();
    notePending();
    return row;
}

bool CachedTableModel::DeleteRow(int row)
{
    if (!m_editable || row < 0 || row >= int(m_rows.size()))
        return false;
    beginRemoveRows({}, row, row);
    // An appended row leaves no trace. A read row keeps its original, so the DELETE finds it even
    // if its key was edited.
    if (m_rows[size_t(row)].original)
        m_deleted.push_back(*m_rows[size_t(row)].original);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    notePending();
    return true;
}

bool CachedTableModel::HasPendingUpdates() const
{
    if (!m_deleted.empty())
        return true;
    for (const Row& row : m_rows)
        if (!row.original || row.values != *row.original)
            return true;
    return false;
}

QString CachedTableModel::literal(const std::optional<QString>& value) const
{
    if (!value)
        return QStringLiteral("NULL");
    // The connection escapes the text, which is then wrapped in single quotes.
    return QLatin1Char('\'') + m_connection->escapeString(*value) + QLatin1Char('\'');
}

QString CachedTableModel::keyCondition(const Values& original) const
{
    const int key = FieldIndex(m_keyField);
    // A key missing from the select, or an original NULL key, gives "IS NULL".
    const std::optional<QString> value = key < 0 ? std::nullopt : original[size_t(key)];
    if (!value)
        return quoteIdentifier(m_keyField) + QStringLiteral(" IS NULL");
    // The original key is used, so an edited key still finds the stored row.
    return quoteIdentifier(m_keyField) + QStringLiteral(" = ") + literal(value);
}

QStringList CachedTableModel::PendingStatements() const
{
    return statements(std::nullopt);
}

QStringList CachedTableModel::statements(std::optional<qint64> firstNewKey) const
{
    QStringList statements;
    const int key = FieldIndex(m_keyField);
    const QString table = quoteIdentifier(m_table);
    for (const Values& original : m_deleted)
        statements << QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, keyCondition(original));
    for (const Row& row : m_rows) {
        if (!row.original || row.values == *row.original)
            continue;
        QStringList assignments;
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (row.values[i] != (*row.original)[i])
                assignments << quoteIdentifier(m_fields[i]) + QStringLiteral(" = ") + literal(row.values[i]);
        statements << QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                          .arg(table, assignments.join(QStringLiteral(", ")), keyCondition(*row.original));
    }
    for (const Row& row : m_rows) {
        if (row.original)
            continue;
        Values inserted = row.values;
        // With firstNewKey 8, the first keyless new row gets 8 and the next 9. Rows with a key
        // keep it. The counter is this call's copy.
        if (firstNewKey && key >= 0 && !inserted[size_t(key)])
            inserted[size_t(key)] = QString::number((*firstNewKey)++);
        // Columns left empty take the table's defaults.
        QStringList names;
        QStringList values;
        for (size_t i = 0; i < m_fields.size(); ++i) {
            // NULL fields are left out. A row with every field NULL gives empty lists.
            if (!inserted[i])
                continue;
            names << quoteIdentifier(m_fields[i]);
            values << literal(inserted[i]);
        }
        statements << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }
    return statements;
}

std::optional<qint64> CachedTableModel::nextFreeKey() const
{
    // IFNULL makes an empty table start at 1. This runs inside the transaction begun by
    // ApplyUpdates.
    const DbResult result = m_connection->execute(
        QStringLiteral("SELECT IFNULL(MAX(%1), 0) + 1 FROM %2").arg(quoteIdentifier(m_keyField), quoteIdentifier(m_table)));
    // No row or a NULL result gives no keys, so keyless rows are inserted without one.
    if (result.rows.empty() || result.rows.front().empty() || !result.rows.front().front())
        return std::nullopt;
    return result.rows.front().front()->toLongLong();
}

void CachedTableModel::ApplyUpdates()
{
    // Nothing pending, no transaction.
    if (!HasPendingUpdates())
        return;
    m_connection->execute(QStringLiteral("START TRANSACTION"));
    std::optional<qint64> firstNewKey;
    try {
        if (m_keyFromMax)
            firstNewKey = nextFreeKey();
        for (const QString& statement : statements(firstNewKey))
            m_connection->execute(statement);
        m_connection->execute(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        try {
            // A failing ROLLBACK is swallowed so the first error is the one rethrown.
            m_connection->execute(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
            // The connection is gone; the server drops the open transaction itself.
        }
        throw;
    }
    // Reached only after COMMIT. On a throw, m_deleted and the originals stay, so the changes
    // remain pending.
    m_deleted.clear();
    m_snapshot.clear();
    const int key = FieldIndex(m_keyField);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        Row& row = m_rows[size_t(i)];
        // The grid shows the keys the new rows were written with.
        if (!row.original && firstNewKey && key >= 0 && !row.values[size_t(key)]) {
            row.values[size_t(key)] = QString::number((*firstNewKey)++);
            emit dataChanged(index(i, 0), index(i, columnCount() - 1));
        }
        // Values become the originals, so nothing is pending afterwards.
        row.original = row.values;
        m_snapshot.push_back(row.values);
    }
    notePending();
}

void CachedTableModel::CancelUpdates()
{
    // Appended rows vanish and deleted rows return, in their order as read or last applied.
    beginResetModel();
    m_rows.clear();
    for (const Values& values : m_snapshot)
        m_rows.push_back({values, values});
    m_deleted.clear();
    endResetModel();
    notePending();
}

int CachedTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no row has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CachedTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_columns.empty() ? m_fields.size() : m_columns.size());
}

QVariant CachedTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return {};
    const auto& cell = m_rows[size_t(index.row())].values[size_t(field)];
    // NULL shows as an empty QVariant.
    if (!cell)
        return {};
    // show turns the stored form into the shown one, for editing as well as display.
    if (!m_columns.empty() && m_columns[size_t(index.column())].show)
        return m_columns[size_t(index.column())].show(*cell);
    return *cell;
}

bool CachedTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // An invalid QVariant writes NULL.
    std::optional<QString> cell = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    if (cell && !m_columns.empty() && m_columns[size_t(index.column())].take) {
        const CachedColumn& column = m_columns[size_t(index.column())];
        const QString typed = *cell;
        // take turns typed text into the stored form. No answer refuses it, and CellRefused
        // carries the reason.
        cell = column.take(typed);
        if (!cell) {
            emit CellRefused(column.why ? column.why(typed) : QString());
            return false;
        }
    }
    // A column that maps to no field gives -1, and setCell returns false.
    return setCell(index.row(), fieldOfColumn(index.column()), cell);
}

Qt::ItemFlags CachedTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant CachedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (!m_columns.empty())
        return section >= 0 && section < int(m_columns.size()) ? QVariant(m_columns[size_t(section)].title) : QVariant();
    if (section < 0 || section >= int(m_fields.size()))
        return {};
    // Titles are looked up by lower-case field name, falling back to the field name itself.
    return m_titles.value(m_fields[size_t(section)].toLower(), m_fields[size_t(section)]);
}

} // namespace workstation
