#pragma once

#include "admin/grid/columnmemory.h"
#include "admin/grid/datasheettransfer.h"
#include "platform/textencoding.h"
#include "platform/uiservice.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QAbstractItemModel;
class QAction;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QProgressBar;
class QTableView;
class QObject;
class QWidget;

namespace mysqlaccess {
class TMySQLDatasetBase;
} // namespace mysqlaccess

namespace quarim {

class DataSheetViewModel;

// What both grid frames (the data sheet and the monitor's copy-and-paste frame)
// do alike with their grid: one copy, shared.
namespace gridframe {

// The rows and columns the user picked in a frame's grid. Columns are kept by field
// name, rows by record index in ascending order.
class GridSelection {
public:
    const QStringList& Columns() const { return m_columns; }
    const std::set<int>& Rows() const { return m_rows; }
    bool ColumnSelectMode() const { return m_columnSelectMode; }

    void SelectColumn(bool select, const QString& fieldName);
    // True when the column is selected afterwards.
    bool ToggleColumn(const QString& fieldName);
    void ToggleRow(int row);
    // All rows, or none when every record already is.
    void ToggleAllRows(qint64 recordCount, int rowCount);
    // All the shown columns, or none when as many are selected.
    void ToggleAllColumns(const QStringList& shownFieldNames);
    void Clear();
    void EndColumnSelectMode() { m_columnSelectMode = false; }

    // Column select mode lasts while Ctrl is held on the grid.
    void GridKey(const QKeyEvent& key);
    // A press on the grid's cells: Ctrl+click toggles the cell's row and column and
    // is taken (true); any other press clears the selected columns.
    bool GridMousePress(const QMouseEvent& mouse, const QTableView& grid, const QAbstractItemModel& fields);

private:
    QStringList m_columns;
    std::set<int> m_rows;
    bool m_columnSelectMode = false;
};

// After a change of the selection: the view's look anew, then the cells.
void RepaintGrid(QTableView& grid, DataSheetViewModel* view);
// The frames' event filter for a press on their grid's cells: it goes to the
// selection and the grid is repainted. Whether the press is taken; nothing for any
// other event. Without fields (no dataset shown) nothing is filtered.
std::optional<bool> FilterCellPress(QObject* watched, QEvent* event, GridSelection& selection, QTableView& grid,
                                    const QAbstractItemModel* fields, DataSheetViewModel* view);

// The field name a column of `fields` (the dataset's model) stands for.
QString FieldNameAt(const QAbstractItemModel& fields, int column);
// The field of the grid's current column; empty when none.
QString CurrentFieldName(const QTableView& grid, const QAbstractItemModel* fields);
// The field names of the columns not hidden, in model order.
QStringList ShownFieldNames(const QTableView& grid, const QAbstractItemModel& fields);

// A frame's action, found by its object name among the frame's own.
QAction* FindAction(const QWidget& frame, const QString& name);
// Triggers it; false when the frame has no such action.
bool TriggerAction(const QWidget& frame, const QString& name);
// A new action of the frame, its shortcut working while the frame has the focus.
QAction* NewAction(QWidget& frame, const char* name, const QString& text, const QString& key);
// Runs an action's work; a database or file error ends it in an error box.
void RunShowingErrors(platform::UiService& ui, const std::function<void()>& work);

// The frames' progress bar of copying and pasting, hidden until a transfer runs.
QProgressBar* NewTransferProgress(QWidget* parent);
// A transfer that shows its progress on the bar and lets the window repaint per row.
DataSheetTransfer TransferWithProgress(QProgressBar* progress);

// The selected rows (all when none) of the selected columns (all shown when none) as
// lines each ending with CR LF; a pasted text into them. The progress shows on the bar.
QString BuildDataText(QProgressBar* progress, mysqlaccess::TMySQLDatasetBase& dataSet, const QTableView& grid,
                      const QAbstractItemModel& fields, const GridSelection& selection, TextFormat format);
void PasteDataText(platform::UiService& ui, QProgressBar* progress, mysqlaccess::TMySQLDatasetBase& dataSet,
                   const QTableView& grid, const QAbstractItemModel& fields, const GridSelection& selection, const QString& text,
                   TextFormat format, const QString& origin);

// The functions below name the grid's columns by the field names that the titles of
// `fields` (the dataset's model, without the marks a view adds) give.

// The grid's columns in grid order.
std::vector<TransferColumn> TransferColumns(const QTableView& grid, const QAbstractItemModel& fields,
                                            const QStringList& selectedColumns);
// The shown columns in grid order; only the selected ones when any are selected.
QStringList FindFieldNames(const QTableView& grid, const QAbstractItemModel& fields, const QStringList& selectedColumns);
// The layout memory's view of the grid; a hidden column keeps the width it had.
std::vector<ColumnLayout> GridColumns(const QTableView& grid, const QAbstractItemModel& fields, const ColumnMemory& memory);
void ApplyColumns(QTableView& grid, const std::vector<ColumnLayout>& columns);
// Widens each column of whole numbers or decimals that the memory does not know to
// show the longest value its type holds (an id of a million rows and more reads
// whole); a column the memory knows keeps the width the user gave it.
void FitNumberColumns(QTableView& grid, const mysqlaccess::TMySQLDatasetBase& dataSet, const ColumnMemory& memory);

// "Set Column Width" for the grid's current column; a text that is no number keeps the width.
void AskColumnWidth(platform::UiService& ui, QTableView& grid);

// A frame's copy, paste, export and import over its own text builder and reader. The
// file dialogs preselect the first type and hand the one chosen to FileFormat.
// Export writes UTF-8 and its types say so; import offers each type in every
// encoding, UTF-8 first, and Paste's origin names the one the file was read as.
struct TextTransferActions {
    std::function<bool()> IsOpen;
    std::function<QString(TextFormat format)> Build;
    std::function<void(const QString& text, TextFormat format, const QString& origin)> Paste;
    QString FileFilter;
    std::function<TextFormat(int filterIndex)> FileFormat;

    void Copy() const;
    void PasteClipboard() const;
    void Export(platform::UiService& ui) const;
    void Import(platform::UiService& ui) const;
};

// The text files of export and import; a failure raises with the file's name. A
// file is read as the encoding given unless its byte order mark declares another;
// bytes that are no text of it are refused with their line and byte offset.
void WriteTextFile(const QString& fileName, const QString& text);
platform::DecodedText ReadTextFile(const QString& fileName, platform::TextEncoding encoding);

} // namespace gridframe
} // namespace quarim
