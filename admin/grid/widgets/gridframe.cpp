/*
 * Holds the grid handling that the data sheet frames share. A GridSelection keeps the picked rows
 * and the columns by field name, fed by key and mouse events. Helpers map grid columns to field
 * names through the titles of the dataset's model, build actions and the progress bar, save and
 * restore the column layout with widths fitted to numbers, and move text to the clipboard and to
 * files. The transfer functions build TransferColumns in visual order and hand them, with the
 * selected rows, to a DataSheetTransfer whose progress callbacks drive the frame's bar. File and
 * database failures surface as mysqlaccess::Exception, which RunShowingErrors turns into a message
 * box.
 */
#include "admin/grid/widgets/gridframe.h"

#include "admin/grid/widgets/datasheetviewmodel.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "platform/files.h"
#include "platform/replacingfile.h"
#include "platform/textencoding.h"
#include "platform/uiservice.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <cerrno>

namespace quarim::gridframe {

namespace {

// Fixed pixel height of the transfer bar; the layout gives the rest of the height to the grid.
constexpr int kProgressHeight = 7;

// Zero while the grid has no model, so loops over the columns do nothing before a dataset is
// shown.
int columnCount(const QTableView& grid)
{
    return grid.model() ? grid.model()->columnCount() : 0;
}

} // namespace

// Selecting keeps each field name only once, and deselecting removes every copy. For example,
// selecting "id" twice leaves a single entry.
void GridSelection::SelectColumn(bool select, const QString& fieldName)
{
    if (select && !m_columns.contains(fieldName))
        m_columns << fieldName;
    else if (!select)
        m_columns.removeAll(fieldName);
}

bool GridSelection::ToggleColumn(const QString& fieldName)
{
    const bool select = !m_columns.contains(fieldName);
    SelectColumn(select, fieldName);
    return select;
}

// std::set::erase returns how many it removed, so a row already present is removed and an absent
// one is inserted. A negative row, such as a current row of -1, is ignored.
void GridSelection::ToggleRow(int row)
{
    if (row >= 0 && !m_rows.erase(row))
        m_rows.insert(row);
}

// Clears when the number selected already equals recordCount. Otherwise it adds rows 0 to
// rowCount-1 and keeps those already chosen: with 3 of 10 selected and 10 rows loaded, all 10 end
// up selected.
void GridSelection::ToggleAllRows(qint64 recordCount, int rowCount)
{
    if (qint64(m_rows.size()) == recordCount) {
        m_rows.clear();
        return;
    }
    for (int row = 0; row < rowCount; ++row)
        m_rows.insert(row);
}

// The count also includes selected columns that are now hidden, so reaching the shown count clears
// everything. Otherwise each shown name is added, and SelectColumn skips the ones already in.
void GridSelection::ToggleAllColumns(const QStringList& shownFieldNames)
{
    if (m_columns.size() >= shownFieldNames.size()) {
        m_columns.clear();
        return;
    }
    for (const QString& name : shownFieldNames)
        SelectColumn(true, name);
}

void GridSelection::Clear()
{
    m_rows.clear();
    m_columns.clear();
}

// The mode is on only while the last key event was a press with Ctrl held. Any release, even of
// another key, turns it off.
void GridSelection::GridKey(const QKeyEvent& key)
{
    m_columnSelectMode = key.type() == QEvent::KeyPress && (key.modifiers() & Qt::ControlModifier);
}

bool GridSelection::GridMousePress(const QMouseEvent& mouse, const QTableView& grid, const QAbstractItemModel& fields)
{
    // Ctrl held at the click starts the mode even when no key event came first.
    m_columnSelectMode = m_columnSelectMode || (mouse.modifiers() & Qt::ControlModifier);
    // Any press that is not a left click in the mode ends the mode and drops the column selection.
    // The rows stay, and the press is passed on to the grid.
    if (mouse.button() != Qt::LeftButton || !m_columnSelectMode) {
        m_columnSelectMode = false;
        m_columns.clear();
        return false;
    }
    const QModelIndex at = grid.indexAt(mouse.position().toPoint());
    // A Ctrl+click outside every cell keeps the mode on and is not taken.
    if (!at.isValid())
        return false;
    // The row and the column are toggled together, so a second Ctrl+click on the same cell undoes
    // the first. The mode ends after one toggle until Ctrl is pressed or held again.
    ToggleRow(at.row());
    ToggleColumn(FieldNameAt(fields, at.column()));
    m_columnSelectMode = false;
    return true;
}

// The view goes first, so its header and colour signals are out before the viewport repaints.
void RepaintGrid(QTableView& grid, DataSheetViewModel* view)
{
    if (view)
        view->refreshLook();
    grid.viewport()->update();
}

std::optional<bool> FilterCellPress(QObject* watched, QEvent* event, GridSelection& selection, QTableView& grid,
                                    const QAbstractItemModel* fields, DataSheetViewModel* view)
{
    // Only presses on the viewport are handled; nullopt lets the caller fall through to its base
    // filter.
    if (watched != grid.viewport() || event->type() != QEvent::MouseButtonPress || !fields)
        return std::nullopt;
    // The type check above makes this a mouse event.
    const bool taken = selection.GridMousePress(*static_cast<QMouseEvent*>(event), grid, *fields);
    RepaintGrid(grid, view);
    return taken;
}

// The field name is the model's horizontal display title for that column, so callers pass the
// dataset model rather than a view that decorates its titles.
QString FieldNameAt(const QAbstractItemModel& fields, int column)
{
    return fields.headerData(column, Qt::Horizontal).toString();
}

// Empty when there is no current cell (column -1), no model, or a column past the model's count.
QString CurrentFieldName(const QTableView& grid, const QAbstractItemModel* fields)
{
    const int column = grid.currentIndex().column();
    if (!fields || column < 0 || column >= fields->columnCount())
        return {};
    return FieldNameAt(*fields, column);
}

// Visits logical columns, not visual ones, so a dragged header does not change the order.
QStringList ShownFieldNames(const QTableView& grid, const QAbstractItemModel& fields)
{
    QStringList shown;
    for (int c = 0; c < fields.columnCount(); ++c)
        if (!grid.isColumnHidden(c))
            shown << FieldNameAt(fields, c);
    return shown;
}

QAction* FindAction(const QWidget& frame, const QString& name)
{
    // Searches only the frame's direct children, so an action with the same name in a nested
    // widget is not found.
    return frame.findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

bool TriggerAction(const QWidget& frame, const QString& name)
{
    QAction* action = FindAction(frame, name);
    if (!action)
        return false;
    action->trigger();
    return true;
}

QAction* NewAction(QWidget& frame, const char* name, const QString& text, const QString& key)
{
    // The frame owns the action through Qt parenting. WidgetWithChildrenShortcut limits the
    // shortcut to the time focus is inside the frame, which lets two frames bind the same keys.
    auto* action = new QAction(text, &frame);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    frame.addAction(action);
    return action;
}

// Only mysqlaccess::Exception is caught; any other exception reaches the caller.
void RunShowingErrors(platform::UiService& ui, const std::function<void()>& work)
{
    try {
        work();
    } catch (const mysqlaccess::Exception& e) {
        ui.messageBox(QStringLiteral("Error"), e.message(), platform::MsgIcon::Error);
    }
}

// Created hidden; TransferWithProgress shows it only between ProgressStart and ProgressEnd.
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
    // The bar is captured by pointer, so it must outlive the transfer and every copy of its
    // callbacks.
    t.ProgressStart = [progress](int maximum) {
        progress->setMaximum(maximum);
        progress->setValue(0);
        progress->show();
    };
    t.ProgressStep = [progress](int position) {
        progress->setValue(position);
        // Processing events with user input excluded repaints the window after each row, while
        // clicks and keys are kept from the grid until the transfer ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    t.ProgressEnd = [progress] { progress->hide(); };
    return t;
}

// Columns and rows come from the selection as it stands at the call; JoinLines turns the
// transfer's lines into one text.
QString BuildDataText(QProgressBar* progress, mysqlaccess::TMySQLDatasetBase& dataSet, const QTableView& grid,
                      const QAbstractItemModel& fields, const GridSelection& selection, TextFormat format)
{
    return DataSheetTransfer::JoinLines(TransferWithProgress(progress).BuildDataText(
        dataSet, TransferColumns(grid, fields, selection.Columns()), selection.Rows(), Delimiters::of(format)));
}

void PasteDataText(platform::UiService& ui, QProgressBar* progress, mysqlaccess::TMySQLDatasetBase& dataSet,
                   const QTableView& grid, const QAbstractItemModel& fields, const GridSelection& selection, const QString& text,
                   TextFormat format, const QString& origin)
{
    TransferWithProgress(progress).PasteDataText(ui, dataSet, TransferColumns(grid, fields, selection.Columns()),
                                                 selection.Rows(), text, Delimiters::of(format), origin);
}

// Walks visual positions and maps each one to its logical column, so dragging a header changes the
// column order of the text. Hidden columns stay in the list marked not visible, and the title and
// field name are both the model's title.
std::vector<TransferColumn> TransferColumns(const QTableView& grid, const QAbstractItemModel& fields,
                                            const QStringList& selectedColumns)
{
    std::vector<TransferColumn> out;
    for (int visual = 0; visual < columnCount(grid); ++visual) {
        const int c = grid.horizontalHeader()->logicalIndex(visual);
        const QString name = FieldNameAt(fields, c);
        out.push_back({name, name, !grid.isColumnHidden(c), selectedColumns.contains(name)});
    }
    return out;
}

// The same filter as IncludedColumns, keeping names instead of pointers, in grid order.
QStringList FindFieldNames(const QTableView& grid, const QAbstractItemModel& fields, const QStringList& selectedColumns)
{
    QStringList names;
    for (const TransferColumn& c : TransferColumns(grid, fields, selectedColumns))
        if (c.visible && (selectedColumns.isEmpty() || c.selected))
            names << c.fieldName;
    return names;
}

// Walks logical columns, unlike TransferColumns, because ApplyColumns sets widths back by that
// same index.
std::vector<ColumnLayout> GridColumns(const QTableView& grid, const QAbstractItemModel& fields, const ColumnMemory& memory)
{
    std::vector<ColumnLayout> out;
    for (int c = 0; c < columnCount(grid); ++c) {
        const QString name = FieldNameAt(fields, c);
        // A hidden column reports no width: it keeps the one it had.
        int width = grid.columnWidth(c);
        // A remembered positive width is used first, then kNewColumnWidth. A hidden column the
        // memory never saw, or saw with width 0, gets kNewColumnWidth.
        if (grid.isColumnHidden(c)) {
            const auto known = memory.Props().find(name);
            width
                = known != memory.Props().end() && known->second.Width > 0 ? known->second.Width : ColumnMemory::kNewColumnWidth;
        }
        out.push_back({name, width, !grid.isColumnHidden(c)});
    }
    return out;
}

// Applies by position up to the shorter of the list and the grid; extra entries and extra columns
// are left alone.
void ApplyColumns(QTableView& grid, const std::vector<ColumnLayout>& columns)
{
    for (int c = 0; c < int(columns.size()) && c < columnCount(grid); ++c) {
        grid.setColumnWidth(c, columns[size_t(c)].width);
        grid.setColumnHidden(c, !columns[size_t(c)].visible);
    }
}

namespace {

// The longest value a number column shows as the server counts it (sign and point
// included); 0 for a column of other values or of floating-point numbers, whose
// shortest texts vary too much to size the column by.
int numberLength(const mysqlaccess::TMySQLDatasetBase& dataSet, const mysqlaccess::TField& field)
{
    // A field without server info reports 0, so its column is not fitted.
    const mysqlaccess::TFieldInfo* info = dataSet.FieldInfoOf(&field);
    if (!info)
        return 0;
    switch (field.DataType()) {
    case mysqlaccess::ftSmallint:
    case mysqlaccess::ftInteger:
    case mysqlaccess::ftWord:
    case mysqlaccess::ftLargeint:
    case mysqlaccess::ftAutoInc:
        return int(info->Length);
    // ftFloat is fitted only for the decimal server types, whose length bounds their text; other
    // floating types return 0.
    case mysqlaccess::ftFloat:
        return info->FieldType == mysqlaccess::mysqltype::kDecimal || info->FieldType == mysqlaccess::mysqltype::kNewDecimal
            ? int(info->Length)
            : 0;
    default:
        return 0;
    }
}

// A cell's width for `length` of the widest character a number is written with,
// with the margins the item delegate keeps around a text and the grid's line.
int numberWidth(const QTableView& grid, int length)
{
    const QFontMetrics metrics = grid.fontMetrics();
    int widest = 0;
    // Takes the widest of the digits, the minus sign and the point, so any mix of them fits in
    // length characters.
    for (const QChar c : QStringLiteral("0123456789-."))
        widest = std::max(widest, metrics.horizontalAdvance(c));
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    // For example, length 11, the widest character 8 px, a focus margin of 2 (so margin 3) and the
    // grid lines shown give 11*8 + 6 + 1 = 95 px.
    return length * widest + 2 * margin + (grid.showGrid() ? 1 : 0);
}

} // namespace

void FitNumberColumns(QTableView& grid, const mysqlaccess::TMySQLDatasetBase& dataSet, const ColumnMemory& memory)
{
    // Assumes grid column c shows dataset field c, and stops at whichever count is shorter.
    for (int c = 0; c < columnCount(grid) && c < dataSet.FieldCount(); ++c) {
        const mysqlaccess::TField& field = *dataSet.Fields(c);
        // Skipped when the column is hidden or the memory holds any entry for the field name, even
        // one with width 0.
        if (grid.isColumnHidden(c) || memory.Props().count(field.FieldName()) > 0)
            continue;
        // Only widens: a column that is already wider keeps its width.
        if (const int length = numberLength(dataSet, field); length > 0)
            grid.setColumnWidth(c, std::max(grid.columnWidth(c), numberWidth(grid, length)));
    }
}

void AskColumnWidth(platform::UiService& ui, QTableView& grid)
{
    // Does nothing when there is no current cell.
    const int column = grid.currentIndex().column();
    if (column < 0)
        return;
    const int width = grid.columnWidth(column);
    const std::optional<QString> answer
        = ui.inputBox(QStringLiteral("Set Column Width"), QStringLiteral("Enter new column width"), QString::number(width));
    if (!answer)
        return;
    bool ok = false;
    // Surrounding spaces are trimmed, so " 120 " gives 120, while "abc" fails toInt and the old
    // width is set back.
    const int value = answer->trimmed().toInt(&ok);
    grid.setColumnWidth(column, ok ? value : width);
}

void TextTransferActions::Copy() const
{
    // Copies in tab format, and leaves the clipboard untouched while no dataset is open.
    if (IsOpen())
        QGuiApplication::clipboard()->setText(Build(TextFormat::Tab));
}

void TextTransferActions::PasteClipboard() const
{
    const QString text = QGuiApplication::clipboard()->text();
    // An empty clipboard pastes nothing, even when a dataset is open.
    if (!text.isEmpty())
        Paste(text, TextFormat::Tab, {});
}

void TextTransferActions::Export(platform::UiService& ui) const
{
    if (!IsOpen())
        return;
    // The file says what it is in: its types name their encoding.
    const platform::FileChoice file
        = ui.saveFileName({.caption = QStringLiteral("Export Data to File"),
                           .filter = platform::filterNamingEncoding(FileFilter, platform::TextEncoding::Utf8)});
    // The chosen filter index goes to FileFormat, which picks the format of the text written.
    if (!file.cancelled())
        WriteTextFile(file.path, Build(FileFormat(file.filterIndex)));
}

void TextTransferActions::Import(platform::UiService& ui) const
{
    if (!IsOpen())
        return;
    // Every type in every encoding, UTF-8 first: the file is read only as the one chosen.
    const platform::FileChoice file = ui.openFileName(
        {.caption = QStringLiteral("Import data from File"), .filter = platform::filterInEncodings(FileFilter)});
    if (file.cancelled())
        return;
    // Each entry of the import filter stands for a pair of type and encoding: typeIndex picks the
    // format and encoding picks the decoding.
    const platform::EncodedFileType type = platform::encodedFileTypeAt(file.filterIndex);
    const platform::DecodedText read = ReadTextFile(file.path, type.encoding);
    // The origin names the encoding that was actually used, which can differ from the chosen one.
    Paste(read.text, FileFormat(type.typeIndex),
          QStringLiteral("The file was read as %1.").arg(platform::encodingName(read.encoding)));
}

// On failure the outcome's text names the reason, and it is raised as a mysqlaccess::Exception.
void WriteTextFile(const QString& fileName, const QString& text)
{
    // Beside the old file, which it replaces only when written whole.
    if (const platform::Outcome written = platform::replaceFile(fileName, text.toUtf8()); !written)
        throw mysqlaccess::Exception(written.text(QStringLiteral("Cannot write file"), fileName));
}

platform::DecodedText ReadTextFile(const QString& fileName, platform::TextEncoding encoding)
{
    // A pipe or a device would never end. The text is pasted row by row and held
    // some five times over meanwhile (bytes, text, parsed rows, the grid's rows): a
    // larger import is one for LOAD DATA, not for a grid.
    constexpr qint64 kMaxTextFile = qint64(256) << 20;
    const platform::SmallFileRead read = platform::readSmallFile(fileName, kMaxTextFile);
    // A missing file is reported with the system's ENOENT message instead of the reader's error
    // text.
    if (read.missing)
        throw mysqlaccess::Exception(
            QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, platform::systemErrorText(ENOENT)));
    if (!read.ok())
        throw mysqlaccess::Exception(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, read.error));
    // Refused whole before a row is written: a row of replacement characters is a row lost.
    platform::DecodedText decoded = platform::decodeText(read.content, encoding);
    // A decoding fault throws before Paste runs, so nothing from the file reaches the dataset.
    if (!decoded.ok())
        throw mysqlaccess::Exception(QStringLiteral("Nothing is imported from \"%1\": %2.").arg(fileName, decoded.fault()));
    return decoded;
}

} // namespace quarim::gridframe
