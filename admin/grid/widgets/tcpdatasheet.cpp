/*
 * Builds a compact data sheet frame: a read-only grid over a dataset above a transfer progress
 * bar, and a navigator that keeps only its moving buttons. SetDataSet rebuilds the dataset's model
 * and the DataSheetViewModel over it, and the view's callbacks read the GridSelection. Key and
 * mouse filters, header clicks and the frame's actions change that selection, then repaint. The
 * data source's callbacks restore the column layout, clear the selection and keep the grid's
 * current row on the dataset's record, while moves of the grid cursor set the dataset's record in
 * turn.
 */
#include "admin/grid/widgets/tcpdatasheet.h"

#include "admin/grid/datasetfind.h"
#include "admin/grid/widgets/datasheetviewmodel.h"
#include "admin/grid/widgets/gridframe.h"
#include "admin/grid/widgets/tdbnavigator.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "platform/uiservice.h"

#include <QAction>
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

TCPDataSheet::TCPDataSheet(platform::UiService& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("fraInfo"));
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    m_grid = new QTableView(top);
    m_grid->setObjectName(QStringLiteral("grdData"));
    // The grid's own selection stays off; rows and columns are picked only through m_selection.
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    // The grid's filter sees the keys that drive column select mode; the viewport's filter sees
    // presses on cells.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TCPDataSheet::titleClicked);
    m_progress = gridframe::NewTransferProgress(top);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(m_grid, 1);
    topLayout->addWidget(m_progress);

    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("panStatus"));
    m_dbNav = new TDBNavigator(m_ui, status);
    // Hides every editing button and refresh, leaving only the moving buttons.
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

    // These callbacks capture this, so the destructor clears them before the frame goes away.
    m_dsData.OnStateChange = [this](TDataSource&) { stateChanged(); };
    m_dsData.OnDataChange = [this](TDataSource&, TField*) { syncCurrentRow(); };
    m_textActions = {
        .IsOpen = [this] { return open(); },
        .Build = [this](TextFormat format) { return BuildDataText(format); },
        .Paste = [this](const QString& text, TextFormat format, const QString& origin) { PasteDataText(text, format, origin); },
        .FileFilter = kFileFilter,
        .FileFormat = [](int) { return TextFormat::Csv; }};
    // The actions must exist before buildPopup, which looks each one up by name.
    buildActions();
    buildPopup();
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_grid->viewport()->mapToGlobal(at)); });
}

// Callbacks are cleared first so that releasing the dataset cannot call back into a frame being
// destroyed.
TCPDataSheet::~TCPDataSheet()
{
    m_dsData.OnStateChange = nullptr;
    m_dsData.OnDataChange = nullptr;
    SetDataSet(nullptr);
}

void TCPDataSheet::SetDataSet(TMySQLDatasetBase* dataSet)
{
    m_dataSet = dataSet;
    m_dsData.SetDataSet(dataSet);
    // The grid lets go of the view before the view and model are deleted. The selection is cleared
    // because its row indices belong to the old dataset.
    m_grid->setModel(nullptr);
    delete m_view;
    delete m_model;
    m_view = nullptr;
    m_model = nullptr;
    m_selection.Clear();
    if (!dataSet)
        return;
    m_model = new DataSetTableModel(dataSet, this);
    m_view = new DataSheetViewModel(this);
    m_view->setSourceModel(m_model);
    m_view->CurrentRow = [this] { return m_model->CurrentRow(); };
    // Selected rows show; selected columns are not coloured here.
    m_view->Highlighted = [this](int row, int) { return m_selection.Rows().count(row) > 0; };
    // Colouring switches on as soon as any row is selected, whatever the columns.
    m_view->AnyColumnSelected = [this] { return !m_selection.Rows().empty(); };
    m_grid->setModel(m_view);
    // A reset while browsing re-applies the remembered layout and the number widths.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_dataSet && m_dataSet->State() == dsBrowse)
            RestoreColumnProps();
    });
    // A move to another grid row moves the dataset's record. Moves within a row, non-browse states
    // and closed datasets are ignored, and a failed move is swallowed.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (!current.isValid() || !open() || current.row() == previous.row() || m_dataSet->State() != dsBrowse)
                    return;
                try {
                    m_dataSet->SetRecNo(current.row());
                } catch (const Exception&) {
                }
                syncSelectColAction();
            });
    if (dataSet->State() == dsBrowse)
        RestoreColumnProps();
    // Brings the grid's current cell onto the dataset's record as soon as a dataset is set.
    syncCurrentRow();
}

bool TCPDataSheet::open() const
{
    return m_dataSet && m_dataSet->Active();
}

void TCPDataSheet::SaveColumnProps()
{
    if (m_model)
        m_columnMemory.Save(gridframe::GridColumns(*m_grid, *m_model, m_columnMemory));
}

// The memory's saved layout is applied over the grid's current one, then number columns it does
// not know are widened.
void TCPDataSheet::RestoreColumnProps()
{
    if (!m_model)
        return;
    gridframe::ApplyColumns(*m_grid, m_columnMemory.Restore(gridframe::GridColumns(*m_grid, *m_model, m_columnMemory)));
    if (m_dataSet)
        gridframe::FitNumberColumns(*m_grid, *m_dataSet, m_columnMemory);
}

// Every state change clears the selection; reaching browse also restores the layout.
void TCPDataSheet::stateChanged()
{
    if (!m_dataSet)
        return;
    if (m_dataSet->State() == dsBrowse)
        RestoreColumnProps();
    m_selection.Clear();
    repaintGrid();
}

// Moves the grid's current cell to the dataset's record and keeps the column (0 when there is
// none). The early return when it is already there also stops the currentChanged handler from
// setting the record again.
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

QString TCPDataSheet::CurrentFieldName() const
{
    return gridframe::CurrentFieldName(*m_grid, m_model);
}

void TCPDataSheet::SelectColumn(bool select, const QString& fieldName)
{
    m_selection.SelectColumn(select, fieldName);
}

void TCPDataSheet::syncSelectColAction()
{
    // Non-null because buildActions always adds acSelectCol; checked when the current field is
    // selected.
    Action(QStringLiteral("acSelectCol"))->setChecked(m_selection.Columns().contains(CurrentFieldName()));
}

void TCPDataSheet::repaintGrid()
{
    gridframe::RepaintGrid(*m_grid, m_view);
}

// A header click toggles a column only in column select mode, that is, while Ctrl is held.
void TCPDataSheet::titleClicked(int section)
{
    if (!m_model || !m_selection.ColumnSelectMode())
        return;
    m_selection.ToggleColumn(gridframe::FieldNameAt(*m_model, section));
    repaintGrid();
}

bool TCPDataSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Key events are never consumed. Shift+Up or Shift+Down repaints so the look follows the
    // moving cursor.
    if (watched == m_grid && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        m_selection.GridKey(*key);
        if (event->type() == QEvent::KeyPress && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            && (key->modifiers() & Qt::ShiftModifier))
            repaintGrid();
        return false;
    }
    // A Ctrl+click that is taken stops here; any other press reaches the grid.
    if (const std::optional<bool> taken = gridframe::FilterCellPress(watched, event, m_selection, *m_grid, m_model, m_view))
        return *taken;
    return QWidget::eventFilter(watched, event);
}

QString TCPDataSheet::BuildDataText(TextFormat format)
{
    if (!open())
        return {};
    return gridframe::BuildDataText(m_progress, *m_dataSet, *m_grid, *m_model, m_selection, format);
}

void TCPDataSheet::PasteDataText(const QString& text, TextFormat format, const QString& origin)
{
    if (open())
        gridframe::PasteDataText(m_ui, m_progress, *m_dataSet, *m_grid, *m_model, m_selection, text, format, origin);
}

// The search is limited to the shown columns, only the selected ones when any are. On a hit the
// callback compares model titles and moves to every matching column in turn, so the last match
// ends current.
void TCPDataSheet::find()
{
    FindInDataSet(m_ui, m_dataSet, m_model ? gridframe::FindFieldNames(*m_grid, *m_model, m_selection.Columns()) : QStringList(),
                  [this](const QString& field) {
                      if (!m_model)
                          return;
                      for (int c = 0; c < m_model->columnCount(); ++c)
                          if (m_model->headerData(c, Qt::Horizontal).toString() == field)
                              m_grid->setCurrentIndex(m_view->index(std::max(0, m_model->CurrentRow()), c));
                  });
    syncCurrentRow();
}

QAction* TCPDataSheet::Action(const QString& name) const
{
    return gridframe::FindAction(*this, name);
}

bool TCPDataSheet::RunAction(const QString& name)
{
    return gridframe::TriggerAction(*this, name);
}

// Each run goes through RunShowingErrors and then repaints, so selection changes show and database
// or file errors end in a box. Without a run the action is left unconnected.
QAction* TCPDataSheet::addAction(const char* name, const QString& text, const QString& key, std::function<void()> run)
{
    QAction* action = gridframe::NewAction(*this, name, text, key);
    if (run)
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
            gridframe::RunShowingErrors(m_ui, run);
            repaintGrid();
        });
    return action;
}

void TCPDataSheet::buildActions()
{
    const auto S = [](const char* text) { return QString::fromLatin1(text); };
    // Toggles the dataset's current record; a current row of -1 is ignored by ToggleRow.
    addAction("acSelectRow", S("Toggle Select Row"), S("Ctrl+R"), [this] {
        if (m_model)
            m_selection.ToggleRow(m_model->CurrentRow());
    });
    addAction("acSelectAllRows", S("Toggle Select All Rows"), S("Ctrl+A"), [this] {
        if (open())
            m_selection.ToggleAllRows(m_dataSet->RecordCount(), m_model->rowCount());
    });
    // Checkable so its check mark shows whether the current column is selected.
    addAction("acSelectCol", S("Toggle Select Column"), S("Ctrl+T"), [this] {
        if (!CurrentFieldName().isEmpty())
            m_selection.ToggleColumn(CurrentFieldName());
        syncSelectColAction();
    })->setCheckable(true);
    addAction("acSelectAllCols", S("Toggle Select All Columns"), S("Ctrl+Y"), [this] {
        if (m_model)
            m_selection.ToggleAllColumns(gridframe::ShownFieldNames(*m_grid, *m_model));
        syncSelectColAction();
    });
    addAction("acDataCopy", S("Copy data"), S("Shift+Ctrl+C"), [this] { m_textActions.Copy(); });
    addAction("acDataPaste", S("Paste data"), S("Shift+Ctrl+V"), [this] { m_textActions.PasteClipboard(); });
    addAction("acFind", S("Find ..."), S("Ctrl+F"), [this] { find(); });
    addAction("acDataExport", S("Export data"), S("Ctrl+O"), [this] { m_textActions.Export(m_ui); });
    addAction("acDataImport", S("Import data"), S("Ctrl+I"), [this] { m_textActions.Import(m_ui); });
    addAction("actSetColumnWidth", S("Set Column Width"), {}, [this] { gridframe::AskColumnWidth(m_ui, *m_grid); });
    // The columns box belongs to the larger frame; here the actions do nothing.
    addAction("acShowColumnsBox", S("Show Columns"), S("Ctrl+W"), {});
    // Has no text, key or work; it exists only so that lookups by name find it.
    addAction("acHideColumnsBox", {}, {}, {});
}

// The popup shares the frame's actions, so their shortcuts and check states match the menu.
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
