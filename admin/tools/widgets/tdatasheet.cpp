/*
 * An editable data sheet over a MySQL dataset, built from a grid with its own delegate and field
 * editors, a checkable list of columns, a progress bar, a read-only reason line, a status strip
 * and a filter box. The status strip holds the SQL text, the record count and two navigators.
 * Paging, sorting, filtering, find and the column layout memory belong to a core object made from
 * the page navigator's state. The sheet gives the core callbacks that read the grid's columns and
 * keep the cursor across each rerun. Data source callbacks and model signals keep the grid, the
 * columns list, the status strip and the blob windows in step with the dataset. After each action
 * runs, the filter view, grid and status are refreshed.
 */
#include "admin/tools/widgets/tdatasheet.h"

#include "admin/grid/datasheettransfer.h"
#include "admin/grid/widgets/datasheetviewmodel.h"
#include "admin/grid/widgets/gridframe.h"
#include "admin/grid/widgets/tdbnavigator.h"
#include "admin/tools/tableviewhost.h"
#include "admin/tools/widgets/tcalcomp.h"
#include "admin/tools/widgets/tdblimitnav.h"
#include "admin/tools/widgets/tfrmblob.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarim {

using namespace mysqlaccess;

namespace {

// Height of one row of the status strip. With two or three rows the strip is that many times
// taller, so two rows make it 48 pixels.
constexpr int kStatusHeight = 24;
// Narrower than this, the SQL line shows only the tail of its statement ("IMIT 0,10"),
// so it takes a row of its own above the navigators.
constexpr int kSqlLineMinWidth = 320;

} // namespace

// The core is made from the page navigator's state, so the navigator must exist before it.
TDataSheet::TDataSheet(platform::UiService& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_limitNav(new TDBLimitNav(this))
    , m_core(m_limitNav->State(), ui)
{
    setObjectName(QStringLiteral("fraData"));
    m_grid = new DataSheetGrid(this);
    m_grid->setObjectName(QStringLiteral("grdData"));
    m_delegate = new DataSheetDelegate(m_grid);
    m_grid->setItemDelegate(m_delegate);
    // The delegate's request for a long-text editor opens the same editors as Shift+Enter.
    m_delegate->EditLongText = [this] { EditCell(); };
    // When the current cell moves, a new column closes the field editors and a new row moves the
    // dataset's record. Either way, Toggle Select Column takes the new column's state. Without an
    // open dataset, nothing beyond closing editors happens.
    m_grid->CurrentMoved = [this](const QModelIndex& current, const QModelIndex& previous) {
        if (current.column() != previous.column())
            hideEditors();
        if (!current.isValid() || !DataSet() || !DataSet()->Active())
            return;
        if (current.row() != previous.row())
            followGridRow();
        syncSelectColAction();
    };
    // The model is told to leave its record when the grid enters another row.
    m_grid->RowEntered = [this] {
        if (m_model)
            m_model->LeaveRecord();
    };
    // A value the delegate refuses sends the cursor back to that cell, the same way a failed post
    // does.
    connect(m_delegate, &DataSheetDelegate::Refused, this, &TDataSheet::returnToFailedCell);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    // A double click, the platform edit key or any typed key starts in-place editing.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TDataSheet::titleClicked);

    m_columns = new QListWidget(this);
    m_columns->setObjectName(QStringLiteral("clbMain"));
    mysqlaccess::showOnOneLine(m_columns);
    m_columns->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_columns->hide();
    // While the list is being filled, or while this handler sets other items itself,
    // m_fillingColumns is true and the handler returns at once. As a result one click applies the
    // layout only once.
    connect(m_columns, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_fillingColumns)
            return;
        // Several items selected: each takes the state of the one clicked.
        if (item->isSelected() && m_columns->selectedItems().size() > 1) {
            m_fillingColumns = true;
            for (QListWidgetItem* other : m_columns->selectedItems())
                other->setCheckState(item->checkState());
            m_fillingColumns = false;
        }
        columnsChecked();
    });

    m_progress = gridframe::NewTransferProgress(this);

    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("panStatus"));
    m_status->setFixedHeight(kStatusHeight);
    m_sql = new QLineEdit(m_status);
    m_sql->setObjectName(QStringLiteral("mmoSQL"));
    m_sql->setReadOnly(true);
    m_records = new QLabel(QStringLiteral("Records: 0"), m_status);
    m_records->setObjectName(QStringLiteral("panRecords"));
    m_dbNav = new TDBNavigator(m_ui, m_status);
    m_dbNav->SetDataSource(&m_dsData);
    // A new or edited record is typed into the grid next.
    for (const TDBNavigator::Button button : {TDBNavigator::nbInsert, TDBNavigator::nbEdit})
        connect(m_dbNav->ButtonAt(button), &QToolButton::clicked, m_grid, [this] { m_grid->setFocus(); });
    // The page navigator has a fixed width of 241 pixels, and navigatorsWidth reads that width
    // directly.
    m_limitNav->setParent(m_status);
    m_limitNav->setFixedWidth(241);
    m_limitNav->SetDataSource(&m_dsData);
    // The sheet starts on page 1 with 10 records a page.
    m_limitNav->SetPageNumber(1);
    m_limitNav->SetPageSize(10);
    auto* statusLayout = new QGridLayout(m_status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setVerticalSpacing(0);
    // How the strip is arranged depends on its width, so it is placed now and placed again on
    // every resize and status update.
    placeStatusRow();

    // The filter box must exist before the layout below adds it.
    buildFilterBox();

    // The columns list sits beside the grid in a splitter, and only the grid takes extra width.
    auto* gridRow = new QSplitter(Qt::Horizontal, this);
    gridRow->addWidget(m_grid);
    gridRow->addWidget(m_columns);
    gridRow->setStretchFactor(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(gridRow, 1);
    layout->addWidget(m_progress);
    m_readOnlyLine = new QLabel(this);
    m_readOnlyLine->setObjectName(QStringLiteral("panReadOnly"));
    // A long reason wraps rather than widening the window.
    m_readOnlyLine->setWordWrap(true);
    m_readOnlyLine->hide();
    layout->addWidget(m_readOnlyLine);
    layout->addWidget(m_status);
    layout->addWidget(m_filterBox);

    // The core reads the grid's columns through this callback. With no model it gets an empty
    // list.
    m_core.GridColumns = [this] {
        if (!m_model)
            return std::vector<ColumnLayout>{};
        return gridframe::GridColumns(*m_grid, *m_model, m_core.LayoutMemory());
    };
    m_core.BeforeRerun = [this] {
        // Another page, order or filter leaves the row being edited: it is stored
        // first, and stays when that fails.
        if (DataSet() && DataSet()->Active() && !PostPendingEdit())
            return false;
        // The current column and the horizontal scroll position are kept so the new result opens
        // at the same place.
        m_savedColumn = m_grid->currentIndex().column();
        m_savedLeft = m_grid->horizontalScrollBar()->value();
        return true;
    };
    // After a rerun the cursor goes to the first row, in the saved column clamped to the last one:
    // a saved column 7 with 5 columns gives column 4. The cursor does not move for an empty
    // result, or when no column was current (-1).
    m_core.AfterRerun = [this] {
        if (m_model && m_savedColumn >= 0 && m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_view->index(0, std::min(m_savedColumn, m_view->columnCount() - 1)));
        m_grid->horizontalScrollBar()->setValue(m_savedLeft);
        refillFilterView();
    };

    // Once the core has prepared the fields, its display settings are handed to the model.
    m_core.FieldsPrepared = [this] {
        if (m_model)
            m_model->SetFieldDisplays(m_core.FieldDisplays());
    };
    m_dsData.OnStateChange = [this](TDataSource&) { stateChanged(); };
    m_dsData.OnDataChange = [this](TDataSource&, TField*) {
        updateStatus();
        reloadBlobWindows();
    };

    // The shared text actions reach the sheet only through these callbacks. The file filter and
    // file format come from the shared data-sheet definitions.
    m_textActions = {
        .IsOpen = [this] { return DataSet() && DataSet()->Active(); },
        .Build = [this](TextFormat format) { return BuildDataText(format); },
        .Paste = [this](const QString& text, TextFormat format, const QString& origin) { PasteDataText(text, format, origin); },
        .FileFilter = kDataSheetFileFilter,
        .FileFormat = DataSheetFileFormat};
    // The popup takes actions by name, so the actions are built before it.
    buildActions();
    buildEditors();
    buildPopup();
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_grid->viewport()->mapToGlobal(at)); });
}

TDataSheet::~TDataSheet()
{
    // The core drops its column properties before the blob windows and models are taken down.
    m_core.ClearColumnProps();
    // The windows go later; they must not reach the sheet's data source meanwhile.
    for (TfrmBlob* window : BlobWindows()) {
        window->dbNav()->SetDataSource(nullptr);
        window->DataSet = nullptr;
        window->CloseWindow();
    }
    // The model goes first: its last reset must not reach a half-destroyed sheet.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_grid->setModel(nullptr);
    delete m_view;
    delete m_model;
    m_dsData.OnStateChange = nullptr;
    m_dsData.OnDataChange = nullptr;
}

// Hands the dataset to the core and the data source, then replaces the model chain. The old
// model's signals to the sheet are cut, the grid drops the view model, and both models are
// deleted. With null the grid is left empty. A new table model is made editable, and its error
// texts are collected in m_pendingErrors for settleFailureLater.
void TDataSheet::SetDataSet(TMySQLDatasetBase* dataSet)
{
    m_core.SetDataSet(dataSet);
    m_dsData.SetDataSet(dataSet);
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_grid->setModel(nullptr);
    delete m_view;
    delete m_model;
    m_view = nullptr;
    m_model = nullptr;
    if (!dataSet)
        return;
    m_model = new DataSetTableModel(dataSet, this);
    m_model->SetEditable(true);
    m_model->OnError = [this](const QString& text) {
        m_pendingErrors << text;
        settleFailureLater();
    };
    m_view = new DataSheetViewModel(this);
    m_view->setSourceModel(m_model);
    // Sort markers and filter marks are looked up in the core by the column header's field name.
    m_view->SortMarker
        = [this](int section) { return m_core.SortMarker(m_model->headerData(section, Qt::Horizontal).toString()); };
    m_view->Filtered
        = [this](int section) { return m_core.FilterBox().HasFilterOn(m_model->headerData(section, Qt::Horizontal).toString()); };
    m_view->CurrentRow = [this] { return m_model->CurrentRow(); };
    m_view->AnyColumnSelected = [this] { return !m_selection.Columns().isEmpty(); };
    m_view->Highlighted = [this](int row, int column) { return CellHighlighted(row, column); };
    m_grid->setModel(m_view);
    // A new result resets the model and with it the grid's columns: the layout
    // memory goes back on them.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (DataSet() && DataSet()->State() == dsBrowse) {
            RestoreColumnProps();
            FillColumnsBox();
        }
    });
    // Record moves made by the model move the grid row. A failed post sends the cursor back to the
    // failing cell, mapped from model to view coordinates.
    connect(m_model, &DataSetTableModel::CurrentRowChanged, this, [this](int row) { followRecord(row); });
    connect(m_model, &DataSetTableModel::PostFailed, this,
            [this](const QModelIndex& cell) { returnToFailedCell(m_view->mapFromSource(cell)); });
    updateStatus();
}

void TDataSheet::SetupFields()
{
    m_core.SetupFields();
    repaintGrid();
}

QString TDataSheet::CurrentFieldName() const
{
    return gridframe::CurrentFieldName(*m_grid, m_model);
}

// Moves to the first visible column with that name, in the dataset's current row or row 0 when
// there is none. A hidden or unknown field leaves the cursor where it is.
void TDataSheet::SetCurrentField(const QString& fieldName)
{
    if (!m_model)
        return;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_model->headerData(c, Qt::Horizontal).toString() == fieldName && !m_grid->isColumnHidden(c)) {
            const int row = std::max(0, m_model->CurrentRow());
            m_grid->setCurrentIndex(m_view->index(row, c));
            return;
        }
    }
}

// Restores the saved widths and visibility, then lets FitNumberColumns adjust the number columns
// from the open dataset.
void TDataSheet::RestoreColumnProps()
{
    if (!m_model)
        return;
    gridframe::ApplyColumns(*m_grid, m_core.RestoreColumnProps(m_core.GridColumns()));
    if (const mysqlaccess::TMySQLDatasetBase* dataSet = DataSet())
        gridframe::FitNumberColumns(*m_grid, *dataSet, m_core.LayoutMemory());
}

// Adds one checkable item for each model column, checked when the grid shows that column. While
// the items are added, the flag keeps itemChanged from reapplying the layout for each one.
void TDataSheet::FillColumnsBox()
{
    m_fillingColumns = true;
    m_columns->clear();
    if (m_model) {
        for (int c = 0; c < m_model->columnCount(); ++c) {
            auto* item = new QListWidgetItem(m_model->headerData(c, Qt::Horizontal).toString(), m_columns);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(m_grid->isColumnHidden(c) ? Qt::Unchecked : Qt::Checked);
        }
    }
    m_fillingColumns = false;
}

// Items are read in list order, which matches model column order because FillColumnsBox adds them
// that way. The core turns the checks into a layout. Hidden columns keep their old width, shown
// columns take the layout's width, and the result is saved.
void TDataSheet::columnsChecked()
{
    std::vector<bool> checked;
    for (int i = 0; i < m_columns->count(); ++i)
        checked.push_back(m_columns->item(i)->checkState() == Qt::Checked);
    const std::vector<ColumnLayout> columns = DataSheetCore::ApplyColumnChecks(m_core.GridColumns(), checked);
    for (int c = 0; c < int(columns.size()); ++c) {
        m_grid->setColumnHidden(c, !columns[size_t(c)].visible);
        if (columns[size_t(c)].visible)
            m_grid->setColumnWidth(c, columns[size_t(c)].width);
    }
    m_core.SaveColumnProps();
}

void TDataSheet::SelectColumn(bool select, const QString& fieldName)
{
    m_selection.SelectColumn(select, fieldName);
}

void TDataSheet::syncSelectColAction()
{
    Action(QStringLiteral("acSelectCol"))->setChecked(m_selection.Columns().contains(CurrentFieldName()));
}

// A cell is lit when its column is selected and either no rows are selected or its own row is.
// With columns {name} and rows {2}, row 2's name cell is lit but row 3's is not; with no rows
// selected, every name cell is lit.
bool TDataSheet::CellHighlighted(int row, int column) const
{
    if (m_selection.Columns().isEmpty() || !m_model)
        return false;
    return m_selection.Columns().contains(gridframe::FieldNameAt(*m_model, column))
        && (m_selection.Rows().empty() || m_selection.Rows().count(row));
}

void TDataSheet::repaintGrid()
{
    gridframe::RepaintGrid(*m_grid, m_view);
}

// An empty reason hides the line; otherwise the line reads "Read-only: " followed by the reason.
void TDataSheet::SetReadOnlyReason(const QString& reason)
{
    m_readOnlyLine->setText(reason.isEmpty() ? QString() : QStringLiteral("Read-only: ") + reason);
    m_readOnlyLine->setVisible(!reason.isEmpty());
}

// The record text can change width, and with it the navigators' width, so the status row is placed
// again after the text is set.
void TDataSheet::updateStatus()
{
    m_records->setText(m_core.DataSet() ? m_core.RecordsText() : QStringLiteral("Records: 0"));
    placeStatusRow();
    m_sql->setText(m_core.DataSet() ? m_core.SQLText() : QStringLiteral("None"));
    if (m_view)
        m_view->refreshLook();
}

void TDataSheet::stateChanged()
{
    // Works only with a dataset attached. Entering browse state restores the layout and refills
    // the columns list. Every state change clears the selection and refreshes the status.
    if (!m_core.DataSet())
        return;
    if (m_core.DataSet()->State() == dsBrowse) {
        RestoreColumnProps();
        FillColumnsBox();
    }
    m_selection.Clear();
    updateStatus();
}

// In column-select mode a title click toggles that column. Otherwise it advances the core's sort
// on the field and shows an error box if the core throws. The grid repaints in both cases.
void TDataSheet::titleClicked(int section)
{
    if (!m_model)
        return;
    const QString name = m_model->headerData(section, Qt::Horizontal).toString();
    if (m_selection.ColumnSelectMode()) {
        m_selection.ToggleColumn(name);
        repaintGrid();
        return;
    }
    try {
        m_core.CycleSort(name);
    } catch (const Exception& e) {
        m_ui.messageBox(QStringLiteral("Error"), e.message(), platform::MsgIcon::Error);
    }
    repaintGrid();
}

bool TDataSheet::ColumnsVisible() const
{
    return !m_columns->isHidden();
}

void TDataSheet::showColumnsBox(bool show)
{
    m_columns->setVisible(show);
}

void TDataSheet::setColumnWidth()
{
    gridframe::AskColumnWidth(m_ui, *m_grid);
}

// The search runs over field names taken from the grid and the column selection. The callback
// moves the cursor to the field it receives and refreshes the status. Errors show a box.
void TDataSheet::find()
{
    const QStringList names = m_model ? gridframe::FindFieldNames(*m_grid, *m_model, m_selection.Columns()) : QStringList();
    try {
        m_core.Find(names, [this](const QString& field) {
            SetCurrentField(field);
            updateStatus();
        });
    } catch (const Exception& e) {
        m_ui.messageBox(QStringLiteral("Error"), e.message(), platform::MsgIcon::Error);
    }
    updateStatus();
}

// Handles, in this order: grid keys, Delete in the filter view, keys and focus loss in the field
// editors, and double clicks on columns that have their own editor. All remaining events go to
// FilterCellPress for selection by cell presses.
bool TDataSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Every key press and release goes to the selection object first, before anything below
        // can consume the event.
        m_selection.GridKey(*key);
        if (event->type() == QEvent::KeyRelease)
            return false;
        // Esc clears the selection, leaves column-select mode and is consumed.
        if (key->key() == Qt::Key_Escape) {
            // A second Esc, the editor closed already: the row's edits are dropped.
            if (editing())
                gridframe::RunShowingErrors(m_ui, [this] { DataSet()->Cancel(); });
            m_selection.Clear();
            m_selection.EndColumnSelectMode();
            repaintGrid();
            return true;
        }
        // Shift+Enter opens the cell's editor through EditCell and is consumed.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier)) {
            EditCell();
            return true;
        }
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && (key->modifiers() & Qt::ShiftModifier))
            repaintGrid();
        return false;
    }
    // Delete in the filter view removes the selected condition.
    if (watched == m_filterView && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        removeSelectedCondition();
        return true;
    }
    if (watched == m_memField || watched == m_lbxField) {
        if (event->type() == QEvent::KeyPress && editorKey(static_cast<QKeyEvent*>(event)))
            return true;
        // The editors close only when focus moves to a widget outside the editor; focus moving to
        // one of the editor's own children keeps them open.
        if (event->type() == QEvent::FocusOut && !static_cast<QWidget*>(watched)->isAncestorOf(QApplication::focusWidget()))
            hideEditors();
        return false;
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Columns with an editor of their own do not open the grid's in-place one.
        const QModelIndex at = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (ownEditorAt(at)) {
            m_grid->setCurrentIndex(at);
            EditCell();
            return true;
        }
        return false;
    }
    // FilterCellPress returns no value for events it does not handle. Otherwise its value says
    // whether the event is consumed.
    if (const std::optional<bool> taken = gridframe::FilterCellPress(watched, event, m_selection, *m_grid, m_model, m_view))
        return *taken;
    return QWidget::eventFilter(watched, event);
}

QAction* TDataSheet::Action(const QString& name) const
{
    return gridframe::FindAction(*this, name);
}

bool TDataSheet::RunAction(const QString& name)
{
    return gridframe::TriggerAction(*this, name);
}

QString TDataSheet::BuildDataText(TextFormat format)
{
    // Returns an empty string without a dataset or model. Otherwise the shared helper builds the
    // text from the current column and row selection, with the progress bar shown.
    if (!DataSet() || !m_model)
        return {};
    return gridframe::BuildDataText(m_progress, *DataSet(), *m_grid, *m_model, m_selection, format);
}

void TDataSheet::PasteDataText(const QString& text, TextFormat format, const QString& origin)
{
    if (DataSet() && m_model)
        gridframe::PasteDataText(m_ui, m_progress, *DataSet(), *m_grid, *m_model, m_selection, text, format, origin);
}

// run goes through RunShowingErrors. Afterwards the filter view, grid and status are refreshed, so
// a sort or filter action shows its result with no further calls.
QAction* TDataSheet::addAction(const char* name, const QString& text, const QString& hint, const QString& key,
                               std::function<void()> run)
{
    QAction* action = gridframe::NewAction(*this, name, text, key);
    if (!hint.isEmpty())
        action->setToolTip(hint);
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
        gridframe::RunShowingErrors(m_ui, run);
        refillFilterView();
        repaintGrid();
        updateStatus();
    });
    return action;
}

void TDataSheet::buildActions()
{
    const auto S = [](const char* text) { return QString::fromLatin1(text); };
    // field reads the current column's name when the action fires, not when the action is built.
    const auto field = [this] { return CurrentFieldName(); };
    addAction("acSelectRow", S("Toggle Select Row"), S("Select/Deselect Row"), S("Ctrl+R"), [this] {
        if (m_model)
            m_selection.ToggleRow(m_model->CurrentRow());
    });
    addAction("acShowColumnsBox", S("Show Columns"), S("Show Columns"), S("Ctrl+W"),
              [this] { showColumnsBox(!ColumnsVisible()); });
    addAction("acSortAscending", S("Sort &Ascending"), {}, S("Ctrl+Alt+A"), [this, field] { m_core.SortAscending(field()); });
    addAction("acSortDescending", S("Sort &Descending"), {}, S("Ctrl+Alt+D"), [this, field] { m_core.SortDescending(field()); });
    addAction("acSortRemoveOnColumn", S("&Remove Sort"), {}, S("Ctrl+Alt+S"),
              [this, field] { m_core.SortRemoveOnColumn(field()); });
    // Ctrl+Alt+Z belongs to the filter box: it comes before Remove Filter.
    addAction("acShowFilterBox", S("Show/Hide Filters"), S("Show/Hide Filters"), S("Ctrl+Alt+Z"),
              [this] { showFilterBox(true); });
    addAction("acFilterSelection", S("&Filter Including Selection"), {}, S("Ctrl+Alt+C"),
              [this, field] { m_core.FilterSelection(field(), false); });
    addAction("acFilterExcluding", S("&Filter Excluding Selection"), {}, S("Ctrl+Alt+X"),
              [this, field] { m_core.FilterSelection(field(), true); });
    addAction("acFilterFor", S("&Filter ..."), {}, S("Ctrl+Q"), [this] { m_core.FilterFor(); });
    addAction("acFilterRemoveOnColumn", S("&Remove Filter"), {}, {}, [this, field] { m_core.FilterRemoveOnColumn(field()); });
    addAction("acRemoveSortFilterOnColumn", S("&Remove Sort and Filter"), {}, S("Ctrl+Alt+P"),
              [this, field] { m_core.RemoveSortFilterOnColumn(field()); });
    addAction("actRemoveAllSortFilter", S("Remove All Sorting and Filters"), {}, S("Ctrl+Alt+O"),
              [this] { m_core.RemoveAllSortFilter(); });
    addAction("acSelectAllRows", S("Toggle Select All Rows"), S("Select/Deselect Rows"), S("Ctrl+A"), [this] {
        // Toggling all rows needs an open dataset. It passes both the record count and the model's
        // row count to the selection.
        if (DataSet() && DataSet()->Active())
            m_selection.ToggleAllRows(DataSet()->RecordCount(), m_model->rowCount());
    });
    auto* selectCol = addAction("acSelectCol", S("Toggle Select Column"), {}, S("Ctrl+T"), [this] {
        if (!CurrentFieldName().isEmpty())
            m_selection.ToggleColumn(CurrentFieldName());
        syncSelectColAction();
    });
    selectCol->setCheckable(true);
    addAction("acSelectAllCols", S("Toggle Select All Columns"), {}, S("Ctrl+Y"), [this] {
        if (m_model)
            m_selection.ToggleAllColumns(gridframe::ShownFieldNames(*m_grid, *m_model));
        syncSelectColAction();
    });
    addAction("acFind", S("Find ..."), {}, S("Ctrl+F"), [this] { find(); });
    addAction("actSetColumnWidth", S("Set Column Width..."), {}, {}, [this] { setColumnWidth(); });
    addAction("acFilterForRemove", S("Remove Filter..."), {}, {}, [this] { m_core.FilterForRemove(); });
    addAction("acHideFilterBox", {}, {}, {}, [this] { showFilterBox(false); });
    addAction("acHideColumnsBox", {}, {}, {}, [this] { showColumnsBox(false); });
    addAction("acSortRemoveAll", S("Remove All"), {}, {}, [this] { m_core.SortRemoveAll(); });
    addAction("acFilterRemoveAll", S("Remove All"), {}, {}, [this] { m_core.FilterRemoveAll(); });
    addAction("acDataCopy", S("Copy data"), S("Copy data to clipboard"), S("Shift+Ctrl+C"), [this] { m_textActions.Copy(); });
    addAction("acDataPaste", S("Paste data"), S("Paste data from clipboard"), S("Shift+Ctrl+V"),
              [this] { m_textActions.PasteClipboard(); });
    addAction("acDataExport", S("Export data"), S("Export Data to File"), S("Ctrl+O"), [this] { m_textActions.Export(m_ui); });
    addAction("acDataImport", S("Import data"), S("Import data from File"), S("Ctrl+I"), [this] { m_textActions.Import(m_ui); });
    // Ctrl+Alt+L moves focus to the page navigator's page-size edit.
    addAction("acLimitFocus", {}, {}, S("Ctrl+Alt+L"), [this] { m_limitNav->FocusEdit(nbPageSize); });
}

void TDataSheet::buildPopup()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("popFilteredDBGrid"));
    QMenu* sort = m_popup->addMenu(QStringLiteral("&Sort"));
    sort->addAction(Action(QStringLiteral("acSortAscending")));
    sort->addAction(Action(QStringLiteral("acSortDescending")));
    sort->addAction(Action(QStringLiteral("acSortRemoveOnColumn")));
    QMenu* filter = m_popup->addMenu(QStringLiteral("&Filter"));
    filter->addAction(Action(QStringLiteral("acFilterSelection")));
    filter->addAction(Action(QStringLiteral("acFilterExcluding")));
    QAction* filterFor = Action(QStringLiteral("acFilterFor"));
    filter->addAction(filterFor);
    filter->addAction(Action(QStringLiteral("acFilterRemoveOnColumn")));
    m_popup->addAction(Action(QStringLiteral("acRemoveSortFilterOnColumn")));
    m_popup->addAction(Action(QStringLiteral("actRemoveAllSortFilter")));
    m_popup->addSeparator();
    m_popup->addAction(Action(QStringLiteral("acFind")));
    m_popup->addSeparator();
    m_popup->addAction(Action(QStringLiteral("actSetColumnWidth")));
    QMenu* select = m_popup->addMenu(QStringLiteral("&S&elect"));
    select->addAction(Action(QStringLiteral("acSelectCol")));
    select->addAction(Action(QStringLiteral("acSelectAllCols")));
    select->addSeparator();
    select->addAction(Action(QStringLiteral("acSelectRow")));
    select->addAction(Action(QStringLiteral("acSelectAllRows")));
    // Filter ... is enabled only when the dataset has a field with the current column's name. This
    // is checked each time the menu opens.
    connect(m_popup, &QMenu::aboutToShow, this,
            [this, filterFor] { filterFor->setEnabled(DataSet() && DataSet()->FindField(CurrentFieldName())); });
}

// Finds the Sort and Filter submenus among the popup's direct child menus by the exact titles
// buildPopup gives them, then appends a Remove All action to each. Qt does not add an action twice
// to the same menu.
void TDataSheet::AddRemoveAllItems()
{
    const auto menus = m_popup->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    for (QMenu* menu : menus) {
        if (menu->title() == QLatin1String("&Sort"))
            menu->addAction(Action(QStringLiteral("acSortRemoveAll")));
        else if (menu->title() == QLatin1String("&Filter"))
            menu->addAction(Action(QStringLiteral("acFilterRemoveAll")));
    }
}

void TDataSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width may need a different number of status rows.
    placeStatusRow();
}

QSize TDataSheet::sizeHint() const
{
    // A window opens with the navigators side by side; only one made narrower wraps them.
    return QWidget::sizeHint().expandedTo(QSize(navigatorsWidth() + 1, 0));
}

// The width of the records label, the record navigator and the page navigator side by side, plus
// three spacings. For example, 80 + 150 + 241 + 3 × 6 = 489.
int TDataSheet::navigatorsWidth() const
{
    return m_records->sizeHint().width() + m_dbNav->sizeHint().width() + m_limitNav->width()
        + 3 * static_cast<QGridLayout*>(m_status->layout())->horizontalSpacing();
}

void TDataSheet::placeStatusRow()
{
    auto* grid = static_cast<QGridLayout*>(m_status->layout());
    // With navigators 489 pixels wide, a width of 809 or more gives one row, 490 to 808 gives two
    // rows, and 489 or less gives three.
    const int navigators = navigatorsWidth();
    // Each step narrower takes a row more: first the SQL line goes above the navigators,
    // then the page navigator below the record navigator. A row goes at the width that
    // just holds it, so the sheet can still be made narrower than the row.
    const int rows = width() - navigators >= kSqlLineMinWidth ? 1 : width() > navigators ? 2 : 3;
    // So the strip is as narrow as its narrowest arrangement, whichever it shows now.
    const int spacing = grid->horizontalSpacing();
    m_status->setMinimumWidth(qMax(m_records->minimumSizeHint().width() + m_dbNav->minimumSizeHint().width(), m_limitNav->width())
                              + 2 * spacing);
    // Nothing is moved when the row count is unchanged, except on the first call while the layout
    // is still empty.
    if (grid->count() > 0 && rows == StatusRows())
        return;
    for (QWidget* widget : {static_cast<QWidget*>(m_sql), static_cast<QWidget*>(m_records), static_cast<QWidget*>(m_dbNav),
                            static_cast<QWidget*>(m_limitNav)})
        grid->removeWidget(widget);
    // The stretch is reset on all four columns, since the previous arrangement stretched a
    // different column.
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 0);
    // In one row the order is SQL line, records, navigator, pager, and the SQL line takes the
    // spare width. Otherwise the SQL line spans the whole first row; with three rows the pager
    // sits alone on the third, aligned left.
    if (rows == 1) {
        grid->addWidget(m_sql, 0, 0);
        grid->addWidget(m_records, 0, 1);
        grid->addWidget(m_dbNav, 0, 2);
        grid->addWidget(m_limitNav, 0, 3);
        grid->setColumnStretch(0, 1);
    } else {
        grid->addWidget(m_sql, 0, 0, 1, 4);
        grid->addWidget(m_records, 1, 0);
        grid->addWidget(m_dbNav, 1, 1);
        if (rows == 2)
            grid->addWidget(m_limitNav, 1, 2);
        else
            grid->addWidget(m_limitNav, 2, 0, 1, 3, Qt::AlignLeft);
        grid->setColumnStretch(3, 1);
    }
    m_status->setFixedHeight(rows * kStatusHeight);
}

// The row count is read back from the page navigator's position: its row plus one, since
// placeStatusRow always puts it on the last row. Before it has been placed, the count is 0.
int TDataSheet::StatusRows() const
{
    auto* grid = static_cast<QGridLayout*>(m_status->layout());
    const int index = grid->indexOf(m_limitNav);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    if (index >= 0)
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return index >= 0 ? row + 1 : 0;
}

} // namespace quarim
