#pragma once

#include "workstation/core/money/moneytext.h"
#include "workstation/payments/paydatalist.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace workstation {

// The attribute's name where the pay type gives none.
inline const QString kUnnamedAttribute = QStringLiteral("Данные");

// What "Выполнить" depends on, read from the payment window's controls.
struct PayInControls {
    int payOrigin = 0;
    bool phoneEnabled = false;
    int phoneLength = 0; // typed characters
    int phoneMaxLength = 0;
    bool accountEnabled = false;
    bool accountEmpty = true;
    bool attributeEnabled = false;
    bool hasPriceList = false;
    bool attributeValid = false;
    QString attributeName; // the attribute field's label ("Листов")
    std::int64_t directCost = 0;
    bool cashEditEnabled = true;
    bool cashEdited = false;
    int paySource = 1;
    AmountProblem cashProblem = AmountProblem::None; // why the cash edit's text is refused
    std::int64_t cashGiven = 0;
    std::int64_t toPay = 0;
    bool refundLimitOk = true;
    bool clientChosen = true;
    QString costProblem; // the price list's reason not to charge; empty when none
};

// TFormPay_In::CheckEnableOK's decision, with the reason the window shows whenever
// "Выполнить" is disabled.
struct PayInDecision {
    bool enabled = false;
    QString reason;
};
PayInDecision PayInEnableOK(const PayInControls& controls);

// TFormPay_In::RefundLimitOk's decision: a refund may not exceed the refunded cost.
bool PayInRefundLimitOk(bool clientsOpen, RefundMode mode, bool listOpen, std::int64_t refundedCost,
                        std::int64_t costAfterDiscount);

// The cash and change of TFormPay_In::UpdateChange, in kopecks. Cash is read by
// the rule of every amount; text that is refused gives nothing and says why.
struct CashChange {
    std::int64_t given = 0;
    std::int64_t change = 0;
    AmountProblem problem = AmountProblem::None;
};
CashChange PayInChange(const QString& cashText, std::int64_t toPay);

// The attribute without its first double quote, or else its first apostrophe;
// nothing when it has neither.
std::optional<QString> AttributeWithoutFirstQuote(const QString& text);

// Trims, then deletes every occurrence of `chars`' characters.
QString RemoveChars(const QString& text, const QString& chars);

// The pay source preselected among the rows' ids: source 2 when it is there and not
// first, else the first row.
int PreselectedPaySource(const std::vector<int>& ids);

} // namespace workstation
