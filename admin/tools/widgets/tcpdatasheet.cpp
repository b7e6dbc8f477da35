/*
 * A read-only grid frame over a MySQL dataset. A table view shows the dataset through a table
 * model wrapped in a view model, with a progress bar below it and a navigator that keeps only its
 * moving buttons. Named actions cover row and column selection, clipboard copy and paste, CSV
 * export and import, and find. The data source's state and data callbacks keep the grid's current
 * row and column layout in step with the dataset, and clicking a cell moves the dataset's record.
 * Row numbers and field names picked by Ctrl-clicks, titles or actions narrow what copy, export
 * and find work on. Until SetDataSet attaches a dataset, copy, paste, export, import and the
 * selection actions do nothing.
 */
#include "admin/tools/widgets/tcpdatasheet.h"

#include "admin/tools/datasetfind.h"
#include "admin/tools/widgets/datasheetviewmodel.h"
#include "admin/tools/widgets/gridframe.h"
#include "admin/tools/widgets/tdbnavigator.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "platform/uiservice.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quarim {

using namespace mysqlaccess;

// Whatever type the dialog chose, the frame writes and reads CSV.
const QString TCPDataSheet::kFileFilter = QStringLiteral("CSV files (*.csv)|*.CSV|Text files (*.txt)|*.TXT|All files (*.*)|*.*");

// Builds the widget tree: the grid and progress bar are stacked in the top panel, and the
// navigator sits in the status strip below. The grid gets no Qt selection and no editing, because
// the sheet keeps its own selection sets instead. Both the grid and its viewport are filtered: key
// events reach the grid, while mouse presses reach the viewport.
TCPDataSheet::TCPDataSheet(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fraInfo"));
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    m_grid = new QTableView(top);
    m_grid->setObjectName(QStringLiteral("grdData"));
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Row height follows the font plus four pixels of padding, so a 13-pixel font gives 17-pixel
    // rows.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    // A title click toggles a column only while column-select mode is on; see titleClicked.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TCPDataSheet::titleClicked);
    m_progress = gridframe::NewTransferProgress(top);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(m_grid, 1);
    topLayout->addWidget(m_progress);

    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("panStatus"));
    m_dbNav = new TDBNavigator(status);
    // Only the moving buttons stay visible. The editing buttons and refresh are hidden, matching
    // the grid's lack of edit triggers.
    for (TDBNavigator::Button b : {TDBNavigator::nbInsert, TDBNavigator::nbDelete, TDBNavigator::nbEdit, TDBNavigator::nbPost,
                                   TDBNavigator::nbCancel, TDBNavigator::nbRefresh})
        m_dbNav->ButtonAt(b)->hide();
    m_dbNav->SetDataSource(&m_dsData);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(m_dbNav);
    statusLayout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top, 1);
    layout->addWidget(status);

    // A state change clears both selections and reapplies the saved column layout. A data change
    // moves the grid's current cell to the dataset's record.
    m_dsData.OnStateChange = [this](TDataSource&) { stateChanged(); };
    m_dsData.OnDataChange = [this](TDataSource&, TField*) { syncCurrentRow(); };
    // The popup looks actions up by object name, so the actions must exist before it is built;
    // otherwise findChild would hand it null pointers.
    buildActions();
    buildPopup();
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_grid->viewport()->mapToGlobal(at)); });
}

// The callbacks are cleared before the dataset is detached, so detaching does not call back into a
// sheet being destroyed. SetDataSet(nullptr) then deletes the view and table models.
TCPDataSheet::~TCPDataSheet()
{
    m_dsData.OnStateChange = nullptr;
    m_dsData.OnDataChange = nullptr;
    SetDataSet(nullptr);
}

// Replaces the whole model chain. The grid drops the old view model, both models are deleted, and
// both selection sets are emptied, since their row numbers and names belong to the old data. With
// null it stops there and leaves an empty grid. Otherwise it builds a new table model over the
// dataset and wraps it in a view model whose callbacks read the current row and the selected rows.
// Model resets and cell moves are then wired back to the dataset.
void TCPDataSheet::SetDataSet(TMySQLDatasetBase* dataSet)
{
    m_dataSet = dataSet;
    m_dsData.SetDataSet(dataSet);
    m_grid->setModel(nullptr);
    delete m_view;
    delete m_model;
    m_view = nullptr;
    m_model = nullptr;
    m_selectedRows.clear();
    m_selectedColumns.clear();
    if (!dataSet)
        return;
    m_model = new DataSetTableModel(dataSet, this);
    m_view = new DataSheetViewModel(this);
    m_view->setSourceModel(m_model);
    m_view->CurrentRow = [this] { return m_model->CurrentRow(); };
    // Selected rows show; selected columns are not coloured here.
    m_view->Highlighted = [this](int row, int) { return m_selectedRows.count(row) > 0; };
    m_view->AnyColumnSelected = [this] { return !m_selectedRows.empty(); };
    m_grid->setModel(m_view);
    // A reset rebuilds the grid's columns, so the layout memory is put back on them, but only in
    // browse state.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_dataSet && m_dataSet->State() == dsBrowse)
            RestoreColumnProps();
    });
    // This is connected after setModel because the grid creates its selection model there.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Only a move to a different row in browse state moves the dataset. A change of
                // column alone, or any move while inserting or editing, leaves the record where it
                // is.
                if (!current.isValid() || !open() || current.row() == previous.row() || m_dataSet->State() != dsBrowse)
                    return;
                // A failing record move is ignored: the grid keeps its new cell and the dataset
                // keeps its old record.
                try {
                    m_dataSet->SetRecNo(current.row());
                } catch (const Exception&) {
                }
                // The check on Toggle Select Column follows whether the field under the new cell
                // is selected.
                Action(QStringLiteral("acSelectCol"))->setChecked(m_selectedColumns.contains(CurrentFieldName()));
            });
    // A dataset that is already open gets its saved layout now, and the grid's current cell starts
    // on the dataset's record.
    if (dataSet->State() == dsBrowse)
        RestoreColumnProps();
    syncCurrentRow();
}

bool TCPDataSheet::open() const
{
    return m_dataSet && m_dataSet->Active();
}

void TCPDataSheet::SaveColumnProps()
{
    // Reads each column's current state from the grid and model, with the memory's help, and
    // stores it. Without a model nothing is saved.
    if (m_model)
        m_columnMemory.Save(gridframe::GridColumns(*m_grid, *m_model, m_columnMemory));
}

void TCPDataSheet::RestoreColumnProps()
{
    if (m_model)
        gridframe::ApplyColumns(*m_grid, m_columnMemory.Restore(gridframe::GridColumns(*m_grid, *m_model, m_columnMemory)));
}

// Every state change of an attached dataset empties both selections and repaints the grid. Only a
// change into browse state reapplies the layout.
void TCPDataSheet::stateChanged()
{
    if (!m_dataSet)
        return;
    if (m_dataSet->State() == dsBrowse)
        RestoreColumnProps();
    m_selectedRows.clear();
    m_selectedColumns.clear();
    repaintGrid();
}

// Moves the grid's current cell to the dataset's record, keeping the current column, or column 0
// when there is none. It stops when the dataset is not browsing, when the record lies outside the
// view's rows (for example -1 on an empty dataset), or when the grid is already on that row.
void TCPDataSheet::syncCurrentRow()
{
    if (!m_model || !open() || m_dataSet->State() != dsBrowse)
        return;
    const int row = m_model->CurrentRow();
    if (row < 0 || row >= m_view->rowCount() || m_grid->currentIndex().row() == row)
        return;
    m_grid->setCurrentIndex(m_view->index(row, std::max(0, m_grid->currentIndex().column())));
    repaintGrid();
}

// The field name is the model's horizontal header text. An empty string means there is no model or
// no valid current column.
QString TCPDataSheet::CurrentFieldName() const
{
    if (!m_model)
        return {};
    const int column = m_grid->currentIndex().column();
    if (column < 0 || column >= m_model->columnCount())
        return {};
    return m_model->headerData(column, Qt::Horizontal).toString();
}

// Adding skips a name that is already present, so each name appears once. Removing takes out every
// copy of the name.
void TCPDataSheet::SelectColumn(bool select, const QString& fieldName)
{
    if (select && !m_selectedColumns.contains(fieldName))
        m_selectedColumns << fieldName;
    else if (!select)
        m_selectedColumns.removeAll(fieldName);
}

// Asks the view model to refresh its look when there is one. The viewport repaint always happens,
// even without a model.
void TCPDataSheet::repaintGrid()
{
    if (m_view)
        m_view->refreshLook();
    m_grid->viewport()->update();
}

// A plain title click does nothing here. Only in column-select mode, which the key filter sets
// while Ctrl is held, does it toggle that column's selection.
void TCPDataSheet::titleClicked(int section)
{
    if (!m_model || !m_columnSelectMode)
        return;
    const QString name = m_model->headerData(section, Qt::Horizontal).toString();
    SelectColumn(!m_selectedColumns.contains(name), name);
    repaintGrid();
}

bool TCPDataSheet::eventFilter(QObject* watched, QEvent* event)
{
    // A key press sets column-select mode from the Ctrl modifier, and any key release ends it, so
    // the mode lasts only while a key is held. Shift with Up or Down repaints at once. Key events
    // always pass on to the grid.
    if (watched == m_grid && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyRelease) {
            m_columnSelectMode = false;
            return false;
        }
        m_columnSelectMode = key->modifiers() & Qt::ControlModifier;
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && (key->modifiers() & Qt::ShiftModifier))
            repaintGrid();
        return false;
    }
    // A press with any button other than the left one, or a left press without Ctrl, drops the
    // column selection and passes through. A left Ctrl-click on a cell toggles both its row and
    // its column and is consumed, so the grid's current cell does not move. A Ctrl-click outside
    // any cell passes through.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The mode may already be on from a Ctrl key press that is still held.
        m_columnSelectMode = m_columnSelectMode || (mouse->modifiers() & Qt::ControlModifier);
        if (mouse->button() != Qt::LeftButton || !m_columnSelectMode) {
            m_columnSelectMode = false;
            m_selectedColumns.clear();
            repaintGrid();
            return false;
        }
        const QModelIndex at = m_grid->indexAt(mouse->position().toPoint());
        if (at.isValid()) {
            // erase returns 0 when the row was not selected, so the first click on row 4 adds it
            // and a second click removes it.
            if (!m_selectedRows.erase(at.row()))
                m_selectedRows.insert(at.row());
            const QString name = m_model->headerData(at.column(), Qt::Horizontal).toString();
            SelectColumn(!m_selectedColumns.contains(name), name);
            m_columnSelectMode = false;
            repaintGrid();
            return true;
        }
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

// Builds delimited text while the progress bar shows the transfer. It passes the grid's columns,
// narrowed by the selected field names, and the selected rows, then joins the lines into one
// string. It returns an empty string when no dataset is open.
QString TCPDataSheet::BuildDataText(TextFormat format)
{
    if (!open())
        return {};
    const QStringList lines = gridframe::TransferWithProgress(m_progress)
                                  .BuildDataText(*m_dataSet, gridframe::TransferColumns(*m_grid, *m_model, m_selectedColumns),
                                                 m_selectedRows, Delimiters::of(format));
    return DataSheetTransfer::JoinLines(lines);
}

// Writes delimited text into the dataset through the same column and row narrowing as
// BuildDataText, with the progress bar shown. Nothing happens when no dataset is open.
void TCPDataSheet::PasteDataText(const QString& text, TextFormat format)
{
    if (!open())
        return;
    gridframe::TransferWithProgress(m_progress)
        .PasteDataText(*m_dataSet, gridframe::TransferColumns(*m_grid, *m_model, m_selectedColumns), m_selectedRows, text,
                       Delimiters::of(format));
}

void TCPDataSheet::dataCopy()
{
    // The clipboard gets text split by the delimiters of TextFormat::Tab.
    if (open())
        QGuiApplication::clipboard()->setText(BuildDataText(TextFormat::Tab));
}

void TCPDataSheet::dataPaste()
{
    // An empty clipboard pastes nothing.
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        PasteDataText(text, TextFormat::Tab);
}

void TCPDataSheet::dataExport()
{
    if (!open())
        return;
    // Cancelling the file dialog writes nothing; otherwise the file gets the CSV form of the data.
    const platform::FileChoice file = gridframe::ChooseExportFile(kFileFilter);
    if (!file.cancelled())
        gridframe::WriteTextFile(file.path, BuildDataText(TextFormat::Csv));
}

void TCPDataSheet::dataImport()
{
    if (!open())
        return;
    const platform::FileChoice file = gridframe::ChooseImportFile(kFileFilter);
    if (!file.cancelled())
        PasteDataText(gridframe::ReadTextFile(file.path), TextFormat::Csv);
}

void TCPDataSheet::find()
{
    // Searches the dataset over field names taken from the grid and the column selection, or over
    // none without a model. The callback receives a field name and puts the current cell in the
    // column with that header, in the dataset's current row or row 0 when there is none. The grid
    // row then follows the dataset.
    FindInDataSet(m_dataSet, m_model ? gridframe::FindFieldNames(*m_grid, *m_model, m_selectedColumns) : QStringList(),
                  [this](const QString& field) {
                      if (!m_model)
                          return;
                      for (int c = 0; c < m_model->columnCount(); ++c)
                          if (m_model->headerData(c, Qt::Horizontal).toString() == field)
                              m_grid->setCurrentIndex(m_view->index(std::max(0, m_model->CurrentRow()), c));
                  });
    syncCurrentRow();
}

// Toggles the dataset's current row in the row set. Without a model, or with no current record
// (-1), nothing changes.
void TCPDataSheet::acSelectRow()
{
    const int row = m_model ? m_model->CurrentRow() : -1;
    if (row < 0)
        return;
    if (!m_selectedRows.erase(row))
        m_selectedRows.insert(row);
}

// When the set already holds as many rows as the dataset's record count, all of them are dropped;
// otherwise every model row is added. With 10 records, 10 model rows and 3 selected, the toggle
// selects all 10, and a second toggle clears them.
void TCPDataSheet::acSelectAllRows()
{
    if (!open())
        return;
    if (qint64(m_selectedRows.size()) == m_dataSet->RecordCount()) {
        m_selectedRows.clear();
        return;
    }
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_selectedRows.insert(row);
}

// Toggles the field under the current cell and sets the action's check to match. With no current
// field it does nothing.
void TCPDataSheet::acSelectCol()
{
    const QString name = CurrentFieldName();
    if (name.isEmpty())
        return;
    SelectColumn(!m_selectedColumns.contains(name), name);
    Action(QStringLiteral("acSelectCol"))->setChecked(m_selectedColumns.contains(name));
}

// Compares counts only. Fewer selected names than shown columns selects every shown column;
// otherwise the list is cleared. With 5 shown columns and 2 selected, all 5 become selected; with
// 5 selected, none remain.
void TCPDataSheet::acSelectAllCols()
{
    if (!m_model)
        return;
    QStringList shown;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!m_grid->isColumnHidden(c))
            shown << m_model->headerData(c, Qt::Horizontal).toString();
    if (m_selectedColumns.size() < shown.size()) {
        for (const QString& name : shown)
            SelectColumn(true, name);
    } else {
        m_selectedColumns.clear();
    }
    Action(QStringLiteral("acSelectCol"))->setChecked(m_selectedColumns.contains(CurrentFieldName()));
}

// Actions are found by object name among the sheet's direct children, which is where addAction
// creates them.
QAction* TCPDataSheet::Action(const QString& name) const
{
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

// Returns false when no action has that name, and true once the action has been triggered.
bool TCPDataSheet::RunAction(const QString& name)
{
    QAction* action = Action(name);
    if (!action)
        return false;
    action->trigger();
    return true;
}

// Creates a named action owned by the sheet and registers it on the widget so its shortcut works.
// The shortcut fires only while focus is inside the sheet. An Exception from run shows an error
// box instead of escaping the slot, and the grid repaints either way. An empty run leaves the
// action unconnected. QWidget::addAction is named outright because this class's own addAction
// hides it.
QAction* TCPDataSheet::addAction(const char* name, const QString& text, const QString& key, std::function<void()> run)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    QWidget::addAction(action);
    if (run)
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
            try {
                run();
            } catch (const Exception& e) {
                platform::ui().messageBox(QStringLiteral("Error"), e.message(), platform::MsgIcon::Error);
            }
            repaintGrid();
        });
    return action;
}

// Creates every action once, under the names used by Action, RunAction and the popup. Only Toggle
// Select Column is checkable, so its check can mirror the current column.
void TCPDataSheet::buildActions()
{
    const auto S = [](const char* text) { return QString::fromLatin1(text); };
    addAction("acSelectRow", S("Toggle Select Row"), S("Ctrl+R"), [this] { acSelectRow(); });
    addAction("acSelectAllRows", S("Toggle Select All Rows"), S("Ctrl+A"), [this] { acSelectAllRows(); });
    addAction("acSelectCol", S("Toggle Select Column"), S("Ctrl+T"), [this] { acSelectCol(); })->setCheckable(true);
    addAction("acSelectAllCols", S("Toggle Select All Columns"), S("Ctrl+Y"), [this] { acSelectAllCols(); });
    addAction("acDataCopy", S("Copy data"), S("Shift+Ctrl+C"), [this] { dataCopy(); });
    addAction("acDataPaste", S("Paste data"), S("Shift+Ctrl+V"), [this] { dataPaste(); });
    addAction("acFind", S("Find ..."), S("Ctrl+F"), [this] { find(); });
    addAction("acDataExport", S("Export data"), S("Ctrl+O"), [this] { dataExport(); });
    addAction("acDataImport", S("Import data"), S("Ctrl+I"), [this] { dataImport(); });
    addAction("actSetColumnWidth", S("Set Column Width"), {}, [this] { gridframe::AskColumnWidth(*m_grid); });
    // The columns box belongs to the larger frame; here the actions do nothing.
    addAction("acShowColumnsBox", S("Show Columns"), S("Ctrl+W"), {});
    addAction("acHideColumnsBox", {}, {}, {});
}

// The popup shares the action objects, so its items carry the same shortcuts and checked state as
// the actions.
void TCPDataSheet::buildPopup()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("popGrid"));
    m_popup->addAction(Action(QStringLiteral("acFind")));
    m_popup->addSeparator();
    m_popup->addAction(Action(QStringLiteral("actSetColumnWidth")));
    m_popup->addAction(Action(QStringLiteral("acSelectCol")));
    m_popup->addAction(Action(QStringLiteral("acSelectAllCols")));
    m_popup->addSeparator();
    m_popup->addAction(Action(QStringLiteral("acSelectRow")));
    m_popup->addAction(Action(QStringLiteral("acSelectAllRows")));
}

} // namespace quarim
