/*
 * Hands a priced telegram to the payment dialog. FillPayInPriceGrid keeps only the grid's first
 * row and appends the tariff's rows. HandOffToPayIn does nothing without a dialog; otherwise it
 * sets the dialog's fields and checks OK last.
 */
#include "workstation/telegrams/tariff/tlgpayhandoff.h"

#include "workstation/core/ports/payinseam.h"

namespace workstation {

void FillPayInPriceGrid(PayInSeam& payIn, const TariffResult& tariff)
{
    payIn.TrimPriceGridToFirstRow();
    for (const auto& [label, value] : tariff.gridRows)
        payIn.AddPriceRow(label, value);
}

void HandOffToPayIn(PayInSeam& payIn, const PayInHandOff& h)
{
    if (!payIn.DialogExists())
        return;
    payIn.SetAttribute(h.cashNumber);
    payIn.SetCaption(h.sending ? QStringLiteral("Отправка телеграммы") : QStringLiteral("Сохранение телеграммы в базе данных"));
    if (payIn.HasPriceList())
        payIn.SetCount(h.tlgPayCode, h.baseSum);
    // A client type the dialog does not list gets the plain amount and tax instead of tax bits.
    if (const auto significance = payIn.ClientSignificance(h.clientType)) {
        if (payIn.HasPriceList())
            payIn.SetNdsFlag(*significance);
    } else {
        payIn.SetPlainAmount(h.baseSum);
        payIn.SetPlainTax(h.extraSum);
    }
    payIn.SelectClient(h.clientType);
    payIn.CheckEnableOK();
}

} // namespace workstation
