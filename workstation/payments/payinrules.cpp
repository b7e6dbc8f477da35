/*
 * Holds the pure decision rules of the payment window: whether "Выполнить" is enabled and why not,
 * whether a refund stays within its limit, the change owed, and small text and selection helpers.
 * None of them keeps state; each reads only its arguments and returns a value for the window to
 * apply.
 */
#include "workstation/payments/payinrules.h"

#include "workstation/core/money/moneytext.h"
#include "workstation/payments/paysource.h"

#include <algorithm>
#include <cstdlib>

namespace workstation {

namespace {
constexpr int kTelegramWithoutPayment = 1;
// A payment from an Internet-centre balance leaves at least one rouble on it.
constexpr std::int64_t kIccReserve = 100;
} // namespace

PayInDecision PayInEnableOK(const PayInControls& c)
{
    // A telegram saved without payment needs nothing else checked.
    if (c.payOrigin == kTelegramWithoutPayment)
        return {true, {}};
    const bool phoneOk = !c.phoneEnabled || c.phoneLength >= c.phoneMaxLength;
    const bool accountOk = !c.accountEnabled || !c.accountEmpty;
    const bool attributeOk = !c.attributeEnabled || !c.hasPriceList || c.attributeValid;
    const bool costOk = c.directCost >= 0 && c.costProblem.isEmpty();
    const bool icc = c.paySource == kIccPaySource;
    QString cashReason;
    // Cash is checked only when the edit was changed while enabled, or always for the
    // Internet-centre source. That balance must cover the sum plus the reserve, so paying 5000
    // needs at least 5100 kopecks.
    if ((c.cashEditEnabled && c.cashEdited) || icc) {
        // Cleared cash counts as none given; any other text must be an amount.
        if (c.cashProblem != AmountProblem::None && c.cashProblem != AmountProblem::Empty)
            cashReason = AmountProblemText(QStringLiteral("Наличные"), c.cashProblem);
        else if (c.cashGiven < c.toPay + (icc ? kIccReserve : 0))
            cashReason = icc ? QStringLiteral("Баланс места: нужна сумма к оплате и ещё ") + formatRoubles(kIccReserve)
                             : QStringLiteral("Наличные: меньше суммы к оплате");
    }
    // With both fields enabled either one is enough; with one enabled, that one must pass; with
    // neither, identity holds. Phone enabled with a maximum of 10, 9 digits typed and the account
    // disabled gives "Телефон: нужно цифр 10".
    const bool identityOk
        = (phoneOk && c.phoneEnabled) || (accountOk && c.accountEnabled) || (!c.phoneEnabled && !c.accountEnabled);
    PayInDecision decision;
    decision.enabled = identityOk && attributeOk && costOk && cashReason.isEmpty() && c.refundLimitOk && c.clientChosen;
    // The first thing to mend, in the window's order.
    if (decision.enabled)
        return decision;
    // Reasons follow the order of the checks, so a cost problem, which also makes costOk false, is
    // shown instead of the negative-cost text.
    if (!identityOk)
        decision.reason = c.phoneEnabled && c.accountEnabled ? QStringLiteral("Телефон или лицевой счет: не заполнены")
            : c.phoneEnabled ? QStringLiteral("Телефон: нужно цифр %1").arg(c.phoneMaxLength)
                             : QStringLiteral("Лицевой счет: не заполнен");
    else if (!attributeOk)
        decision.reason
            = (c.attributeName.isEmpty() ? kUnnamedAttribute : c.attributeName) + QStringLiteral(": не заполнено или неверно");
    else if (!c.costProblem.isEmpty())
        decision.reason = c.costProblem;
    else if (!costOk)
        decision.reason = QStringLiteral("Стоимость: меньше нуля");
    else if (!cashReason.isEmpty())
        decision.reason = cashReason;
    else if (!c.refundLimitOk)
        decision.reason = QStringLiteral("Возврат: больше суммы платежа");
    else
        decision.reason = QStringLiteral("Клиент: не выбран");
    return decision;
}

bool PayInRefundLimitOk(bool clientsOpen, RefundMode mode, bool listOpen, std::int64_t refundedCost,
                        std::int64_t costAfterDiscount)
{
    if (!clientsOpen)
        return true;
    // Outside a plain payment, the list must be open and the refunded amount, taken as absolute,
    // must be at least the discounted cost. Refunded -300 against cost 500 fails.
    if (mode != RefundMode::Payment && (!listOpen || std::llabs(refundedCost) < costAfterDiscount))
        return false;
    return true;
}

CashChange PayInChange(const QString& cashText, std::int64_t toPay)
{
    CashChange result;
    const AmountReading cash = ReadAmount(cashText);
    result.given = cash.kopecks;
    result.problem = cash.problem;
    // Change never goes negative: 10000 given against 7550 is 2450, and 5000 given is 0.
    result.change = result.given < toPay ? 0 : result.given - toPay;
    return result;
}

std::optional<QString> AttributeWithoutFirstQuote(const QString& text)
{
    // Double quotes are searched for in the whole text first, so a'b"c becomes a'bc.
    for (const QChar quote : {QChar(u'"'), QChar(u'\'')}) {
        const int at = text.indexOf(quote);
        if (at >= 0)
            return QString(text).remove(at, 1);
    }
    return std::nullopt;
}

QString RemoveChars(const QString& text, const QString& chars)
{
    // Trimming comes before removal, so removing "a" from "a b" leaves " b" with its blank.
    QString result = text.trimmed();
    for (const QChar c : chars)
        result.remove(c);
    return result;
}

int PreselectedPaySource(const std::vector<int>& ids)
{
    const auto icc = std::find(ids.begin(), ids.end(), kIccPaySource);
    // The Internet-centre source found at index 0, or missing, both give row 0.
    if (icc != ids.end() && icc != ids.begin())
        return int(icc - ids.begin());
    return 0;
}

} // namespace workstation
