#pragma once

#include "admin/tools/datasheetcore.h"

#include <QString>

#include <vector>

namespace quarim {

class SettingsStore;

// What the table window keeps per table in the settings store, and the rules of
// its page keys.
namespace tableview {

inline const QString kFormPos = QStringLiteral("Table_Form_Pos");
inline const QString kFilterBatch = QStringLiteral("FilterBatch");
inline const QString kFilterCount = QStringLiteral("FilterCount");
inline const QString kShowRawData = QStringLiteral("ShowRawData");
inline const QString kPlacement = QStringLiteral("Placement");
constexpr int kDefaultWidth = 80;
constexpr int kPageSizeStep = 10;

QString KeyPath(const QString& connectionName, const QString& databaseName, const QString& tableName);

// "width,1" or "width,0"; a plain width is visible, a width that does not parse 80.
QString ColumnValueText(const ColumnLayout& column);
ColumnLayout ParseColumnValue(const QString& fieldName, const QString& text);

// The stored paging: page number and size as text, and the raw-data switch.
struct Paging {
    QString pageNumber = QStringLiteral("1");
    QString pageSize = QStringLiteral("10");
    bool showRawData = false;
};
Paging ReadPaging(const SettingsStore& store, const QString& keyPath);
void WritePaging(SettingsStore& store, const QString& keyPath, const Paging& paging);
void SaveColumnLayout(SettingsStore& store, const QString& keyPath, const std::vector<ColumnLayout>& columns);
// Columns with a stored, non-empty value take it; the others stay as they are.
std::vector<ColumnLayout> RestoreColumnLayout(const SettingsStore& store, const QString& keyPath,
                                              std::vector<ColumnLayout> columns);

// Ctrl+Shift with Up/Down (size, step 10, fallback 10) and PgDn/PgUp (number, step
// 1, fallback 1): the value read as text, moved, and the fallback when not above 0.
QString SteppedPageValue(const QString& current, int step, int fallback);

// The warning for a table whose updates cannot name one record by its key.
QString PrimaryKeyWarning(const QString& tableName);
QString Caption(const QString& connectionName, const QString& databaseName, const QString& tableName);

} // namespace tableview
} // namespace quarim
