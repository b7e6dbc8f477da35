#include "workstation/telegrams/list/tlglist.h"

#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/services/tlgsql.h"

namespace workstation {

namespace {

constexpr int kShiftDateLength = 8;

} // namespace

TlgShift CurrentTlgShift(int operId, const QString& operDt, const QString& operName)
{
    return TlgShift{operId, operDt.left(kShiftDateLength), QString(), operName};
}

QString TlgListCaption(const TlgShift& shown, const TlgShift& current)
{
    if (shown.operId == current.operId && shown.date == current.date)
        return QStringLiteral("Просмотр телеграмм за текущую смену");
    return QStringLiteral("Просмотр телеграмм за ") + shown.displayDate + QStringLiteral(", оператор ") + shown.operName;
}

QString TlgListSql(const TlgShift& shift, const TlgListFilter& filter)
{
    const auto db = SqlIdentifier(filter.mainDatabase);
    if (!db || shift.date.size() != kShiftDateLength || !IsDigitsOnly(shift.date))
        return QString();
    QString sql = QStringLiteral("select tlg.* ,date_format(tlg.datetime,'%d.%m.%Y %H:%i:%s') as date_time_full,"
                                 "date_format(tlg.datetime,'%H:%i') as time,")
        + TlgListComputedColumnsSql() + QLatin1Char(',') + TlgStatusNameSql()
        + QStringLiteral(",category.short_name as category_name,payments.pay_cost/100 as SUMMA_rub,"
                         "payments.pay_nnds/100 as pay_nnds_rub,payments.client_phone as phone,"
                         "if(payments.pay_source_number>0,payments.pay_source_number,'') as pay_source_number,"
                         "tlg_type.name as tlg_type_name,tlg_type.cash as use_cash,clienttypes.short_name as client_name ")
        + QStringLiteral("from tlg left join category on category.id = tlg.category left join tlg_type on tlg_type.id = "
                         "tlg.t_vtlg left join ")
        + *db + QStringLiteral(".payments on payments.id = tlg.payment_id left join ") + *db
        + QStringLiteral(".clienttypes on clienttypes.id = tlg.T_CLIENT where  (date_format(tlg.oper_dt,'%Y%m%d') = '")
        + shift.date + QStringLiteral("') and os =") + QString::number(filter.depart) + QStringLiteral(" and tws=")
        + QString::number(filter.number) + QStringLiteral(" and tlg.oper_id = ") + QString::number(shift.operId)
        + QStringLiteral(" and (0 ");
    if (filter.output)
        sql += QStringLiteral(" or direct = 0");
    if (filter.input)
        sql += QStringLiteral(" or direct = 1");
    return sql + QLatin1Char(')');
}

} // namespace workstation
