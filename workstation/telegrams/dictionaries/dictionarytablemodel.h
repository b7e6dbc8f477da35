#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace workstation {

class DbConnection;

// One shown column of a cached table: its title, the result field it shows, and
// for money the field of the table that keeps the amount in kopecks (the cell
// shows and takes roubles).
struct DictionaryColumn {
    QString title;
    QString field;
    QString kopecksField;
};

// A grid's rows of one table, edited in memory and written back on request by
// UPDATE, INSERT and DELETE statements on the table's key. Values reach SQL only
// as hex literals.
class DictionaryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Options {
        QString table;
        QString key;             // "id", "hub_index"
        QStringList writable;    // fields an edit may change (the key among them when typed)
        bool keyFromMax = false; // a new row takes MAX(key)+1: the table has no auto-increment
    };

    DictionaryTableModel(DbConnection& connection, Options options, QObject* parent = nullptr);

    void setColumns(std::vector<DictionaryColumn> columns);
    const std::vector<DictionaryColumn>& columns() const { return m_columns; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool readOnly() const { return m_readOnly; }

    // Reads the rows; false (and no rows) when the statement failed. Drops every
    // cached change.
    bool open(const QString& sql);
    void close();
    bool isOpen() const { return m_open; }
    const QString& lastSql() const { return m_sql; }

    int rows() const { return int(m_rows.size()); }
    QString value(int row, const QString& field) const;
    // Sets a field of a row (a writable one is written back); false when read-only.
    bool setValue(int row, const QString& field, const QString& value);
    // A new row with the given fields, at the end; its index, -1 when read-only.
    int appendRow(const std::vector<std::pair<QString, QString>>& fields = {});
    bool removeRow(int row);
    // The first row whose field starts with the text, letter case ignored; -1 when none.
    int findPrefix(const QString& field, const QString& text) const;

    bool modified() const { return m_modified; }
    // Writes the cached changes; on a failure the database's error text is in
    // `error`, the statements before it stay done and the changes stay cached.
    bool applyChanges(QString* error = nullptr);
    void cancelChanges();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void modifiedChanged(bool modified);

private:
    enum class RowState { Stored, Changed, New };
    struct Row {
        std::vector<std::optional<QString>> values;
        std::vector<bool> changed;
        RowState state = RowState::Stored;
        std::optional<QString> storedKey;
    };

    int fieldIndex(const QString& field) const;
    int ensureField(const QString& field);
    void setModified(bool modified);
    bool run(const QString& sql, QString* error);
    QString assignments(const Row& row, bool onlyChanged) const;

    DbConnection& m_connection;
    Options m_options;
    std::vector<DictionaryColumn> m_columns;
    QStringList m_fields;
    std::vector<Row> m_rows;
    std::vector<std::optional<QString>> m_deletedKeys;
    QString m_sql;
    bool m_open = false;
    bool m_readOnly = false;
    bool m_modified = false;
};

} // namespace workstation
