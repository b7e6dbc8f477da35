/*
 * Lists the shift rows of encashment figures for one selection of register, workplace, shift and
 * date key, loaded through EncashmentList into a read-only grid. The selection comes from
 * SelectCurrentShift (the workstation's own shift) or SelectOtherShift (a choice from the shift
 * dialog); both end in UpdateForm, which reloads the list and refills the grid. The popup's edit
 * and delete act on the grid's current row: they move the query to that record, change it through
 * EncashmentList, reload, and reselect the same row index. The two runner hooks replace the modal
 * runs of the edit and shift dialogs.
 */
#include "workstation/cash/widgets/tformencashments.h"

#include "platform/widgets/windowtitle.h"

#include "platform/datetext.h"
#include "platform/uiservice.h"
#include "workstation/cash/cashsubsystem.h"
#include "workstation/cash/widgets/tfrm_editencash.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/core/shiftchoice/othershiftquery.h"
#include "workstation/core/shiftchoice/widgets/tfselectothersmena.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace workstation {

namespace {

// One grid column: the query field it shows and its header title.
struct Column {
    const char* field;
    const char* title;
};

// Pairs carry their group's title over the company's abbreviation.
const Column kColumns[] = {
    {"smena_date", "Дата смены"},
    {"smena_number", "Номер смены"},
    {"restbgn_mrv", "Остатки на начало\nВЕГ"},
    {"restbgn_agents", "Остатки на начало\nАгенты"},
    {"revenue_mrv", "Наработка\nВЕГ"},
    {"revenue_agents", "Наработка\nАгенты"},
    {"encash_mrv", "Инкассация\nВЕГ"},
    {"encash_agents", "Инкассация\nАгенты"},
    {"refund_mrv", "Возвраты\nВЕГ"},
    {"refund_agents", "Возвраты\nАгенты"},
    {"restend_mrv", "Остатки на конец\nВЕГ"},
    {"restend_agents", "Остатки на конец\nАгенты"},
    {"oper_name", "Оператор"},
};
constexpr int kColumnCount = int(std::size(kColumns));
// Index of "revenue_agents" in kColumns; it has to follow the table if columns move.
constexpr int kRevenueAgentsColumn = 5;
// Empty status panels of equal stretch.
constexpr int kStatusPanels = 5;
// Columns 2 to 11, from restbgn_mrv to restend_agents, hold amounts; the date, shift number and
// operator fall outside.
constexpr int kFirstAmountColumn = 2;
constexpr int kLastAmountColumn = 11;

// Amounts in roubles with two decimals whatever the column's type; dates as read here.
QString shownText(int column, const QString& text)
{
    // Any text that parses as a number in an amount column is shown as roubles: "1234.5" in column
    // 4 goes through KopecksOfRoubles and formatRoubles. Everything else, including a number in
    // column 1 such as the shift number "3" and an empty amount, is handed to displayDateText.
    bool number = false;
    const double amount = text.toDouble(&number);
    if (column >= kFirstAmountColumn && column <= kLastAmountColumn && number)
        return formatRoubles(KopecksOfRoubles(amount));
    return platform::displayDateText(text);
}

} // namespace

TFormEncashments::TFormEncashments(FormServices& forms, CashSubsystem& cash, DbConnection& connection, QWidget* parent)
    : QWidget(parent)
    , TBaseForm(this, forms)
    , m_cash(cash)
    , m_connection(connection)
    , m_list(forms.ui, connection)
    , m_menuBar(new QMenuBar(this))
    , m_popup(new QMenu(this))
    , m_grid(new QTableWidget(0, kColumnCount, this))
{
    setObjectName(QStringLiteral("FormEncashments"));
    setWindowTitle(QStringLiteral("Просмотр инкассаций"));
    // Closing deletes the form, so closeEvent is the last point where its placement can be saved.
    setAttribute(Qt::WA_DeleteOnClose);
    // Its frame, in the main window's area or on its own, shows the title whole.
    setMinimumWidth(platform::titleRoom(*this));

    QMenu* view = m_menuBar->addMenu(QStringLiteral("Вид"));
    view->menuAction()->setVisible(false);
    view->addAction(QStringLiteral("Колонки"));
    QMenu* shift = m_menuBar->addMenu(QStringLiteral("Выбор смены"));
    shift->setObjectName(QStringLiteral("NSmena"));
    QAction* other = shift->addAction(QStringLiteral("Другая.."));
    other->setObjectName(QStringLiteral("NOtherSmena"));
    connect(other, &QAction::triggered, this, [this] { SelectOtherShift(); });
    connect(shift->addAction(QStringLiteral("Текущая")), &QAction::triggered, this, [this] { SelectCurrentShift(); });
    // "Вернуться" goes through close, and so through closeEvent and the placement save.
    connect(m_menuBar->addAction(QStringLiteral("Вернуться")), &QAction::triggered, this, &QWidget::close);

    m_popup->addAction(QStringLiteral("Добавить"))->setVisible(false);
    connect(m_popup->addAction(QStringLiteral("Редактировать")), &QAction::triggered, this, [this] { EditClick(); });
    connect(m_popup->addAction(QStringLiteral("Удалить")), &QAction::triggered, this, [this] { DeleteClick(); });

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // Read-only cells and single whole-row selection keep currentRow pointing at one record for
    // edit and delete.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { background: silver; } "
                                         "QTableWidget::item:selected { background: yellow; color: black; }"));
    QStringList titles;
    for (const Column& column : kColumns)
        titles << QString::fromUtf8(column.title);
    m_grid->setHorizontalHeaderLabels(titles);
    // No column narrower than its title (two lines: "Остатки на начало", "ВЕГ").
    for (int column = 0; column < m_grid->columnCount(); ++column)
        m_grid->setColumnWidth(column,
                               std::max(m_grid->columnWidth(column), m_grid->horizontalHeader()->sectionSizeHint(column)));
    // The point arrives in viewport coordinates, hence the mapping through the viewport and not
    // the grid.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_grid->viewport()->mapToGlobal(at)); });

    auto* status = new QStatusBar(this);
    for (int i = 0; i < kStatusPanels; ++i)
        status->addWidget(new QWidget(status), 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_grid);
    layout->addWidget(status);

    // Placement handed to RestorePlacement: maximized, with a 900 by 500 size.
    WindowPlacement defaults;
    defaults.maximize = true;
    defaults.width = 900;
    defaults.height = 500;
    RestorePlacement(defaults);
    // The first load happens here, so the form opens on the workstation's current shift.
    SelectCurrentShift();
}

TFormEncashments::~TFormEncashments() = default;

void TFormEncashments::closeEvent(QCloseEvent* event)
{
    SavePlacement();
    event->accept();
}

void TFormEncashments::SelectCurrentShift()
{
    const WorkstationSettings& s = m_cash.Context().settings.Settings();
    // The register comes from the shift, the workplace from the settings, and the shift number and
    // date key from the current record.
    m_selection.cashId = m_cash.Shift().CashId();
    m_selection.depart = s.workPlaceDepart;
    m_selection.number = s.workPlaceNumber;
    m_selection.shiftNumber = m_cash.Record().Info().smenaNumber;
    m_selection.dateKey = m_cash.Record().Info().operD;
    UpdateForm();
}

void TFormEncashments::SelectOtherShift()
{
    // The dialog is given the subsystem's other-shift choice; on acceptance, the picked shift is
    // read back from that same object, not from the dialog.
    TF_SelectOtherSmena dialog(Ui(), m_connection, m_cash.Context().settings.Settings(), kOtherShiftOfEncashments, true,
                               m_cash.OtherShift(), this);
    // A test runner decides acceptance in place of a modal run.
    const bool chosen = m_runShiftDialog ? m_runShiftDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!chosen)
        return;
    const OtherShiftChoice& choice = m_cash.OtherShift();
    // Workplace depart and number stay as they were; only the shift, its date key and possibly the
    // register change.
    m_selection.shiftNumber = choice.number;
    m_selection.dateKey = choice.dateKey;
    // A shift listed with its register is that register's, not the one identified now.
    if (choice.cashId != 0)
        m_selection.cashId = choice.cashId;
    UpdateForm();
}

void TFormEncashments::UpdateForm()
{
    setWindowTitle(QStringLiteral("Просмотр инкассаций"));
    // When the list cannot be loaded, the grid keeps its previous rows.
    if (!m_list.Update(m_selection))
        return;
    fillGrid();
}

void TFormEncashments::fillGrid()
{
    DbQuery& rows = m_list.Rows();
    // Setting the count drops surplus rows from an earlier, longer list before the cells are
    // replaced.
    m_grid->setRowCount(rows.recordCount());
    for (int row = 0; row < rows.recordCount(); ++row) {
        // A shift row without agents' revenue stands out in teal.
        const bool noRevenue
            = rows.valueAt(row, rows.fieldIndex(QString::fromLatin1(kColumns[kRevenueAgentsColumn].field))).isEmpty();
        for (int column = 0; column < kColumnCount; ++column) {
            const QString text = rows.valueAt(row, rows.fieldIndex(QString::fromLatin1(kColumns[column].field)));
            auto* item = new QTableWidgetItem(shownText(column, text));
            // The colour is set on every cell, so the whole row is tinted.
            item->setForeground(noRevenue ? QColor(Qt::darkCyan) : QColor(Qt::black));
            m_grid->setItem(row, column, item);
        }
    }
    // Every title whole, over its widest figure.
    m_grid->resizeColumnsToContents();
    // Row 0 is selected only when no row is current; after an edit or delete, goToRow sets the row
    // instead.
    if (rows.recordCount() > 0 && m_grid->currentRow() < 0)
        m_grid->selectRow(0);
}

// Clamps to the last row: asking for row 7 of a five-row grid selects row 4; an empty grid selects
// nothing.
void TFormEncashments::goToRow(int row)
{
    const int last = m_grid->rowCount() - 1;
    if (last < 0)
        return;
    m_grid->selectRow(std::min(row, last));
}

void TFormEncashments::EditClick()
{
    const int row = m_grid->currentRow();
    DbQuery& rows = m_list.Rows();
    if (row < 0 || row >= rows.recordCount())
        return;
    // Record numbers start at 1, hence row + 1; CurrentMc12Id, cash_id and CurrentValues all read
    // this record, so positioning must come first.
    rows.setRecNo(row + 1);
    const int mc12Id = m_list.CurrentMc12Id();
    const int cashId = DbGetInt(&rows, QStringLiteral("cash_id"));
    // Below zero ends without a dialog; zero marks a closed shift, which lets the dialog enable
    // revenue and refunds.
    const int open = m_list.IsOpen(mc12Id);
    if (open < 0)
        return;
    const bool closed = open == 0;
    Tfrm_EditEncash dialog(m_list.CurrentValues(), closed, this);
    const bool accepted = m_runEdit ? m_runEdit(dialog) : dialog.exec() == QDialog::Accepted;
    // A failed store returns without reloading; an accepted save or a cancel both reload and
    // reselect the same row.
    if (accepted && !m_list.StoreEdit(mc12Id, cashId, dialog.Values(), closed))
        return;
    UpdateForm();
    goToRow(row);
}

void TFormEncashments::DeleteClick()
{
    const int row = m_grid->currentRow();
    DbQuery& rows = m_list.Rows();
    if (row < 0 || row >= rows.recordCount())
        return;
    if (Ui().messageBox(QStringLiteral("Внимание"), QStringLiteral("Удалить инкассацию?"), platform::MsgIcon::Question,
                        platform::MsgYes | platform::MsgNo)
        != platform::MsgYes)
        return;
    // Positioned only after confirmation, right before the id of the record to clear is read.
    rows.setRecNo(row + 1);
    m_list.ClearEncashment(m_list.CurrentMc12Id());
    // The reload and reselection follow whatever ClearEncashment did.
    UpdateForm();
    goToRow(row);
}

} // namespace workstation
