/*
 * Adapts the payment-in seam to the payment entry window. Each call fetches the services from the
 * source and finds the current window through them, so a call made while no window is open does
 * nothing or reports false. The plain amount and tax are kept here and sent together, because the
 * window takes both at once. ShowModal runs the window through the modal runner, then closes and
 * frees it. SendCheck unpacks a raw request packet into fields for the cash service.
 */
#include "workstation/payments/widgets/formpayinseam.h"

#include "workstation/core/services/startupsettings.h"
#include "workstation/core/shiftchoice/widgets/tfselectothersmena.h"
#include "workstation/payments/checkrequest.h"
#include "workstation/payments/paydatalist.h"
#include "workstation/payments/payinprocess.h"
#include "workstation/payments/tcash.h"
#include "workstation/payments/widgets/tformpayin.h"

#include <QComboBox>
#include <QTableWidget>
#include <QtEndian>

namespace workstation {

namespace {

// Byte offsets of the id count and of the first id in the check packet; the ids follow four bytes
// apart.
constexpr int kCountOffset = 20;
constexpr int kFirstIdOffset = 24;

// Reads a little-endian 32-bit integer; a field running past the packet's end reads as 0, e.g.
// offset 24 in a 26-byte packet.
qint32 intAt(const QByteArray& bytes, int offset)
{
    if (offset + 4 > bytes.size())
        return 0;
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

} // namespace

FormPayInSeam::FormPayInSeam(ServicesSource services, ModalRunner runModal)
    : m_services(std::move(services))
    , m_runModal(std::move(runModal))
{
    // Without a runner the window is run with exec, and only an Accepted result counts as stored.
    if (!m_runModal)
        m_runModal = [](TFormPay_In& form) { return form.exec() == QDialog::Accepted; };
}

TFormPay_In* FormPayInSeam::form() const
{
    return m_services ? PayInWindowOf(m_services()) : nullptr;
}

void FormPayInSeam::OpenPayIn(int refundMode, int origin)
{
    // A new payment starts with no plain amount or tax carried over from the previous one.
    m_plainAmount = 0;
    m_plainTax = 0;
    TFormPay_In::OpenPayIn(m_services(), m_owner, refundMode, origin);
}

void FormPayInSeam::OpenPayInForListRow(int origin)
{
    OpenPayIn(0, origin);
    // The flag is raised after the window opens, on the handoff of freshly fetched services.
    m_services().globals.handoff->PayFromTlgList = true;
}

std::optional<PayInSeam::OtherShift> FormPayInSeam::SelectOtherSmena(platform::UiService& ui, bool tlgFlag, bool autoChoice)
{
    const PaymentEntryServices services = m_services();
    OtherShiftChoice choice;
    // The telegram flag picks which kind of other shift is offered; a cancelled or failed choice
    // gives nullopt.
    if (!workstation::SelectOtherSmena(m_owner, ui, services.connection, services.settings.Settings(),
                                       tlgFlag ? kOtherShiftOfTelegrams : kOtherShiftOfPayments, autoChoice, services.otherShift,
                                       choice))
        return std::nullopt;
    return OtherShift{choice.number, choice.dateKey, choice.displayDate, choice.operName};
}

bool FormPayInSeam::DialogExists() const
{
    return form() != nullptr;
}

void FormPayInSeam::AddPriceRow(const QString& label, const QString& value)
{
    if (TFormPay_In* f = form())
        f->AddPriceRow(label, value);
}

void FormPayInSeam::TrimPriceGridToFirstRow()
{
    // The payment window's grid has no fixed first row: every row is the tariff's
    // and is written afresh, so none may stay (it would show twice).
    if (TFormPay_In* f = form())
        f->ClearPriceRows();
}

void FormPayInSeam::SetAttribute(const QString& text)
{
    if (TFormPay_In* f = form())
        f->SetAttribute(text);
}

void FormPayInSeam::CheckEnableOK()
{
    if (TFormPay_In* f = form())
        f->CheckEnableOK();
}

bool FormPayInSeam::HasPriceList() const
{
    const TFormPay_In* f = form();
    return f && f->PriceList();
}

bool FormPayInSeam::SetCount(int payTypeCode, qint64 quantity)
{
    const TFormPay_In* f = form();
    // False when there is no window, no price list, or the list refuses the count.
    return f && f->PriceList() && f->PriceList()->SetCount(payTypeCode, quantity);
}

void FormPayInSeam::SetNdsFlag(int significance)
{
    if (const TFormPay_In* f = form(); f && f->PriceList())
        f->PriceList()->SetNdsFlag(significance);
}

std::optional<int> FormPayInSeam::ClientSignificance(int clientTypeId) const
{
    const TFormPay_In* f = form();
    return f ? f->ClientSignificanceOf(clientTypeId) : std::nullopt;
}

void FormPayInSeam::SelectClient(int clientTypeId)
{
    // findData gives -1 for an unknown client type, which leaves the combo with no selection.
    if (TFormPay_In* f = form())
        f->Client()->setCurrentIndex(f->Client()->findData(clientTypeId));
}

void FormPayInSeam::SetPlainAmount(qint64 kopecks)
{
    m_plainAmount = kopecks;
    // Sent with the stored tax, so amount 15000 then tax 2500 sends 15000/0 and then 15000/2500.
    if (TFormPay_In* f = form())
        f->SetDirectAmount(0, m_plainAmount, m_plainTax);
}

void FormPayInSeam::SetPlainTax(qint64 kopecks)
{
    m_plainTax = kopecks;
    if (TFormPay_In* f = form())
        f->SetDirectAmount(0, m_plainAmount, m_plainTax);
}

void FormPayInSeam::SetCaption(const QString& caption)
{
    if (TFormPay_In* f = form())
        f->setWindowTitle(caption);
}

bool FormPayInSeam::ShowModal()
{
    // Guarded, because the runner may end with the window already freed.
    QPointer<TFormPay_In> f = form();
    if (!f)
        return false;
    const bool stored = m_runModal(*f);
    // Closing frees the window; one that was only run, not shown, goes too.
    if (f) {
        f->close();
        f->deleteLater();
    }
    return stored;
}

int FormPayInSeam::LastPaymentId() const
{
    return m_services().globals.LastPaymentId;
}

void FormPayInSeam::SendCheck(const QString& caption, int waitingTime, const QByteArray& packet)
{
    CHECK_REQUEST request;
    request.source = intAt(packet, 0);
    request.target = intAt(packet, 4);
    request.command = intAt(packet, 8);
    request.count = intAt(packet, kCountOffset);
    // Every one of the kMaxIds slots is read, whatever the count says; slots beyond the packet's
    // end become 0.
    for (int i = 0; i < CHECK_REQUEST::kMaxIds; ++i)
        request.ids[std::size_t(i)] = intAt(packet, kFirstIdOffset + 4 * i);
    m_services().cash.SendCheck(caption, waitingTime, int(packet.size()), request);
}

} // namespace workstation
