/*
 * Builds the SQL text for telegram rows. It covers the list query's computed columns and status
 * text, the insert or update of an outgoing row from the entry form, and the one-column updates of
 * hand-changed states. The section table and the column order are static arrays built on first
 * use. TlgRowStatement walks the column order and looks up each section's prefix in the table by
 * its enum value. Values are pasted into the text as numbers or through SqlCp1251Literal; they are
 * not bound as parameters.
 */
#include "workstation/telegrams/record/tlgrecord.h"

#include "workstation/core/db/officetime.h"
#include "workstation/telegrams/services/tlgsql.h"

namespace workstation {

// TlgRowStatement indexes this table by enum value, so the entries must stay in the enum's order;
// the labels are padded to one width and end with the apostrophe.
const std::array<TlgSectionInfo, kTlgSectionCount>& TlgSectionTable()
{
    static const std::array<TlgSectionInfo, kTlgSectionCount> table{{
        {TlgSection::Title, "TITLE", QStringLiteral("заголовок  '")},
        {TlgSection::Cash, "CASH", QStringLiteral("кассовый н '")},
        {TlgSection::Town, "TOWN", QStringLiteral("нас пункт  '")},
        {TlgSection::Prov, "PROV", QStringLiteral("область    '")},
        {TlgSection::Distr, "DISTR", QStringLiteral("район      '")},
        {TlgSection::Os, "OS", QStringLiteral("отд связи  '")},
        {TlgSection::So, "SO", QStringLiteral("служ отм   '")},
        {TlgSection::Addres, "ADDRES", QStringLiteral("адрес      '")},
        {TlgSection::Res, "RES", QStringLiteral("кому       '")},
        {TlgSection::Text, "TEXT", QStringLiteral("текст      '")},
        {TlgSection::Sign, "SIGN", QStringLiteral("подпись    '")},
    }};
    return table;
}

// Each section appears once; this order only decides where each _POS and _LEN pair falls in the
// statement.
const std::array<TlgSection, kTlgSectionCount>& TlgSectionColumnOrder()
{
    static const std::array<TlgSection, kTlgSectionCount> order{
        TlgSection::Text, TlgSection::So,   TlgSection::Title, TlgSection::Cash, TlgSection::Addres, TlgSection::Town,
        TlgSection::Os,   TlgSection::Prov, TlgSection::Distr, TlgSection::Res,  TlgSection::Sign};
    return order;
}

namespace {

// A column's time as the operator reads it.
QString shown(const char* column, const QString& hours)
{
    // With hours "3", "datetime" gives "(datetime + interval 3 hour)"; the hours text is pasted as
    // given.
    return QStringLiteral("(") + QLatin1String(column) + QStringLiteral(" + interval ") + hours + QStringLiteral(" hour)");
}

} // namespace

QString TlgStatusNameSql(const QString& shownHours)
{
    const QString sent = shown("datetime_send", shownHours);
    const QString stored = shown("datetime", shownHours);
    // The tests run in order: refund first, then status 4 to 12 as "Искаж " with a two-digit
    // number (status 5 gives "Искаж 02"), then the case. Status 1 with direct 0 shows the day
    // number padded to three digits plus the send time. A blank separates them when the send and
    // stored days match, and "*" when they differ: day_number 7 sent on another day gives "007*"
    // and the time. Incoming rows show the stored time instead. Both days use the same '%Y%d%m'
    // pattern, so the comparison is a day equality. A status no branch matches, such as -1, yields
    // NULL.
    return QStringLiteral("if(refund>0,'Аннулир.', if(status>3 and status<13,concat('Искаж ',if(status-3<10,'0',''),"
                          "status-3),case status  when 0 then 'Очередь' when 1 then if(direct=0,if(date_format(")
        + sent + QStringLiteral(",'%Y%d%m')=date_format(") + stored
        + QStringLiteral(",'%Y%d%m') ,concat(if(day_number<100,'0',''),if(day_number<10,'0',''),day_number,' ',date_format(")
        + sent
        + QStringLiteral(",'%H:%i')),concat(if(day_number<100,'0',''),if(day_number<10,'0',''),day_number,'*',date_format(")
        + sent
        + QStringLiteral(",'%H:%i'))),concat(if(day_number<100,'0',''),if(day_number<10,'0',''),day_number,' ',date_format(")
        + stored
        + QStringLiteral(",'%H:%i'))) when 2 then 'Передача' when 3 then 'Ож.Подтв' when 13 then 'Брак' when 99 then "
                         "'Отправлена втор.' end) ) as status_name");
}

QString TlgListComputedColumnsSql(const QString& shownHours)
{
    const QString stored = shown("DATETIME", shownHours);
    // Each address part gets a leading blank only when its length is above 0, so a row with only
    // town and address gives " town address". file_date_send takes file_day when it is set, else
    // the office day built from the shifted DATETIME.
    return QStringLiteral("SUBSTRING(text,cash_pos,cash_len) as cash_num,"
                          "concat(if(town_len>0,concat(' ',SUBSTRING(text,town_pos,town_len)),''),"
                          "if(prov_len>0,concat(' ',SUBSTRING(text,prov_pos,prov_len)),''),"
                          "if(distr_len>0,concat(' ',SUBSTRING(text,distr_pos,distr_len)),''),"
                          "if(addres_len>0,concat(' ',SUBSTRING(text,addres_pos,addres_len)),'')) as address,"
                          "if(DATETIME is null,'',date_format(")
        + stored + QStringLiteral(",'%d.%m')) as short_date_send,if(DATETIME is null,'',date_format(") + stored
        + QStringLiteral(",'%H:%i')) as time_send,ifnull(file_day, ") + OfficeMonthDaySql(stored)
        + QStringLiteral(") as file_date_send");
}

QString OperDtLiteral(const QString& operDt)
{
    constexpr int kOperDtDigits = 14;
    // Fourteen digits go in quoted as they are; anything else, such as thirteen digits or an empty
    // text, goes through SqlCp1251Literal.
    if (operDt.size() == kOperDtDigits && IsDigitsOnly(operDt))
        return QLatin1Char('\'') + operDt + QLatin1Char('\'');
    return SqlCp1251Literal(operDt);
}

QString TlgRowStatement(const TlgRowValues& row)
{
    const auto n = [](int v) { return QString::number(v); };
    // A row written back is updated in place: its payment link, day number and send
    // time stay what they are (a whole-row replace would clear them).
    QString sql = row.newRow ? QStringLiteral("insert into tlg set") : QStringLiteral("update tlg set");
    bool toOsOk = false;
    // " 15 " trims to 15; "abc" or an empty field fails toInt and writes TO_OS = 0.
    const int toOs = row.toOs.trimmed().toInt(&toOsOk);
    // The category id follows a 0, so an empty id reads as 0; only digits get there.
    const QString category = IsDigitsOnly(row.categoryId) ? row.categoryId : QString();
    // direct is always 0 and status always -1 (kSaved), so every written row is an outgoing one
    // not yet queued; an empty hex text is written as ''.
    sql += QStringLiteral(" tws = ") + n(row.tws) + QStringLiteral(",os = ") + n(row.os)
        + (row.newRow ? QStringLiteral(",DATETIME = now()") : QStringLiteral(",DATETIME = DATETIME"))
        + QStringLiteral(",direct = 0,OUT_NUMBER = ") + n(row.outNumber) + QStringLiteral(",CATEGORY = 0") + category
        + QStringLiteral(",D_INDEX = ") + SqlCp1251Literal(row.dIndex) + QStringLiteral(",TO_OS = ") + n(toOsOk ? toOs : 0)
        + QStringLiteral(",WORDS = ") + n(row.words) + QStringLiteral(",SUMMA = ") + n(row.summa) + QStringLiteral(",OPER_ID = ")
        + n(row.operId) + QStringLiteral(",OPER_DT = ") + OperDtLiteral(row.operDt) + QStringLiteral(",OPERNAME = ")
        + SqlCp1251Literal(row.operName) + QStringLiteral(",COUNTRY = ") + n(row.country) + QStringLiteral(",MREGION = ")
        + n(row.mregion) + QStringLiteral(",T_CLIENT = ") + n(row.tClient) + QStringLiteral(",T_VTLG = ") + n(row.tVtlg)
        + QStringLiteral(",trans_type = ") + n(row.transType) + QStringLiteral(",text = ")
        + (row.fileTextHex.isEmpty() ? QStringLiteral("''") : row.fileTextHex) + QStringLiteral(",status = -1");
    const auto& table = TlgSectionTable();
    // Each section adds ",<PREFIX>_POS = p,<PREFIX>_LEN = l", starting with TEXT.
    for (const TlgSection s : TlgSectionColumnOrder()) {
        const QString prefix = QString::fromLatin1(table[std::size_t(s)].prefix);
        sql += QLatin1Char(',') + prefix + QStringLiteral("_POS = ") + n(row.sections[s].pos) + QLatin1Char(',') + prefix
            + QStringLiteral("_LEN = ") + n(row.sections[s].len);
    }
    // Appended as given, so each piece has to bring its own leading comma.
    sql += row.costColumns;
    // Only the update is limited to editedTlgId; the insert has no where clause.
    if (!row.newRow)
        sql += QStringLiteral(" where id = ") + n(row.editedTlgId);
    return sql;
}

QString TlgQueueStatement(int id)
{
    // Setting DATETIME to itself keeps the stored time while status moves to 0 (kQueued).
    return QStringLiteral("update ") + kFixedTlgDatabase + QStringLiteral(".tlg set  status = 0 ,DATETIME = DATETIME where id = ")
        + QString::number(id);
}

QString TlgCancelQueueStatement(int id)
{
    return QStringLiteral("update ") + kFixedTlgDatabase + QStringLiteral(".tlg  set status = -1  where id = ")
        + QString::number(id);
}

QString TlgMarkSentStatement(int id)
{
    return QStringLiteral("update ") + kFixedTlgDatabase + QStringLiteral(".tlg  set status = 1  where id = ")
        + QString::number(id);
}

QString TlgRefundStatement(int id)
{
    // A row without datetime_send matches nothing, so an unsent telegram keeps its refund value.
    return QStringLiteral("update ") + kFixedTlgDatabase + QStringLiteral(".tlg  set refund = 1  where id = ")
        + QString::number(id) + QStringLiteral(" and datetime_send is not null");
}

QString TlgPaymentStatement(int tlgId, int paymentId)
{
    // As in the queue statement, DATETIME is set to itself so linking the payment leaves the row's
    // time as it was.
    return QStringLiteral("update ") + kFixedTlgDatabase + QStringLiteral(".tlg set payment_id = ") + QString::number(paymentId)
        + QStringLiteral(" ,DATETIME = DATETIME where id = ") + QString::number(tlgId);
}

} // namespace workstation
