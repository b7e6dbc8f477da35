#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace workstation {

class DbConnection;

// One shown column of a model given a column list: its title, the field it shows
// and, for a cell kept in one form and shown in another (kopecks typed as
// roubles), the two conversions; `take` answers nothing for text it refuses, and
// `why` says why (CellRefused carries it to the window).
struct CachedColumn {
    QString title;
    QString field;
    std::function<QString(const QString&)> show = {};
    std::function<std::optional<QString>(const QString&)> take = {};
    std::function<QString(const QString&)> why = {};
};

// An editable grid's copy of one table's rows: edits, appended rows and deletions
// stay pending until ApplyUpdates writes them by the table's key, or CancelUpdates
// drops them. NULL is an invalid value.
class CachedTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CachedTableModel(DbConnection* connection, QString table, QString keyField, QObject* parent = nullptr);

    QStringList& sql() { return m_sql; }
    void setSql(const QString& text) { m_sql = text.split(QLatin1Char('\n')); }

    // Runs the select (lines joined with line feeds) under the SQL wait cursor;
    // throws DbError and stays closed on failure.
    void Open();
    bool Active() const { return m_active; }

    // Off by default; only an editable model takes edits, rows and deletions.
    bool Editable() const { return m_editable; }
    void SetEditable(bool editable) { m_editable = editable; }

    // Drops the rows and every pending change.
    void Close();

    // Off by default; a new row left without a key then takes MAX(key)+1 when it
    // is written, for tables that count no keys themselves.
    void SetKeyFromMax(bool on) { m_keyFromMax = on; }

    // Case-insensitive; -1 when missing.
    int FieldIndex(const QString& name) const;
    void SetColumnTitle(const QString& field, const QString& title) { m_titles.insert(field.toLower(), title); }
    // With a column list the grid shows these columns only, in this order; without
    // one every field of the select.
    void SetColumns(std::vector<CachedColumn> columns);
    const std::vector<CachedColumn>& Columns() const { return m_columns; }
    // The first row whose field starts with the text, letter case ignored; -1 when none.
    int FindPrefix(const QString& field, const QString& text) const;

    // "" for NULL, a missing row or field.
    QString Value(int row, const QString& field) const;
    bool SetValue(int row, const QString& field, const QString& text);
    // The new row's number, -1 when not editable or not open.
    int AppendRow();
    bool DeleteRow(int row);

    bool HasPendingUpdates() const;
    // The statements the pending changes need, deletions first, then changes and
    // new rows; values escaped by the connection.
    QStringList PendingStatements() const;
    // Writes the pending changes in one transaction; on failure it is rolled back,
    // the changes stay pending and DbError is thrown.
    void ApplyUpdates();
    // Back to the rows as they were read or last applied.
    void CancelUpdates();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Whether changes are pending, each time that turns.
    void ModifiedChanged(bool modified);
    // A typed cell was refused and stays as it was.
    void CellRefused(const QString& reason);

private:
    using Values = std::vector<std::optional<QString>>;
    struct Row {
        Values values;
        std::optional<Values> original; // none: appended since the last read
    };

    QString literal(const std::optional<QString>& value) const;
    QString keyCondition(const Values& original) const;
    bool setCell(int row, int column, const std::optional<QString>& value);
    int fieldOfColumn(int column) const;
    // New rows without a key are given keys from `firstNewKey` on, when set.
    QStringList statements(std::optional<qint64> firstNewKey) const;
    std::optional<qint64> nextFreeKey() const;
    void notePending();

    DbConnection* m_connection;
    QString m_table;
    QString m_keyField;
    QStringList m_sql;
    bool m_active = false;
    bool m_editable = false;
    bool m_keyFromMax = false;
    bool m_pending = false; // last told by ModifiedChanged
    std::vector<QString> m_fields;
    std::vector<Row> m_rows;
    std::vector<Values> m_deleted;
    std::vector<Values> m_snapshot; // the rows as read or last applied, in order
    QHash<QString, QString> m_titles;
    std::vector<CachedColumn> m_columns;
};

} // namespace workstation
