// The editor's pages and controls; the controls that stand for columns carry the
// column's name, which the shared fill helpers match.
#include "workstation/config/paytypes/widgets/flagcheckboxes.h"
#include "workstation/config/paytypes/widgets/querygrid.h"
#include "workstation/config/paytypes/widgets/tcfgptype_f.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace workstation {

namespace {

// Maximum lengths for the name, short name, attribute field name and attribute prefix edits.
// addEdit applies each one as the edit's maxLength and also derives the edit's minimum width from
// it.
constexpr int kNameLength = 32;
constexpr int kShortNameLength = 18;
constexpr int kAttrFieldNameLength = 16;
constexpr int kAttrPrefixLength = 6;
// Minimum width of each flag-chain group, so that groups sharing a row stay readable side by side.
constexpr int kGroupWidth = 240;

// Builds an empty captioned group; callers store it in m_groups under its chain. Nothing here
// gives it a layout, so anything placed in it is positioned by explicit geometry.
QGroupBox* chainGroup(QWidget* parent, const QString& caption)
{
    auto* group = new QGroupBox(caption, parent);
    group->setMinimumWidth(kGroupWidth);
    return group;
}

// Gives each button an object name as well as a caption, so that, like the column controls, it can
// be located by name.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* result = new QPushButton(caption, parent);
    result->setObjectName(name);
    return result;
}

} // namespace

// The object name is the column name, which is how Edit(column) finds the control again. A
// maxLength of 0 or less leaves Qt's default length limit and width in place.
QLineEdit* TcfgPtype_f::addEdit(QWidget* parent, const QString& column, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(column);
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
        // Wide enough for the whole value, so a stored name is read from its start.
        constexpr int kWidestShown = 40;
        // The width counts average character widths, capped at 40 plus 2 spare. For kNameLength 32
        // that is 34 characters wide; a limit of 60 would give 42.
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (std::min(maxLength, kWidestShown) + 2));
    }
    return edit;
}

// Named after its column, so Check(column) can find it later.
QCheckBox* TcfgPtype_f::addCheck(QWidget* parent, const QString& column, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(column);
    return box;
}

// findChild searches every descendant of the dialog by object name, across all pages. It returns
// nullptr when no QLineEdit carries that name, so each column name must belong to only one edit.
QLineEdit* TcfgPtype_f::Edit(const QString& column) const
{
    return findChild<QLineEdit*>(column);
}

// Works like Edit, but matches only QCheckBox children. A line edit with the same name is never
// returned here.
QCheckBox* TcfgPtype_f::Check(const QString& column) const
{
    return findChild<QCheckBox*>(column);
}

// The code edit gets no length limit, unlike the name edits. The three chain groups sit in one row
// below the form.
QWidget* TcfgPtype_f::buildGeneralPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Код"), addEdit(page, QStringLiteral("code")));
    form->addRow(QStringLiteral("Наименование:"), addEdit(page, QStringLiteral("name"), kNameLength));
    form->addRow(QStringLiteral("Сокращенное:"), addEdit(page, QStringLiteral("short_name"), kShortNameLength));
    m_vendor = new QComboBox(page);
    m_vendor->setObjectName(QStringLiteral("vendor"));
    form->addRow(QStringLiteral("Организация:"), m_vendor);
    layout->addLayout(form);
    auto* groups = new QHBoxLayout;
    // m_groups is indexed by Chain, so the on-screen order (VAT, receive, refund) is independent
    // of the enum order.
    m_groups[NdsInput] = chainGroup(page, QStringLiteral("НДС"));
    m_groups[Receive] = chainGroup(page, QStringLiteral("Прием"));
    m_groups[Refund] = chainGroup(page, QStringLiteral("Возврат"));
    groups->addWidget(m_groups[NdsInput]);
    groups->addWidget(m_groups[Receive]);
    groups->addWidget(m_groups[Refund]);
    layout->addLayout(groups);
    auto* external = new QGroupBox(QStringLiteral("Отправлять во внешнюю базу данных"), page);
    auto* externalLayout = new QVBoxLayout(external);
    QCheckBox* send = addCheck(external, QStringLiteral("send_to_DB"), QStringLiteral("Выполнять"));
    // Starts checked, so sending to the external database is on unless something clears it later.
    send->setChecked(true);
    externalLayout->addWidget(send);
    layout->addWidget(external);
    layout->addStretch();
    return page;
}

// Each of the account, phone and attribute groups gets a length row at its top. The row is placed
// by setGeometry, because the group has no layout of its own.
QWidget* TcfgPtype_f::buildFieldsPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    m_groups[AccountInput] = chainGroup(page, QStringLiteral("Лицевой счет"));
    m_groups[PhoneInput] = chainGroup(page, QStringLiteral("Телефон"));
    m_groups[AttrInput] = chainGroup(page, QStringLiteral("Атрибуты"));
    const std::pair<Chain, QString> lengths[] = {{AccountInput, QStringLiteral("account_length")},
                                                 {PhoneInput, QStringLiteral("phone_length")},
                                                 {AttrInput, QStringLiteral("attr_length")}};
    // Each pair ties a chain's group to the column of its input-length edit.
    for (const auto& [chain, column] : lengths) {
        QGroupBox* group = m_groups[size_t(chain)];
        auto* label = new QLabel(QStringLiteral("Длина поля ввода"), group);
        QLineEdit* edit = addEdit(group, column);
        // The row sits under the title; the group's boxes follow it.
        const int top = GroupContentTop(*group);
        // The label is centred vertically on the edit's row. For example, with an edit 22 high and
        // a label 16 high, the label's top is top + 3. The edit starts 8 pixels right of the label
        // and is 60 wide.
        const int rowHeight = edit->sizeHint().height();
        label->setGeometry(10, top + (rowHeight - label->sizeHint().height()) / 2, label->sizeHint().width(),
                           label->sizeHint().height());
        edit->setGeometry(label->geometry().right() + 8, top, 60, rowHeight);
        // Each group is wrapped in its own vertical layout before joining the page's horizontal
        // row.
        auto* column_ = new QVBoxLayout;
        column_->addWidget(group);
        layout->addLayout(column_);
    }
    // The attribute's own settings sit under its group.
    auto* attr = new QGroupBox(QStringLiteral("Атрибуты"), page);
    auto* form = new QFormLayout(attr);
    form->addRow(QStringLiteral("Наименование поля"), addEdit(attr, QStringLiteral("attr_field_name"), kAttrFieldNameLength));
    form->addRow(QStringLiteral("Префикс"), addEdit(attr, QStringLiteral("attr_prefix"), kAttrPrefixLength));
    form->addRow(addCheck(attr, QStringLiteral("print_on_check"), QStringLiteral("Печать на чеке")));
    form->addRow(addCheck(attr, QStringLiteral("attr_is_number"), QStringLiteral("Аттрибут = кол-во")));
    form->addRow(addCheck(attr, QStringLiteral("date_interval_input"), QStringLiteral("Ввод интервала даты")));
    layout->addWidget(attr);
    return page;
}

// The left column holds the price form and the pay-sources chain group. The nominals group on the
// right is given stretch 1, so it takes any extra width.
QWidget* TcfgPtype_f::buildCostPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Стоимость"), addEdit(page, QStringLiteral("cost")));
    m_unit = new QComboBox(page);
    m_unit->setObjectName(QStringLiteral("unit"));
    form->addRow(QStringLiteral("Ед. измерения"), m_unit);
    m_checkType = new QComboBox(page);
    m_checkType->setObjectName(QStringLiteral("check_type"));
    form->addRow(QStringLiteral("Режим кассы"), m_checkType);
    form->addRow(QStringLiteral("Номер в отчете"), addEdit(page, QStringLiteral("report_number")));
    form->addRow(QStringLiteral("Cкидка"), addEdit(page, QStringLiteral("skidka")));
    left->addLayout(form);
    m_groups[PaySources] = chainGroup(page, QStringLiteral("Источники платежа"));
    left->addWidget(m_groups[PaySources]);
    left->addStretch();
    layout->addLayout(left);

    auto* nominals = new QGroupBox(QStringLiteral("Номиналы платежа"), page);
    auto* nominalsLayout = new QVBoxLayout(nominals);
    m_nominalGrid = new QTableView(nominals);
    m_nominalGrid->setObjectName(QStringLiteral("DBGrid_nominals"));
    // The grid shows the nominal_c and name columns of m_nominals. Whatever that query holds when
    // filled elsewhere appears here.
    BindQueryGrid(
        m_nominalGrid, m_nominals,
        {{QStringLiteral("nominal_c"), QStringLiteral("Номинал")}, {QStringLiteral("name"), QStringLiteral("Описание")}});
    nominalsLayout->addWidget(m_nominalGrid);
    auto* buttons = new QHBoxLayout;
    m_addNominal = button(nominals, QStringLiteral("B_AddNominal"), QStringLiteral("Добавить"));
    m_editNominal = button(nominals, QStringLiteral("B_EditNominal"), QStringLiteral("Править"));
    m_delNominal = button(nominals, QStringLiteral("B_DelNominal"), QStringLiteral("Удалить"));
    buttons->addWidget(m_addNominal);
    buttons->addWidget(m_editNominal);
    buttons->addWidget(m_delNominal);
    nominalsLayout->addLayout(buttons);
    layout->addWidget(nominals, 1);
    return page;
}

// The two grids share one column list. The sub-types in m_entering are on the left and the
// candidates in m_available are on the right. The "<<" button (m_addSub) points toward the
// sub-type grid, and ">>" (m_delSub) points away from it.
QWidget* TcfgPtype_f::buildSubTypesPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    const QueryGridModel::Columns columns{{QStringLiteral("code"), QStringLiteral("Код")},
                                          {QStringLiteral("name"), QStringLiteral("Наименование")}};
    auto* entering = new QGroupBox(QStringLiteral("Подтипы"), page);
    auto* enteringLayout = new QVBoxLayout(entering);
    m_enteringGrid = new QTableView(entering);
    BindQueryGrid(m_enteringGrid, m_entering, columns);
    enteringLayout->addWidget(m_enteringGrid);
    layout->addWidget(entering, 1);
    auto* buttons = new QVBoxLayout;
    m_addSub = button(page, QStringLiteral("SPB_addSubType"), QStringLiteral("<<"));
    m_delSub = button(page, QStringLiteral("SPB_delSubType"), QStringLiteral(">>"));
    buttons->addStretch();
    buttons->addWidget(m_addSub);
    buttons->addWidget(m_delSub);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* available = new QGroupBox(QStringLiteral("Доступные типы"), page);
    auto* availableLayout = new QVBoxLayout(available);
    m_availableGrid = new QTableView(available);
    BindQueryGrid(m_availableGrid, m_available, columns);
    availableLayout->addWidget(m_availableGrid);
    layout->addWidget(available, 1);
    return page;
}

// The script grid shows m_scriptRows through a proxy that takes the script_number column and
// m_scriptNames. The grid is read-only and selects whole rows, one at a time, so at most one
// script row is ever selected.
QWidget* TcfgPtype_f::buildScriptsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_scriptGrid = new QTableView(page);
    m_scriptGrid->setObjectName(QStringLiteral("DBGrid_paytype_script"));
    // The proxy is parented to the grid, so Qt deletes it together with the grid.
    m_scriptGrid->setModel(new LookupColumnProxy(m_scriptRows, QStringLiteral("script_number"), m_scriptNames, m_scriptGrid));
    m_scriptGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_scriptGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_scriptGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_scriptGrid->verticalHeader()->hide();
    layout->addWidget(m_scriptGrid);
    auto* buttons = new QHBoxLayout;
    m_addScript = button(page, QStringLiteral("B_add_paytype_script"), QStringLiteral("Добавить"));
    m_editScript = button(page, QStringLiteral("B_edit_paytype_script"), QStringLiteral("Править"));
    m_delScript = button(page, QStringLiteral("B_del_paytype_script"), QStringLiteral("Удалить"));
    buttons->addWidget(m_addScript);
    buttons->addWidget(m_editScript);
    buttons->addWidget(m_delScript);
    buttons->addStretch();
    layout->addLayout(buttons);
    return page;
}

// The page builders also fill the member pointers and all seven m_groups entries: three on the
// general page, three on the fields page and one on the cost page. Those pointers stay null until
// this runs.
void TcfgPtype_f::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->addTab(buildGeneralPage(), QStringLiteral("Общее"));
    m_pages->addTab(buildFieldsPage(), QStringLiteral("Поля ввода"));
    m_pages->addTab(buildCostPage(), QStringLiteral("Стоимость, отчет"));
    m_pages->addTab(buildSubTypesPage(), QStringLiteral("Подтипы"));
    m_pages->addTab(buildScriptsPage(), QStringLiteral("Запросы связи"));
    layout->addWidget(m_pages);
    auto* buttons = new QHBoxLayout;
    m_okBtn = button(this, QStringLiteral("OKBtn"), QStringLiteral("Выполнить"));
    // As the dialog's default button, OK is triggered when Enter is pressed in an edit.
    m_okBtn->setDefault(true);
    m_cancelBtn = button(this, QStringLiteral("CancelBtn"), QStringLiteral("Отменить"));
    buttons->addStretch();
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    layout->addLayout(buttons);
}

} // namespace workstation
