/*
 * Keeps a dictionary query's rows in memory as optional strings and writes edits back to one table
 * by key. `open()` runs the SQL and copies every value, remembering each row's key as `storedKey`.
 * `setValue`, `appendRow` and `removeRow` edit the copy and raise the modified flag.
 * `applyChanges` sends the queued deletes, then updates of changed fields, then inserts, and marks
 * each row it reaches as stored. Grid columns in `m_columns` map onto field names; a kopecks field
 * is shown and edited as roubles. `cancelChanges` reloads from the last SQL.
 */
#include "workstation/telegrams/dictionaries/dictionarytablemodel.h"

#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/telegrams/dictionaries/tlgdictionaries.h"
#include "workstation/telegrams/services/tlgsql.h"

namespace workstation {

namespace {

QString literal(const std::optional<QString>& value)
{
    // An absent value becomes SQL NULL; any other value goes through `SqlCp1251Literal`.
    return value ? SqlCp1251Literal(*value) : QStringLiteral("NULL");
}

} // namespace

DictionaryTableModel::DictionaryTableModel(DbConnection& connection, Options options, QObject* parent)
    : QAbstractTableModel(parent)
    , m_connection(connection)
    , m_options(std::move(options))
{
}

void DictionaryTableModel::setColumns(std::vector<DictionaryColumn> columns)
{
    // The columns are kept apart from the data, so they can be set before or after `open()`.
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

bool DictionaryTableModel::open(const QString& sql)
{
    beginResetModel();
    m_sql = sql;
    m_rows.clear();
    m_deletedKeys.clear();
    m_fields.clear();
    DbQuery query(&m_connection);
    // A failing query leaves the model closed with no rows, and the reset and the cleared modified
    // flag still happen.
    m_open = DbExecSQL(&query, sql, 1, 1) == 0;
    if (m_open) {
        for (int f = 0; f < query.fieldCount(); ++f)
            m_fields << query.fieldName(f);
        // The key index is -1 when the result has no key field; `storedKey` then stays absent for
        // every row.
        const int key = fieldIndex(m_options.key);
        for (int r = 0; r < query.recordCount(); ++r) {
            Row row;
            for (int f = 0; f < query.fieldCount(); ++f)
                row.values.push_back(query.isNullAt(r, f) ? std::nullopt : std::optional(query.valueAt(r, f)));
            row.changed.assign(row.values.size(), false);
            if (key >= 0)
                row.storedKey = row.values[std::size_t(key)];
            m_rows.push_back(std::move(row));
        }
    }
    endResetModel();
    // Runs after the reset; `modifiedChanged` is emitted only if the flag was set.
    setModified(false);
    return m_open;
}

void DictionaryTableModel::close()
{
    beginResetModel();
    m_open = false;
    m_rows.clear();
    m_deletedKeys.clear();
    endResetModel();
    setModified(false);
}

int DictionaryTableModel::fieldIndex(const QString& field) const
{
    // Case-insensitive linear search in which the first match wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Lets callers name fields the SQL did not select. The new field starts absent and unchanged in
// every row, and `applyChanges` writes it only if it is writable.
int DictionaryTableModel::ensureField(const QString& field)
{
    int index = fieldIndex(field);
    if (index >= 0)
        return index;
    m_fields << field;
    for (Row& row : m_rows) {
        row.values.emplace_back();
        row.changed.push_back(false);
    }
    return int(m_fields.size()) - 1;
}

QString DictionaryTableModel::value(int row, const QString& field) const
{
    const int f = fieldIndex(field);
    // An out-of-range row or an unknown field reads as an empty string, the same as NULL.
    if (row < 0 || row >= rows() || f < 0)
        return {};
    return m_rows[std::size_t(row)].values[std::size_t(f)].value_or(QString());
}

void DictionaryTableModel::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

bool DictionaryTableModel::setValue(int row, const QString& field, const QString& value)
{
    if (m_readOnly || !m_open || row < 0 || row >= rows())
        return false;
    const int f = ensureField(field);
    Row& r = m_rows[std::size_t(row)];
    // An optional equals a string only when present and equal. Setting "" on a NULL therefore
    // still counts as a change.
    if (r.values[std::size_t(f)] == value)
        return true;
    r.values[std::size_t(f)] = value;
    // A non-writable field changes in memory and on screen but is not marked, not written and does
    // not set the modified flag.
    if (m_options.writable.contains(field, Qt::CaseInsensitive)) {
        r.changed[std::size_t(f)] = true;
        // New rows stay New, so they are still inserted rather than updated.
        if (r.state == RowState::Stored)
            r.state = RowState::Changed;
        setModified(true);
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

int DictionaryTableModel::appendRow(const std::vector<std::pair<QString, QString>>& fields)
{
    if (m_readOnly || !m_open)
        return -1;
    // The row is inserted empty and then filled. Fields named in `fields` are added to every row
    // if missing.
    const int at = rows();
    beginInsertRows({}, at, at);
    Row row;
    row.values.resize(std::size_t(m_fields.size()));
    row.changed.assign(row.values.size(), false);
    row.state = RowState::New;
    m_rows.push_back(std::move(row));
    endInsertRows();
    for (const auto& [field, value] : fields) {
        const int f = ensureField(field);
        m_rows[std::size_t(at)].values[std::size_t(f)] = value;
        // The changed mark is set only for writable fields.
        m_rows[std::size_t(at)].changed[std::size_t(f)] = m_options.writable.contains(field, Qt::CaseInsensitive);
    }
    setModified(true);
    return at;
}

bool DictionaryTableModel::removeRow(int row)
{
    if (m_readOnly || !m_open || row < 0 || row >= rows())
        return false;
    beginRemoveRows({}, row, row);
    // New rows were never stored, so only other rows queue their key for deletion.
    if (m_rows[std::size_t(row)].state != RowState::New)
        m_deletedKeys.push_back(m_rows[std::size_t(row)].storedKey);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    setModified(true);
    return true;
}

int DictionaryTableModel::findPrefix(const QString& field, const QString& text) const
{
    // Returns the first row whose value starts with `text`, ignoring case. An empty `text` matches
    // row 0 when any row exists.
    for (int r = 0; r < rows(); ++r)
        if (value(r, field).startsWith(text, Qt::CaseInsensitive))
            return r;
    return -1;
}

bool DictionaryTableModel::run(const QString& sql, QString* error)
{
    DbQuery query(&m_connection);
    if (DbExecSQL(&query, sql, 0, 1) == 0)
        return true;
    if (error)
        *error = DbLastError;
    return false;
}

QString DictionaryTableModel::assignments(const Row& row, bool onlyChanged) const
{
    // For an update, only changed writable fields are used. For an insert, every writable field
    // that changed or holds a value is used. For example, with writable {name, code}, a new row
    // with only name set yields just "name = …".
    QStringList parts;
    for (int f = 0; f < m_fields.size(); ++f) {
        if (!m_options.writable.contains(m_fields[f], Qt::CaseInsensitive))
            continue;
        if (onlyChanged && !row.changed[std::size_t(f)])
            continue;
        if (!onlyChanged && !row.changed[std::size_t(f)] && !row.values[std::size_t(f)])
            continue;
        const std::optional<QString> name = SqlIdentifier(m_fields[f]);
        parts << *name + QStringLiteral(" = ") + literal(row.values[std::size_t(f)]);
    }
    return parts.join(QLatin1Char(','));
}

bool DictionaryTableModel::applyChanges(QString* error)
{
    const std::optional<QString> table = SqlIdentifier(m_options.table);
    const std::optional<QString> key = SqlIdentifier(m_options.key);
    // A table or key name that `SqlIdentifier` rejects fails without setting `error`.
    if (!table || !key)
        return false;
    // Each delete leaves the queue only after it succeeds, so a failure keeps the remaining
    // deletes for the next call.
    while (!m_deletedKeys.empty()) {
        if (!run(QStringLiteral("delete from ") + *table + QStringLiteral(" where ") + *key + QStringLiteral(" = ")
                     + literal(m_deletedKeys.front()),
                 error))
            return false;
        m_deletedKeys.erase(m_deletedKeys.begin());
    }
    // Rows are handled in order. A failure returns with earlier rows already Stored, later rows
    // untouched and the modified flag still set.
    for (Row& row : m_rows) {
        if (row.state == RowState::Changed) {
            const QString set = assignments(row, true);
            // A Changed row with no changed writable field sends nothing but still becomes Stored.
            if (!set.isEmpty()
                && !run(QStringLiteral("update ") + *table + QStringLiteral(" set ") + set + QStringLiteral(" where ") + *key
                            + QStringLiteral(" = ") + literal(row.storedKey),
                        error))
                return false;
        } else if (row.state == RowState::New) {
            QString set = assignments(row, false);
            // The next key is queried once per new row: a maximum of 41 gives 42, and an empty
            // table gives 1. The value goes into the row and becomes the first assignment.
            if (m_options.keyFromMax) {
                DbQuery query(&m_connection);
                if (DbExecSQL(&query,
                              QStringLiteral("select ifnull(max(") + *key + QStringLiteral("),0)+1 as next_key from ") + *table,
                              1, 1)
                    != 0) {
                    if (error)
                        *error = DbLastError;
                    return false;
                }
                query.first();
                const QString next = DbGetString(&query, QStringLiteral("next_key"));
                row.values[std::size_t(ensureField(m_options.key))] = next;
                set = *key + QStringLiteral(" = ") + next + (set.isEmpty() ? QString() : QStringLiteral(",") + set);
            }
            if (!run(QStringLiteral("insert into ") + *table + QStringLiteral(" set ") + set, error))
                return false;
        }
        // Stored rows pass through here too; resetting them changes nothing.
        row.state = RowState::Stored;
        row.changed.assign(row.values.size(), false);
        // `storedKey` is refreshed so later updates and deletes use the key now in the row,
        // including a generated one.
        const int k = fieldIndex(m_options.key);
        if (k >= 0)
            row.storedKey = row.values[std::size_t(k)];
    }
    setModified(false);
    return true;
}

void DictionaryTableModel::cancelChanges()
{
    // Reloading discards edits and queued deletes. A closed model does nothing.
    if (m_open)
        open(m_sql);
}

int DictionaryTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no rows.
    return parent.isValid() ? 0 : rows();
}

int DictionaryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DictionaryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const DictionaryColumn& c = m_columns[std::size_t(index.column())];
    // A kopecks column shows the stored integer through `TariffRoubles`; an empty or NULL value
    // stays empty.
    if (!c.kopecksField.isEmpty()) {
        const QString kopecks = value(index.row(), c.kopecksField);
        return kopecks.isEmpty() ? QString() : TariffRoubles(kopecks.toLongLong());
    }
    return value(index.row(), c.field);
}

bool DictionaryTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const DictionaryColumn& c = m_columns[std::size_t(index.column())];
    if (c.kopecksField.isEmpty())
        return setValue(index.row(), c.field, value.toString());
    const std::optional<qint64> kopecks = StoreTariffKopecks(value.toString());
    // Text that `StoreTariffKopecks` cannot read rejects the edit and leaves the value unchanged.
    if (!kopecks)
        return false;
    return setValue(index.row(), c.kopecksField, QString::number(*kopecks));
}

Qt::ItemFlags DictionaryTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Cells are editable whenever the model is not read-only, even when it is closed; `setValue`
    // then refuses the edit.
    if (!m_readOnly && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant DictionaryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Titles come from `m_columns`; other sections, orientations and roles fall back to the base
    // class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return m_columns[std::size_t(section)].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace workstation
