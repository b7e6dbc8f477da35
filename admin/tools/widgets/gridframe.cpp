/*
 * Helpers shared by the grid frames. They cover a thin hidden progress bar with the callbacks that
 * move it during copy and paste, and column lists read from a grid in visual or model order. They
 * also write saved widths and visibility back, ask for a column width, and pick, read and write
 * UTF-8 text files. Column names come from the fields model's horizontal headers, and file errors
 * are thrown as mysqlaccess::Exception.
 */
#include "admin/tools/widgets/gridframe.h"

#include "mysqlaccess/databaseerror.h"
#include "platform/uiservice.h"

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableView>

namespace quarim::gridframe {

namespace {

// The bar's fixed height in pixels.
constexpr int kProgressHeight = 7;

QString fieldNameOf(const QAbstractItemModel& fields, int column)
{
    return fields.headerData(column, Qt::Horizontal).toString();
}

int columnCount(const QTableView& grid)
{
    // A grid with no model has zero columns, so every loop below does nothing.
    return grid.model() ? grid.model()->columnCount() : 0;
}

} // namespace

QProgressBar* NewTransferProgress(QWidget* parent)
{
    auto* progress = new QProgressBar(parent);
    progress->setObjectName(QStringLiteral("pbMain"));
    progress->setFixedHeight(kProgressHeight);
    progress->setTextVisible(false);
    progress->setToolTip(QStringLiteral("Coping/Pasting data"));
    progress->hide();
    return progress;
}

DataSheetTransfer TransferWithProgress(QProgressBar* progress)
{
    DataSheetTransfer t;
    // Start resets the bar to zero and shows it; End hides it again.
    t.ProgressStart = [progress](int maximum) {
        progress->setMaximum(maximum);
        progress->setValue(0);
        progress->show();
    };
    t.ProgressStep = [progress](int position) {
        progress->setValue(position);
        // Events other than user input are processed, so the bar repaints while clicks and keys
        // wait until the transfer is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    t.ProgressEnd = [progress] { progress->hide(); };
    return t;
}

// Lists the columns in the order the header shows them, with logicalIndex mapping each visual
// place to its model column.
std::vector<TransferColumn> TransferColumns(const QTableView& grid, const QAbstractItemModel& fields,
                                            const QStringList& selectedColumns)
{
    std::vector<TransferColumn> out;
    for (int visual = 0; visual < columnCount(grid); ++visual) {
        const int c = grid.horizontalHeader()->logicalIndex(visual);
        const QString name = fieldNameOf(fields, c);
        // The field name serves as both names; a column is selected when its name is in
        // selectedColumns.
        out.push_back({name, name, !grid.isColumnHidden(c), selectedColumns.contains(name)});
    }
    return out;
}

// Gives the visible columns in visual order, or only the visible selected ones when any are
// selected.
QStringList FindFieldNames(const QTableView& grid, const QAbstractItemModel& fields, const QStringList& selectedColumns)
{
    QStringList names;
    for (const TransferColumn& c : TransferColumns(grid, fields, selectedColumns))
        if (c.visible && (selectedColumns.isEmpty() || c.selected))
            names << c.fieldName;
    return names;
}

// Unlike TransferColumns, this walks model order, so the saved layout matches by position.
std::vector<ColumnLayout> GridColumns(const QTableView& grid, const QAbstractItemModel& fields, const ColumnMemory& memory)
{
    std::vector<ColumnLayout> out;
    for (int c = 0; c < columnCount(grid); ++c) {
        const QString name = fieldNameOf(fields, c);
        // A hidden column reports no width: it keeps the one it had.
        int width = grid.columnWidth(c);
        if (grid.isColumnHidden(c)) {
            const auto known = memory.Props().find(name);
            // A hidden column takes its remembered width when that is above zero, otherwise
            // ColumnMemory::kNewColumnWidth.
            width
                = known != memory.Props().end() && known->second.Width > 0 ? known->second.Width : ColumnMemory::kNewColumnWidth;
        }
        out.push_back({name, width, !grid.isColumnHidden(c)});
    }
    return out;
}

void ApplyColumns(QTableView& grid, const std::vector<ColumnLayout>& columns)
{
    // Columns are matched by position, up to the shorter of the list and the grid.
    for (int c = 0; c < int(columns.size()) && c < columnCount(grid); ++c) {
        grid.setColumnWidth(c, columns[size_t(c)].width);
        grid.setColumnHidden(c, !columns[size_t(c)].visible);
    }
}

void AskColumnWidth(QTableView& grid)
{
    // With no current cell the column is −1, and nothing is asked.
    const int column = grid.currentIndex().column();
    if (column < 0)
        return;
    const int width = grid.columnWidth(column);
    const std::optional<QString> answer = platform::ui().inputBox(
        QStringLiteral("Set Column Width"), QStringLiteral("Enter new column width"), QString::number(width));
    if (!answer)
        return;
    bool ok = false;
    // A cancelled box changes nothing, and an answer that is not a number writes back the old
    // width; an answer of "120" gives 120.
    const int value = answer->trimmed().toInt(&ok);
    grid.setColumnWidth(column, ok ? value : width);
}

platform::FileChoice ChooseExportFile(const QString& filter)
{
    return platform::ui().saveFileName({.caption = QStringLiteral("Export Data to File"), .filter = filter});
}

platform::FileChoice ChooseImportFile(const QString& filter)
{
    return platform::ui().openFileName({.caption = QStringLiteral("Import data from File"), .filter = filter});
}

void WriteTextFile(const QString& fileName, const QString& text)
{
    QFile file(fileName);
    // Failing to open, write or flush throws with the file's error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 || !file.flush())
        throw mysqlaccess::Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()));
}

QString ReadTextFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw mysqlaccess::Exception(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    // The whole file is read and decoded as UTF-8.
    return QString::fromUtf8(file.readAll());
}

} // namespace quarim::gridframe
