#include "workstation/telegrams/widgets/talltlgform.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/forms/formsettings.h"
#include "workstation/core/mainform/mainformcore.h"
#include "workstation/core/settings/extinifile.h"
#include "workstation/core/settings/workstationsettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace workstation {

namespace {

const QString kSection = QStringLiteral("TAllTlgForm");

struct GridColumn {
    const char* title;
    const char* field;
    bool money;
};
constexpr GridColumn kColumns[] = {
    {"N", "OUT_NUMBER", false},          {"Дата", "short_date_send", false},  {"Время", "time_send", false},
    {"Состояние", "status_name", false}, {"Кассовый", "cash_num", false},     {"Кат", "category_name", false},
    {"Индекс", "D_INDEX", false},        {"Адрес", "address", false},         {"Сумма", "SUMMA_rub", true},
    {"НДС", "pay_nnds_rub", true},       {"Чек", "pay_source_number", false}, {"Телефон", "phone", false},
};

} // namespace

TAllTlgForm::TAllTlgForm(TlgListServices services, QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this)
    , m_s(std::move(services))
    , m_query(&m_s.tlg)
{
    setObjectName(QStringLiteral("TAllTlgForm"));
    setWindowTitle(QStringLiteral("Телеграммы за смену"));
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    layout->setMenuBar(menu);
    QAction* create = menu->addAction(QStringLiteral("Новая"));
    create->setObjectName(QStringLiteral("NNew"));
    create->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    QMenu* service = menu->addMenu(QStringLiteral("Сервис"));
    QAction* crsQuery = service->addAction(QStringLiteral("Запрос КСС"));
    crsQuery->setObjectName(QStringLiteral("NCRSQuery"));
    connect(crsQuery, &QAction::triggered, this, &TAllTlgForm::NCRSQueryClick);
    QAction* settings = menu->addAction(QStringLiteral("Настройки"));
    settings->setObjectName(QStringLiteral("NSettings"));
    QAction* back = menu->addAction(QStringLiteral("Вернуться"));
    back->setObjectName(QStringLiteral("NReturn"));
    connect(create, &QAction::triggered, this, &TAllTlgForm::NNewClick);
    connect(settings, &QAction::triggered, this, &TAllTlgForm::NSettingsClick);
    connect(back, &QAction::triggered, this, &TAllTlgForm::NReturnClick);

    auto* top = new QHBoxLayout;
    m_output = new QCheckBox(QStringLiteral("Исходящие"), this);
    m_output->setObjectName(QStringLiteral("CB_Output"));
    m_input = new QCheckBox(QStringLiteral("Входящие"), this);
    m_input->setObjectName(QStringLiteral("CB_Input"));
    top->addWidget(m_output);
    top->addWidget(m_input);
    top->addStretch(1);
    layout->addLayout(top);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setColumnCount(int(std::size(kColumns)));
    QStringList titles;
    for (const GridColumn& c : kColumns)
        titles << QString::fromUtf8(c.title);
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);

    bool output = true;
    bool input = true;
    if (TExtIniFile* file = FormSettings()) {
        input = file->ReadBool(kSection, QStringLiteral("show_input"), true);
        output = file->ReadBool(kSection, QStringLiteral("show_output"), true);
        m_parserHeight = file->ReadInteger(kSection, QStringLiteral("ParserPanel_Height"), m_parserHeight);
        m_autoHeader = file->ReadBool(kSection, QStringLiteral("auto_header"), true);
        m_inputHeadlineMode = file->ReadInteger(kSection, QStringLiteral("InputHeadlineMode"), 0);
        RestorePlacement(WindowPlacement{true, 50, 50, 900, 600});
    }
    m_output->setChecked(output);
    m_input->setChecked(input);
    connect(m_output, &QCheckBox::clicked, this, [this] { CB_Click(m_output); });
    connect(m_input, &QCheckBox::clicked, this, [this] { CB_Click(m_input); });

    const TlgOperator op = m_s.currentOperator();
    m_shift = CurrentTlgShift(op.id, op.operDt, op.name);
    RefreshTlgList();
}

void TAllTlgForm::RefreshTlgList()
{
    const TlgOperator op = m_s.currentOperator();
    setWindowTitle(TlgListCaption(m_shift, CurrentTlgShift(op.id, op.operDt, op.name)));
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
    m_query.last();
    fillGrid();
}

void TAllTlgForm::fillGrid()
{
    m_grid->setRowCount(m_query.recordCount());
    for (int row = 0; row < m_query.recordCount(); ++row) {
        for (int col = 0; col < int(std::size(kColumns)); ++col) {
            const int field = m_query.fieldIndex(QString::fromLatin1(kColumns[col].field));
            QString text = field < 0 ? QString() : m_query.valueAt(row, field);
            if (kColumns[col].money && !text.isEmpty())
                text = QString::number(text.toDouble(), 'f', 2);
            m_grid->setItem(row, col, new QTableWidgetItem(text));
        }
    }
    if (m_query.recordCount() > 0)
        m_grid->selectRow(m_query.recordCount() - 1);
}

void TAllTlgForm::CB_Click(QCheckBox* clicked)
{
    // The list never shows neither direction.
    if (!m_output->isChecked() && !m_input->isChecked())
        (clicked == m_output ? m_input : m_output)->setChecked(true);
    RefreshTlgList();
}

void TAllTlgForm::NNewClick()
{
    if (m_s.openNewTlg)
        m_s.openNewTlg(this);
}

void TAllTlgForm::NSettingsClick()
{
    if (m_s.openDictionaries)
        m_s.openDictionaries(this);
}

void TAllTlgForm::NCRSQueryClick()
{
    if (m_s.openCRSQuery)
        m_s.openCRSQuery(this);
}

void TAllTlgForm::NReturnClick()
{
    accept();
}

void TAllTlgForm::FormClose()
{
    TExtIniFile* file = FormSettings();
    if (!file)
        return;
    file->WriteBool(kSection, QStringLiteral("show_input"), m_input->isChecked());
    file->WriteBool(kSection, QStringLiteral("show_output"), m_output->isChecked());
    file->WriteInteger(kSection, QStringLiteral("ParserPanel_Height"), m_parserHeight);
    file->WriteBool(kSection, QStringLiteral("auto_header"), m_autoHeader);
    file->WriteInteger(kSection, QStringLiteral("InputHeadlineMode"), m_inputHeadlineMode);
    SavePlacement();
}

void TAllTlgForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TAllTlgForm::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

} // namespace workstation
