/*
 * Shows one shift's payments in a table over PaymentsListCore's pay query, seen through a sort
 * proxy. The shift totals sit in status-bar labels, the menu bar offers services, view, shift
 * choice and close, and a pop-up holds per-payment actions. The grid and the query follow each
 * other's current row; the query's recNo is 1-based, while model rows are 0-based query rows.
 * ds1DataChange re-enables the pop-up actions on every current or selection change. While the
 * pop-up is open, its payments are held by id in m_popupPayments and put back by
 * backToPopupPayments before an action runs. When Start fails, the service menu, totals and
 * barcode reader wait for the core's started signal.
 */
#include "workstation/payments/widgets/tformpays.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/forms/widgets/tfrmcolumns.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/shiftchoice/othershiftquery.h"
#include "workstation/core/shiftchoice/widgets/tfselectothersmena.h"
#include "workstation/payments/payinprocess.h"
#include "workstation/payments/servicemenu.h"
#include "workstation/payments/widgets/tenterchecknumberform.h"
#include "workstation/payments/widgets/tformpayin.h"
#include "workstation/payments/widgets/tformpays_model.h"
#include "workstation/payments/widgets/tfrmcalculator.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace workstation {

namespace {

// Minimum pixel widths of the status-bar labels, one per core panel and in the core's panel order.
constexpr int kPanelWidths[PaymentsListCore::kPanelCount] = {150, 370, 370, 150, 50};
// A name column resized past this width snaps back to kNameSnapWidth; fitColumns stops exactly at
// this width, so its own fit never triggers the snap.
constexpr int kNameSnapLimit = 250;
constexpr int kFitRows = 200; // rows a column's width is fitted to, those on screen first
constexpr int kNameSnapWidth = 80;
// Row highlight colour; the constructor pairs it with black highlighted text.
const QColor kSelectedCell(255, 255, 0);

// Walks the item tree depth-first: a group becomes a submenu filled from its children, and any
// other item becomes an action that passes its tag to choose. The code is captured by value, so
// each action reports its own item. Because the connection is made with context, it ends when
// context is destroyed.
void addServiceItems(QMenu& menu, const std::vector<std::shared_ptr<ServiceMenuItem>>& items, QObject* context,
                     const std::function<void(int code)>& choose)
{
    for (const auto& item : items) {
        if (item->isGroup()) {
            addServiceItems(*menu.addMenu(item->caption), item->children, context, choose);
            continue;
        }
        QAction* action = menu.addAction(item->caption);
        const int code = item->tag;
        QObject::connect(action, &QAction::triggered, context, [choose, code] { choose(code); });
    }
}

} // namespace

// m_model is built from m_core's pay query, so m_core must stay declared before m_model; members
// initialise in declaration order.
TFormPays::TFormPays(const PaymentEntryServices& services, ShiftSelection& selection, bool dialogs, QWidget* owner,
                     BarcodeServices barcode)
    : QWidget(owner)
    , TBaseForm(this, services.forms)
    , m_services(services)
    , m_dialogs(dialogs)
    , m_core(services, selection, this)
    , m_model(new PaysGridModel(&m_core.PayQuery(), this))
    , m_sorted(new QSortFilterProxyModel(this))
    , m_menuBar(new QMenuBar(this))
    , m_service(new QMenu(QStringLiteral("Услуги"), this))
    , m_popup(new QMenu(this))
    , m_grid(new QTableView(this))
{
    setObjectName(QStringLiteral("FormPays"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_service->setObjectName(QStringLiteral("MService"));
    m_popup->setObjectName(QStringLiteral("PMenu"));
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // This creates the four pop-up actions that ds1DataChange dereferences, so it must run before
    // any signal below can reach ds1DataChange.
    buildMenus();

    m_sorted->setSourceModel(m_model);
    // Sorting uses the model's UserRole key, which holds doubles for numeric cells: "9" sorts
    // before "10", where plain text order would put "10" first.
    m_sorted->setSortRole(Qt::UserRole);
    m_grid->setModel(m_sorted);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette palette = m_grid->palette();
    palette.setColor(QPalette::Highlight, kSelectedCell);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    m_grid->setPalette(palette);
    // A design width of 0 keeps the view's default width; visibility comes from the column table
    // in both cases.
    for (int column = 0; column < kPaysColumnCount; ++column) {
        if (kPaysColumns[column].width > 0)
            m_grid->setColumnWidth(column, kPaysColumns[column].width);
        m_grid->setColumnHidden(column, !kPaysColumns[column].visible);
    }
    // A column fits the rows on screen and a few hundred more, not a long shift's every row.
    m_grid->horizontalHeader()->setResizeContentsPrecision(kFitRows);
    // Lets eventFilter take Enter, Escape and F10 before the grid handles them.
    m_grid->installEventFilter(this);
    // Every header click sorts ascending; clicking the same header again does not reverse the
    // order.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_sorted->sort(column, Qt::AscendingOrder); });
    // Setting the width back to 80 emits sectionResized again, but 80 is under the limit, so the
    // handler does not loop.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column == kNameColumn && width > kNameSnapLimit)
            m_grid->setColumnWidth(kNameColumn, kNameSnapWidth);
    });
    // Enabling is refreshed first, while nothing is frozen. The shown payments are then frozen by
    // id, and exec blocks while the list may be re-read behind it. After the menu closes the
    // freeze is lifted and enabling is computed again from the live rows.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ds1DataChange();
        m_popupPayments = paymentsShown();
        m_popup->exec(m_grid->viewport()->mapToGlobal(at));
        m_popupPayments.reset();
        ds1DataChange();
    });
    // Maps the sorted grid row to its query row and moves the query there. For example, grid row 0
    // showing query row 5 sets recNo 6. The inequality check stops an echo through followQueryRow.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        const int row = QueryRow(current.row());
        if (row >= 0 && row + 1 != m_core.PayQuery().recNo())
            m_core.PayQuery().setRecNo(row + 1);
        ds1DataChange();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ds1DataChange(); });
    connect(&m_core.PayQuery(), &DbQuery::currentRowChanged, this, [this] { followQueryRow(); });
    // The model's own dataReset handler was connected earlier, in its constructor, so these run
    // after the grid already holds the new rows. The reset dropped the grid's current row, so it
    // is taken from the query again.
    connect(&m_core.PayQuery(), &DbQuery::dataReset, this, [this] {
        fitColumns();
        followQueryRow();
    });
    connect(&m_core, &PaymentsListCore::totalsChanged, this, [this] { showTotals(); });
    connect(&m_core, &PaymentsListCore::captionChanged, this, [this] { setWindowTitle(m_core.Caption()); });
    // The warning line shows only while the core's stale text is non-empty.
    connect(&m_core, &PaymentsListCore::staleChanged, this, [this] {
        m_staleLine->setText(m_core.StaleText());
        m_staleLine->setVisible(!m_core.StaleText().isEmpty());
    });
    // Repeats the successful end of the constructor for a core that starts later; the reader is
    // made only if none exists yet.
    connect(&m_core, &PaymentsListCore::started, this, [this] {
        BuildServiceMenu();
        showTotals();
        followQueryRow();
        enableServices();
        if (!m_barcode)
            m_barcode = std::make_unique<BarcodePayments>(m_services, m_barcodeServices, m_dialogs, this);
    });

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    // Each label's text comes from showTotals, in the core's panel order.
    for (int panel = 0; panel < PaymentsListCore::kPanelCount; ++panel) {
        m_panels[size_t(panel)] = new QLabel(status);
        // At least the design width; a longer total widens its panel.
        m_panels[size_t(panel)]->setMinimumWidth(kPanelWidths[panel]);
        status->addWidget(m_panels[size_t(panel)]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    m_staleLine = new QLabel(this);
    m_staleLine->setObjectName(QStringLiteral("StaleLine"));
    m_staleLine->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold; padding: 4px"));
    m_staleLine->setWordWrap(true);
    m_staleLine->hide();
    layout->addWidget(m_staleLine);
    layout->addWidget(m_grid);
    layout->addWidget(status);

    WindowPlacement defaults;
    defaults.maximize = true;
    defaults.width = 900;
    defaults.height = 500;
    RestorePlacement(defaults);

    // Stored before Start, so that either place that creates the reader (below, or the started
    // handler) finds it.
    m_barcodeServices = std::move(barcode);
    // On failure the form stays open with empty totals and no reader; Barcode() returns nullptr
    // until started fires.
    if (!m_core.Start())
        return;
    BuildServiceMenu();
    showTotals();
    followQueryRow();
    m_barcode = std::make_unique<BarcodePayments>(m_services, m_barcodeServices, m_dialogs, this);
}

TFormPays::~TFormPays()
{
    // The reader stops first: a reading handed over now would find half a list.
    m_barcode.reset();
}

// Only the four pop-up actions kept in members are ever disabled; the calculation entry stays
// enabled.
void TFormPays::buildMenus()
{
    m_menuBar->addMenu(m_service);
    QMenu* view = m_menuBar->addMenu(QStringLiteral("Вид"));
    QAction* columns = view->addAction(QStringLiteral("Колонки"));
    columns->setObjectName(QStringLiteral("N3"));
    connect(columns, &QAction::triggered, this, [this] { ColumnsClick(); });
    QMenu* shift = m_menuBar->addMenu(QStringLiteral("Выбор смены"));
    QAction* other = shift->addAction(QStringLiteral("Другая.."));
    other->setObjectName(QStringLiteral("NOtherSmena"));
    connect(other, &QAction::triggered, this, [this] { NOtherSmenaClick(); });
    QAction* current = shift->addAction(QStringLiteral("Текущая"));
    current->setObjectName(QStringLiteral("NCurrentSmena"));
    connect(current, &QAction::triggered, this, [this] { NCurrentSmenaClick(); });
    QAction* back = m_menuBar->addAction(QStringLiteral("Вернуться"));
    back->setObjectName(QStringLiteral("NClose"));
    connect(back, &QAction::triggered, this, [this] { close(); });

    m_checkPrint = m_popup->addAction(QStringLiteral("Печать чека"));
    m_checkPrint->setObjectName(QStringLiteral("MCheckPrint"));
    connect(m_checkPrint, &QAction::triggered, this, [this] { MCheckPrintClick(); });
    m_partialRefund = m_popup->addAction(QStringLiteral("Частичный возврат"));
    m_partialRefund->setObjectName(QStringLiteral("MPartialRefund"));
    connect(m_partialRefund, &QAction::triggered, this, [this] { MPartialRefundClick(); });
    m_fullRefund = m_popup->addAction(QStringLiteral("Полный возврат"));
    m_fullRefund->setObjectName(QStringLiteral("MFullRefund"));
    connect(m_fullRefund, &QAction::triggered, this, [this] { MFullRefundClick(); });
    m_enterCheckNumber = m_popup->addAction(QStringLiteral("Ввод номера чека"));
    m_enterCheckNumber->setObjectName(QStringLiteral("MEnterCheckNumber"));
    connect(m_enterCheckNumber, &QAction::triggered, this, [this] { MEnterCheckNumberClick(); });
    QAction* calculation = m_popup->addAction(QStringLiteral("Расчет суммы платежей"));
    calculation->setObjectName(QStringLiteral("MCalculation"));
    connect(calculation, &QAction::triggered, this, [this] { CalculationClick(); });
}

// Cleared first so a rebuild after started does not duplicate items. The free
// workstation::BuildServiceMenu is named in full because the member function hides it. It turns
// the flat name/code rows into the item tree.
void TFormPays::BuildServiceMenu()
{
    m_service->clear();
    DbQuery& types = m_core.PayTypes();
    std::vector<ServiceRow> rows;
    const int nameField = types.fieldIndex(QStringLiteral("name"));
    const int codeField = types.fieldIndex(QStringLiteral("code"));
    for (int row = 0; row < types.recordCount(); ++row)
        rows.push_back({types.valueAt(row, nameField), types.valueAt(row, codeField).toInt()});
    addServiceItems(*m_service, workstation::BuildServiceMenu(rows), this, [this](int code) { ServiceItemClick(code); });
}

// Skips hidden columns and columns with no design width, except the name column. Example: design
// width 71, title 60 px plus the 16 px margin gives 76, and content 90 gives 90. sizeHintForColumn
// measures only the rows allowed by kFitRows.
void TFormPays::fitColumns()
{
    // The design widths are the least: a title or a figure wider than its column widens it.
    const QAbstractItemView& view = *m_grid;
    const QFontMetrics titles = m_grid->horizontalHeader()->fontMetrics();
    constexpr int kTitleMargin = 16;
    for (int column = 0; column < kPaysColumnCount; ++column) {
        const bool name = column == kNameColumn;
        if ((kPaysColumns[column].width <= 0 && !name) || !kPaysColumns[column].visible)
            continue;
        const QString title = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        int width = std::max(
            {kPaysColumns[column].width, titles.horizontalAdvance(title) + kTitleMargin, view.sizeHintForColumn(column)});
        // The names get their room too, up to the width past which the column snaps back.
        if (name)
            width = std::min(width, kNameSnapLimit);
        m_grid->setColumnWidth(column, width);
    }
}

// at() throws std::out_of_range for a panel outside 0..kPanelCount-1.
QString TFormPays::PanelText(int panel) const
{
    return m_panels.at(size_t(panel))->text();
}

void TFormPays::showTotals()
{
    for (int panel = 0; panel < PaymentsListCore::kPanelCount; ++panel)
        m_panels[size_t(panel)]->setText(m_core.Panels()[size_t(panel)]);
}

// Model rows are query rows, so the proxy's source row is the query row; a negative grid row gives
// -1.
int TFormPays::QueryRow(int gridRow) const
{
    if (gridRow < 0)
        return -1;
    return m_sorted->mapToSource(m_sorted->index(gridRow, 0)).row();
}

// The reverse map gives -1 for a negative query row.
int TFormPays::GridRow(int queryRow) const
{
    if (queryRow < 0)
        return -1;
    return m_sorted->mapFromSource(m_model->index(queryRow, 0)).row();
}

// recNo is 1-based and 0 or less means no current record. For example, recNo 3 gives row 2 and
// recNo 0 gives -1.
int TFormPays::CurrentRow() const
{
    const int recNo = m_core.PayQuery().recNo();
    return recNo > 0 ? recNo - 1 : -1;
}

std::vector<int> TFormPays::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows.push_back(QueryRow(index.row()));
    // The list's order, whatever order the rows were picked in.
    std::sort(rows.begin(), rows.end(), [this](int a, int b) { return GridRow(a) < GridRow(b); });
    return rows;
}

// Replaces the whole selection, so an empty vector clears it; the current index is left where it
// is.
void TFormPays::SelectQueryRows(const std::vector<int>& rows)
{
    QItemSelection selection;
    for (int row : rows) {
        const QModelIndex index = m_sorted->index(GridRow(row), 0);
        selection.select(index, index);
    }
    m_grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Does nothing when the query has no current record. The current index is set only when it
// differs, which stops an echo with the grid's currentRowChanged handler. Setting it also reduces
// the selection to that one row.
void TFormPays::followQueryRow()
{
    const int row = GridRow(CurrentRow());
    if (row < 0)
        return;
    const QModelIndex index = m_sorted->index(row, 0);
    if (m_grid->currentIndex().row() != row)
        m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ds1DataChange();
}

void TFormPays::ds1DataChange()
{
    // An open pop-up offers what the payments it was opened on allow, whatever a
    // re-read of the list does behind it.
    if (m_popupPayments)
        return;
    // No selection counts as a single row, the same as one selected row.
    const bool oneRow = m_grid->selectionModel()->selectedRows().size() <= 1;
    const PopupEnabling e = m_core.Enabling(CurrentRow(), oneRow);
    m_checkPrint->setEnabled(e.printCheck);
    m_partialRefund->setEnabled(e.partialRefund);
    m_fullRefund->setEnabled(e.fullRefund);
    m_enterCheckNumber->setEnabled(e.enterCheckNumber);
}

void TFormPays::FormActivate()
{
    // A payment window that is shown stays: the list is activated again behind it
    // whenever one of its modal boxes (a script's progress window) closes.
    if (TFormPay_In* entry = PayInWindowOf(m_services); entry && !entry->isVisible())
        entry->close();
    enableServices();
}

// current stays 0 when there is no current row; backToPopupPayments reads 0 as that case.
TFormPays::PopupPayments TFormPays::paymentsShown() const
{
    PopupPayments shown;
    if (CurrentRow() >= 0)
        shown.current = m_core.RowAt(CurrentRow()).id;
    for (const int row : SelectedRows())
        shown.selected.push_back(m_core.RowAt(row).id);
    return shown;
}

// Every selected id is looked up before anything is changed, so a missing one returns false with
// the grid untouched. Each lookup scans all rows.
bool TFormPays::backToPopupPayments()
{
    // From the menu bar or a key the list's rows are the ones in view.
    if (!m_popupPayments)
        return true;
    const DbQuery& query = m_core.PayQuery();
    const auto rowOf = [this, &query](int id) {
        for (int row = 0; row < query.recordCount(); ++row)
            if (m_core.RowAt(row).id == id)
                return row;
        return -1;
    };
    std::vector<int> selected;
    for (const int id : m_popupPayments->selected) {
        const int row = rowOf(id);
        if (row < 0)
            return false;
        selected.push_back(row);
    }
    // With no current payment frozen, the live current row is used; if there is none, it returns
    // false.
    const int current = m_popupPayments->current != 0 ? rowOf(m_popupPayments->current) : CurrentRow();
    if (current < 0)
        return false;
    // The current row moves before the selection is restored, because followQueryRow, reached on a
    // query row change, reduces the selection to the current row.
    if (current != CurrentRow())
        m_core.PayQuery().setRecNo(current + 1);
    SelectQueryRows(selected);
    return true;
}

void TFormPays::MCheckPrintClick()
{
    if (!backToPopupPayments())
        return;
    // Passes the selected query rows in list order together with the current row.
    m_core.PrintCompositeCheck(SelectedRows(), CurrentRow());
}

// The callers pass mode 0 for a new payment from a service item, 1 for a full refund and 2 for a
// partial one. For a refund, the form is closed again when PrepareRefund refuses the row. Without
// dialogs the form is closed unshown.
void TFormPays::OpenPaymentEntry(int mode)
{
    const int row = CurrentRow();
    TFormPay_In* form = TFormPay_In::OpenPayIn(m_services, this, mode, 0);
    if (!form)
        return;
    if (mode != 0 && !m_core.PrepareRefund(row)) {
        form->close();
        return;
    }
    if (m_dialogs)
        form->exec();
    else
        form->close();
}

void TFormPays::MPartialRefundClick()
{
    // A refund needs a current payment; the core is pointed at it before the entry window opens.
    if (!backToPopupPayments() || CurrentRow() < 0)
        return;
    m_core.SetCurrentPayment(CurrentRow());
    OpenPaymentEntry(2);
}

void TFormPays::MFullRefundClick()
{
    if (!backToPopupPayments() || CurrentRow() < 0)
        return;
    m_core.SetCurrentPayment(CurrentRow());
    OpenPaymentEntry(1);
}

void TFormPays::MEnterCheckNumberClick()
{
    if (!backToPopupPayments())
        return;
    const int row = CurrentRow();
    if (row < 0 || !m_core.PayQuery().active())
        return;
    // The id is read before the dialog runs, and AfterCheckNumber gets that id rather than a row.
    const int id = m_core.RowAt(row).id;
    if (!m_dialogs)
        return;
    TEnterCheckNumberForm dialog(m_core, id, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_core.AfterCheckNumber(id);
}

void TFormPays::enableServices()
{
    // Enabled only when CheckOpenSmena returns exactly 1.
    m_service->setEnabled(m_core.CheckOpenSmena() == 1);
}

void TFormPays::NCurrentSmenaClick()
{
    m_core.SelectCurrentShift();
    m_core.UpdateForm();
    enableServices();
}

void TFormPays::FollowShift()
{
    // A list showing another chosen shift keeps it; only the services menu is re-checked.
    if (m_core.ShowsCurrentShift()) {
        m_core.SelectCurrentShift();
        m_core.UpdateForm();
    }
    enableServices();
}

void TFormPays::NOtherSmenaClick()
{
    OtherShiftChoice choice;
    // Without dialogs the choice counts as cancelled and the shift stays as it is.
    if (!m_dialogs
        || !SelectOtherSmena(this, Ui(), m_services.connection, m_services.settings.Settings(), kOtherShiftOfPayments, true,
                             m_services.otherShift, choice))
        return;
    m_core.SelectShift(ShiftSelection{choice.number, choice.dateKey, choice.displayDate, choice.operName, choice.cashId});
}

void TFormPays::ServiceItemClick(int code)
{
    // Moves the pay types' current record to the chosen code; if no record has that code, nothing
    // opens.
    if (!m_core.PayTypes().locate(QStringLiteral("code"), QString::number(code)))
        return;
    OpenPaymentEntry(0);
}

void TFormPays::ColumnsClick()
{
    if (!m_dialogs)
        return;
    TfrmColumns chooser(this, m_grid);
    if (chooser.exec() == QDialog::Accepted)
        chooser.ApplyColumns();
}

void TFormPays::CalculationClick()
{
    // The figures are taken before the calculator opens. The calculator is scoped so it is gone
    // before the selection is cleared. It is still constructed when dialogs are off.
    const CalculatorFigures figures = CalculatorFiguresOf(m_core.PayQuery(), SelectedRows());
    {
        TfrmCalculator calculator(Forms(), figures, this);
        if (m_dialogs)
            calculator.exec();
    }
    if (m_grid->selectionModel()->hasSelection())
        m_grid->clearSelection();
}

bool TFormPays::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter opens the services menu at the form's top-left only while the menu is enabled;
        // otherwise the key goes on to the grid.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_service->isEnabled()) {
            m_service->popup(mapToGlobal(QPoint(0, 0)));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_F10) {
            CalculationClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormPays::closeEvent(QCloseEvent* event)
{
    // The widget has WA_DeleteOnClose, so this runs just before the form is deleted. Placement is
    // saved and any payment entry window and the pay-types query are closed first.
    SavePlacement();
    if (TFormPay_In* entry = PayInWindowOf(m_services))
        entry->close();
    m_core.PayTypes().close();
    QWidget::closeEvent(event);
}

} // namespace workstation
