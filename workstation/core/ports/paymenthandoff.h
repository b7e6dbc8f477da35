#pragma once

#include <QtGlobal>

namespace workstation {

// What a telegram hands to the payment window and gets back. The core owns the one
// object (CoreServices::handoff); the telegram and payment subsystems reach it
// through the services they are built with, never through process-wide variables.
struct PaymentHandoff {
    // Id of the telegram row being paid.
    int PayTlgId = 0;
    // Pay code of telegram payments, from `tlg_workplace`.`tlg_pay_type_code`.
    int TlgPayTypeCode = 0;
    // A telegram list row pays: no entry-form row is stored or linked.
    bool PayFromTlgList = false;
    // The per-word cost of the last tariff reckoning, shown as "Такса" by a later minimum row.
    qint64 lastPerWordCost = 0;
};

} // namespace workstation
