/*
 * Builds the workplace settings dialog and moves values between it and WorkplaceConfig. The
 * constructor lays out three tabs, wires the controls and, through FormCreate, reads everything
 * once. Show copies a WorkplaceSnapshot into the widgets and keeps it in m_read. entries() and
 * SaveConfig compare the lists against m_read, so a list left untouched writes back its stored
 * number. The operator buttons use one shared TAddOperDlg or DeleteOperator, after which
 * rereadOperators reloads only the list. The shift button hands the choice to OperatorChoice with
 * this form as its view, and closes the dialog as the result says.
 */
#include "workstation/config/workplace/widgets/trmconfigform.h"

#include "platform/widgets/programwindows.h"

#include "workstation/core/forms/formregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace workstation {

namespace {

// Range of the font size spin box; a stored size outside it is clamped when shown.
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 50;
// The cash section combo gets a blank item followed by sections 1 to 8.
constexpr int kCashSections = 8;
constexpr int kCashOperNumbers = 4;
// Grid columns, in the order of the header labels.
enum OperatorColumn { kCodeColumn, kNameColumn, kSectionColumn };
// Indices into m_operButtons, matching the order the buttons are created in.
enum OperatorButton { kAdd, kEdit, kDelete };

QLineEdit* namedEdit(const char* objectName, bool readOnly = false)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    platform::setReadOnlyField(*edit, readOnly);
    return edit;
}

QComboBox* namedCombo(const char* objectName, const QStringList& items)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(objectName));
    combo->addItems(items);
    return combo;
}

// A stored 1-based number as the combo's item; out of range leaves none chosen.
// The item a stored number (1-based) shows as; -1 when the list has none for it.
int shownItem(const QComboBox* combo, int value)
{
    // For example, value 3 in a four-item list gives item 2, while 0 or 5 gives -1.
    return value >= 1 && value <= combo->count() ? value - 1 : -1;
}

void selectStored(QComboBox* combo, int value)
{
    combo->setCurrentIndex(shownItem(combo, value));
}

// The item to write (its number less one): a list the operator left as it was
// shown writes the stored number back, also one the list cannot show (a printer
// not installed on this computer).
int keptItem(const QComboBox* combo, int stored)
{
    // For example, with a stored printer of 5 and two printers listed, the list shows -1. Left
    // that way it writes 4, so the stored printer 5 is kept; if the operator picks item 1, it
    // writes 1.
    return stored >= 1 && combo->currentIndex() == shownItem(combo, stored) ? stored - 1 : combo->currentIndex();
}

} // namespace

// m_config is built from m_services, so m_services must be declared before m_config in the class
// to be initialised first.
TRMConfigForm::TRMConfigForm(FormServices& forms, Services services, QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_services(std::move(services))
    , m_config(forms.ui, m_services.connection, m_services.journal, m_services.depart, m_services.number)
    , m_pages(new QTabWidget)
    , m_waiting(new QLabel(QStringLiteral("Идёт процесс открытия смены....")))
    , m_comboOperId(namedCombo("Combobox_oper_id", {}))
    , m_operatorsGroup(new QGroupBox(QStringLiteral("Список операторов")))
    , m_operatorsGrid(new QTableWidget(0, 3))
    , m_operButtons{new QPushButton(QStringLiteral("Добавить")), new QPushButton(QStringLiteral("Править")),
                    new QPushButton(QStringLiteral("Удалить"))}
    , m_workplaceGroup(new QGroupBox(QStringLiteral("Рабочее место")))
    , m_organisationGroup(new QGroupBox(QStringLiteral("Организация")))
    , m_otherPage(new QWidget)
    , m_cashOperNumber(namedCombo("cash_oper_number", {"1", "2", "3", "4"}))
    , m_printerType(namedCombo("printer_type", {QStringLiteral("Матричный"), QStringLiteral("Лазерный и др")}))
    , m_printerIndex(namedCombo("printer_index", m_services.printers))
    , m_cbFont(new QFontComboBox)
    , m_eFontSize(new QSpinBox)
    , m_cashOperPassword(namedEdit("cash_oper_password"))
    , m_noCash(new QCheckBox(QStringLiteral("не использовать ККМ")))
    , m_cashSection(namedCombo("cash_section", {}))
    , m_save(new QPushButton(QStringLiteral("Сохранить")))
    , m_openShift(new QPushButton(QStringLiteral("Открыть смену")))
    , m_cancel(new QPushButton(QStringLiteral("Отменить")))
{
    setObjectName(QStringLiteral("RMConfigForm"));
    m_operButtons[kAdd]->setObjectName(QStringLiteral("OperAdd"));
    m_operButtons[kEdit]->setObjectName(QStringLiteral("OperEdit"));
    m_operButtons[kDelete]->setObjectName(QStringLiteral("OperDelete"));
    m_save->setObjectName(QStringLiteral("Ok"));
    m_openShift->setObjectName(QStringLiteral("B_SmenaOpen"));
    m_cancel->setObjectName(QStringLiteral("BitBtn2"));
    setWindowTitle(QStringLiteral("Настройки рабочего места"));

    // "Операторы"
    auto* operatorsPage = new QWidget;
    auto* choice = new QGroupBox(QStringLiteral("Выбор оператора"));
    (new QVBoxLayout(choice))->addWidget(m_comboOperId);
    m_operatorsGrid->setObjectName(QStringLiteral("OperatorsDBGrid"));
    m_operatorsGrid->setHorizontalHeaderLabels({QStringLiteral("Л. номер"), QStringLiteral("ФИО"), QStringLiteral("Секция ККМ")});
    m_operatorsGrid->verticalHeader()->hide();
    // Whole single rows are selected and cells cannot be edited in place: changes go through the
    // operator dialog.
    m_operatorsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_operatorsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_operatorsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_operatorsGrid->horizontalHeader()->setStretchLastSection(true);
    auto* operButtons = new QHBoxLayout;
    for (QPushButton* button : m_operButtons)
        operButtons->addWidget(button);
    auto* list = new QVBoxLayout(m_operatorsGroup);
    list->addWidget(m_operatorsGrid);
    list->addLayout(operButtons);
    auto* operatorsLayout = new QVBoxLayout(operatorsPage);
    operatorsLayout->addWidget(choice);
    operatorsLayout->addWidget(m_operatorsGroup);
    m_pages->addTab(operatorsPage, QStringLiteral("Операторы"));

    // "Наименования"
    auto* namesPage = new QWidget;
    auto* place = new QFormLayout(m_workplaceGroup);
    place->addRow(QStringLiteral("ТТП №"), namedEdit("depart", true));
    place->addRow(QStringLiteral("Номер рабочего места"), namedEdit("number", true));
    place->addRow(QStringLiteral("Наименование пункта"), namedEdit("name"));
    place->addRow(QStringLiteral("Адрес"), namedEdit("address"));
    auto* organisation = new QFormLayout(m_organisationGroup);
    organisation->addRow(QStringLiteral("Организация"), namedEdit("Organization"));
    organisation->addRow(QStringLiteral("Наименование филиала"), namedEdit("Unit"));
    organisation->addRow(QStringLiteral("Наименование подразделения"), namedEdit("Subunit"));
    organisation->addRow(QStringLiteral("Код населенного пункта"), namedEdit("mphone_prefix"));
    auto* namesLayout = new QVBoxLayout(namesPage);
    namesLayout->addWidget(m_workplaceGroup);
    namesLayout->addWidget(m_organisationGroup);
    m_pages->addTab(namesPage, QStringLiteral("Наименования"));

    // "Прочее"
    m_cbFont->setObjectName(QStringLiteral("CB_Font"));
    m_cbFont->setEditable(true);
    m_eFontSize->setObjectName(QStringLiteral("E_FontSize"));
    m_eFontSize->setRange(kMinFontSize, kMaxFontSize);
    // Starts at the minimum until Show loads a stored size.
    m_eFontSize->setValue(kMinFontSize);
    // The password and cash section stay hidden but are still filled and read; entries() takes the
    // password from here.
    m_cashOperPassword->hide();
    m_cashSection->hide();
    auto* other = new QFormLayout(m_otherPage);
    other->addRow(QStringLiteral("Номер оператора ККМ"), m_cashOperNumber);
    other->addRow(QStringLiteral("Тип принтера"), m_printerType);
    other->addRow(QStringLiteral("Принтер"), m_printerIndex);
    auto* font = new QHBoxLayout;
    font->addWidget(m_cbFont, 1);
    font->addWidget(m_eFontSize);
    other->addRow(QStringLiteral("Шрифт"), font);
    other->addRow(m_cashOperPassword);
    other->addRow(m_noCash);
    other->addRow(m_cashSection);
    m_pages->addTab(m_otherPage, QStringLiteral("Прочее"));

    m_waiting->setObjectName(QStringLiteral("WaitLabel"));
    QFont large = m_waiting->font();
    // Twice the default point size.
    large.setPointSize(large.pointSize() * 2);
    large.setBold(true);
    m_waiting->setFont(large);
    m_waiting->setAlignment(Qt::AlignCenter);
    // In the large font it is wider than the dialog: it takes two lines.
    m_waiting->setWordWrap(true);
    m_waiting->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addStretch();
    buttons->addWidget(m_openShift);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(m_waiting);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, &TRMConfigForm::OkClick);
    connect(m_cancel, &QPushButton::clicked, this, &TRMConfigForm::BitBtn2Click);
    connect(m_openShift, &QPushButton::clicked, this, &TRMConfigForm::B_SmenaOpenClick);
    connect(m_operButtons[kAdd], &QPushButton::clicked, this, &TRMConfigForm::OperAddClick);
    connect(m_operButtons[kEdit], &QPushButton::clicked, this, &TRMConfigForm::OperEditClick);
    connect(m_operButtons[kDelete], &QPushButton::clicked, this, &TRMConfigForm::OperDeleteClick);
    // Double-clicking a row edits that operator, like the edit button.
    connect(m_operatorsGrid, &QTableWidget::cellDoubleClicked, this, [this] { EditRecord(); });
    // Font changes apply to all forms at once. They are skipped while Show is filling in values,
    // and while the editable combo's text is empty.
    connect(m_cbFont, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (!m_filling && !name.isEmpty())
            applyFont();
    });
    connect(m_eFontSize, &QSpinBox::valueChanged, this, [this] {
        if (!m_filling)
            applyFont();
    });
    // activated fires only on the user's picks, not on setCurrentIndex calls from this code.
    connect(m_cashOperNumber, &QComboBox::activated, this, [this] { CBSelect_1(m_cashOperNumber); });
    connect(m_cashSection, &QComboBox::activated, this, [this] { CBSelect_1(m_cashSection); });
    connect(m_printerType, &QComboBox::activated, this, &TRMConfigForm::printer_typeSelect);

    // Administrator mode decides once, now, what may be edited.
    const bool admin = m_services.adminMode;
    // Outside administrator mode every editing area and the save button are disabled. The shift
    // and cancel buttons stay usable.
    for (QWidget* editing : std::initializer_list<QWidget*>{m_organisationGroup, m_workplaceGroup, m_operatorsGroup,
                                                            m_operatorsGrid, m_otherPage, m_save})
        editing->setEnabled(admin);
    for (QPushButton* button : m_operButtons)
        button->setEnabled(admin);
    // Called last, once every widget and connection exists, since it fills them from the database.
    FormCreate();
}

TRMConfigForm::~TRMConfigForm() = default;

void TRMConfigForm::FormCreate()
{
    m_cashSection->addItem(QString());
    for (int section = 1; section <= kCashSections; ++section)
        m_cashSection->addItem(QString::number(section));
    // Item 1 is section 1; item 0 is the blank entry.
    m_cashSection->setCurrentIndex(1);
    SetEnables();
    Refresh();
    m_pages->setCurrentIndex(0);
}

void TRMConfigForm::SetEnables()
{
    for (QPushButton* button : m_operButtons)
        button->setEnabled(m_services.adminMode);
}

QLineEdit* TRMConfigForm::Field(const QString& objectName) const
{
    // Returns null when no child has that name. Callers dereference the result, so only names
    // created in the constructor may be passed.
    return findChild<QLineEdit*>(objectName);
}

void TRMConfigForm::Refresh()
{
    m_read = m_config.Refresh();
    Show(m_read);
}

void TRMConfigForm::Show(const WorkplaceSnapshot& read)
{
    // The snapshot is kept before filling, so entries() and the operator lookups see what is
    // shown.
    m_read = read;
    // Set while widgets are filled, so the font handlers do not apply each intermediate value.
    m_filling = true;
    if (read.workplace) {
        const WorkplaceRow& row = *read.workplace;
        Field(QStringLiteral("depart"))->setText(QString::number(row.depart));
        Field(QStringLiteral("number"))->setText(QString::number(row.number));
        Field(QStringLiteral("name"))->setText(row.name);
        Field(QStringLiteral("address"))->setText(row.address);
        m_cashOperPassword->setText(row.cashOperPassword);
        selectStored(m_cashOperNumber, row.cashOperNumber);
        selectStored(m_printerType, row.printerType);
        selectStored(m_printerIndex, row.printerIndex);
        m_cbFont->setCurrentFont(QFont(row.fontName));
        // The edit text is set after the font, so the stored name shows exactly even when the
        // combo matched a different family.
        m_cbFont->setEditText(row.fontName);
        // The spin box clamps to 6..50, so a stored size of 0 shows as 6.
        m_eFontSize->setValue(row.fontSize);
    } else {
        // Without a workplace row, only the key from the services is shown and the other fields
        // keep their contents.
        Field(QStringLiteral("depart"))->setText(QString::number(m_services.depart));
        Field(QStringLiteral("number"))->setText(QString::number(m_services.number));
    }
    if (read.config) {
        Field(QStringLiteral("Organization"))->setText(read.config->organization);
        Field(QStringLiteral("Unit"))->setText(read.config->unit);
        Field(QStringLiteral("Subunit"))->setText(read.config->subunit);
        Field(QStringLiteral("mphone_prefix"))->setText(read.config->mphonePrefix);
    }
    fillOperators(read.operators);
    // findData gives -1 when the stored operator is not in the list, leaving no choice.
    m_comboOperId->setCurrentIndex(read.workplace ? m_comboOperId->findData(read.workplace->operId) : -1);
    m_filling = false;
    // Applied once after filling, and only when a stored font exists.
    if (read.workplace)
        applyFont();
}

void TRMConfigForm::fillOperators(const std::vector<OperatorRow>& operators)
{
    // The grid keeps its row across every re-read.
    const int row = m_operatorsGrid->currentRow();
    m_operatorsGrid->setRowCount(int(operators.size()));
    // Refilling the combo drops its choice; Show and rereadOperators each set it again afterwards.
    m_comboOperId->clear();
    for (size_t i = 0; i < operators.size(); ++i) {
        const OperatorRow& op = operators[i];
        auto* code = new QTableWidgetItem(op.operCode);
        // The operator id rides on the code cell's item data.
        code->setData(Qt::UserRole, op.id);
        m_operatorsGrid->setItem(int(i), kCodeColumn, code);
        m_operatorsGrid->setItem(int(i), kNameColumn, new QTableWidgetItem(op.name));
        m_operatorsGrid->setItem(int(i), kSectionColumn, new QTableWidgetItem(op.cashSection));
        m_comboOperId->addItem(op.name, op.id);
    }
    if (!operators.empty())
        m_operatorsGrid->setCurrentCell(std::clamp(row, 0, int(operators.size()) - 1), kCodeColumn);
}

void TRMConfigForm::rereadOperators()
{
    // With no choice the data reads as 0, and findData(0) then finds nothing unless an operator
    // has id 0.
    const int chosen = m_comboOperId->currentData().toInt();
    const WorkplaceSnapshot read = m_config.Refresh();
    // Only the operator list is replaced. The rest of m_read and the unsaved field edits stay as
    // they were.
    m_read.operators = read.operators;
    fillOperators(m_read.operators);
    // The choice made in the combo so far stays.
    m_comboOperId->setCurrentIndex(m_comboOperId->findData(chosen));
}

std::optional<OperatorRow> TRMConfigForm::currentOperator() const
{
    const int row = m_operatorsGrid->currentRow();
    // Grid rows follow m_read.operators in order, so the row number indexes it directly; no row or
    // a stale row gives nothing.
    if (row < 0 || size_t(row) >= m_read.operators.size())
        return std::nullopt;
    return m_read.operators[size_t(row)];
}

void TRMConfigForm::applyFont()
{
    const QString name = m_cbFont->currentText();
    // The text colour is passed as 24-bit RGB with the alpha byte masked off.
    Forms().registry.setFormsFont(SharedFont{name, m_eFontSize->value(), palette().color(QPalette::WindowText).rgb() & 0xFFFFFFu},
                                  true);
}

void TRMConfigForm::CBSelect_1(QComboBox* combo)
{
    // No selection, index -1, falls back to the first item.
    if (combo->currentIndex() < 1)
        combo->setCurrentIndex(0);
}

void TRMConfigForm::printer_typeSelect()
{
    // Keeps the index within the items; with two printer types that is 0 or 1.
    m_printerType->setCurrentIndex(std::clamp(m_printerType->currentIndex(), 0, m_printerType->count() - 1));
}

WorkplaceEntries TRMConfigForm::entries() const
{
    WorkplaceEntries e;
    e.name = Field(QStringLiteral("name"))->text();
    e.address = Field(QStringLiteral("address"))->text();
    // No chosen operator writes 0.
    e.operId = m_comboOperId->currentIndex() >= 0 ? m_comboOperId->currentData().toInt() : 0;
    e.cashOperPassword = m_cashOperPassword->text();
    // Without a workplace row all stored numbers are 0, so keptItem simply takes the current
    // indices.
    const WorkplaceRow stored = m_read.workplace.value_or(WorkplaceRow{});
    e.cashOperNumberIndex = keptItem(m_cashOperNumber, stored.cashOperNumber);
    // When the current item is the one being written, its text is used; otherwise it is the stored
    // number. For example, stored 6 with items 1 to 4 shows none and writes index 5 with text "6".
    e.cashOperNumberText = m_cashOperNumber->currentIndex() == e.cashOperNumberIndex ? m_cashOperNumber->currentText()
                                                                                     : QString::number(e.cashOperNumberIndex + 1);
    e.printerTypeIndex = keptItem(m_printerType, stored.printerType);
    e.printerIndex = keptItem(m_printerIndex, stored.printerIndex);
    e.fontName = m_cbFont->currentText();
    e.fontSize = m_eFontSize->value();
    e.config = {Field(QStringLiteral("Organization"))->text(), Field(QStringLiteral("Unit"))->text(),
                Field(QStringLiteral("Subunit"))->text(), Field(QStringLiteral("mphone_prefix"))->text()};
    return e;
}

void TRMConfigForm::SaveConfig()
{
    // A workplace without a printer takes the first one listed; one that has a
    // printer this computer does not list keeps it.
    const int storedPrinter = m_read.workplace ? m_read.workplace->printerIndex : 0;
    // The first printer is chosen only when none is stored, none is shown and the list is not
    // empty.
    if (storedPrinter < 1 && m_printerIndex->currentIndex() < 0 && m_printerIndex->count() > 0)
        m_printerIndex->setCurrentIndex(0);
    const WorkplaceEntries saved = entries();
    const bool ok = m_config.SaveConfig(saved, m_read);
    // The font is applied whether or not the save succeeded.
    applyFont();
    if (!ok) {
        // The failure itself is journalled and boxed by the save; the dialog just closes as
        // rejected.
        reject();
        return;
    }
    // Read back before closing, so m_read holds what was saved.
    Refresh();
    accept();
}

void TRMConfigForm::OkClick()
{
    // The button is disabled outside administrator mode; a click that gets here
    // anyway saves nothing.
    if (!m_services.adminMode)
        return;
    SaveConfig();
}

void TRMConfigForm::BitBtn2Click()
{
    reject();
}

void TRMConfigForm::OperAddClick()
{
    // Created on first use and reused by both add and edit.
    if (!m_operatorDialog)
        m_operatorDialog = std::make_unique<TAddOperDlg>(m_config, m_services.runner, this);
    // Add starts with code "0" and id 0. The list is reread whatever the result, since RunDialog
    // returns 0 outside administrator mode.
    m_operatorDialog->RunDialog(m_services.adminMode, true, QString(), QString(), QStringLiteral("0"), 0);
    rereadOperators();
}

void TRMConfigForm::OperEditClick()
{
    EditRecord();
}

void TRMConfigForm::EditRecord()
{
    const std::optional<OperatorRow> op = currentOperator();
    if (!op)
        return;
    if (!m_operatorDialog)
        m_operatorDialog = std::make_unique<TAddOperDlg>(m_config, m_services.runner, this);
    // Only an accepted edit rereads the list.
    if (m_operatorDialog->RunDialog(m_services.adminMode, false, op->cashSection, op->name, op->operCode, op->id)
        == QDialog::Accepted)
        rereadOperators();
}

void TRMConfigForm::OperDeleteClick()
{
    if (!m_services.adminMode)
        return;
    // No current row passes an empty OperatorRow, which DeleteOperator answers with NoneChosen and
    // a message box. Every result but Cancelled rereads the list.
    const WorkplaceConfig::Deletion deletion = m_config.DeleteOperator(currentOperator().value_or(OperatorRow{}));
    if (deletion != WorkplaceConfig::Deletion::Cancelled)
        rereadOperators();
}

void TRMConfigForm::ShowWaiting()
{
    m_openShift->setEnabled(false);
    m_openShift->setText(QStringLiteral("Ожидание..."));
    // The shift is being opened: nothing to cancel any more.
    m_cancel->setEnabled(false);
    // The tabs give way to the large waiting label.
    m_pages->hide();
    m_waiting->show();
}

void TRMConfigForm::B_SmenaOpenClick()
{
    // No chosen operator passes 0, which OperatorChoice refuses while the dialog stays open.
    const int operId = m_comboOperId->currentIndex() >= 0 ? m_comboOperId->currentData().toInt() : 0;
    // The form itself is the view that OperatorChoice tells to show waiting and the result.
    OperatorChoice choice(Ui(), m_config, m_services.host, *this);
    switch (choice.Run(operId, m_read)) {
    case OperatorChoice::Result::Stays:
        break;
    case OperatorChoice::Result::Closed:
        // kClosed is a result code apart from Accepted and Rejected, for a choice refused because
        // a shift is open.
        done(kClosed);
        break;
    case OperatorChoice::Result::Ok:
        accept();
        break;
    case OperatorChoice::Result::Cancel:
        reject();
        break;
    }
}

} // namespace workstation
