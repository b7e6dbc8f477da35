#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace workstation {

class DbConnection;

// The rows of one table as an editable grid: inserts, changes and deletes stay in
// memory until ApplyUpdates writes them by the key, in one transaction, so a
// failing statement leaves neither the table half written nor the edits lost.
// Columns are the fields of the select; only the table's own columns are written.
class DbEditableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Value = std::optional<QString>; // nullopt = NULL

    DbEditableModel(DbConnection& connection, QString table, QString keyField, QObject* parent = nullptr);

    // Reads the rows; pending edits are dropped. False (and LastError) on failure,
    // which leaves the model closed.
    bool Open(const QString& selectSql);
    void Close();
    bool IsOpen() const { return m_open; }
    // Reads the rows of the last select again; pending edits are dropped.
    bool Refresh() { return Open(m_selectSql); }
    const QString& LastError() const { return m_lastError; }

    // The columns written; by default every field of the select but those named in
    // SetDisplayOnly (looked-up columns) and the key.
    void SetDisplayOnly(const QStringList& fields) { m_displayOnly = fields; }
    // A looked-up column: its text is `names[value of sourceField]`; one the select
    // does not name is added after the select's columns at the next Open.
    void SetLookup(const QString& field, const QString& sourceField, const QHash<QString, QString>& names);

    int FieldIndex(const QString& name) const;
    QString FieldName(int column) const;
    Value ValueAt(int row, const QString& field) const;
    // Marks the row changed (a pending insert stays an insert).
    void SetValue(int row, const QString& field, const Value& value);
    // A pending insert at the end; its row number.
    int AppendRow();
    // A read row becomes a pending delete; a pending insert is just dropped.
    void RemoveRow(int row);

    bool HasPendingUpdates() const;
    // Writes deletes, changes and inserts in one transaction and reads the rows again.
    // On failure everything is rolled back, the edits stay pending and LastError
    // holds the server's text.
    bool ApplyUpdates();
    // Drops every pending edit: the rows read last come back.
    void CancelUpdates();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Opened, refreshed, or rows added or removed.
    void rowsChanged();

private:
    struct Row {
        std::vector<Value> values;
        Value key; // as read; nullopt for a pending insert
        bool inserted = false;
        bool changed = false;
    };

    QStringList writtenFields() const;
    QString assignments(const Row& row) const;
    QString literal(const Value& value) const;
    void lookupRow(Row& row) const;

    DbConnection& m_connection;
    QString m_table;
    QString m_keyField;
    QString m_selectSql;
    QStringList m_fields;
    QStringList m_displayOnly;
    struct Lookup {
        QString sourceField;
        QHash<QString, QString> names;
    };
    QHash<QString, Lookup> m_lookups;
    std::vector<Row> m_read;
    std::vector<Row> m_rows;
    std::vector<QString> m_deletedKeys;
    bool m_open = false;
    QString m_lastError;
};

} // namespace workstation
