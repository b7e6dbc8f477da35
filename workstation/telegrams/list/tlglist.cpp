/*
 * Prepares what the telegram list window shows: the caption of a shift, the SQL for that shift's
 * rows, each parsed section of a text as a line, and which menu and popup items the selected row
 * enables. Row fields arrive as text and are read with WholeNumber. A field that does not parse
 * disables what depends on it, though refund, direct (in the popup), day number and pay source
 * number are read as 0.
 */
#include "workstation/telegrams/list/tlglist.h"
#include "workstation/core/db/officetime.h"

#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/services/tlgsql.h"

#include <QDate>

namespace workstation {

namespace {

constexpr int kShiftDateLength = 8;

} // namespace

TlgShift CurrentTlgShift(int operId, const QString& shiftDay, const QString& operName)
{
    // Only the first eight characters are the date. A display date that is not valid stays empty.
    const QString date = shiftDay.left(kShiftDateLength);
    // The shift's own day heads its printed list.
    const QDate day = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    return TlgShift{operId, date, day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : QString(), operName};
}

QString TlgListCaption(const TlgShift& shown, const TlgShift& current)
{
    // The same operator and day as the current shift give the current shift's caption; otherwise
    // the date, and the operator when the name is not blank.
    if (shown.operId == current.operId && shown.date == current.date)
        return QStringLiteral("Просмотр телеграмм за текущую смену");
    const QString caption = QStringLiteral("Просмотр телеграмм за ") + shown.displayDate;
    return shown.operName.trimmed().isEmpty() ? caption : caption + QStringLiteral(", оператор ") + shown.operName;
}

QString TlgListSql(const TlgShift& shift, const TlgListFilter& filter)
{
    const auto db = SqlIdentifier(filter.mainDatabase);
    // An empty string comes back when the database name is no identifier or the date is not eight
    // digits.
    if (!db || shift.date.size() != kShiftDateLength || !IsDigitsOnly(shift.date))
        return QString();
    const QString hours = OfficeHoursSql(filter.mainDatabase);
    // Stored times shifted by the office's hours before they are formatted for display.
    const QString stored = QStringLiteral("(tlg.datetime + interval ") + hours + QStringLiteral(" hour)");
    QString sql = QStringLiteral("select tlg.* ,date_format(") + stored
        + QStringLiteral(",'%d.%m.%Y %H:%i:%s') as date_time_full,date_format(") + stored + QStringLiteral(",'%H:%i') as time,")
        + TlgListComputedColumnsSql(hours) + QLatin1Char(',') + TlgStatusNameSql(hours)
        + QStringLiteral(",category.short_name as category_name,payments.pay_cost/100 as SUMMA_rub,"
                         "payments.pay_nnds/100 as pay_nnds_rub,payments.client_phone as phone,"
                         "if(payments.pay_source_number>0,payments.pay_source_number,'') as pay_source_number,"
                         "tlg_type.name as tlg_type_name,tlg_type.cash as use_cash,clienttypes.short_name as client_name ")
        + QStringLiteral("from tlg left join category on category.id = tlg.category left join tlg_type on tlg_type.id = "
                         "tlg.t_vtlg left join ")
        + *db + QStringLiteral(".payments on payments.id = tlg.payment_id left join ") + *db
        + QStringLiteral(".clienttypes on clienttypes.id = tlg.T_CLIENT where  ")
        + OfficeDayRangeSql(QStringLiteral("tlg.oper_dt"), QDate::fromString(shift.date, QStringLiteral("yyyyMMdd")),
                            filter.mainDatabase)
        + QStringLiteral(" and os =") + QString::number(filter.depart) + QStringLiteral(" and tws=")
        + QString::number(filter.number) + QStringLiteral(" and tlg.oper_id = ") + QString::number(shift.operId)
        + QStringLiteral(" and (0 ");
    // "(0" makes an empty choice select nothing: with neither direction the clause reads "(0 )".
    if (filter.output)
        sql += QStringLiteral(" or direct = 0");
    if (filter.input)
        sql += QStringLiteral(" or direct = 1");
    return sql + QLatin1Char(')');
}

QString TlgSectionText(const QString& text, const TlgSectionPos& pos)
{
    // pos is 1-based: pos 3 with len 4 takes mid(2, 4). A zero or negative pos or len yields an
    // empty text.
    if (pos.len <= 0 || pos.pos <= 0)
        return QString();
    return text.mid(pos.pos - 1, pos.len);
}

QStringList ParsedTlgLines(const QString& text, const TlgSections& sections)
{
    QStringList lines;
    for (const TlgSectionInfo& info : TlgSectionTable())
        lines << info.label + TlgSectionText(text, sections[info.section]) + QLatin1Char('\'');
    return lines;
}

std::optional<int> WholeNumber(const QString& text)
{
    bool ok = false;
    // Trimmed first. An empty or non-numeric text, or one too long for int, gives nullopt.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

TlgMenuState TlgMenus(const TlgRowState& row)
{
    TlgMenuState m;
    m.current = row.hasRows;
    const auto direct = WholeNumber(row.direct);
    const auto status = WholeNumber(row.status);
    if (!row.hasRows || !direct || !status)
        return m;
    // An empty refund reads as not annulled.
    const bool outgoingLive = *direct == 0 && WholeNumber(row.refund).value_or(0) == 0;
    // Cancel only for a queued row, annul only for a sent one; a non-zero refund disables all
    // three.
    m.cancel = outgoingLive && *status == tlgstatus::kQueued;
    m.annul = outgoingLive && *status == tlgstatus::kSent;
    m.markSent = outgoingLive && *status >= tlgstatus::kQueued;
    return m;
}

TlgPopupState TlgPopup(const TlgRowState& row, bool useCash)
{
    TlgPopupState p;
    if (!row.hasRows)
        return p;
    p.view = true;
    // A received row (direct 1 or more) offers only viewing.
    if (WholeNumber(row.direct).value_or(0) >= 1)
        return p;
    const auto paymentId = WholeNumber(row.paymentId);
    const auto typeCash = WholeNumber(row.useCash);
    if (!paymentId || !typeCash)
        return p;
    p.copy = true;
    // Checked in order, so at most one of pay, print check and send is set: payment first, then
    // the check for a paid cash row, then sending.
    if (useCash && *paymentId == 0 && *typeCash > 0) {
        p.pay = true;
        return p;
    }
    if (useCash && *typeCash > 0 && WholeNumber(row.paySourceNumber).value_or(0) <= 0) {
        p.printCheck = true;
        return p;
    }
    // Sending is offered only while the row has no day number.
    if (WholeNumber(row.dayNumber).value_or(0) <= 0)
        p.send = true;
    return p;
}

} // namespace workstation
