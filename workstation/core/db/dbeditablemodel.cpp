/*
 * Holds one select's rows for a table view to edit, and writes the edits back to one table. Open
 * reads the statement through the connection into two copies: m_read, the rows as read, and
 * m_rows, the copy the view changes. SetValue, AppendRow and RemoveRow mark rows as changed or
 * inserted, and collect the keys of removed rows. ApplyUpdates turns those marks into delete,
 * insert and update statements inside one transaction, while CancelUpdates copies m_read back.
 * Lookup columns are filled from another column's code after every read and every change, and they
 * are never written.
 */
#include "workstation/core/db/dbeditablemodel.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"

namespace workstation {

DbEditableModel::DbEditableModel(DbConnection& connection, QString table, QString keyField, QObject* parent)
    : QAbstractTableModel(parent)
    , m_connection(connection)
    , m_table(std::move(table))
    , m_keyField(std::move(keyField))
{
}

bool DbEditableModel::Open(const QString& selectSql)
{
    m_selectSql = selectSql;
    m_lastError.clear();
    // The reset spans the whole read. On a failed statement the view sees an empty, closed model,
    // and Open returns false with the server's message in m_lastError.
    beginResetModel();
    m_open = false;
    m_fields.clear();
    m_read.clear();
    m_rows.clear();
    m_deletedKeys.clear();
    try {
        const DbResult result = m_connection.execute(selectSql);
        for (const QString& name : result.fieldNames)
            m_fields << name;
        // Looked-up columns the select does not name come after its own.
        for (auto it = m_lookups.cbegin(); it != m_lookups.cend(); ++it) {
            if (FieldIndex(it.key()) < 0)
                m_fields << it.key();
        }
        // If the key field is not among the columns, every row's key stays empty: its edits
        // produce no update and its removal produces no delete.
        const int key = FieldIndex(m_keyField);
        for (const auto& values : result.rows) {
            Row row;
            row.values = values;
            if (key >= 0)
                row.key = values[size_t(key)];
            // Widens the row to cover every column, lookups included. A select of 3 fields plus
            // one lookup column it does not name gives rows of 4 values.
            lookupRow(row);
            m_read.push_back(std::move(row));
        }
        m_rows = m_read;
        m_open = true;
    } catch (const DbError& error) {
        m_lastError = error.message();
    }
    endResetModel();
    emit rowsChanged();
    return m_open;
}

void DbEditableModel::Close()
{
    beginResetModel();
    m_open = false;
    m_read.clear();
    m_rows.clear();
    m_deletedKeys.clear();
    endResetModel();
    emit rowsChanged();
}

void DbEditableModel::SetLookup(const QString& field, const QString& sourceField, const QHash<QString, QString>& names)
{
    // Stored lowercased because writtenFields tests a column with contains(field.toLower()) to
    // keep looked-up columns out of the statements.
    m_lookups.insert(field.toLower(), Lookup{sourceField, names});
    for (Row& row : m_read)
        lookupRow(row);
    for (Row& row : m_rows)
        lookupRow(row);
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_fields.size()) - 1));
}

void DbEditableModel::lookupRow(Row& row) const
{
    // Needed because looked-up columns can lie past the values the select returned.
    row.values.resize(size_t(m_fields.size()));
    for (auto it = m_lookups.cbegin(); it != m_lookups.cend(); ++it) {
        const int target = FieldIndex(it.key());
        const int source = FieldIndex(it->sourceField);
        if (target < 0 || source < 0)
            continue;
        const Value& code = row.values[size_t(source)];
        const auto found = code ? it->names.constFind(*code) : it->names.cend();
        // A NULL code, or a code missing from the names, sets the column to NULL instead of
        // leaving the previous name.
        row.values[size_t(target)] = found != it->names.cend() ? Value(*found) : std::nullopt;
    }
}

int DbEditableModel::FieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString DbEditableModel::FieldName(int column) const
{
    return m_fields.value(column);
}

DbEditableModel::Value DbEditableModel::ValueAt(int row, const QString& field) const
{
    const int column = FieldIndex(field);
    if (row < 0 || row >= int(m_rows.size()) || column < 0)
        return std::nullopt;
    return m_rows[size_t(row)].values[size_t(column)];
}

void DbEditableModel::SetValue(int row, const QString& field, const Value& value)
{
    const int column = FieldIndex(field);
    if (row < 0 || row >= int(m_rows.size()) || column < 0)
        return;
    Row& target = m_rows[size_t(row)];
    target.values[size_t(column)] = value;
    target.changed = true;
    // Runs after the change so that a new code in a source column shows its name at once. A value
    // put directly into a looked-up column is overwritten whenever its source column exists.
    lookupRow(target);
    emit dataChanged(index(row, 0), index(row, int(m_fields.size()) - 1));
}

int DbEditableModel::AppendRow()
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    Row added;
    added.values.resize(size_t(m_fields.size()));
    // An appended row has no key and every value NULL. ApplyUpdates inserts it, and removing it
    // before then writes nothing.
    added.inserted = true;
    m_rows.push_back(std::move(added));
    endInsertRows();
    emit rowsChanged();
    return row;
}

void DbEditableModel::RemoveRow(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    beginRemoveRows({}, row, row);
    const Row& removed = m_rows[size_t(row)];
    // Only rows read from the server and having a key become deletes. A row appended and then
    // removed simply disappears.
    if (!removed.inserted && removed.key)
        m_deletedKeys.push_back(*removed.key);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    emit rowsChanged();
}

bool DbEditableModel::HasPendingUpdates() const
{
    if (!m_deletedKeys.empty())
        return true;
    for (const Row& row : m_rows) {
        if (row.inserted || row.changed)
            return true;
    }
    return false;
}

QStringList DbEditableModel::writtenFields() const
{
    QStringList fields;
    for (const QString& field : m_fields) {
        // The key, the looked-up columns and the display-only columns are never assigned, so they
        // appear in no insert or update.
        if (field.compare(m_keyField, Qt::CaseInsensitive) == 0 || m_lookups.contains(field.toLower()))
            continue;
        if (m_displayOnly.contains(field, Qt::CaseInsensitive))
            continue;
        fields << field;
    }
    return fields;
}

QString DbEditableModel::literal(const Value& value) const
{
    if (!value)
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + m_connection.escapeString(*value) + QLatin1Char('\'');
}

QString DbEditableModel::assignments(const Row& row) const
{
    QStringList parts;
    for (const QString& field : writtenFields()) {
        const int column = FieldIndex(field);
        // A new row leaves the columns it never set to their defaults.
        if (row.inserted && !row.values[size_t(column)])
            continue;
        // Unlike a new row, a changed row writes every written field, NULL included, and not only
        // the fields that were edited.
        parts << QLatin1Char('`') + field + QStringLiteral("`=") + literal(row.values[size_t(column)]);
    }
    return parts.join(QLatin1Char(','));
}

bool DbEditableModel::ApplyUpdates()
{
    m_lastError.clear();
    if (!m_open)
        return false;
    if (!HasPendingUpdates())
        return true;
    QStringList statements;
    const QString key = QLatin1Char('`') + m_keyField + QLatin1Char('`');
    // Deletes go first, then inserts and updates in the rows' order, all in one transaction so
    // that a failure leaves the table as it was.
    for (const QString& deleted : m_deletedKeys)
        statements << QStringLiteral("delete from ") + m_table + QStringLiteral(" where ") + key + QLatin1Char('=')
                + literal(deleted);
    for (const Row& row : m_rows) {
        if (row.inserted) {
            const QString set = assignments(row);
            // A new row with no value set still gets inserted as a row of the table's defaults.
            statements << (set.isEmpty() ? QStringLiteral("insert into ") + m_table + QStringLiteral(" () values ()")
                                         : QStringLiteral("insert into ") + m_table + QStringLiteral(" set ") + set);
        } else if (row.changed && row.key) {
            const QString set = assignments(row);
            // A row whose only changes were in columns that are never written produces no
            // statement.
            if (!set.isEmpty())
                statements << QStringLiteral("update ") + m_table + QStringLiteral(" set ") + set + QStringLiteral(" where ")
                        + key + QLatin1Char('=') + literal(row.key);
        }
    }
    try {
        m_connection.execute(QStringLiteral("START TRANSACTION"));
        for (const QString& statement : statements)
            m_connection.execute(statement);
        m_connection.execute(QStringLiteral("COMMIT"));
    } catch (const DbError& error) {
        m_lastError = error.message();
        try {
            m_connection.execute(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
            // The connection is gone; the server drops the transaction with it.
        }
        // m_rows and m_deletedKeys are kept, so the edits can be corrected and applied again, or
        // cancelled.
        return false;
    }
    return Refresh();
}

void DbEditableModel::CancelUpdates()
{
    beginResetModel();
    // m_read holds the rows as last read, with lookups applied, so this drops every edit, insert
    // and removal made since.
    m_rows = m_read;
    m_deletedKeys.clear();
    endResetModel();
    emit rowsChanged();
}

int DbEditableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DbEditableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant DbEditableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Value& value = m_rows[size_t(index.row())].values[size_t(index.column())];
    // A NULL value becomes an invalid QVariant, which the view shows as an empty cell.
    return value ? QVariant(*value) : QVariant();
}

QVariant DbEditableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_fields.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace workstation
