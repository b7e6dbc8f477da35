/*
 * Builds and runs the statement behind the other-shift dialog's list, and writes the chosen row
 * into the program's kept OtherShiftChoice. Fill runs ListSql for a day, turns the rows into list
 * texts and selects the first. Select then moves the same open query to another row and copies its
 * number, register and operator name. List positions match query rows only until the next Fill.
 */
#include "workstation/core/shiftchoice/othershiftquery.h"
#include "workstation/core/db/officetime.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/settings/workstationsettings.h"

#include <QSet>

namespace workstation {

// Only references are kept: the settings, the connection and the kept choice must outlive the
// object, and each Select writes straight into the caller's kept values.
OtherShiftQuery::OtherShiftQuery(platform::UiService& ui, DbConnection& connection, const WorkstationSettings& settings, int kind,
                                 OtherShiftChoice& stored)
    : m_ui(ui)
    , m_query(&connection)
    , m_settings(settings)
    , m_kind(kind)
    , m_stored(stored)
{
}

QString OtherShiftQuery::ListSql(const WorkstationSettings& s, int kind, const QDate& date, bool autoSelect)
{
    // Without automatic selection the list is every operator, whatever the day and the kind.
    if (!autoSelect)
        return QStringLiteral(" select operators.id as oper_id, operators.name as oper_name   from operators");
    const QString depart = QString::number(s.workPlaceDepart);
    const QString number = QString::number(s.workPlaceNumber);
    if (ListsShifts(kind)) {
        // A day's shifts are those whose rows keep that day, each with its register: the
        // office's day of their payments' stored times moves with the office's offset.
        // The shift's operators come along: the caption of the shown shift names them.
        const QString operators = QStringLiteral("group_concat(DISTINCT p.oper_name ORDER BY p.oper_name SEPARATOR ', ')");
        // Each report row of the day gives one item. Its operator column joins with commas the
        // operators of that shift's payments at the same register, or falls back to the row's own
        // oper_name when there are none.
        QString sql = QStringLiteral(" select r.cash_id, r.smena_number, ifnull((select ") + operators
            + QStringLiteral(" from payments as p where p.wp_depart = ") + depart + QStringLiteral(" and p.wp_number = ") + number
            + QStringLiteral(" and p.smena_number = r.smena_number and p.cash_id = r.cash_id), r.oper_name) as oper_name from "
                             "report_mc12 as r where r.depart = ")
            + depart + QStringLiteral(" and r.number = ") + number + QStringLiteral(" and ")
            + SqlDayRange(QStringLiteral("r.smena_date"), date);
        // Payments taken with no register belong to no shift row: the office's day of
        // their shift's start is all that places them.
        if (kind == kOtherShiftOfPayments)
            sql += QStringLiteral(" union all select 0, p.smena_number, ") + operators
                + QStringLiteral(" from payments as p where p.wp_depart = ") + depart + QStringLiteral(" and p.wp_number = ")
                + number + QStringLiteral(" and p.cash_id = 0 and ")
                + OfficeDayRangeSql(QStringLiteral("p.oper_dt"), date, s.databaseName)
                + QStringLiteral(" group by p.smena_number");
        // The order covers the whole union, so a shift without a register (cash_id 0) sorts before
        // positive register ids of the same number.
        return sql + QStringLiteral(" order by smena_number, cash_id");
    }
    // Telegram lists name the distinct operators of the day's telegrams at this workplace; the
    // left join keeps an operator id whose operators row is absent, with a null name.
    return QStringLiteral(" select DISTINCT oper_id, operators.name as oper_name   from ") + quoteIdentifier(s.tlgDatabaseName)
        + QStringLiteral(".tlg left join ") + quoteIdentifier(s.databaseName)
        + QStringLiteral(".operators on operators.id = tlg.oper_id where os =") + depart + QStringLiteral(" and tws =") + number
        + QStringLiteral(" and ") + OfficeDayRangeSql(QStringLiteral("tlg.oper_dt"), date, s.databaseName);
}

QStringList OtherShiftQuery::Fill(const QDate& date, bool autoSelect)
{
    // The display date is set before the query runs, so it changes even on failure; dateKey below
    // changes only on success.
    m_stored.displayDate = date.toString(QStringLiteral("dd.MM.yyyy"));
    if (DbExecSQL(&m_query, ListSql(m_settings, m_kind, date, autoSelect), 1, 0) != 0) {
        m_query.close();
        m_ui.showMessage(QString(), QStringLiteral("Ошибка выбора смены"));
        return {};
    }
    m_stored.dateKey = date.toString(QStringLiteral("yyyyMMdd"));
    const bool shifts = ListsShifts(m_kind);
    QStringList items;
    QSet<int> registers;
    for (m_query.first(); !m_query.eof(); m_query.next()) {
        if (!shifts) {
            items << DbGetString(&m_query, QStringLiteral("oper_name"));
            continue;
        }
        items << QString::number(DbGetInt(&m_query, QStringLiteral("smena_number")));
        // Registers are gathered only for the day's shift list; the all-operators list has no
        // cash_id column.
        if (autoSelect)
            registers.insert(int(DbGetInt(&m_query, QStringLiteral("cash_id"))));
    }
    // Two registers' shifts of one number are told apart by their register.
    if (registers.size() > 1) {
        // Example: rows (cash 0, shift 3) and (cash 5, shift 3) give {0, 5}, so the items become
        // "3 (без кассы)" and "3 (касса 5)". Had every row been register 5, the set would hold one
        // value and the numbers would stay bare.
        int row = 0;
        // The second pass walks the same rows in the same order, so row indexes the item built
        // from that record.
        for (m_query.first(); !m_query.eof(); m_query.next(), ++row) {
            const int cashId = int(DbGetInt(&m_query, QStringLiteral("cash_id")));
            items[row] += cashId != 0 ? QStringLiteral(" (касса %1)").arg(cashId) : QStringLiteral(" (без кассы)");
        }
    }
    // Selecting row 0 fills the kept values even if the operator never touches the list.
    if (!items.isEmpty())
        Select(0);
    return items;
}

void OtherShiftQuery::Select(int index)
{
    // A closed query, a negative index such as the -1 of an emptied list, or an index past the
    // rows leaves the kept values as they are.
    if (!m_query.active() || index < 0 || index >= m_query.recordCount())
        return;
    m_query.setRecNo(index + 1);
    const bool shifts = ListsShifts(m_kind);
    m_stored.number = DbGetInt(&m_query, shifts ? QStringLiteral("smena_number") : QStringLiteral("oper_id"));
    // 0 where the list has no register (an operators' list).
    m_stored.cashId = shifts ? int(DbGetInt(&m_query, QStringLiteral("cash_id"))) : 0;
    m_stored.operName = DbGetString(&m_query, QStringLiteral("oper_name"));
}

} // namespace workstation
