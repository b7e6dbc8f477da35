/*
 * Builds the SQL text that stores a payment or refund, and a matching journal summary.
 * PaymentEntry::refundKind gives the pay_refund code both use. BuildPaymentInsert appends columns
 * one at a time. It takes client, source and attribute data from the refunded row when
 * refundFromList holds, or from the entry for a plain payment, and leaves most of them out for a
 * refund not taken from the list. Text taken from the entry goes through the supplied escape
 * function.
 */
#include "workstation/payments/paymentinsert.h"
#include "workstation/payments/paysource.h"

namespace workstation {

namespace {

constexpr int kFullRefund = 1;
constexpr int kPartialRefund = 2;

QString num(std::int64_t value)
{
    return QString::number(value);
}

QString quotedOrNull(const QString& field, const std::optional<QString>& value, const SqlEscape& escape)
{
    // An absent value writes SQL NULL unquoted; a present one is escaped and quoted.
    return value ? field + QStringLiteral("'") + escape(*value) + QStringLiteral("'") : field + QStringLiteral("NULL");
}

} // namespace

int PaymentEntry::refundKind() const
{
    switch (mode) {
    case RefundMode::Payment:
        return 0;
    case RefundMode::Partial:
        return kPartialRefund;
    case RefundMode::Full:
        break;
    }
    // A full refund counts as partial when the list is closed, or when the list shows another
    // shift and a partial amount is set; otherwise it is 1.
    if (!listOpen || (!listShowsCurrentShift && partialRefund != 0))
        return kPartialRefund;
    return kFullRefund;
}

QString BuildPaymentInsert(const PaymentEntry& e, int code, std::int64_t cost, std::int64_t nds, const SqlEscape& escape)
{
    QString s = QStringLiteral("insert into payments set  wp_depart =") + num(e.depart);
    s += QStringLiteral(",wp_number =") + num(e.wpNumber);
    s += QStringLiteral(",oper_id   =") + num(e.operId);
    // ext1_id is written only when sendToDb is 0 and is otherwise omitted.
    if (e.sendToDb == 0)
        s += QStringLiteral(",ext1_id   =0");
    s += QStringLiteral(",oper_name ='") + escape(e.operName);
    s += QStringLiteral("',oper_dt ='") + escape(e.operDt);
    s += QStringLiteral("',client_name ='") + escape(e.clientName);
    s += QStringLiteral("',client_type ='") + num(e.clientType);
    s += QStringLiteral("',cash_id = ' ") + num(e.cashId) + QStringLiteral("'");

    const bool fromList = e.refundFromList();
    // A refund from the list copies the refunded row's phone and account, NULL where it had none.
    // A refund not from the list sets neither column.
    if (fromList) {
        s += quotedOrNull(QStringLiteral(",client_phone ="), e.refunded->phone, escape);
        s += quotedOrNull(QStringLiteral(",client_account ="), e.refunded->account, escape);
    } else if (!e.isRefund()) {
        // A disabled or empty field stores NULL rather than an empty string.
        s += e.phoneEnabled && !e.phone.isEmpty() ? QStringLiteral(",client_phone ='") + escape(e.phone) + QStringLiteral("'")
                                                  : QStringLiteral(",client_phone =NULL");
        s += e.accountEnabled && !e.account.isEmpty()
            ? QStringLiteral(",client_account ='") + escape(e.account) + QStringLiteral("'")
            : QStringLiteral(",client_account = NULL");
    }
    s += QStringLiteral(",pay_code =") + num(code);
    if (fromList)
        s += QStringLiteral(",pay_source=") + num(e.refunded->paySource);
    else if (!e.isRefund())
        s += QStringLiteral(",pay_source=") + num(e.paySource);

    // Only Internet-centre payments carry the client's session and place, and other payments store
    // zeros. A refund not from the list omits both columns.
    if (fromList)
        s += QStringLiteral(",client_session_id =") + num(e.refunded->sessionId) + QStringLiteral(",client_wp_number = ")
            + num(e.refunded->wpNumber);
    else if (!e.isRefund() && e.paySource == kIccPaySource)
        s += QStringLiteral(",client_session_id =") + num(e.sessionId) + QStringLiteral(",client_wp_number=") + num(e.place);
    else if (!e.isRefund())
        s += QStringLiteral(",client_session_id = 0,client_wp_number=0");

    s += QStringLiteral(",pay_dt=now() ");
    s += QStringLiteral(",pay_cost =") + num(cost);
    s += QStringLiteral(",pay_nnds =") + num(nds);

    // Sources beyond the Internet-centre one prefix the attribute with BANK=1;, and that prefix
    // alone is stored when no attribute field is enabled.
    const QString bank = e.paySource > kIccPaySource ? QStringLiteral("BANK=1;") : QString();
    switch (e.mode) {
    case RefundMode::Payment:
        s += e.attributeEnabled ? QStringLiteral(",pay_attribute='") + escape(bank + e.attribute) + QStringLiteral("'")
            : bank.isEmpty()    ? QStringLiteral(",pay_attribute=NULL")
                                : QStringLiteral(",pay_attribute='") + bank + QStringLiteral("'");
        break;
    case RefundMode::Full:
        // A full refund not from the list writes no pay_attribute.
        if (fromList)
            s += quotedOrNull(QStringLiteral(",pay_attribute="), e.refunded->attribute, escape);
        break;
    case RefundMode::Partial:
        // A partial refund always stores the typed attribute, even an empty one.
        s += QStringLiteral(",pay_attribute='") + escape(e.attribute) + QStringLiteral("'");
        break;
    }
    s += QStringLiteral(",cash_section=") + num(e.cashSection);
    s += QStringLiteral(",pay_refund=") + num(e.refundKind());
    // id_parent_refund links a refund to the refunded row; a refund not from the list leaves it
    // out.
    if (fromList)
        s += QStringLiteral(",id_parent_refund='") + num(e.refunded->id) + QStringLiteral("'");
    else if (!e.isRefund())
        s += QStringLiteral(",id_parent_refund=0");
    // -1: the receipt is still to be printed; a zero payment never waits for one.
    s += cost != 0 ? QStringLiteral(",pay_source_number= -1") : QStringLiteral(",pay_source_number= 0, cash_dt=now()");
    // nominal_id is added only when the entry has one.
    if (e.nominalId)
        s += QStringLiteral(",nominal_id= ") + num(*e.nominalId);
    s += QStringLiteral(",cash_factory_num=") + num(e.factoryNumber);
    s += QStringLiteral(",cash_registr_num=") + num(e.registrationNumber);
    s += QStringLiteral(",smena_number=") + num(e.smenaNumber);
    return s;
}

QString PaymentSummary(const PaymentEntry& e, std::int64_t cost, std::int64_t nds)
{
    // The refunded branch is used only when a refunded row exists, so a refund without one prints
    // the entry's own phone, account and attribute. Absent values print as empty.
    const bool refund = e.isRefund() && e.refunded.has_value();
    QString s = QStringLiteral("oper_id   ") + num(e.operId) + QStringLiteral("  oper_name ") + e.operName
        + QStringLiteral("  oper_dt   ") + e.operDt + QStringLiteral("  client    ") + num(e.clientType)
        + QStringLiteral("  code      ") + num(e.payTypeCode) + QStringLiteral("  ");
    if (refund)
        s += QStringLiteral("phone     ") + e.refunded->phone.value_or(QString()) + QStringLiteral("  account   ")
            + e.refunded->account.value_or(QString()) + QStringLiteral(" ");
    else
        s += QStringLiteral("phone     ") + e.phone + QStringLiteral("  account   ") + e.account + QStringLiteral("  ");
    s += QStringLiteral("pay_source  ") + num(e.paySource) + QStringLiteral(" ");
    if (refund)
        s += QStringLiteral("client_session_id  ") + num(e.refunded->sessionId) + QStringLiteral(" client_wp_number   ")
            + num(e.refunded->wpNumber) + QStringLiteral(" ");
    else if (e.paySource == kIccPaySource)
        s += QStringLiteral("client_session_id  ") + num(e.sessionId) + QStringLiteral(" client_wp_number   ") + num(e.place)
            + QStringLiteral(" ");
    else
        s += QStringLiteral("client_session_id  0 client_wp_number   0 ");
    s += QStringLiteral("pay_cost  ") + num(cost) + QStringLiteral(" pay_nnds  ") + num(nds) + QStringLiteral(" ");
    s += QStringLiteral("pay_attribute  ") + (refund ? e.refunded->attribute.value_or(QString()) : e.attribute)
        + QStringLiteral(" ");
    s += QStringLiteral("cash_section   ") + num(e.cashSection) + QStringLiteral(" ");
    s += QStringLiteral("pay_refund     ") + num(e.refundKind()) + QStringLiteral(" ");
    // Payments print 0 here, matching the insert's id_parent_refund.
    s += QStringLiteral("id_parent_refund  ") + num(refund ? e.refunded->id : 0) + QStringLiteral(" ");
    return s;
}

} // namespace workstation
