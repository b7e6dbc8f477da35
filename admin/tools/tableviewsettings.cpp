/*
 * Keeps the table window's settings for each table. KeyPath builds one key per connection,
 * database and table. Column layouts are stored under that key as one "width,visible" value per
 * field name, and paging lives in a section below the key named by kFormPos. An entry the store
 * lacks falls back to a default: a table never opened before gets page 1 and size 10, and its
 * columns stay as the caller passed them. The file also gives the stepped page values, the
 * missing-key warning and the window caption.
 */
#include "admin/tools/tableviewsettings.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/programcaption.h"
#include "admin/shell/settingsstore.h"

namespace quarim::tableview {

QString KeyPath(const QString& connectionName, const QString& databaseName, const QString& tableName)
{
    // Example: connection "local", database "shop" and table "items" give RegKeyServers followed
    // by "/local/shop/items".
    return RegKeyServers + QLatin1Char('/') + connectionName + QLatin1Char('/') + databaseName + QLatin1Char('/') + tableName;
}

QString ColumnValueText(const ColumnLayout& column)
{
    // Example: width 120, hidden, becomes "120,0", which ParseColumnValue reads back to the same
    // layout.
    return QString::number(column.width) + (column.visible ? QStringLiteral(",1") : QStringLiteral(",0"));
}

ColumnLayout ParseColumnValue(const QString& fieldName, const QString& text)
{
    // Starts from width kDefaultWidth and visible, so any part that is missing or does not parse
    // keeps its default. Example: "abc" gives width 80, visible; "90" gives 90, visible; " 120 ,0"
    // gives 120, hidden; "120,1,5" looks only at "1" after the first comma, so it is visible.
    ColumnLayout out{fieldName, kDefaultWidth, true};
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    bool ok = false;
    const int width = (comma < 0 ? text : text.left(comma)).trimmed().toInt(&ok);
    if (ok)
        out.width = width;
    if (comma >= 0)
        out.visible = text.mid(comma + 1).section(QLatin1Char(','), 0, 0) == QLatin1String("1");
    return out;
}

Paging ReadPaging(const SettingsStore& store, const QString& keyPath)
{
    const QString section = keyPath + QLatin1Char('/') + kFormPos;
    Paging paging;
    // An absent entry takes the same default as Paging's member; raw data is on only for the exact
    // text "true".
    paging.pageNumber = store.readString(section, kFilterBatch).value_or(QStringLiteral("1"));
    paging.pageSize = store.readString(section, kFilterCount).value_or(QStringLiteral("10"));
    paging.showRawData = store.readString(section, kShowRawData).value_or(QStringLiteral("false")) == QLatin1String("true");
    return paging;
}

void WritePaging(SettingsStore& store, const QString& keyPath, const Paging& paging)
{
    const QString section = keyPath + QLatin1Char('/') + kFormPos;
    store.writeString(section, kFilterBatch, paging.pageNumber);
    store.writeString(section, kFilterCount, paging.pageSize);
    store.writeString(section, kShowRawData, paging.showRawData ? QStringLiteral("true") : QStringLiteral("false"));
}

void SaveColumnLayout(SettingsStore& store, const QString& keyPath, const std::vector<ColumnLayout>& columns)
{
    // The key is created first, so a call with no columns still leaves the table's key in the
    // store.
    store.createKey(keyPath);
    for (const ColumnLayout& column : columns)
        store.writeString(keyPath, column.fieldName, ColumnValueText(column));
}

std::vector<ColumnLayout> RestoreColumnLayout(const SettingsStore& store, const QString& keyPath,
                                              std::vector<ColumnLayout> columns)
{
    for (ColumnLayout& column : columns) {
        const std::optional<QString> text = store.readString(keyPath, column.fieldName);
        // An empty stored value counts as absent, which keeps the column as passed instead of
        // resetting it to width 80.
        if (text && !text->isEmpty())
            column = ParseColumnValue(column.fieldName, *text);
    }
    return columns;
}

QString SteppedPageValue(const QString& current, int step, int fallback)
{
    bool ok = false;
    // Example: "3" with step -1 gives "2"; "1" with step -1 reaches 0, which is not above 0, so it
    // gives "1"; "abc" with step 10 and fallback 10 is read as 10 and gives "20".
    int value = current.trimmed().toInt(&ok);
    if (!ok)
        value = fallback;
    value += step;
    return QString::number(value > 0 ? value : fallback);
}

QString PrimaryKeyWarning(const QString& tableName)
{
    // The line breaks are LF then CR, as the program has always written them.
    return QStringLiteral("Table \"") + tableName + QStringLiteral("\" does not have a primary key.\n\r")
        + QStringLiteral("Updates to this table will be done using the following pseudo statement:\n\r")
        + QStringLiteral("UPDATE ") + tableName
        + QStringLiteral(" SET \"ModifiedFieldsAndValues\" WHERE \"AllFieldsAndOldValues\" LIMIT 1\n\r")
        + QStringLiteral("Each column is matched by its exact stored value. Of rows alike in every column one is "
                         "changed, and you are told; rows a column cannot tell apart exactly are not changed.");
}

QString Caption(const QString& connectionName, const QString& databaseName, const QString& tableName)
{
    return QStringLiteral("[Table View] Srv: ") + OneRowName(connectionName) + QStringLiteral(" Db: ") + OneRowName(databaseName)
        + QStringLiteral(" Table: ") + OneRowName(tableName);
}

} // namespace quarim::tableview
