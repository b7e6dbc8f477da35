/*
 * Shows one shift's telegrams in a dialog. RefreshTlgList builds the list statement for the chosen
 * shift and directions, runs it on m_query and copies the result into the grid. The current row
 * then drives both the parsed-text panel and which menu items are enabled. m_query's record number
 * is kept at the grid's current row plus one, so Field reads the row the operator sees. Actions
 * that open other windows, pay or print go through hooks in TlgListServices; actions that change a
 * row run a statement on m_update and refresh the list. Display settings are read in the
 * constructor and written back in done.
 */
#include "workstation/telegrams/widgets/talltlgform.h"

#include "platform/files.h"
#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/forms/formsettings.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/core/ports/payinseam.h"
#include "workstation/core/services/applicationtitle.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/extinifile.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/telegrams/print/tlgprint.h"
#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/services/tlgworkplace.h"

#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace workstation {

namespace {

const QString kListSection = QStringLiteral("TAllTlgForm");
const QString kParseFont = QStringLiteral("Lucida Console");
constexpr int kDefaultPanelHeight = 200;
// Passed as the wait to SendCheck when a receipt is reprinted.
constexpr int kCheckWait = 0;

struct GridColumn {
    const char* title;
    const char* field;
    bool money;
};
// Each field is looked up by name in the list query. A field the statement lacks leaves its column
// empty, and money columns are reformatted from roubles.
constexpr GridColumn kColumns[] = {
    {"N", "OUT_NUMBER", false},          {"Дата", "short_date_send", false},  {"Время", "time_send", false},
    {"Состояние", "status_name", false}, {"Кассовый", "cash_num", false},     {"Кат", "category_name", false},
    {"Индекс", "D_INDEX", false},        {"Адрес", "address", false},         {"Сумма", "SUMMA_rub", true},
    {"НДС", "pay_nnds_rub", true},       {"Чек", "pay_source_number", false}, {"Телефон", "phone", false},
};

QAction* addItem(QMenu* menu, const char* caption, const char* name)
{
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Text that is not a whole number reads as 0, and so does an empty field.
int intOf(const QString& text)
{
    return WholeNumber(text).value_or(0);
}

// A grid of whole rows: Home and End go to the first and last row rather than
// along the row, so every navigation key moves the current row.
class TlgRowGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // Qt moves to the first or last row only for Home or End with Ctrl, so Ctrl is added here.
        if (action == MoveHome || action == MoveEnd)
            modifiers |= Qt::ControlModifier;
        return QTableWidget::moveCursor(action, modifiers);
    }
};

} // namespace

// m_query holds the list and m_update runs the change statements on the same tlg connection, so a
// change leaves the list's result set in m_query.
TAllTlgForm::TAllTlgForm(FormServices& forms, TlgListServices services, QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_s(std::move(services))
    , m_query(&m_s.tlg)
    , m_update(&m_s.tlg)
{
    setObjectName(QStringLiteral("TAllTlgForm"));
    setWindowTitle(QStringLiteral("Телеграммы за смену"));
    auto* layout = new QVBoxLayout(this);
    buildMenus();

    auto* top = new QHBoxLayout;
    m_output = new QCheckBox(QStringLiteral("Исходящие"), this);
    m_output->setObjectName(QStringLiteral("CB_Output"));
    m_input = new QCheckBox(QStringLiteral("Входящие"), this);
    m_input->setObjectName(QStringLiteral("CB_Input"));
    top->addWidget(m_output);
    top->addWidget(m_input);
    top->addStretch(1);
    layout->addLayout(top);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_grid = new TlgRowGrid(m_splitter);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setColumnCount(int(std::size(kColumns)));
    QStringList titles;
    for (const GridColumn& c : kColumns)
        titles << QString::fromUtf8(c.title);
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->verticalHeader()->hide();
    // Silver rows, the current one yellow, black text throughout.
    QPalette colours = m_grid->palette();
    colours.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    colours.setColor(QPalette::AlternateBase, QColor(0xC0, 0xC0, 0xC0));
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Highlight, Qt::yellow);
    colours.setColor(QPalette::HighlightedText, Qt::black);
    m_grid->setPalette(colours);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);

    m_panel = new QWidget(m_splitter);
    m_panel->setObjectName(QStringLiteral("Panel2"));
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_parse = new QPlainTextEdit(m_panel);
    m_parse->setObjectName(QStringLiteral("Memo_Parse"));
    m_parse->setReadOnly(true);
    m_parse->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Falls back to the system's fixed-width font where that family is missing, so parsed columns
    // still line up.
    m_parse->setFont(QFontDatabase::hasFamily(kParseFont) ? QFont(kParseFont)
                                                          : QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text = new QPlainTextEdit(m_panel);
    m_text->setObjectName(QStringLiteral("Memo_Text"));
    m_text->setReadOnly(true);
    // The plain text memo stays hidden until an incoming row is current; ShowParsedTlg swaps the
    // two.
    m_text->hide();
    panelLayout->addWidget(m_parse);
    panelLayout->addWidget(m_text);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    layout->addWidget(m_splitter, 1);

    bool output = true;
    bool input = true;
    // Without a settings file every default stays: both directions shown, default panel height, no
    // saved placement.
    if (TExtIniFile* file = SettingsFile()) {
        input = file->ReadBool(kListSection, QStringLiteral("show_input"), true);
        output = file->ReadBool(kListSection, QStringLiteral("show_output"), true);
        m_parserHeight = file->ReadInteger(kListSection, QStringLiteral("ParserPanel_Height"), kDefaultPanelHeight);
        m_autoHeader = file->ReadBool(kListSection, QStringLiteral("auto_header"), true);
        m_inputHeadlineMode = file->ReadInteger(kListSection, QStringLiteral("InputHeadlineMode"), 0);
        RestorePlacement(WindowPlacement{true, 50, 50, 900, 600});
    }
    // A zero or negative stored height would collapse the panel, so it falls back to 200.
    if (m_parserHeight <= 0)
        m_parserHeight = kDefaultPanelHeight;
    // The list takes what is left above the panel but never less than 100. For example, a 600-high
    // window with a 200 panel splits 400 over 200.
    m_splitter->setSizes({std::max(100, height() - m_parserHeight), m_parserHeight});
    m_output->setChecked(output);
    m_input->setChecked(input);
    connect(m_output, &QCheckBox::clicked, this, [this] { CB_Click(m_output); });
    connect(m_input, &QCheckBox::clicked, this, [this] { CB_Click(m_input); });
    // The current row, however it moved (click, arrows, pages, Home, End), fills
    // the panel below and the menus.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        // fillGrid moves the current cell while rebuilding, so those moves are ignored until it
        // finishes. Row -1 means no current cell.
        if (m_filling || row < 0)
            return;
        // Record numbers count from 1 and grid rows from 0.
        m_query.setRecNo(row + 1);
        rowChanged();
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TAllTlgForm::ViewTlg);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->exec(m_grid->viewport()->mapToGlobal(at)); });

    // The list opens on the operator's current shift.
    const TlgOperator op = m_s.currentOperator();
    m_shift = CurrentTlgShift(op.id, op.shiftDay, op.name);
    RefreshTlgList();
}

void TAllTlgForm::buildMenus()
{
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    QAction* create = bar->addAction(QStringLiteral("Новая"));
    create->setObjectName(QStringLiteral("NNew"));
    create->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    QAction* current = bar->addAction(QStringLiteral("Текущая"));
    current->setObjectName(QStringLiteral("NCurrent"));
    QAction* copy = bar->addAction(QStringLiteral("Копия"));
    copy->setObjectName(QStringLiteral("NCopy"));
    QMenu* service = bar->addMenu(QStringLiteral("Сервис"));
    service->setObjectName(QStringLiteral("NService"));
    QAction* cancel = addItem(service, "Отменить", "NCancel");
    QAction* annul = addItem(service, "Аннулировать", "NAnnulTlg");
    QAction* markSent = addItem(service, "Пометить отправленной", "NMarkSended");
    // Hidden but still created, because UpdateTlgMenus looks it up by name and calls it without a
    // null check.
    markSent->setVisible(false);
    QAction* print = addItem(service, "Распечатать", "NPrintTlg");
    QAction* printAll = addItem(service, "Печать телеграмм за смену", "NPrintAllTlg");
    QAction* crs = addItem(service, "Запрос КСС", "NCRSQuery");
    QMenu* shift = bar->addMenu(QStringLiteral("Выбор смены"));
    shift->setObjectName(QStringLiteral("NSmena"));
    QAction* other = addItem(shift, "Другая...", "NOtherSmena");
    QAction* currentShift = addItem(shift, "Текущая", "NCurrentSmena");
    QAction* settings = bar->addAction(QStringLiteral("Настройки"));
    settings->setObjectName(QStringLiteral("NSettings"));
    QAction* back = bar->addAction(QStringLiteral("Вернуться"));
    back->setObjectName(QStringLiteral("NReturn"));

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    connect(m_popup, &QMenu::aboutToShow, this, &TAllTlgForm::PopupMenu1Popup);
    QAction* view = addItem(m_popup, "Текущая", "NView");
    QAction* copy2 = addItem(m_popup, "Копия", "NCopy2");
    QAction* pay = addItem(m_popup, "Оплатить", "NCreateCheck");
    QAction* check = addItem(m_popup, "Печать чека", "NPrintCheck");
    QAction* send = addItem(m_popup, "Отправить", "NSendTlg");

    connect(create, &QAction::triggered, this, &TAllTlgForm::NNewClick);
    connect(current, &QAction::triggered, this, &TAllTlgForm::ViewTlg);
    connect(copy, &QAction::triggered, this, &TAllTlgForm::NCopyClick);
    connect(cancel, &QAction::triggered, this, &TAllTlgForm::NCancelClick);
    connect(annul, &QAction::triggered, this, &TAllTlgForm::NAnnulTlgClick);
    connect(markSent, &QAction::triggered, this, &TAllTlgForm::NMarkSendedClick);
    connect(print, &QAction::triggered, this, &TAllTlgForm::NPrintTlgClick);
    connect(printAll, &QAction::triggered, this, &TAllTlgForm::NPrintAllTlgClick);
    connect(crs, &QAction::triggered, this, &TAllTlgForm::NCRSQueryClick);
    connect(other, &QAction::triggered, this, &TAllTlgForm::NOtherSmenaClick);
    connect(currentShift, &QAction::triggered, this, &TAllTlgForm::NCurrentSmenaClick);
    connect(settings, &QAction::triggered, this, &TAllTlgForm::NSettingsClick);
    connect(back, &QAction::triggered, this, &TAllTlgForm::NReturnClick);
    connect(view, &QAction::triggered, this, &TAllTlgForm::ViewTlg);
    connect(copy2, &QAction::triggered, this, &TAllTlgForm::NCopyClick);
    connect(pay, &QAction::triggered, this, &TAllTlgForm::NCreateCheckClick);
    connect(check, &QAction::triggered, this, &TAllTlgForm::NPrintCheckClick);
    connect(send, &QAction::triggered, this, &TAllTlgForm::NSendTlgClick);
}

// Every name looked up through here is created in buildMenus; a name not found gives null.
QAction* TAllTlgForm::Item(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TAllTlgForm::message(const QString& text) const
{
    Ui().messageBox(kApplicationTitle, text, platform::MsgIcon::None, platform::MsgOk);
}

QString TAllTlgForm::Field(const QString& name) const
{
    // An empty string stands for both no list and no rows, so callers cannot tell these from an
    // empty field.
    if (!m_query.active() || m_query.isEmpty())
        return QString();
    return m_query.value(name);
}

int TAllTlgForm::CurrentRow() const
{
    // -1 when no statement has run.
    return m_query.active() ? m_query.recNo() - 1 : -1;
}

void TAllTlgForm::SelectRow(int row)
{
    // An out-of-range row is ignored, so an empty grid keeps no selection.
    if (row < 0 || row >= m_grid->rowCount())
        return;
    // setCurrentCell signals only when the cell actually changes, so the record and panels are
    // also updated directly for a row that was already current.
    m_grid->setCurrentCell(row, 0);
    m_query.setRecNo(row + 1);
    rowChanged();
}

void TAllTlgForm::RefreshTlgList()
{
    const TlgOperator op = m_s.currentOperator();
    // The title compares the shift being viewed with the operator's current one.
    setWindowTitle(TlgListCaption(m_shift, CurrentTlgShift(op.id, op.shiftDay, op.name)));
    TlgListFilter filter;
    filter.mainDatabase = m_s.settings.databaseName;
    filter.depart = m_s.settings.workPlaceDepart;
    filter.number = m_s.settings.workPlaceNumber;
    filter.output = m_output->isChecked();
    filter.input = m_input->isChecked();
    const QString sql = TlgListSql(m_shift, filter);
    // A failed statement leaves the grid as it was.
    if (sql.isEmpty() || DbExecSQL(&m_query, sql, 1, 1) != 0)
        return;
    // After a successful run the last row becomes current; with 5 rows that is row 4, record 5.
    fillGrid();
    if (m_query.recordCount() > 0)
        SelectRow(m_query.recordCount() - 1);
    else
        rowChanged();
}

// Reruns the same statement and keeps the place. Say row 7 was current and 5 rows remain: the
// clamp picks row 4. An inactive query has no statement to rerun.
void TAllTlgForm::ReopenKeepingRow()
{
    if (!m_query.active())
        return;
    const int row = CurrentRow();
    if (DbExecSQL(&m_query, m_query.sqlText(), 1, 1) != 0)
        return;
    fillGrid();
    if (m_query.recordCount() > 0)
        SelectRow(std::clamp(row, 0, m_query.recordCount() - 1));
    else
        rowChanged();
}

void TAllTlgForm::fillGrid()
{
    // Raised for the whole rebuild so the grid's current-cell signal does not read half-filled
    // rows.
    m_filling = true;
    m_grid->setRowCount(m_query.recordCount());
    for (int row = 0; row < m_query.recordCount(); ++row) {
        for (int col = 0; col < int(std::size(kColumns)); ++col) {
            const int field = m_query.fieldIndex(QString::fromLatin1(kColumns[col].field));
            QString text = field < 0 ? QString() : m_query.valueAt(row, field);
            if (kColumns[col].money && !text.isEmpty())
                text = formatRoubles(KopecksOfRoubles(text.toDouble()));
            m_grid->setItem(row, col, new QTableWidgetItem(text));
        }
    }
    // Addresses and states read whole, every title over its column.
    m_grid->resizeColumnsToContents();
    m_filling = false;
}

void TAllTlgForm::rowChanged()
{
    ShowParsedTlg();
    UpdateTlgMenus();
}

void TAllTlgForm::ShowParsedTlg()
{
    // A hidden panel is not filled. It is filled again on the next row change once shown.
    if (m_panel->isHidden())
        return;
    // Rows with direct of 1 or more are shown as their raw text; only outgoing rows, with direct
    // 0, are split into sections.
    if (intOf(Field(QStringLiteral("direct"))) >= 1) {
        m_parse->hide();
        m_text->show();
        m_text->setPlainText(Field(QStringLiteral("text")));
        return;
    }
    m_parse->show();
    m_text->hide();
    m_parse->clear();
    const QString text = Field(QStringLiteral("text"));
    if (!m_query.active() || m_query.isEmpty() || text.isEmpty())
        return;
    TlgSections sections;
    for (const TlgSectionInfo& info : TlgSectionTable()) {
        const QString prefix = QString::fromLatin1(info.prefix);
        // Each section's start and length come from the row's fields named by the section prefix
        // with _POS and _LEN. A missing field gives 0.
        sections[info.section]
            = TlgSectionPos{intOf(Field(prefix + QStringLiteral("_POS"))), intOf(Field(prefix + QStringLiteral("_LEN")))};
    }
    m_parse->setPlainText(ParsedTlgLines(text, sections).join(QLatin1Char('\n')));
}

TlgRowState TAllTlgForm::rowState() const
{
    TlgRowState r;
    // No list or no rows returns a state with every field empty, which TlgMenus and TlgPopup
    // receive as such.
    r.hasRows = m_query.active() && !m_query.isEmpty();
    if (!r.hasRows)
        return r;
    const auto raw = [this](const char* name) {
        const int i = m_query.fieldIndex(QString::fromLatin1(name));
        // NULL is no whole number.
        return i < 0 || m_query.isNull(i) ? QString() : m_query.value(i);
    };
    r.direct = raw("direct");
    r.status = raw("status");
    r.refund = raw("refund");
    r.paymentId = raw("payment_id");
    r.useCash = raw("use_cash");
    r.paySourceNumber = raw("pay_source_number");
    r.dayNumber = raw("DAY_NUMBER");
    return r;
}

void TAllTlgForm::UpdateTlgMenus()
{
    const TlgMenuState m = TlgMenus(rowState());
    Item(QStringLiteral("NCancel"))->setEnabled(m.cancel);
    Item(QStringLiteral("NAnnulTlg"))->setEnabled(m.annul);
    Item(QStringLiteral("NMarkSended"))->setEnabled(m.markSent);
    Item(QStringLiteral("NCurrent"))->setEnabled(m.current);
    // Copy and print follow the same rule as opening the current telegram.
    Item(QStringLiteral("NCopy"))->setEnabled(m.current);
    Item(QStringLiteral("NPrintTlg"))->setEnabled(m.current);
}

void TAllTlgForm::PopupMenu1Popup()
{
    // Worked out afresh each time the popup opens, from the current row and whether this workplace
    // uses the cash register.
    const TlgPopupState p = TlgPopup(rowState(), m_s.settings.useCash);
    Item(QStringLiteral("NView"))->setEnabled(p.view);
    Item(QStringLiteral("NCopy2"))->setEnabled(p.copy);
    Item(QStringLiteral("NCreateCheck"))->setEnabled(p.pay);
    Item(QStringLiteral("NPrintCheck"))->setEnabled(p.printCheck);
    Item(QStringLiteral("NSendTlg"))->setEnabled(p.send);
}

// Runs after the box has toggled. With only Исходящие ticked, unticking it ticks Входящие again
// before the list refreshes.
void TAllTlgForm::CB_Click(QCheckBox* clicked)
{
    // The list never shows neither direction.
    if (!m_output->isChecked() && !m_input->isChecked())
        (clicked == m_output ? m_input : m_output)->setChecked(true);
    RefreshTlgList();
}

void TAllTlgForm::ViewTlg()
{
    if (!m_query.active() || m_query.isEmpty())
        return;
    if (intOf(Field(QStringLiteral("direct"))) >= 1) {
        if (m_s.hooks.viewText)
            m_s.hooks.viewText(this, Field(QStringLiteral("text")));
        return;
    }
    const int status = intOf(Field(QStringLiteral("status")));
    // Unsent drafts (status below 0) and statuses strictly between kDistortionOffset and kRejected
    // open for editing; every other status opens read-only.
    const bool editable = status < 0 || (status > tlgstatus::kDistortionOffset && status < tlgstatus::kRejected);
    // A missing hook leaves the click doing nothing.
    const auto& open = editable ? m_s.hooks.openForEdit : m_s.hooks.openForView;
    if (open)
        open(this);
}

void TAllTlgForm::NNewClick()
{
    if (m_s.hooks.openNewTlg)
        m_s.hooks.openNewTlg(this);
}

void TAllTlgForm::NCopyClick()
{
    // Only outgoing rows can be copied.
    if (!m_query.active() || m_query.isEmpty() || intOf(Field(QStringLiteral("direct"))) != 0)
        return;
    if (m_s.hooks.openCopy)
        m_s.hooks.openCopy(this);
}

void TAllTlgForm::NCancelClick()
{
    const QString id = Field(QStringLiteral("id"));
    const QString text = Field(QStringLiteral("text"));
    const QString monthDay = Field(QStringLiteral("file_date_send"));
    // No file date means no file name can be built, so nothing is cancelled.
    if (monthDay.isEmpty() || monthDay == QLatin1String("0000"))
        return;
    TlgFileExchange& exchange = m_s.exchange();
    // The file name is rebuilt from the row's date, number, text, SO section and transmission
    // type, and must match the name the exchange wrote.
    const QString name
        = exchange.OutFileName(monthDay, intOf(Field(QStringLiteral("out_number"))), text, intOf(Field(QStringLiteral("SO_POS"))),
                               intOf(Field(QStringLiteral("SO_LEN"))), intOf(Field(QStringLiteral("trans_type"))));
    const QString path = exchange.OutRoot() + name;
    if (platform::entryExists(path)) {
        // Only the file itself: a link or a FIFO in its place stays.
        if (const platform::Refusal refused = platform::removeRegularFile(path))
            m_s.journal.Record(kRecordError,
                               QStringLiteral("Файл телеграммы '") + path + QStringLiteral("' не удален: ")
                                   + refused.russianText());
    } else {
        m_s.journal.Record(kRecordError,
                           QStringLiteral("Ошибка отмены телеграммы.Не найден файл ") + name + QStringLiteral(" ТЛГ с ID ") + id);
        // With no file found, the operator chooses whether to cancel the queue entry anyway; any
        // answer but Yes stops here.
        if (Ui().messageBox(QStringLiteral("Ошибка отмены телеграммы!"),
                            QStringLiteral("Не найден файл ") + name + QStringLiteral(" телеграммы, имеющей ID ") + id
                                + QStringLiteral(",\r\nвозможно, что телеграмма уже отправлена.\r\nОтменить "
                                                 "телеграмму в очереди?"),
                            platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo)
            != platform::MsgYes)
            return;
    }
    if (DbExecSQL(&m_update, TlgCancelQueueStatement(id.toInt()), 0, 1) != 0) {
        // On failure the list keeps its current contents and the error text comes from m_update.
        message(QStringLiteral("Ошибка отмены телеграммы:\n") + DbLastError(&m_update));
        return;
    }
    RefreshTlgList();
}

void TAllTlgForm::NAnnulTlgClick()
{
    // Only outgoing rows already sent can be annulled.
    if (!m_query.active() || m_query.isEmpty() || intOf(Field(QStringLiteral("direct"))) != 0
        || intOf(Field(QStringLiteral("status"))) != tlgstatus::kSent)
        return;
    // A positive refund marks a telegram already annulled.
    if (intOf(Field(QStringLiteral("refund"))) > 0) {
        message(QStringLiteral("Телеграмма уже аннулирована"));
        return;
    }
    if (m_s.hooks.annul)
        m_s.hooks.annul(this, intOf(Field(QStringLiteral("id"))));
}

void TAllTlgForm::NMarkSendedClick()
{
    if (!m_query.active() || m_query.isEmpty())
        return;
    // The row is marked through m_update; the list is refreshed only when that succeeds.
    if (DbExecSQL(&m_update, TlgMarkSentStatement(intOf(Field(QStringLiteral("id")))), 0, 1) != 0) {
        message(QStringLiteral("Ошибка установки отметки о доставке телеграммы:\n") + DbLastError(&m_update));
        return;
    }
    RefreshTlgList();
}

void TAllTlgForm::NPrintTlgClick()
{
    if (!m_query.active() || m_query.isEmpty())
        return;
    if (m_s.hooks.viewText)
        m_s.hooks.viewText(this, Field(QStringLiteral("text")));
}

void TAllTlgForm::NPrintAllTlgClick()
{
    if (Ui().messageBox(QString(), QStringLiteral("Произвести печать ВСЕХ телеграмм за смену?"), platform::MsgIcon::Question,
                        platform::MsgYes | platform::MsgNo)
        != platform::MsgYes)
        return;
    QStringList sent;
    if (m_query.active()) {
        const int status = m_query.fieldIndex(QStringLiteral("status"));
        const int text = m_query.fieldIndex(QStringLiteral("text"));
        for (int row = 0; row < m_query.recordCount(); ++row)
            if (m_query.valueAt(row, status).toInt() == tlgstatus::kSent && !m_query.isNullAt(row, status))
                sent << m_query.valueAt(row, text);
    }
    if (m_s.hooks.print)
        m_s.hooks.print(ShiftTlgPrintText(m_shift.displayDate, m_shift.operName, sent));
}

void TAllTlgForm::NCRSQueryClick()
{
    if (m_s.hooks.crsQuery)
        m_s.hooks.crsQuery(this);
    else
        message(QStringLiteral("Эта функция в данной версии программы не установлена"));
}

void TAllTlgForm::NOtherSmenaClick()
{
    if (!m_s.hooks.otherShift)
        return;
    const std::optional<TlgShift> chosen = m_s.hooks.otherShift(this);
    if (!chosen)
        return;
    m_shift = *chosen;
    RefreshTlgList();
}

void TAllTlgForm::NCurrentSmenaClick()
{
    const TlgOperator op = m_s.currentOperator();
    m_shift = CurrentTlgShift(op.id, op.shiftDay, op.name);
    RefreshTlgList();
}

void TAllTlgForm::NSettingsClick()
{
    if (m_s.hooks.dictionaries)
        m_s.hooks.dictionaries(this);
    else
        message(QStringLiteral("Эта функция в данной версии программы не установлена"));
}

void TAllTlgForm::NReturnClick()
{
    accept();
}

void TAllTlgForm::NCreateCheckClick()
{
    if (!m_query.active() || m_query.isEmpty())
        return;
    // The amount comes from the row's summa field; a non-number reads as 0.
    CreateTlgPayment(intOf(Field(QStringLiteral("id"))), Field(QStringLiteral("cash_num")),
                     intOf(Field(QStringLiteral("summa"))));
}

void TAllTlgForm::CreateTlgPayment(int tlgId, const QString& cashNumber, qint64 amount)
{
    DbQuery& payTypes = m_s.payTypes;
    try {
        // Opening may throw, and may also fail without throwing, so both cases are checked.
        if (!payTypes.active())
            payTypes.open();
    } catch (const std::exception&) {
        message(QStringLiteral("Ошибка! Набор данных типов платежей не удалось активизировать"));
        return;
    }
    if (!payTypes.active()) {
        message(QStringLiteral("Ошибка! Набор данных типов платежей не удалось акивизировать"));
        return;
    }
    // The pay type comes from the handoff values and must exist among receivable pay types before
    // the payment window opens.
    const int code = m_s.handoff->TlgPayTypeCode;
    if (!payTypes.locate(QStringLiteral("code"), QString::number(code))) {
        message(QStringLiteral("Ошибка! Не найден тип платежа с кодом ") + QString::number(code));
        return;
    }
    PayInSeam& payIn = m_s.payIn;
    // The window opens in mode 1 when the amount is 0 or less and in mode 2 otherwise.
    payIn.OpenPayInForListRow(amount <= 0 ? 1 : 2);
    // Without the dialog or its price list the payment is dropped silently.
    if (!payIn.DialogExists() || !payIn.HasPriceList())
        return;
    payIn.SetAttribute(cashNumber);
    payIn.SetCount(code, amount);
    payIn.CheckEnableOK();
    if (!payIn.ShowModal())
        return;
    // The payment belongs to this row; nothing else was stored or linked.
    if (const int paymentId = payIn.LastPaymentId(); paymentId > 0 && m_s.setTlgPayment)
        m_s.setTlgPayment(tlgId, paymentId);
    // The list is refreshed after any accepted payment, even when no id came back to link.
    RefreshTlgList();
}

void TAllTlgForm::NPrintCheckClick()
{
    if (!m_query.active() || m_query.isEmpty())
        return;
    // A row without a payment id sends a request for id 0.
    const int paymentId = intOf(Field(QStringLiteral("payment_id")));
    m_s.journal.Record(kRecordMessage, QStringLiteral("Печать чека платежа, ID =") + QString::number(paymentId));
    m_s.payIn.SendCheck(QStringLiteral("Печать чека: "), kCheckWait, CheckRequestPacket(paymentId));
}

void TAllTlgForm::NSendTlgClick()
{
    if (!m_query.active() || m_query.isEmpty())
        return;
    // The file is written without refreshing the list, so its state column shows the change only
    // after the next refresh.
    m_s.exchange().WriteTlgFile(intOf(Field(QStringLiteral("id"))));
}

void TAllTlgForm::FormClose()
{
    TExtIniFile* file = SettingsFile();
    if (!file)
        return;
    const QList<int> sizes = m_splitter->sizes();
    // A collapsed panel keeps the previous height, so it reopens at a usable size.
    if (sizes.size() == 2 && sizes[1] > 0)
        m_parserHeight = sizes[1];
    SettingsWrites writes(*file);
    writes.Bool(kListSection, QStringLiteral("show_input"), m_input->isChecked());
    writes.Bool(kListSection, QStringLiteral("show_output"), m_output->isChecked());
    writes.Integer(kListSection, QStringLiteral("ParserPanel_Height"), m_parserHeight);
    writes.Bool(kListSection, QStringLiteral("auto_header"), m_autoHeader);
    writes.Integer(kListSection, QStringLiteral("InputHeadlineMode"), m_inputHeadlineMode);
    // Failed writes are reported to the operator, not thrown.
    writes.TellFailure(Ui());
    SavePlacement();
}

void TAllTlgForm::done(int result)
{
    // QDialog routes accept and reject through done, so settings are saved on every way the dialog
    // closes.
    FormClose();
    QDialog::done(result);
}

} // namespace workstation
