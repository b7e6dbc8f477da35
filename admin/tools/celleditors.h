#pragma once

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <optional>
#include <vector>

namespace mysqlaccess {
class TField;
class TMySQLDatasetBase;
} // namespace mysqlaccess

namespace quarim {

// The editor of its own that a cell gets instead of the grid's in-place one.
enum class CellEditor { None, Memo, CheckList, Date, DateTime, Time, Blob };

// Only data fields that may be written get one, and only strings, moments and
// BLOB or memo fields. A string field takes the check list when it has members.
CellEditor CellEditorFor(mysqlaccess::TField* field);

// Where a floating editor goes, in grid coordinates.
struct EditorBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

constexpr int kEditorWidth = 150;
constexpr int kStringEditorHeight = 100;
constexpr int kOtherEditorHeight = 50;
constexpr int kEditorEdgeGap = 15;

// Below the cell, or above it when it would leave the grid's bottom; pushed left
// to end before the grid's right edge. No box for a cell that is not on screen
// (its corner reported as 0,0).
std::optional<EditorBox> CellEditorBox(const QRect& cell, const QSize& grid, bool stringField);

// The check list of an ENUM or SET field: its members, which of them the current
// value holds, and whether only one may be checked (ENUM).
struct CheckListState {
    QStringList items;
    std::vector<bool> checked;
    bool radio = false;
};
CheckListState CheckListFor(mysqlaccess::TField* field);
// The checked items in list order joined by ","; empty when none.
QString CheckedText(const QStringList& items, const std::vector<bool>& checked);

// The editor's text into the field; the dataset goes into edit state unless it is
// editing or inserting already. The record is not posted.
void WriteEditorText(mysqlaccess::TField* field, const QString& text);
// A date or date-time field after a date was picked; a date-time keeps its time of day.
void WritePickedDate(mysqlaccess::TField* field, const QDate& picked);

} // namespace quarim
