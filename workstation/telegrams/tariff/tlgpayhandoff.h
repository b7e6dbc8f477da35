#pragma once

#include "workstation/telegrams/tariff/tlgtariff.h"

namespace workstation {

class PayInSeam;

// The price grid of the payment dialog: cut to its first row, then the tariff's rows.
void FillPayInPriceGrid(PayInSeam& payIn, const TariffResult& tariff);

// What the payment dialog gets of a telegram before it is shown.
struct PayInHandOff {
    QString cashNumber;
    bool sending = false;
    int tlgPayCode = 0;
    qint64 baseSum = 0;
    qint64 extraSum = 0;
    int clientType = 0;
};
// The base cost as the quantity of the telegram's payment type; the client type's
// tax bits when the dialog lists it, else the plain amount and tax.
void HandOffToPayIn(PayInSeam& payIn, const PayInHandOff& h);

} // namespace workstation
