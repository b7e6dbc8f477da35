#include "workstation/core/shiftchoice/othershiftquery.h"
#include "workstation/core/db/officetime.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/settings/workstationsettings.h"

namespace workstation {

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
    if (!autoSelect)
        return QStringLiteral(" select operators.id as oper_id, operators.name as oper_name   from operators");
    if (ListsShifts(kind))
        // The shift's operators come along: the caption of the shown shift names them.
        return QStringLiteral(" select smena_number, group_concat(DISTINCT oper_name ORDER BY oper_name SEPARATOR ', ') "
                              "as oper_name from payments where wp_depart =")
            + QString::number(s.workPlaceDepart) + QStringLiteral(" and wp_number =") + QString::number(s.workPlaceNumber)
            + QStringLiteral(" and ") + OfficeDayRangeSql(QStringLiteral("oper_dt"), date, s.databaseName)
            + QStringLiteral(" group by smena_number order by smena_number");
    return QStringLiteral(" select DISTINCT oper_id, operators.name as oper_name   from ") + quoteIdentifier(s.tlgDatabaseName)
        + QStringLiteral(".tlg left join ") + quoteIdentifier(s.databaseName)
        + QStringLiteral(".operators on operators.id = tlg.oper_id where os =") + QString::number(s.workPlaceDepart)
        + QStringLiteral(" and tws =") + QString::number(s.workPlaceNumber) + QStringLiteral(" and ")
        + OfficeDayRangeSql(QStringLiteral("tlg.oper_dt"), date, s.databaseName);
}

QStringList OtherShiftQuery::Fill(const QDate& date, bool autoSelect)
{
    m_stored.displayDate = date.toString(QStringLiteral("dd.MM.yyyy"));
    if (DbExecSQL(&m_query, ListSql(m_settings, m_kind, date, autoSelect), 1, 0) != 0) {
        m_query.close();
        m_ui.showMessage(QString(), QStringLiteral("Ошибка выбора смены"));
        return {};
    }
    m_stored.dateKey = date.toString(QStringLiteral("yyyyMMdd"));
    QStringList items;
    for (m_query.first(); !m_query.eof(); m_query.next()) {
        if (ListsShifts(m_kind))
            items << QString::number(DbGetInt(&m_query, QStringLiteral("smena_number")));
        else
            items << DbGetString(&m_query, QStringLiteral("oper_name"));
    }
    if (!items.isEmpty())
        Select(0);
    return items;
}

void OtherShiftQuery::Select(int index)
{
    if (!m_query.active() || index < 0 || index >= m_query.recordCount())
        return;
    m_query.setRecNo(index + 1);
    m_stored.number = DbGetInt(&m_query, ListsShifts(m_kind) ? QStringLiteral("smena_number") : QStringLiteral("oper_id"));
    m_stored.operName = DbGetString(&m_query, QStringLiteral("oper_name"));
}

} // namespace workstation
