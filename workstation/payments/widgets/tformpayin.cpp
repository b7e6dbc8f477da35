/*
 * Runs the payment-entry dialog for a pay type, covering a plain payment, a full refund and a
 * partial refund. OpenPayIn reuses the window registered in services.payInWindow or creates one,
 * then calls prepare. prepare reads the pay type's current row and loads clients, nominals and pay
 * sources. It also builds the price list that works out the figures. Each field handler ends in
 * CheckEnableOK, which recalculates the sums and the change and lets PayInEnableOK decide whether
 * "Выполнить" may be pressed. btnOKClick stores the payment through PaymentTransaction and
 * PayInProcess and closes the window only on success. The window clears its registration when it
 * closes.
 */
#include "workstation/payments/widgets/tformpayin.h"

#include "workstation/payments/paysource.h"
#include "workstation/payments/widgets/tformpayinlayout.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/forms/widgets/tfrmwait.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/ports/paymentcashport.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/payinprocess.h"
#include "workstation/payments/payinrules.h"
#include "workstation/payments/paymentslisthook.h"
#include "workstation/payments/paytransaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace workstation {

using namespace payinlayout;

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка");
// This origin is treated specially: no cash-module warning, no sources panel, no print checkbox,
// and OK is always enabled.
constexpr int kTelegramSaved = 1;
// The QLineEdit default maximum, used here to mean no limit; checkToNext never auto-advances at
// this length.
constexpr int kUnlimitedLength = 32767;
constexpr int kMinWidthTelegram = 560;
constexpr int kMinWidthPayments = 489;
// The width of the tariff grid's label column; the value column stretches over the rest.
constexpr int kGridLabelWidth = 200;
// A tariff line is a line of text and a little room, as the grid of old drew it;
// more lines than the most shown scroll inside the grid, so that a telegram with
// many services keeps its window on a notebook's screen.
constexpr int kPriceRowRoom = 6;
// Rows past this count still get their heights but add nothing to the grid's height, and the
// vertical scroll bar is switched on.
constexpr int kMostPriceRowsShown = 9;

void errorBox(platform::UiService& ui, const QString& text)
{
    ui.messageBox(kErrorCaption, text, platform::MsgIcon::Error, platform::MsgOk);
}

// A zero or negative length from the pay type means no limit, e.g. phone_length 0 gives 32767.
int maxLengthOf(int length)
{
    return length > 0 ? length : kUnlimitedLength;
}

} // namespace

// Yields null when no window is registered or the registered object is not this dialog.
TFormPay_In* PayInWindowOf(const PaymentEntryServices& services)
{
    return qobject_cast<TFormPay_In*>(services.payInWindow->data());
}

// All six queries share the services' connection; the constructor registers the new window as the
// open one.
TFormPay_In::TFormPay_In(const PaymentEntryServices& services, QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this, services.forms)
    , m_services(services)
    , m_zClient(&services.connection)
    , m_zSource(&services.connection)
    , m_zNominals(&services.connection)
    , m_zSelectedServices(&services.connection)
    , m_zListNominals(&services.connection)
    , m_zwpConditions(&services.connection)
{
    setObjectName(QStringLiteral("FormPay_In"));
    // The window frees itself when closed, which is why closeEvent clears the registered pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    *m_services.payInWindow = this;
}

TFormPay_In::~TFormPay_In()
{
    // The price list's controls go before the panel that holds them.
    m_priceList.reset();
}

TFormPay_In* TFormPay_In::OpenPayIn(const PaymentEntryServices& services, QWidget* owner, int mode, int origin)
{
    services.globals.LastPaymentId = 0;
    services.globals.PayOrigin = origin;
    services.globals.handoff->PayFromTlgList = false;
    // This is only a warning; the window still opens without the cash module.
    if (services.settings.Settings().useCash && !services.modules.IsModuleConnected(common::hubmodule::kCash)
        && origin != kTelegramSaved)
        services.forms.ui.messageBox(kErrorCaption, QStringLiteral("Кассовый модуль не запущен или отсутствует соединение!"),
                                     platform::MsgIcon::None, platform::MsgOk);
    TFormPay_In* open = PayInWindowOf(services);
    TFormPay_In* form = open ? open : new TFormPay_In(services, owner);
    if (form->prepare(mode, origin))
        return form;
    // A window that could not be prepared goes at once; the reference with it.
    *services.payInWindow = nullptr;
    // Deletion waits for the event loop; the registration was cleared first, so no later OpenPayIn
    // picks up this window.
    form->deleteLater();
    return nullptr;
}

// The order matters. The pay type row must be current before SetupPayType reads it. SetupPayType
// sets m_receive, which LoadClients filters on. Phone and attribute setup depend on the client
// that LoadClients selects.
bool TFormPay_In::prepare(int mode, int origin)
{
    m_mode = static_cast<RefundMode>(mode);
    m_origin = origin;
    m_writtenTlgRow = 0;
    // Every non-zero origin counts as a telegram; the sums panel shows only for origins 0 and 2.
    const bool telegram = origin != 0;
    m_summsPanel->setVisible(origin == 0 || origin == 2);
    setMinimumWidth(telegram ? kMinWidthTelegram : kMinWidthPayments);
    m_sourcesPanel->setVisible(origin != kTelegramSaved);
    m_printCheck->setVisible(origin != kTelegramSaved);

    // A telegram first moves the pay-type cursor to its pay type code, since every later read
    // takes fields from the current row.
    if (telegram && !openTelegramPayType())
        return false;

    DbQuery& payTypes = m_services.payTypes;
    const bool refund = m_mode != RefundMode::Payment;
    if (refund && m_services.payments.IsOpen())
        m_refunded = m_services.payments.CurrentPayment();
    if (!refund) {
        setWindowTitle(payTypes.value(QStringLiteral("name")));
        m_lblForPay->setText(QStringLiteral("К оплате"));
    } else {
        const QString name = m_refunded ? m_refunded->name : QString();
        setWindowTitle((m_mode == RefundMode::Full ? QStringLiteral("Полный возврат: ") : QStringLiteral("Частичный возврат: "))
                       + name);
        m_lblForPay->setText(QStringLiteral("К возврату"));
        // Moves the pay-type cursor to the refunded payment's type, so the code and send_to_DB
        // read afterwards belong to that type.
        if (m_refunded)
            payTypes.locate(QStringLiteral("code"), QString::number(m_refunded->payCode));
        m_sourcesPanel->setEnabled(false);
        m_sourcesPanel->hide();
        setGreyed(m_edNal, false);
    }
    m_scriptBindings.reset();
    m_clientKeyWithoutRow.reset();
    // Script bindings load only for a plain payment of origin 0; otherwise they stay reset.
    if (!refund && origin == 0)
        m_scriptBindings = m_services.scripts.LoadBindings(m_services.connection, payTypeCode());
    SetupPayType();
    if (!LoadClients())
        return false;
    SetupPhone();
    SetupAccount();
    SetupAttribute();
    SetupNominal();
    m_lblPrice->clear();
    if (!m_zClient.active())
        return false;
    m_edNNDS->setEnabled(false);
    if (!LoadPaySources())
        return false;
    // A full refund keeps the fixed sums it was given, so the NDS flag is applied only to payments
    // and partial refunds.
    if (m_priceList && m_mode != RefundMode::Full)
        m_priceList->SetNdsFlag(clientSignificance());
    CheckEnableOK();
    FixTabOrder();
    ShowPricePanel();
    return true;
}

bool TFormPay_In::openTelegramPayType()
{
    DbQuery& payTypes = m_services.payTypes;
    try {
        if (!payTypes.active())
            payTypes.open();
    } catch (const DbError&) {
        errorBox(Ui(), QStringLiteral("Ошибка выборки списка типов платежей!!!"));
        return false;
    }
    if (!payTypes.locate(QStringLiteral("code"), QString::number(m_services.globals.handoff->TlgPayTypeCode))) {
        Ui().showMessage(QString(),
                         QStringLiteral("Ошибка.Не удалось найти вид платежа с кодом ")
                             + QString::number(m_services.globals.handoff->TlgPayTypeCode));
        return false;
    }
    return true;
}

// In payment mode, input rules come from the current pay-type row. In a refund they come from the
// refunded payment, and the lengths stay zero, which means unlimited for fields that are disabled
// anyway. Each call destroys and rebuilds the price list.
void TFormPay_In::SetupPayType()
{
    DbQuery& payTypes = m_services.payTypes;
    const auto read = [&payTypes](const char* field) { return payTypes.value(QString::fromLatin1(field)).toInt(); };
    m_attrLength = m_attrInput = m_receive = m_phoneLength = m_phoneInput = m_accountLength = m_dateIntervalInput = 0;
    m_paySources = 0;
    if (m_mode != RefundMode::Payment) {
        if (m_refunded) {
            m_receive = m_refunded->clientType;
            m_attrFieldName = m_refunded->attrFieldName;
        }
        LoadNominals();
        m_printCheck->setEnabled(false);
    } else {
        m_attrLength = read("attr_length");
        m_attrInput = read("attr_input");
        m_receive = read("receive");
        m_phoneLength = read("phone_length");
        m_phoneInput = read("phone_input");
        m_accountLength = read("account_length");
        m_attrFieldName = payTypes.value(QStringLiteral("attr_field_name"));
        m_dateIntervalInput = read("date_interval_input");
        LoadNominals();
        m_paySources = read("pay_sources");
        m_printCheck->setEnabled(true);
    }
    // Read in both modes; for a refund it is the row located in prepare.
    m_sendToDb = read("send_to_DB");

    // The old price list goes before the new one places its controls on the same panel.
    m_priceList.reset();
    int tabOrder = 0;
    PriceListSetup setup;
    setup.payTypes = &m_zSelectedServices;
    setup.nominals = &m_zListNominals;
    setup.code = read("code");
    setup.refundMode = m_mode;
    // Only origin 0 gets price controls on the panel; telegrams show their tariff lines in the
    // grid instead.
    setup.panel = m_origin == 0 ? m_pricePanel.get() : nullptr;
    setup.tabOrder = &tabOrder;
    setup.priceLabel = m_summaLabel.get();
    setup.left = kPriceLeft;
    setup.costLeft = kPriceCostLeft;
    setup.right = kPriceRight;
    setup.top = kPriceTop;
    setup.displays = {m_sumField.get(), m_discountBox.get(), m_afterDiscountField.get(), m_ndsField.get(), m_toPayField.get()};
    // In a full refund the sums cannot be edited and are set from the refunded cost and NDS just
    // below.
    setup.fixedSums = m_mode == RefundMode::Full;
    setup.messages = &m_messages;
    m_priceList = std::make_unique<PAY_DATA_LIST>(setup);
    if (m_mode == RefundMode::Full && m_refunded)
        m_priceList->SetFixedSums(m_refunded->cost, m_refunded->nds);
    // isVisibleTo asks whether the field would show inside the sums panel, whatever the panel's
    // own visibility.
    m_lblSumm->setVisible(m_cuSumm->isVisibleTo(m_summsPanel));
    Panel_SummsLayout();

    // The date range is offered only when the pay type asks for it; the end date starts at today.
    const bool dates = m_dateIntervalInput != 0;
    m_dates->setEnabled(dates);
    if (dates)
        m_endDate->setDate(QDate::currentDate());
}

bool TFormPay_In::LoadNominals()
{
    // A refund loads the nominals of the refunded payment's type; otherwise those of the current
    // pay type.
    const int code = m_mode != RefundMode::Payment && m_refunded ? m_refunded->payCode
                                                                 : m_services.payTypes.value(QStringLiteral("code")).toInt();
    try {
        m_zNominals.close();
        m_zNominals.setSql(QStringLiteral("select nominal,name from nominals where code = ") + QString::number(code));
        m_zNominals.open();
    } catch (const DbError&) {
        errorBox(Ui(), QStringLiteral("Ошибка выборки номиналов!!!"));
        m_nominalCount = 0;
        return false;
    }
    // The count decides in SetupNominal whether the sum caption reads "Номинал".
    m_nominalCount = m_zNominals.recordCount();
    return true;
}

bool TFormPay_In::LoadClients()
{
    try {
        m_zClient.close();
        // A refund takes the client type of the payment it pays back, by its key:
        // tested as a mask, the key would miss a type whose bit is not among the
        // key's bits (key 3 is bit 4).
        if (m_mode != RefundMode::Payment && m_refunded)
            m_zClient.setSql(QStringLiteral("select id, name, short_name, significance from clienttypes where id = ")
                             + QString::number(m_refunded->clientType));
        else
            m_zClient.setSql(QStringLiteral("select id, name, short_name, significance from clienttypes where (significance &")
                             + QString::number(m_receive) + QStringLiteral(") > 0"));
        m_zClient.open();
    } catch (const DbError&) {
        errorBox(Ui(), QStringLiteral("Ошибка выборки списка клиентов!!!"));
        return false;
    }
    // The blocker keeps ClientChanged from firing while the combo is emptied and refilled.
    const QSignalBlocker blocker(m_client);
    m_client->clear();
    m_zClient.first();
    // Combo row i matches query row i, which clientSignificance and the one-based setRecNo below
    // rely on.
    for (int row = 0; row < m_zClient.recordCount(); ++row) {
        m_client->addItem(m_zClient.valueAt(row, m_zClient.fieldIndex(QStringLiteral("short_name"))),
                          m_zClient.valueAt(row, m_zClient.fieldIndex(QStringLiteral("id"))).toInt());
    }
    if (m_mode != RefundMode::Payment) {
        const int index = m_refunded ? m_client->findData(m_refunded->clientType) : -1;
        m_client->setCurrentIndex(index);
        // A stored payment whose key names no client type is paid back with that
        // same key: every stored row can be refunded.
        if (index < 0 && m_refunded)
            m_clientKeyWithoutRow = m_refunded->clientType;
        m_client->setEnabled(false);
    } else {
        // A payment starts on the first client type, and the combo is editable only when there are
        // two or more to choose from.
        m_client->setCurrentIndex(m_client->count() > 0 ? 0 : -1);
        m_client->setEnabled(m_client->count() > 1);
    }
    if (m_client->currentIndex() >= 0)
        m_zClient.setRecNo(m_client->currentIndex() + 1);
    m_lblClient->setEnabled(m_client->isEnabled());
    return true;
}

// With no client chosen the result is 0, so every mask test against it fails and the phone and
// attribute stay disabled.
int TFormPay_In::clientSignificance() const
{
    if (m_client->currentIndex() < 0)
        return 0;
    return m_zClient.valueAt(m_client->currentIndex(), m_zClient.fieldIndex(QStringLiteral("significance"))).toInt();
}

// Gives nullopt for a client type id that the loaded list does not contain.
std::optional<int> TFormPay_In::ClientSignificanceOf(int clientTypeId) const
{
    const int index = m_client->findData(clientTypeId);
    if (index < 0)
        return std::nullopt;
    return m_zClient.valueAt(index, m_zClient.fieldIndex(QStringLiteral("significance"))).toInt();
}

bool TFormPay_In::SetupPhone()
{
    m_phone->setMaxLength(maxLengthOf(m_phoneLength));
    if (m_mode != RefundMode::Payment) {
        if (m_refunded && m_refunded->phone)
            m_phone->setText(RemoveChars(*m_refunded->phone, QStringLiteral("-")));
        m_phone->setEnabled(false);
    } else {
        // The phone is editable when the pay type has a phone length and the client shares a bit
        // with phone_input, e.g. significance 2 and phone_input 3.
        m_phone->setEnabled(m_phoneLength != 0 && (clientSignificance() & m_phoneInput) != 0);
    }
    m_lblPhone->setEnabled(m_phone->isEnabled());
    return true;
}

bool TFormPay_In::SetupAccount()
{
    if (m_mode != RefundMode::Payment) {
        if (m_refunded)
            m_account->setText(m_refunded->account.value_or(QString()));
        m_account->setEnabled(false);
    } else {
        m_account->setEnabled(m_accountLength != 0);
        m_account->setMaxLength(maxLengthOf(m_accountLength));
    }
    m_lblAccount->setEnabled(m_account->isEnabled());
    return true;
}

bool TFormPay_In::SetupAttribute()
{
    // A partial refund takes its own data even where the pay type names none.
    m_lblCardNum->setText(m_mode == RefundMode::Partial && m_attrFieldName.isEmpty() ? kUnnamedAttribute : m_attrFieldName);
    if (m_mode != RefundMode::Payment) {
        if (m_refunded)
            m_attribute->setText(m_refunded->attribute.value_or(QString()));
        m_attribute->setEnabled(m_mode == RefundMode::Partial);
    } else {
        m_attribute->setMaxLength(maxLengthOf(m_attrLength));
        // The label was set just above, so a pay type with no attribute name keeps the field
        // disabled.
        m_attribute->setEnabled((clientSignificance() & m_attrInput) != 0 && !m_lblCardNum->text().isEmpty());
    }
    m_lblCardNum->setEnabled(m_attribute->isEnabled());
    return true;
}

bool TFormPay_In::SetupNominal()
{
    if (m_nominalCount > 0)
        m_lblSumma->setText(QStringLiteral("Номинал"));
    // A refund shows the nominal it was paid with.
    if (m_priceList && m_refunded && m_refunded->nominalId)
        m_priceList->SelectNominalId(*m_refunded->nominalId);
    // In a full refund without an attribute, the refunded cost goes to the price list as the count
    // for its own code.
    if (m_mode == RefundMode::Full && m_attribute->text().isEmpty() && m_priceList && m_refunded)
        m_priceList->SetCount(m_priceList->GetCode(), m_refunded->cost);
    // Cash and change are usable only while the sum caption is.
    m_edChange->setEnabled(m_lblSumma->isEnabled());
    m_edNal->setEnabled(m_edNal->isEnabled() && m_lblSumma->isEnabled());
    return true;
}

// Keeps the given cash, the change and any problem from PayInChange for CheckEnableOK to test.
void TFormPay_In::UpdateChange()
{
    const CashChange change = PayInChange(m_edNal->text(), m_toPay);
    m_cashGiven = change.given;
    m_change = change.change;
    m_cashProblem = change.problem;
    m_edChange->setText(formatRoubles(m_change));
}

PayFigures TFormPay_In::Figures() const
{
    if (m_priceList)
        return m_priceList->Figures();
    // Without a price list the sums come from SetDirectAmount, and the code falls back to the pay
    // type's; e.g. cost 10000 and NDS 2000 give a total of 12000.
    return {m_directCode != 0 ? m_directCode : payTypeCode(), m_directCost, m_directNds, m_directCost + m_directNds, 0};
}

// Besides answering, a passed check locks the to-pay and change fields. CheckEnableOK calls this
// on every pass.
bool TFormPay_In::RefundLimitOk()
{
    const bool listOpen = m_services.payments.IsOpen() && m_refunded.has_value();
    const std::int64_t refundedCost = m_refunded ? m_refunded->cost : 0;
    const std::int64_t cost = m_priceList ? m_priceList->GetCost() : 0;
    if (!PayInRefundLimitOk(m_zClient.active(), m_mode, listOpen, refundedCost, cost))
        return false;
    m_edForPay->setEnabled(false);
    m_edChange->setEnabled(false);
    return true;
}

void TFormPay_In::CheckEnableOK()
{
    // A saved telegram is stored as it was, so none of the checks below apply.
    if (m_origin == kTelegramSaved) {
        m_btnOK->setEnabled(true);
        return;
    }
    // The change follows the sum it is worked out from.
    if (m_priceList)
        m_priceList->RecalcSums();
    m_toPay = Figures().total;
    UpdateChange();
    PayInControls c;
    c.payOrigin = m_origin;
    c.phoneEnabled = m_phone->isEnabled();
    c.phoneLength = int(m_phone->text().size());
    c.phoneMaxLength = m_phoneLength;
    c.accountEnabled = m_account->isEnabled();
    c.accountEmpty = m_account->text().isEmpty();
    c.attributeEnabled = m_attribute->isEnabled();
    c.hasPriceList = m_priceList != nullptr;
    c.attributeValid = m_priceList && m_priceList->IsAttributeValid();
    c.attributeName = m_lblCardNum->text();
    c.directCost = m_directCost;
    c.cashEditEnabled = m_edNal->isEnabled();
    c.cashEdited = m_edNal->isModified();
    c.paySource = paySourceId();
    c.cashProblem = m_cashProblem;
    c.cashGiven = m_cashGiven;
    c.toPay = m_toPay;
    c.refundLimitOk = RefundLimitOk();
    c.clientChosen = m_client->currentIndex() >= 0 || m_clientKeyWithoutRow.has_value();
    c.costProblem = m_priceList ? m_priceList->CostProblem() : QString();
    // Refund costs are compared by absolute value: a refunded cost of -50000 against a cost of
    // 60000 blocks OK with this message.
    if (c.costProblem.isEmpty() && m_refunded && m_mode != RefundMode::Payment && Figures().cost > std::llabs(m_refunded->cost))
        c.costProblem = QStringLiteral("Стоимость: больше суммы платежа ") + formatRoubles(std::llabs(m_refunded->cost));
    const PayInDecision decision = PayInEnableOK(c);
    m_lblReason->setText(decision.reason);
    m_btnOK->setEnabled(decision.enabled);
}

// Only records the amount; the caller must run CheckEnableOK for it to show.
void TFormPay_In::SetDirectAmount(int payCode, std::int64_t cost, std::int64_t nds)
{
    m_directCode = payCode;
    m_directCost = cost;
    m_directNds = nds;
}

// The full value also goes into the tooltip; each new row resizes the grid and re-decides what the
// panel shows.
void TFormPay_In::AddPriceRow(const QString& label, const QString& value)
{
    const int row = m_grid->rowCount();
    m_grid->setRowCount(row + 1);
    m_grid->setItem(row, 0, new QTableWidgetItem(label));
    auto* item = new QTableWidgetItem(value);
    item->setToolTip(value);
    m_grid->setItem(row, 1, item);
    Panel_PricesResize();
    ShowPricePanel();
}

void TFormPay_In::ClearPriceRows()
{
    m_grid->setRowCount(0);
    ShowPricePanel();
}

// A price field is any shown direct child of the panel other than the grid and its two captions.
void TFormPay_In::ShowPricePanel()
{
    // A telegram's tariff lines cover the panel; a telegram paid from its list has
    // none, and then neither an empty strip of grid nor captions without fields show.
    const bool tariffLines = m_origin != 0 && m_grid->rowCount() > 0;
    m_grid->setVisible(tariffLines);
    bool priceFields = false;
    for (QWidget* child : m_pricesPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != m_grid && child != m_lblSumma && child != m_lblCost && !child->isHidden())
            priceFields = true;
    }
    m_lblSumma->setVisible(priceFields && !tariffLines);
    m_lblCost->setVisible(priceFields && !tariffLines);
    m_pricesPanel->setVisible(priceFields || tariffLines);
}

void TFormPay_In::SetAttribute(const QString& text)
{
    m_attribute->setText(text);
}

// Sizes the tariff grid for telegrams only. Each row is at least a text line plus kPriceRowRoom. A
// value that wraps gets the height of its wrapped text plus the font descent: with a 16 px line,
// three wrapped lines give 48 + descent. Only the first nine rows add to the grid's height.
void TFormPay_In::Panel_PricesResize()
{
    if (m_origin == 0)
        return;
    const int top = 2;
    const int width = m_pricesPanel->width() - 2 * top;
    m_grid->setColumnWidth(0, kGridLabelWidth);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // A value longer than its line takes more lines, so nothing of it is cut.
    const QFontMetrics metrics(m_grid->font());
    const int rowHeight = metrics.height() + kPriceRowRoom;
    const int valueWidth = std::max(1, width - kGridLabelWidth - 2 * m_grid->frameWidth());
    int height = 0;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const QString value = m_grid->item(row, 1) ? m_grid->item(row, 1)->text() : QString();
        // The tall rectangle lets the measured height grow with as many lines as the value needs
        // at the value column's width.
        const int lines = metrics.boundingRect(QRect(0, 0, valueWidth, 1 << 16), payinlayout::kPriceCellFlags, value).height();
        const int h = std::max(rowHeight, lines + metrics.descent());
        m_grid->setRowHeight(row, h);
        if (row < kMostPriceRowsShown)
            height += h;
    }
    m_grid->setVerticalScrollBarPolicy(m_grid->rowCount() > kMostPriceRowsShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_grid->setGeometry(top, top, width, height + 2);
    m_pricesPanel->setMinimumHeight(m_grid->height() + 4 * top);
}

// Choosing a real row drops the borrowed refund key. In a payment, the phone, attribute and NDS
// depend on the client's significance and are set up again.
void TFormPay_In::ClientChanged()
{
    if (m_client->currentIndex() >= 0) {
        m_zClient.setRecNo(m_client->currentIndex() + 1);
        m_clientKeyWithoutRow.reset();
    }
    if (m_mode == RefundMode::Payment) {
        SetupAttribute();
        SetupPhone();
        if (m_priceList)
            m_priceList->SetNdsFlag(clientSignificance());
    }
    CheckEnableOK();
}

// On entry, an empty enabled phone field gets the operator's mobile prefix, and a disabled one is
// emptied. The cursor goes to the end without a selection, so typing appends.
void TFormPay_In::PhoneEnter()
{
    if (m_mode == RefundMode::Payment) {
        const QString prefix = m_services.cashDesk.Oper().mphonePrefix;
        if (m_phone->isEnabled() && m_phone->text().trimmed().isEmpty())
            m_phone->setText(prefix);
        else if (!m_phone->isEnabled())
            m_phone->clear();
    }
    m_phone->deselect();
    m_phone->end(false);
}

void TFormPay_In::Phone_Exit()
{
    if (m_mode == RefundMode::Payment) {
        // The prefix alone is no phone number.
        if (m_phone->isEnabled() && m_phone->text().trimmed() == m_services.cashDesk.Oper().mphonePrefix.trimmed())
            m_phone->clear();
        if (!m_phone->text().isEmpty()) {
            if (m_services.settings.Settings().debug != 0)
                m_services.journal.Record(kRecordMessage, QStringLiteral("Вызываем GetCommandByElement(Sender) из Phone_Exit()"));
            RunFieldScript(m_phone);
        }
    }
    CheckEnableOK();
}

void TFormPay_In::AccountExit()
{
    if (m_mode == RefundMode::Payment && !m_account->text().isEmpty()) {
        if (m_services.settings.Settings().debug != 0)
            m_services.journal.Record(kRecordMessage, QStringLiteral("Вызываем GetCommandByElement(Sender) из Account_Exit()"));
        RunFieldScript(m_account);
    }
    CheckEnableOK();
}

void TFormPay_In::AttributeChange()
{
    // Quotes would end up in the statement: each change removes one, double quotes first.
    if (const auto unquoted = AttributeWithoutFirstQuote(m_attribute->text())) {
        m_attribute->setText(*unquoted);
        return;
    }
    if (!m_priceList)
        return;
    // OK stays off while the sums are recalculated; CheckEnableOK decides again below. A full
    // field then moves focus on by itself.
    m_btnOK->setEnabled(false);
    m_priceList->SetAttributeText(m_attribute->text());
    UpdateChange();
    CheckEnableOK();
    checkToNext(m_attribute);
}

void TFormPay_In::AttributeExit()
{
    // Leaving the field to press cancel runs no script.
    if (m_btnCancel->hasFocus())
        return;
    if (m_priceList)
        m_priceList->SetAttributeText(m_attribute->text());
    if (m_mode == RefundMode::Payment && !m_attribute->text().isEmpty())
        RunFieldScript(m_attribute);
    UpdateChange();
    CheckEnableOK();
}

// The attribute must be filled first, and both dates must be valid, before the script for the end
// date runs.
void TFormPay_In::End_DateExit()
{
    if (m_attribute->text().isEmpty()) {
        m_attribute->setFocus();
        return;
    }
    if (!m_startDate->date().isValid() || !m_endDate->date().isValid() || m_btnCancel->hasFocus())
        return;
    if (m_priceList)
        m_priceList->SetAttributeText(m_attribute->text());
    if (m_mode == RefundMode::Payment)
        RunFieldScript(m_endDate);
    UpdateChange();
    CheckEnableOK();
}

void TFormPay_In::checkToNext(QLineEdit* edit)
{
    // Advances only for a real length limit, e.g. a maximum of 10 once 10 characters are typed.
    if (edit->hasFocus() && edit->maxLength() > 0 && edit->maxLength() != kUnlimitedLength
        && edit->text().size() >= edit->maxLength())
        focusNextChild();
}

bool TFormPay_In::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == m_phone)
        PhoneEnter();
    if (event->type() == QEvent::FocusOut) {
        const PayFigures shown = Figures();
        // Figures are taken before and after leaveField, so changes made by scripts that run on
        // leaving a field can be seen.
        leaveField(watched);
        // A click on "Выполнить" that left a field whose handlers (a field script)
        // changed the sums would store figures the operator never saw: that click
        // stays without effect, and the new figures are there to be looked at.
        const bool byClickOnOk
            = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason && QApplication::focusWidget() == m_btnOK;
        if (byClickOnOk && Figures() != shown && m_btnOK->isEnabled()) {
            m_btnOK->setEnabled(false);
            // Deferred so the pending click lands on a disabled button; OK then comes back for the
            // next click.
            QTimer::singleShot(0, this, [this] { CheckEnableOK(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormPay_In::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter moves to the next field instead of pressing the default button.
        focusNextChild();
        return;
    }
    // Esc meant for a message or a list may land here: typed values are never
    // dropped without asking.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (ConfirmAbandon())
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A phone that holds only the prefix counts as empty. In a refund, the account and attribute come
// from the stored payment and do not count. Cash and price-panel edits count only when modified by
// the user. findChildren searches the panel at any depth.
bool TFormPay_In::HasTypedValues() const
{
    const QString prefix = m_services.cashDesk.Oper().mphonePrefix.trimmed();
    const QString phone = m_phone->text().trimmed();
    if (!phone.isEmpty() && phone != prefix)
        return true;
    if (m_mode == RefundMode::Payment && (!m_account->text().isEmpty() || !m_attribute->text().isEmpty()))
        return true;
    if (!m_edNal->text().trimmed().isEmpty() && m_edNal->isModified())
        return true;
    for (const QLineEdit* edit : m_pricesPanel->findChildren<QLineEdit*>()) {
        if (edit->isModified() && !edit->text().isEmpty())
            return true;
    }
    return false;
}

bool TFormPay_In::ConfirmAbandon()
{
    if (!HasTypedValues())
        return true;
    // No is the default button, so a stray Enter keeps the window.
    return Ui().messageBox(windowTitle(), QStringLiteral("Отменить платеж? Введенные данные не сохранятся."),
                           platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo, platform::MsgNo)
        == platform::MsgYes;
}

// Price-panel widgets are ordered by row and then by column (y before x).
void TFormPay_In::FixTabOrder()
{
    // Top to bottom as the operator fills the payment: the fields, the cost the
    // price panel made for this pay type, the cash, the source, then the buttons.
    QList<QWidget*> chain{m_client, m_phone, m_account, m_attribute, m_startDate, m_endDate};
    QList<QWidget*> prices;
    for (QWidget* widget : m_pricesPanel->findChildren<QWidget*>()) {
        if (widget->focusPolicy() & Qt::TabFocus && widget->parentWidget() == m_pricesPanel)
            prices << widget;
    }
    std::sort(prices.begin(), prices.end(),
              [](const QWidget* a, const QWidget* b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    chain << prices << QList<QWidget*>{m_edNal, m_source, m_sourceNumber, m_printCheck, m_btnOK, m_btnCancel};
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TFormPay_In::showEvent(QShowEvent* event)
{
    // On every show the print checkbox follows useCash, whatever SetupPayType enabled.
    const bool useCash = m_services.settings.Settings().useCash;
    m_printCheck->setChecked(useCash);
    m_printCheck->setEnabled(useCash);
    QDialog::showEvent(event);
}

void TFormPay_In::closeEvent(QCloseEvent* event)
{
    // The window's own close button asks as Esc does; closing by the program does not.
    if (event->spontaneous() && isVisible() && !ConfirmAbandon()) {
        event->ignore();
        return;
    }
    // The timer stops before the window deletes itself on close.
    m_timer1->stop();
    // The window frees itself once closed; the next OpenPayIn starts a fresh one.
    if (*m_services.payInWindow == this)
        *m_services.payInWindow = nullptr;
    QDialog::closeEvent(event);
}

void TFormPay_In::done(int result)
{
    // What the scripts found out belongs to this payment: one that is not stored
    // must not hand its client's name or variables to the next.
    if (result != QDialog::Accepted && m_scriptsRan) {
        m_services.globals.clientName.clear();
        m_services.scripts.Commands().ClearVariables();
    }
    // Reset on both outcomes, so the next payment starts with no scripts run.
    m_scriptsRan = false;
    QDialog::done(result);
}

// Copies the controls, the operator, the register and the current pay-type row into one record for
// storing. For a kIccPaySource payment, place and session come from the current
// workplace-conditions row when there is one.
PaymentEntry TFormPay_In::entry() const
{
    const OperInfo& oper = m_services.cashDesk.Oper();
    const WorkstationSettings& settings = m_services.settings.Settings();
    DbQuery& payTypes = m_services.payTypes;
    PaymentEntry e;
    e.mode = m_mode;
    e.payTypeCode = payTypes.value(QStringLiteral("code")).toInt();
    e.sendToDb = m_sendToDb;
    e.partialRefund = payTypes.value(QStringLiteral("partial_refund")).toInt();
    e.depart = settings.workPlaceDepart;
    e.wpNumber = settings.workPlaceNumber;
    e.operId = oper.operId;
    e.operName = oper.operName;
    e.operDt = oper.operDt;
    e.cashSection = oper.cashSection;
    e.clientType = clientTypeId();
    const RegisterIdentity cashRegister = m_services.cashDesk.Register();
    e.cashId = cashRegister.cashId;
    e.factoryNumber = cashRegister.factoryNumber;
    e.registrationNumber = cashRegister.registrationNumber;
    e.smenaNumber = m_services.cashDesk.ShiftNumber();
    e.phoneEnabled = m_phone->isEnabled();
    e.phone = m_phone->text();
    e.accountEnabled = m_account->isEnabled();
    e.account = m_account->text();
    e.attributeEnabled = m_attribute->isEnabled();
    e.attribute = m_attribute->text();
    e.paySource = paySourceId();
    if (e.paySource == kIccPaySource && m_zwpConditions.active() && m_zwpConditions.recNo() > 0) {
        e.place = DbGetInt(&m_zwpConditions, QStringLiteral("ip_data"));
        e.sessionId = DbGetInt(&m_zwpConditions, QStringLiteral("id_user"));
    }
    e.nominalId = Figures().nominalId;
    // A refund stores the nominal of the payment it refunds.
    if (m_refunded && m_mode != RefundMode::Payment && m_refunded->nominalId)
        e.nominalId = m_refunded->nominalId;
    e.listOpen = m_services.payments.IsOpen() && m_refunded.has_value();
    e.listShowsCurrentShift = m_services.payments.ShowsCurrentShift();
    e.refunded = m_refunded;
    return e;
}

// The written telegram row and any uncertain payment id carry over from one attempt to the next,
// so a retry continues from where the last attempt stopped.
bool TFormPay_In::PayProcess()
{
    m_services.cashDesk.CanAccess();
    PayInSubmit submit;
    submit.entry = entry();
    const PayFigures figures = Figures();
    submit.amount = {figures.code, figures.cost, figures.nds};
    submit.printCheckChecked = m_printCheck->isChecked();
    submit.useCash = m_services.settings.Settings().useCash;
    submit.debug = m_services.settings.Settings().debug != 0;
    submit.writtenTlgRow = m_writtenTlgRow;
    PaymentTransaction transaction(Ui(), m_services.connection, m_services.journal, m_services.logger,
                                   m_services.settings.Settings().iccDatabaseName);
    transaction.KeepUncertainPayment(m_uncertainPaymentId);
    PayInProcess process({transaction, m_services.cash, m_services.telegrams, m_services.payments, m_services.journal,
                          m_services.logger, m_services.globals, Ui()});
    const bool stored = process.PayProcess(std::move(submit));
    m_writtenTlgRow = process.writtenTlgRow();
    return stored;
}

void TFormPay_In::btnOKClick()
{
    const auto trace = [this](const QString& text) {
        if (m_services.logger)
            m_services.logger->Log(text);
    };
    trace(QStringLiteral("TFormPay_In::btnOKClick: Пользователь нажал выполнить печать чекa"));
    // The wait window is made once and reused on every press.
    if (!m_wait)
        m_wait = new TfrmWait(this);
    m_wait->show();
    const bool stored = PayProcess();
    m_wait->close();
    trace(QStringLiteral("TFormPay_In::btnOKClick: Завершение печати чека"));
    // A payment that was not stored keeps its window and what was typed: the
    // operator tries again once the cause (the server, a busy table) is gone.
    if (stored)
        accept();
}

} // namespace workstation
