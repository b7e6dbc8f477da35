/*
 * Edits one payment type in a dialog: its fields, seven flag check-box chains, nominals, sub-types
 * and field-script rows, each held in its own query on the editor's connection. ShowAdd, ShowEdit
 * and ShowView prepare the controls and run the dialog through the injected runner. Read fills the
 * reference combos first (PreRead), then loads the type's row, flags and nominals. OKBtnClick
 * checks the typed numbers, saves the row through Replace, rereads the list and then applies the
 * pending script rows, while the nominal and sub-type buttons write to the database at once. The
 * chains are built in the constructor, only when the connection is up.
 */
#include "workstation/config/paytypes/widgets/tcfgptype_f.h"

#include "platform/uiservice.h"
#include "workstation/config/paytypes/paytypelist.h"
#include "workstation/config/paytypes/paytypesql.h"
#include "workstation/config/paytypes/widgets/flagcheckboxes.h"
#include "workstation/config/paytypes/widgets/taddpaytypescriptform.h"
#include "workstation/config/paytypes/widgets/tokbottomdlg.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbfailure.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/forms/widgets/controlfill.h"
#include "workstation/core/forms/widgets/tmycheckbox.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/adminmode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace workstation {

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка");

// Appends the query's last database error to the text, so the user sees why the sub-type update
// failed.
void subTypeErrorBox(platform::UiService& ui, const QString& what, const DbQuery& query)
{
    ui.messageBox(kErrorCaption, what + QStringLiteral(":\n") + DbLastError(&query), platform::MsgIcon::Error);
}

// The chains in the order they are built, with their tables and offsets.
struct ChainSpec {
    TcfgPtype_f::Chain chain;
    const char* table;
    const char* column;
    int offset;
};
// This is the build order; each chain's slot in m_chains and m_groups is indexed by its Chain
// value, not by position here. Several chains share clienttypes but read and save different mask
// columns of the type's row.
constexpr ChainSpec kChains[] = {
    {TcfgPtype_f::Receive, "clienttypes", "receive", 0},
    {TcfgPtype_f::Refund, "refundtypes", "refund", 0},
    // Room for the field-length row above the boxes.
    {TcfgPtype_f::AccountInput, "clienttypes", "account_input", 30},
    {TcfgPtype_f::PhoneInput, "clienttypes", "phone_input", 30},
    {TcfgPtype_f::AttrInput, "clienttypes", "attr_input", 30},
    {TcfgPtype_f::PaySources, "paysource", "pay_sources", 0},
    {TcfgPtype_f::NdsInput, "clienttypes", "nds_input", 0},
};

// Fills a combo with the rows' names, each carrying its id.
bool fillById(QComboBox* combo, DbQuery& query, const QString& sql, const QString& dataField)
{
    // Clears the combo first, so a failed read leaves it empty; on success nothing is selected
    // either, leaving the choice to the caller.
    combo->clear();
    query.close();
    query.setSql(sql);
    try {
        query.open();
    } catch (const DbError&) {
        // A read error comes back as false instead of being thrown, so PreRead can name the table
        // in its warning.
        return false;
    }
    const int name = query.fieldIndex(QStringLiteral("name"));
    const int data = query.fieldIndex(dataField);
    if (name < 0 || data < 0)
        return false;
    for (int row = 0; row < query.recordCount(); ++row)
        combo->addItem(query.valueAt(row, name), query.valueAt(row, data));
    combo->setCurrentIndex(-1);
    return true;
}

void selectByData(QComboBox* combo, const QString& value)
{
    // An empty value and a value not found among the items both leave nothing chosen (-1).
    combo->setCurrentIndex(value.isEmpty() ? -1 : combo->findData(value));
}

} // namespace

TcfgPtype_f::TcfgPtype_f(FormServices& forms, QWidget* owner, PaytypeEditorServices services)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_services(std::move(services))
    , m_query1(&m_services.connection)
    , m_reference(&m_services.connection)
    , m_nominals(&m_services.connection)
    , m_flagRows(&m_services.connection)
    , m_scripts(&m_services.connection)
    , m_available(&m_services.connection)
    , m_entering(&m_services.connection)
    , m_scriptRows(&m_services.connection, QStringLiteral("paytype_script"), QStringLiteral("id"))
{
    setObjectName(QStringLiteral("cfgPtype_f"));
    buildLayout();
    connect(m_okBtn, &QPushButton::clicked, this, &TcfgPtype_f::OKBtnClick);
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_addNominal, &QPushButton::clicked, this, &TcfgPtype_f::B_AddNominalClick);
    connect(m_editNominal, &QPushButton::clicked, this, &TcfgPtype_f::B_EditNominalClick);
    connect(m_delNominal, &QPushButton::clicked, this, &TcfgPtype_f::B_DelNominalClick);
    connect(m_addSub, &QPushButton::clicked, this, &TcfgPtype_f::SPB_addSubTypeClick);
    connect(m_delSub, &QPushButton::clicked, this, &TcfgPtype_f::SPB_delSubTypeClick);
    connect(m_addScript, &QPushButton::clicked, this, &TcfgPtype_f::B_add_paytype_scriptClick);
    connect(m_editScript, &QPushButton::clicked, this, &TcfgPtype_f::B_edit_paytype_scriptClick);
    connect(m_delScript, &QPushButton::clicked, this, &TcfgPtype_f::B_del_paytype_scriptClick);
    m_scriptRows.SetEditable(true);
    m_scriptRows.SetColumnTitle(QStringLiteral("field_name"), QStringLiteral("Поле активации"));
    m_scriptRows.SetColumnTitle(QStringLiteral("script_number"), QStringLiteral("Алгоритм связи"));
    // After the rows are read, and after a row is added, cancelled or deleted.
    connect(&m_scriptRows, &QAbstractItemModel::modelReset, this, &TcfgPtype_f::SetScriptButtons);
    connect(&m_scriptRows, &QAbstractItemModel::rowsInserted, this, &TcfgPtype_f::SetScriptButtons);
    connect(&m_scriptRows, &QAbstractItemModel::rowsRemoved, this, &TcfgPtype_f::SetScriptButtons);
    // The script buttons stay off until SetScriptButtons finds open rows in a dialog whose OK
    // button is enabled.
    for (QPushButton* scriptButton : {m_addScript, m_editScript, m_delScript})
        scriptButton->setEnabled(false);

    // FormCreate: the chains need the main connection.
    if (m_services.connection.connected())
        CreateCheckBoxes();
    ApplyFont();
}

TcfgPtype_f::~TcfgPtype_f() = default;

void TcfgPtype_f::warn(const QString& text)
{
    Ui().messageBox(kErrorCaption, text, platform::MsgIcon::Warning);
}

QString TcfgPtype_f::codeText() const
{
    return Edit(QStringLiteral("code"))->text();
}

void TcfgPtype_f::CreateCheckBoxes()
{
    try {
        // A table that cannot be read aborts the loop at its chain: the chains built before it
        // keep their boxes, and the ones after it are not built.
        for (const ChainSpec& spec : kChains) {
            m_chains[size_t(spec.chain)]
                = CreateFlagCheckBoxes(m_flagRows, QString::fromLatin1(spec.table), QString::fromLatin1(spec.column),
                                       m_groups[size_t(spec.chain)], spec.offset);
        }
    } catch (const DbError&) {
        Ui().messageBox(QStringLiteral("Ошибка!!!"), QStringLiteral("Проблема чтения из БД"), platform::MsgIcon::Error);
    }
}

bool TcfgPtype_f::PreRead()
{
    // The reference combos are refilled on each read, so rows added since the dialog opened
    // appear.
    if (!fillById(m_checkType, m_reference, QStringLiteral("select * from checktypes order by id"), QStringLiteral("id"))) {
        warn(QStringLiteral("Неовозможно произвести выборку из 'checktypes'"));
        return false;
    }
    if (!fillById(m_unit, m_reference, QStringLiteral("select * from units order by id"), QStringLiteral("id"))) {
        warn(QStringLiteral("Невозможно произвести выборку из 'units'"));
        return false;
    }
    m_scripts.close();
    // Scripts are sorted by comment, which is the order the script dialog later lists them in.
    m_scripts.setSql(QStringLiteral("SELECT * FROM scripts ORDER BY comment"));
    bool scriptsRead = true;
    try {
        m_scripts.open();
    } catch (const DbError&) {
        scriptsRead = false;
    }
    // When scripts cannot be read, the script rows are not opened either, but the read still goes
    // on to vendors.
    if (scriptsRead) {
        m_scriptNames.clear();
        // m_scriptNames maps each script number to its comment and is rebuilt from scratch on each
        // successful read.
        for (int row = 0; row < m_scripts.recordCount(); ++row)
            m_scriptNames.insert(m_scripts.valueAt(row, m_scripts.fieldIndex(QStringLiteral("number"))),
                                 m_scripts.valueAt(row, m_scripts.fieldIndex(QStringLiteral("comment"))));
        // The code goes through WholeNumberOrZero, so only a number reaches the statement.
        m_scriptRows.setSql(QStringLiteral("SELECT * FROM paytype_script WHERE paytype_code = ")
                            + QString::number(WholeNumberOrZero(codeText())) + QStringLiteral(" ORDER BY script_number"));
        try {
            m_scriptRows.Open();
        } catch (const DbError&) {
            // No script rows: their buttons stay disabled.
        }
        // Only what a person reads: the field and the script's name.
        for (const QString& hidden : {QStringLiteral("id"), QStringLiteral("paytype_code")})
            m_scriptGrid->setColumnHidden(m_scriptRows.FieldIndex(hidden), true);
        // No column narrower than its title.
        QHeaderView* titles = m_scriptGrid->horizontalHeader();
        // Widens a section to its title's size hint but never narrows one that is already wider.
        for (int column = 0; column < titles->count(); ++column)
            titles->resizeSection(column, std::max(titles->sectionSize(column), titles->sectionSizeHint(column)));
    }
    // Vendor items carry vendor_code rather than id, which is what Read_1 and Replace match and
    // save.
    if (!fillById(m_vendor, m_reference, QStringLiteral("select * from vendor order by id"), QStringLiteral("vendor_code"))) {
        warn(QStringLiteral("Неовозможно произвести выборку из 'vendor'"));
        return false;
    }
    return true;
}

void TcfgPtype_f::Read()
{
    // A failed reference read stops the whole read, so the controls keep whatever they held
    // before.
    if (!PreRead())
        return;
    // The code came from the list; only a number goes into the statement.
    const auto code = ReadWholeNumber(codeText());
    if (!code)
        return;
    m_query1.close();
    m_query1.setSql(QStringLiteral("select *,cost/100 as cost_ from paytypes where code = ") + QString::number(*code));
    try {
        m_query1.open();
    } catch (const DbError&) {
        // A failed read of the type's row leaves flags and nominals unread.
        return;
    }
    // Read_1 returning early after its warning does not stop Read_2 and Read_3 from running.
    Read_1();
    Read_2();
    Read_3();
}

void TcfgPtype_f::Read_1()
{
    // vendor_code is taken as a sign that the query returned the paytypes columns; without it no
    // control is filled.
    if (m_query1.fieldIndex(QStringLiteral("vendor_code")) < 0) {
        warn(QStringLiteral("Ошибка инициализации формы.\nФункция TcfgPtype_f::Read_1()"));
        return;
    }
    FillControlsFromDataSet(this, m_query1);
    // The combos carry their rows' ids, so a gap in the ids does not shift the choice.
    selectByData(m_unit, m_query1.value(QStringLiteral("unit")));
    selectByData(m_checkType, m_query1.value(QStringLiteral("check_type")));
    // The stored value is turned into a number and back to text before findData, so the search
    // uses plain digits.
    const int vendor = WholeNumberOrZero(m_query1.value(QStringLiteral("vendor_code")));
    m_vendor->setCurrentIndex(m_vendor->findData(QString::number(vendor)));
}

void TcfgPtype_f::Read_2()
{
    // Each chain reads its own mask column from the type's row; ReadFlags does nothing for a chain
    // that was not built or a column the row lacks.
    for (const ChainSpec& spec : kChains)
        ReadFlags(m_query1, QString::fromLatin1(spec.column), m_chains[size_t(spec.chain)]);
}

void TcfgPtype_f::setNominalButtons(bool enabled)
{
    for (QPushButton* nominalButton : {m_addNominal, m_editNominal, m_delNominal})
        nominalButton->setEnabled(enabled);
}

void TcfgPtype_f::Read_3()
{
    const auto code = ReadWholeNumber(codeText());
    // An empty or non-numeric code does nothing, leaving the nominal buttons and the cost field as
    // they were.
    if (codeText().isEmpty() || !code)
        return;
    m_nominals.close();
    m_nominals.setSql(NominalsQuery(QString::number(*code)));
    bool read = true;
    try {
        m_nominals.open();
    } catch (const DbError&) {
        read = false;
    }
    // A type with nominals is priced by them.
    Edit(QStringLiteral("cost"))->setEnabled(read && m_nominals.isEmpty());
    // Outside admin mode every nominal button is off; in admin mode with no nominals only edit and
    // delete are turned off, and add keeps its state.
    if (!m_services.admin.active()) {
        setNominalButtons(false);
    } else if (read && !m_nominals.isEmpty()) {
        setNominalButtons(true);
    } else {
        m_editNominal->setEnabled(false);
        m_delNominal->setEnabled(false);
    }
}

void TcfgPtype_f::GetVendorCodeText(QString& text) const
{
    // An unchosen vendor gives the SQL literal NULL instead of empty text.
    text = m_vendor->currentIndex() >= 0 ? m_vendor->currentData().toString() : QStringLiteral("NULL");
}

QString TcfgPtype_f::TypedNumbersProblem() const
{
    QStringList problems;
    // Every field is checked, so all problems are reported together, one per line.
    for (const TypedNumberField& field : typedNumberFields()) {
        const TypedField typed = field.read(Edit(field.column)->text());
        if (!typed.ok())
            problems << typed.problem;
    }
    return problems.join(u'\n');
}

int TcfgPtype_f::typedNumber(const QString& column) const
{
    // Reads through the same parser used for checking; a column that is not in the list gives 0.
    for (const TypedNumberField& field : typedNumberFields())
        if (field.column == column)
            return field.read(Edit(column)->text()).stored.toInt();
    return 0;
}

std::vector<TcfgPtype_f::TypedNumberField> TcfgPtype_f::typedNumberFields() const
{
    // A length is a field's width; a discount a percent.
    constexpr int kMaxLength = 255;
    constexpr int kMaxPercent = 100;
    constexpr int kMaxReportNumber = 1000000;
    const auto countOf = [](const QString& field, int max) {
        return [field, max](const QString& text) { return ReadCountField(field, text, max); };
    };
    // Cost is read as a price; the other fields are read as counts with their maximum passed on,
    // e.g. 255 for a length and 100 for the discount.
    return {{QStringLiteral("cost"), [](const QString& text) { return ReadPriceField(QStringLiteral("Стоимость"), text); }},
            {QStringLiteral("phone_length"), countOf(QStringLiteral("Длина телефона"), kMaxLength)},
            {QStringLiteral("account_length"), countOf(QStringLiteral("Длина лицевого счета"), kMaxLength)},
            {QStringLiteral("attr_length"), countOf(QStringLiteral("Длина атрибута"), kMaxLength)},
            {QStringLiteral("report_number"), countOf(QStringLiteral("Номер в отчете"), kMaxReportNumber)},
            {QStringLiteral("skidka"), countOf(QStringLiteral("Скидка"), kMaxPercent)}};
}

bool TcfgPtype_f::Replace()
{
    // On edit, the list's current record is remembered before saving; on add, OKBtnClick remembers
    // the row after the list is reread.
    if (!m_add)
        m_services.list.SetRememberedRow(m_services.list.Main().recNo());
    PaytypeFields fields;
    fields.receive = GetFlags(m_chains[Receive]);
    fields.refund = GetFlags(m_chains[Refund]);
    fields.accountInput = GetFlags(m_chains[AccountInput]);
    fields.phoneInput = GetFlags(m_chains[PhoneInput]);
    fields.attrInput = GetFlags(m_chains[AttrInput]);
    fields.paySources = GetFlags(m_chains[PaySources]);
    fields.ndsInput = GetFlags(m_chains[NdsInput]);
    const int code = ReadWholeNumber(codeText()).value_or(-1);
    // With no unit chosen, the first unit is taken, so a type is saved without a unit only when
    // the unit list is empty.
    if (m_unit->currentIndex() < 0 && m_unit->count() > 0)
        m_unit->setCurrentIndex(0);
    // A non-numeric code (value_or gives -1) or an empty unit list saves nothing and returns false
    // without a message.
    if (code < 0 || m_unit->currentIndex() < 0)
        return false;
    fields.code = code;
    fields.name = Edit(QStringLiteral("name"))->text();
    fields.shortName = Edit(QStringLiteral("short_name"))->text();
    fields.cost = typedNumber(QStringLiteral("cost"));
    fields.unit = m_unit->currentData().toInt();
    fields.attrFieldName = Edit(QStringLiteral("attr_field_name"))->text();
    fields.checkType = m_checkType->currentIndex() >= 0 ? m_checkType->currentData().toInt() : 0;
    // vendorCode keeps PaytypeFields' default when no vendor is chosen.
    if (m_vendor->currentIndex() >= 0)
        fields.vendorCode = m_vendor->currentData().toInt();
    fields.phoneLength = typedNumber(QStringLiteral("phone_length"));
    fields.accountLength = typedNumber(QStringLiteral("account_length"));
    fields.attrLength = typedNumber(QStringLiteral("attr_length"));
    fields.attrPrefix = Edit(QStringLiteral("attr_prefix"))->text();
    fields.attrIsNumber = Check(QStringLiteral("attr_is_number"))->isChecked();
    fields.dateIntervalInput = Check(QStringLiteral("date_interval_input"))->isChecked();
    fields.printOnCheck = Check(QStringLiteral("print_on_check"))->isChecked();
    fields.sendToDb = Check(QStringLiteral("send_to_DB"))->isChecked();
    fields.reportNumber = typedNumber(QStringLiteral("report_number"));
    fields.skidka = typedNumber(QStringLiteral("skidka"));
    DbConnection& connection = m_services.connection;
    // Text values are escaped through the connection as PaytypeSaveSql builds the statement.
    const QString sql
        = PaytypeSaveSql(fields, m_add, [&connection](const QString& text) { return connection.escapeString(text); });
    // A zero result means the statement ran; success and failure both go to the journal, and a
    // failure is also shown to the user.
    if (DbExecSQL(&m_query1, sql, 0, 0) == 0) {
        m_services.journal.Record(kRecordMessage,
                                  QStringLiteral("Правка платежа  code   = ") + QString::number(code)
                                      + QStringLiteral("  name ='") + fields.name + QStringLiteral("'"));
        return true;
    }
    const QString text = QStringLiteral("Ошибка правки платежа; code = ") + QString::number(code) + QStringLiteral(", name ='")
        + fields.name + QStringLiteral("'") + QStringLiteral(" ошибка: ") + DbLastError(&m_query1);
    Ui().showMessage(QString(), text);
    m_services.journal.Record(kRecordError, text);
    return false;
}

void TcfgPtype_f::OKBtnClick()
{
    // A number that is refused saves nothing: the dialog stays with the reason.
    if (const QString problem = TypedNumbersProblem(); !problem.isEmpty()) {
        Ui().messageBox(kErrorCaption, problem, platform::MsgIcon::Error);
        return;
    }
    // The list is reread even when the save failed, so it shows what the database holds.
    bool done = Replace();
    m_services.list.ReadPaytypes();
    if (m_add) {
        // The list's last record is taken as the new type and becomes the remembered row.
        m_services.list.Main().last();
        m_services.list.SetRememberedRow(m_services.list.Main().recNo());
    }
    // Script rows are applied after the type row; if that fails, done becomes false and the dialog
    // stays open even though the type itself may have been saved.
    if (m_scriptRows.Active()) {
        try {
            m_scriptRows.ApplyUpdates();
        } catch (const DbError& error) {
            // The rows stay pending, so the person can correct them or cancel.
            Ui().messageBox(kErrorCaption, DbFailureText(QStringLiteral("Скрипты типа платежа не записаны."), error),
                            platform::MsgIcon::Error);
            done = false;
        }
    }
    if (m_services.serviceQuery && m_services.serviceQuery->active()) {
        try {
            m_services.serviceQuery->refresh();
        } catch (const DbError&) {
            // The main window's list shows what it read last.
        }
    }
    // The dialog closes only when both the type and its script rows were written.
    if (done)
        accept();
}

void TcfgPtype_f::SelectSubTypes(const QString& code)
{
    // After a literal 0 an empty code reads as 0; only digits go in.
    const auto number = ReadWholeNumber(code);
    // A negative or non-numeric code becomes an empty string, which both query builders receive
    // unchanged.
    const QString digits = number && *number >= 0 ? QString::number(*number) : QString();
    // Fills both sub-type grids: the types that can be attached and the ones attached to this
    // code; a query that fails to open leaves its grid empty.
    for (auto [query, sql] :
         {std::pair{&m_available, AvailableSubTypesQuery(digits)}, std::pair{&m_entering, SubTypesQuery(digits)}}) {
        query->close();
        query->setSql(sql);
        try {
            query->open();
        } catch (const DbError&) {
            // An empty grid.
        }
    }
}

void TcfgPtype_f::refreshSubTypes()
{
    for (DbQuery* query : {&m_available, &m_entering}) {
        try {
            query->refresh();
        } catch (const DbError&) {
        }
    }
}

void TcfgPtype_f::SPB_addSubTypeClick()
{
    const auto code = ReadWholeNumber(codeText());
    if (!code) {
        Ui().showMessage(QString(), QStringLiteral("Указанный код данного типа платежа не является чилом"));
        return;
    }
    int error = 0;
    // Takes the code from the current record of the available grid; a set error means there is no
    // usable integer there.
    const int chosen = DbGetInt(&m_available, QStringLiteral("code"), &error);
    if (error) {
        Ui().showMessage(QString(), QStringLiteral("Ошибка определения кода подтипа платежа"));
        return;
    }
    // Attaching a sub-type sets its parent_code to this type's code; SPB_delSubTypeClick detaches
    // one by setting it back to -1.
    if (DbExecSQL(&m_query1,
                  QStringLiteral("update paytypes   set parent_code=") + QString::number(*code) + QStringLiteral(" where code = ")
                      + QString::number(chosen),
                  0, 0)
        != 0)
        subTypeErrorBox(Ui(), QStringLiteral("Подтип платежа не добавлен"), m_query1);
    // Both grids are refreshed whatever the outcome, so a moved row shows in its new list.
    refreshSubTypes();
}

void TcfgPtype_f::SPB_delSubTypeClick()
{
    int error = 0;
    const int chosen = DbGetInt(&m_entering, QStringLiteral("code"), &error);
    if (error) {
        Ui().showMessage(QString(), QStringLiteral("Ошибка определения кода подтипа платежа"));
        return;
    }
    if (DbExecSQL(&m_query1, QStringLiteral("update paytypes   set parent_code=-1 where code = ") + QString::number(chosen), 0, 0)
        != 0)
        subTypeErrorBox(Ui(), QStringLiteral("Подтип платежа не удален"), m_query1);
    refreshSubTypes();
}

void TcfgPtype_f::B_AddNominalClick()
{
    // The code is passed as a callback, so the dialog reads the code field at the moment it uses
    // it.
    TOKBottomDlg dialog(Forms(), this, m_nominals, m_services.journal, [this] { return codeText(); });
    dialog.SetMode(TOKBottomDlg::Mode::Add);
    dialog.Description()->clear();
    dialog.Nominal()->clear();
    dialog.setWindowTitle(QStringLiteral("Добавление номинала"));
    // The dialog's result is ignored; Read_3 rereads the nominals either way and resets the
    // buttons and the cost field.
    m_services.runDialog(dialog);
    Read_3();
}

void TcfgPtype_f::B_EditNominalClick()
{
    TOKBottomDlg dialog(Forms(), this, m_nominals, m_services.journal, [this] { return codeText(); });
    dialog.SetMode(TOKBottomDlg::Mode::Edit);
    dialog.setWindowTitle(QStringLiteral("Правка номинала"));
    dialog.Nominal()->setText(formatRoubles(DbGetInt(&m_nominals, QStringLiteral("nominal"))));
    dialog.Description()->setText(DbGetString(&m_nominals, QStringLiteral("name")));
    dialog.AttrIsNumber()->setChecked(DbGetInt(&m_nominals, QStringLiteral("attr_is_number")) != 0);
    const std::pair<QCheckBox*, QLineEdit*> bounds[]
        = {{dialog.UseMin(), dialog.MinValue()}, {dialog.UseMax(), dialog.MaxValue()}};
    const QString fields[] = {QStringLiteral("min_attr_value"), QStringLiteral("max_attr_value")};
    for (int i = 0; i < 2; ++i) {
        // A negative stored bound means no bound: its box is unchecked and its edit left as it
        // was.
        const bool used = DbGetFloat(&m_nominals, fields[i]) >= 0;
        bounds[i].first->setChecked(used);
        if (used)
            bounds[i].second->setText(DbGetString(&m_nominals, fields[i]));
    }
    // Runs the dialog's minimum-box handler once both boxes are set, as a click would.
    dialog.CB_use_min_attr_valueClick();
    m_services.runDialog(dialog);
    Read_3();
}

void TcfgPtype_f::B_DelNominalClick()
{
    const QString id = DbGetString(&m_nominals, QStringLiteral("id"));
    const QString nominal = DbGetString(&m_nominals, QStringLiteral("nominal"));
    const auto number = ReadWholeNumber(id);
    const QString tail
        = QStringLiteral("  code    = ") + codeText() + QStringLiteral("  nominal ='") + nominal + QStringLiteral("'");
    // A non-numeric id skips the delete and is journaled as a failure.
    if (number && DbExecSQL(&m_nominals, QStringLiteral("delete from nominals where id =") + QString::number(*number), 0, 0) == 0)
        m_services.journal.Record(kRecordMessage, QStringLiteral("Удален номинал для платежа") + tail);
    else
        m_services.journal.Record(kRecordError, QStringLiteral("Ошибка удаления номинала для платежа") + tail);
    Read_3();
}

int TcfgPtype_f::currentScriptRow() const
{
    const QModelIndex current = m_scriptGrid->currentIndex();
    if (current.isValid())
        return current.row();
    // With no current index the first row is used, so edit and delete act on row 0; -1 only when
    // there are no rows.
    return m_scriptRows.rowCount() > 0 ? 0 : -1;
}

void TcfgPtype_f::SetScriptButtons()
{
    // Script editing needs open rows and an enabled OK button, so view mode leaves all three
    // buttons off.
    const bool open = m_scriptRows.Active() && m_okBtn->isEnabled();
    m_addScript->setEnabled(open);
    m_editScript->setEnabled(open && m_scriptRows.rowCount() > 0);
    m_delScript->setEnabled(open && m_scriptRows.rowCount() > 0);
}

void TcfgPtype_f::B_add_paytype_scriptClick()
{
    if (!m_scriptRows.Active())
        return;
    QList<QPair<QString, QString>> scripts;
    for (int row = 0; row < m_scripts.recordCount(); ++row)
        scripts.append({m_scripts.valueAt(row, m_scripts.fieldIndex(QStringLiteral("number"))),
                        m_scripts.valueAt(row, m_scripts.fieldIndex(QStringLiteral("comment")))});
    // The new row is appended before the dialog opens; cancelling the dialog removes it again
    // through its reject.
    const int row = m_scriptRows.AppendRow();
    m_scriptGrid->setCurrentIndex(m_scriptGrid->model()->index(row, 0));
    auto beforePost = [this](int posted) {
        // paytype_code is filled only when the code is a number; otherwise the row is kept without
        // it.
        if (const auto code = ReadWholeNumber(codeText()))
            m_scriptRows.SetValue(posted, QStringLiteral("paytype_code"), QString::number(*code));
    };
    TAddPaytypeScriptForm form(Forms(), this, true, m_scriptRows, row, scripts, beforePost);
    m_services.runDialog(form);
}

void TcfgPtype_f::B_edit_paytype_scriptClick()
{
    const int row = currentScriptRow();
    if (row < 0)
        return;
    QList<QPair<QString, QString>> scripts;
    for (int i = 0; i < m_scripts.recordCount(); ++i)
        scripts.append({m_scripts.valueAt(i, m_scripts.fieldIndex(QStringLiteral("number"))),
                        m_scripts.valueAt(i, m_scripts.fieldIndex(QStringLiteral("comment")))});
    auto beforePost = [this](int posted) {
        if (const auto code = ReadWholeNumber(codeText()))
            m_scriptRows.SetValue(posted, QStringLiteral("paytype_code"), QString::number(*code));
    };
    TAddPaytypeScriptForm form(Forms(), this, false, m_scriptRows, row, scripts, beforePost);
    m_services.runDialog(form);
}

void TcfgPtype_f::B_del_paytype_scriptClick()
{
    const int row = currentScriptRow();
    // The deletion stays pending in the cached rows until OKBtnClick applies the updates.
    if (row >= 0)
        m_scriptRows.DeleteRow(row);
}

int TcfgPtype_f::ShowAdd()
{
    m_add = true;
    Edit(QStringLiteral("code"))->setEnabled(true);
    setWindowTitle(QStringLiteral("Добавление записи"));
    m_okBtn->setEnabled(true);
    setNominalButtons(true);
    // PreRead's result is ignored here; the reference combos are refilled before ClearControls
    // empties the controls for a new entry.
    PreRead();
    ClearControls(this);
    m_pages->setCurrentIndex(0);
    SelectSubTypes(codeText());
    m_addSub->setEnabled(true);
    m_delSub->setEnabled(true);
    SetScriptButtons();
    const int result = m_services.runDialog(*this);
    m_nominals.close();
    return result;
}

void TcfgPtype_f::prepareEdit(bool view)
{
    m_add = false;
    Edit(QStringLiteral("code"))->setEnabled(false);
    const auto current = m_services.list.CurrentType();
    // Without a current type, nothing happens beyond disabling the code field; ShowEdit and
    // ShowView check for one first.
    if (!current)
        return;
    Edit(QStringLiteral("code"))->setText(current->code);
    const QString title = QStringLiteral("№") + current->code + QStringLiteral("  '") + current->name + QStringLiteral("'");
    setWindowTitle(view ? QStringLiteral("Просмотр: ") + title : title);
    // View mode turns off saving and the nominal buttons; because OK is then disabled,
    // SetScriptButtons turns the script buttons off too.
    m_okBtn->setEnabled(!view);
    setNominalButtons(!view);
    if (view)
        m_cancelBtn->setText(QStringLiteral("Закрыть"));
    m_pages->setCurrentIndex(0);
    // Read uses the code just placed in the code field.
    Read();
    SelectSubTypes(current->code);
    m_addSub->setEnabled(!view);
    m_delSub->setEnabled(!view);
    SetScriptButtons();
}

int TcfgPtype_f::ShowEdit()
{
    // Without a current type the dialog is not shown, and the call reports Rejected.
    if (!m_services.list.CurrentType())
        return QDialog::Rejected;
    prepareEdit(false);
    return m_services.runDialog(*this);
}

int TcfgPtype_f::ShowView()
{
    if (!m_services.list.CurrentType())
        return QDialog::Rejected;
    prepareEdit(true);
    return m_services.runDialog(*this);
}

} // namespace workstation
