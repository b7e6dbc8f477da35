#include "workstation/payments/widgets/barcodepayments.h"

#include "platform/uiservice.h"
#include "workstation/core/barcode/barcodetool.h"
#include "workstation/core/forms/formservices.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/modulescripts/subscribercard.h"
#include "workstation/core/modulescripts/widgets/controlvariables.h"
#include "workstation/core/modulescripts/widgets/tfrmfullinfo.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/barcodereading.h"
#include "workstation/payments/widgets/tformpayin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace workstation {

namespace {

constexpr int kBalanceColumn = 3;
constexpr int kCheckWithDetails = 1;
constexpr int kPlainCheck = 2;
const QString kIsStart = QStringLiteral("ISSTART");
// A bill's barcode is a few dozen characters; more is a scanner sending garbage.
constexpr qsizetype kLongestBarcode = 128;

// Control characters from the line shown as '?', so the journal shows what came.
QString shownReading(const QString& reading)
{
    QString shown = reading;
    for (QChar& c : shown) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            c = u'?';
    }
    return shown;
}

} // namespace

BarcodePayments::BarcodePayments(const PaymentEntryServices& services, BarcodeServices barcode, bool dialogs, QWidget* owner)
    : QObject(owner)
    , m_services(services)
    , m_barcode(std::move(barcode))
    , m_dialogs(dialogs)
    , m_owner(owner)
{
    for (QTimer* timer : {&m_tBarCode, &m_tGetResult}) {
        timer->setInterval(kTimerMs);
        timer->setSingleShot(true);
    }
    m_tBarCode.setObjectName(QStringLiteral("tBarCode"));
    m_tGetResult.setObjectName(QStringLiteral("tGetResult"));
    connect(&m_tBarCode, &QTimer::timeout, this, [this] { tBarCodeTimer(); });
    connect(&m_tGetResult, &QTimer::timeout, this, [this] { tGetResultTimer(); });

    const BarcodeSettings& s = m_services.settings.Settings().barcode;
    m_tool = std::make_unique<Tool>(s.port, true, platform::SerialLine{s.baud, s.bits, s.parity, s.stopBits}, s.bufferSize,
                                    s.timeOut, s.device);
    m_tool->OnReading = [this] { OnBarcodeReading(m_tool->Reading()); };
    m_tool->OnStatus = [this] { OnBarcodePortStatus(m_tool->Status()); };
    if (s.enabled != 0)
        m_tool->Resume();
}

BarcodePayments::~BarcodePayments()
{
    m_tool.reset();
}

void BarcodePayments::message(const QString& text)
{
    m_services.journal.Record(kRecordMessage, text);
}

void BarcodePayments::OnBarcodeReading(const QString& reading)
{
    if (reading.size() > kLongestBarcode) {
        message(QStringLiteral("BarCode считал не штрихкод (%1 символов): ").arg(reading.size())
                + shownReading(reading.left(kLongestBarcode)) + QStringLiteral("…"));
        return;
    }
    message(QStringLiteral("BarCode считал : ") + shownReading(reading));
    const BarcodeFields fields = SplitBarcodeReading(reading);
    m_account = fields.account;
    // Two characters that are no number end the reading here.
    if (!fields.vendor)
        return;
    m_vendor = *fields.vendor;
    if (!IsDigitString(m_account)) {
        message(QStringLiteral("BarCode считал не лицевой счет: ") + m_account);
        return;
    }
    if (BarcodeChecksumFails(reading.trimmed())) {
        const QString text = QStringLiteral("Контрольная сумма не соответствует считанному штихкоду!");
        message(text);
        m_services.forms.ui.showMessage(QString(), text);
        return;
    }
    // A reading while one is pending only updates the account the step will use.
    if (m_pending)
        return;
    m_tBarCode.start();
    m_pending = true;
}

void BarcodePayments::OnBarcodePortStatus(const QString& status)
{
    message(status.isEmpty() ? QStringLiteral("BarCode: COM порт успешно проинициализирован!")
                             : QStringLiteral("BarCode: ") + status);
}

void BarcodePayments::tBarCodeTimer()
{
    m_tBarCode.stop();
    const auto scripts = m_barcode.scripts.lock();
    if (scripts)
        scripts->ClearVariables();
    if (m_services.settings.Settings().debug != 0)
        message(QStringLiteral("BarCode: ") + m_account);

    if (TFormPay_In* form = PayInWindowOf(m_services)) {
        // Typed as the operator would: the field's own change handling runs.
        form->Account()->setText(m_account);
        form->Account()->setFocus();
        m_pending = false;
        return;
    }
    // The card script learns whether the bill is of the vendor the card keeps apart.
    const QString isStart = m_vendor == subscribercard::kHiddenVendor ? QStringLiteral("0") : QStringLiteral("1");
    if (scripts) {
        QLineEdit account;
        account.setObjectName(QStringLiteral("Account"));
        account.setText(m_account);
        ControlToVariable(&account, *scripts);
        scripts->SetVariable(kIsStart, isStart);
        scripts->RunScript(kCardScript);
    }
    message(QStringLiteral("BARVendor: ") + QString::number(m_vendor) + QStringLiteral(" variables[ISSTART]=")
            + (scripts ? scripts->Variable(kIsStart) : isStart));
    // A script that showed no wait leaves no result step to come: the scanner stays free.
    if (!m_tGetResult.isActive())
        m_pending = false;
}

void BarcodePayments::tGetResultTimer()
{
    m_tGetResult.stop();
    const auto card = m_barcode.card.lock();
    if (card)
        card->Create(nullptr);
    // Whatever the step does, even when a statement throws, the scanner is free after it.
    struct ClearPending {
        bool& pending;
        ~ClearPending() { pending = false; }
    } clearPending{m_pending};
    if (m_services.settings.Settings().barcode.enabled == 0 || PayInWindowOf(m_services) || !card || !card->Card())
        return;
    payCardVendors();
}

void BarcodePayments::payCardVendors()
{
    const auto cardWindow = m_barcode.card.lock();
    TfrmFullInfo* card = cardWindow->Card();
    // The payment window is never shown: it pays and goes, also when a statement throws.
    struct CloseForm {
        QPointer<TFormPay_In> form;
        ~CloseForm()
        {
            if (form)
                form->close();
        }
    } window{TFormPay_In::OpenPayIn(m_services, m_owner, 0, 0)};
    TFormPay_In* form = window.form;
    if (!form || !m_dialogs || card->exec() != QDialog::Accepted)
        return;
    // The card let through nothing but an amount.
    const std::int64_t cash = ReadAmount(card->AbonCash()->text()).kopecks;
    const int count = card->Count();
    std::vector<std::int64_t> balances;
    for (int i = 0; i < count; ++i)
        balances.push_back(MoneyTextToKopecks(card->Cell(kBalanceColumn, i + 1)).value_or(0));
    const std::vector<std::int64_t> amounts = SplitOverVendors(cash, balances);

    form->Account()->setText(card->Account()->text());
    form->Account()->setEnabled(true);
    form->edNal()->setText(card->AbonCash()->text());
    form->CB_PrintCheck()->setChecked(false);
    // The card's client type when the pay type takes it; else the window's own
    // choice, as a payment the operator enters: a key no client type names would
    // make the payment one that cannot be refunded.
    const QString cardType = card->Type()->text();
    const int typeIndex = form->Client()->findData(ClientTypeIdByName(m_services.connection, cardType));
    if (typeIndex >= 0)
        form->Client()->setCurrentIndex(typeIndex);
    if (form->Client()->currentIndex() < 0) {
        const QString text = QStringLiteral("Карточка абонента не оплачена: нет типа клиента для вида платежа");
        message(text);
        m_services.forms.ui.showMessage(QString(), text);
        return;
    }
    if (typeIndex < 0)
        message(QStringLiteral("Тип клиента карточки «%1» не найден: платеж записан с типом «%2»")
                    .arg(cardType, form->Client()->currentText()));
    form->FreePriceList();
    for (int pos = 0; pos < count && window.form; ++pos) {
        form->CB_PrintCheck()->setChecked(card->PrintCheck()->isChecked());
        const int payCode = card->PayCode(pos);
        if (amounts[size_t(pos)] > 0) {
            form->SetDirectAmount(payCode, amounts[size_t(pos)], 0);
            SetCheckType(m_services.connection, kCheckWithDetails, payCode);
            form->PayProcess();
        }
        SetCheckType(m_services.connection, kPlainCheck, payCode);
    }
}

} // namespace workstation
