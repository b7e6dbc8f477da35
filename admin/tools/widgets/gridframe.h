#pragma once

#include "admin/tools/columnmemory.h"
#include "admin/tools/datasheettransfer.h"
#include "platform/uiservice.h"

#include <QString>
#include <QStringList>

#include <vector>

class QAbstractItemModel;
class QProgressBar;
class QTableView;
class QWidget;

namespace quarim {

// What both grid frames (the data sheet and the monitor's copy-and-paste frame)
// do alike with their grid: one copy, shared.
namespace gridframe {

// The frames' progress bar of copying and pasting, hidden until a transfer runs.
QProgressBar* NewTransferProgress(QWidget* parent);
// A transfer that shows its progress on the bar and lets the window repaint per row.
DataSheetTransfer TransferWithProgress(QProgressBar* progress);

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

// "Set Column Width" for the grid's current column; a text that is no number keeps the width.
void AskColumnWidth(QTableView& grid);

// The export and import dialogs of both frames, the first file type preselected; the
// type chosen comes back with the file.
platform::FileChoice ChooseExportFile(const QString& filter);
platform::FileChoice ChooseImportFile(const QString& filter);

// The text files of export and import; a failure raises with the file's name.
void WriteTextFile(const QString& fileName, const QString& text);
QString ReadTextFile(const QString& fileName);

} // namespace gridframe
} // namespace quarim
