/*
 * Decides which pop-up actions a payments-list row allows, builds one composite check from several
 * selected rows, and forms the single-check request and the manual check-number update.
 * EnablePopupItems reads only a row and its pay type's refund bits. BuildCompositeCheck checks
 * every row before it forms any request, so a rejected selection yields no requests.
 * ConfirmationText then adds the count and sum to the list text that BuildCompositeCheck built.
 */
#include "workstation/payments/payrowactions.h"

#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/payments/paymentslistsql.h"

namespace workstation {

PopupEnabling EnablePopupItems(const PayRow& row, const PayTypeRefunds& type, bool useCash, bool oneRow)
{
    // Below zero: no check number yet, whether still to be asked for or awaited.
    const bool printed = row.paySourceNumber >= 0;
    const bool isRefund = row.payRefund != 0;
    // A refund is offered only for a printed, known-type, non-refund row that has not been
    // refunded yet (idChildRefund 0), costs at least one kopeck, and is the only row selected.
    const bool refundable = printed && type.known && !isRefund && row.idChildRefund == 0 && row.cost >= 1 && oneRow;
    PopupEnabling e;
    e.printCheck = !printed && useCash;
    e.fullRefund = refundable && type.fullRefund == 1;
    // partialRefund holds refund & 2, so it is compared with 2 and not 1: a type with refund 3 has
    // fullRefund 1 and partialRefund 2, and both items are enabled.
    e.partialRefund = refundable && type.partialRefund == 2;
    // Only an unprinted cash-source row (paySource 1) can take a typed check number; while the
    // cash register is used, it also needs cashGet 1.
    e.enterCheckNumber = !printed && row.paySource == 1 && (!useCash || row.cashGet == 1) && oneRow;
    return e;
}

QString CompositeCheck::ConfirmationText(int rowCount) const
{
    return listText + QStringLiteral("\n-----------------\nИтого позиций ") + QString::number(rowCount)
        + QStringLiteral(" на сумму ") + formatRoubles(sum);
}

CompositeCheck BuildCompositeCheck(const std::vector<PayRow>& rows)
{
    CompositeCheck check;
    check.journal = QStringLiteral("Печать составного чека платежей");
    int session = -1;
    // Each failure appends its reason to the journal text and clears the list and sum, so a
    // rejected check carries no partial content; ok stays false.
    const auto fail = [&check](const QString& journal, const QString& message) {
        check.journal += journal;
        check.message = message;
        check.listText.clear();
        check.sum = 0;
        return check;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const PayRow& row = rows[i];
        // The first row fixes the session, and every later row must match it.
        if (session < 0)
            session = row.sessionId;
        if (!row.idReadable || row.id == 0)
            return fail(QStringLiteral(" Ошибка определения ID платежа"), QStringLiteral("Ошибка определения ID платежа"));
        if (row.sessionId != session)
            return fail(QStringLiteral("Смешение чеков из разных сеансов"), QStringLiteral("Смешение чеков из разных сеансов"));
        if (row.payCode == 0)
            return fail(QStringLiteral("В списке присутствует аванс"), QStringLiteral("В списке присутствует аванс"));
        if (row.payRefund > 0)
            return fail(QStringLiteral("В списке присутствует возврат"), QStringLiteral("В списке присутствуют возвраты"));
        // A check number of 0 or more means the check is already printed.
        if (row.paySourceNumber >= 0)
            return fail(QStringLiteral("В списке напечатанный чек"), QStringLiteral("В списке напечатанный чек"));

        check.journal += QStringLiteral(" ID= ") + QString::number(row.id) + QStringLiteral(" name=") + row.name;
        if (i > 0)
            check.listText += QStringLiteral("\r\n");
        check.listText += QString::number(i + 1) + QStringLiteral(".  ") + row.name + QStringLiteral("  Цена=")
            + formatRoubles(row.cost) + QStringLiteral("  Атриб=") + row.attrib;
        if (!row.phone.isEmpty())
            check.listText += QStringLiteral("  Тел=") + row.phone;
        if (!row.account.isEmpty())
            check.listText += QStringLiteral("  Счет=") + row.account;
        if (row.wpNumber != 0)
            check.listText += QStringLiteral("  Место=") + QString::number(row.wpNumber);
        if (row.sessionId != 0)
            check.listText += QStringLiteral("  Сеанс=") + row.sessionText;
        check.sum += row.cost;
    }
    // This loop runs only after every row passed. It starts a new request every kMaxIds rows; with
    // eight per request, 10 rows give requests of 8 and 2 ids. An empty selection gives ok with no
    // requests and sum 0.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i % CHECK_REQUEST::kMaxIds == 0) {
            CHECK_REQUEST request;
            request.source = kCheckSourceModule;
            request.target = kCheckTargetModule;
            request.command = receiptcmd::kPrintCheck;
            check.requests.push_back(request);
        }
        CHECK_REQUEST& request = check.requests.back();
        // The post-increment writes the id into the next free slot and leaves count equal to the
        // ids stored.
        request.ids[size_t(request.count++)] = rows[i].id;
    }
    check.ok = true;
    return check;
}

CHECK_REQUEST SingleCheckRequest(int paymentId, bool refund)
{
    CHECK_REQUEST request;
    request.source = kCheckSourceModule;
    request.target = kCheckTargetModule;
    request.command = refund ? receiptcmd::kPrintRefund : receiptcmd::kPrintCheck;
    request.count = 1;
    request.ids[0] = paymentId;
    return request;
}

QString CheckNumberUpdateSql(const QString& databaseName, int checkNumber, int paymentId, bool useCash)
{
    // The update touches the row only while it is still unprinted and cash-source. With the
    // register in use, it also needs cash_get=1; otherwise cash_get may be 0 or 1. A row that no
    // longer matches is left as it is.
    return QStringLiteral("UPDATE ") + quoteIdentifier(databaseName)
        + QStringLiteral(".payments  SET cash_get = 2,  pay_source_number = ") + QString::number(checkNumber)
        + QStringLiteral(", cash_dt = now() WHERE  pay_source_number<0 AND pay_source = 1 AND id = ") + QString::number(paymentId)
        + (useCash ? QStringLiteral(" and cash_get=1 ") : QStringLiteral(" and (cash_get=0 or cash_get=1) "));
}

} // namespace workstation
