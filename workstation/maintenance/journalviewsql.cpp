#include "workstation/maintenance/journalviewsql.h"

#include "workstation/core/db/sqlliterals.h"

namespace workstation {

QString journalModulesSql(const QString& mainDatabase)
{
    return QStringLiteral("select id, name from ") + quoteIdentifier(mainDatabase)
        + QStringLiteral(".modules where (run = 1) or (id=1)");
}

QString journalRecordTypesSql(const QString& journalDatabase)
{
    return QStringLiteral("select * from ") + quoteIdentifier(journalDatabase) + QStringLiteral(".protocol_record_types");
}

QString journalDayListSql(const QString& journalDatabase)
{
    return QStringLiteral("show tables from ") + quoteIdentifier(journalDatabase) + QStringLiteral(" like '")
        + QLatin1String(kDayTablePrefix) + QStringLiteral("2%'");
}

QString journalFilterSql(const JournalFilter& filter)
{
    QString sql;
    for (int i = 0; i < filter.moduleIds.size(); ++i) {
        sql += i == 0 ? QStringLiteral(" where (") : QStringLiteral(" or ");
        sql += QStringLiteral("module_id=") + QString::number(filter.moduleIds[i]);
    }
    if (!filter.moduleIds.isEmpty())
        sql += QLatin1Char(')');
    if (!filter.text.isEmpty()) {
        sql += sql.isEmpty() ? QStringLiteral(" where (") : QStringLiteral(" and (");
        const QString text = escapeLikeText(filter.text);
        switch (filter.position) {
        case TextPosition::Anywhere:
            sql += QStringLiteral("content like '%") + text + QStringLiteral("%'");
            break;
        case TextPosition::AtStart:
            sql += QStringLiteral("content like '") + text + QStringLiteral("%'");
            break;
        case TextPosition::AtEnd:
            sql += QStringLiteral("content like '%") + text + QStringLiteral("'");
            break;
        }
        sql += QLatin1Char(')');
    }
    return sql;
}

QString journalViewSql(const QString& mainDatabase, const QString& journalDatabase, const QStringList& days,
                       const JournalFilter& filter)
{
    if (days.isEmpty())
        return {};
    const QString mainDb = quoteIdentifier(mainDatabase);
    const QString journalDb = quoteIdentifier(journalDatabase);
    const QString where = journalFilterSql(filter);
    QStringList parts;
    for (const QString& day : days) {
        const QString table = quoteIdentifier(day);
        parts << QStringLiteral("(select ") + table
                + QStringLiteral(".*, modules.name as module_name\r"
                                 ", protocol_record_types.name as record_name\r"
                                 ", protocol_record_types.color as record_color\r"
                                 ",date_format(moscow_time, '%d.%m.%Y') as date_in_time\r"
                                 ",concat(date_format(moscow_time, '%T'),'.',moscow_mil_seconds) as time_in_time\r"
                                 ",SUBSTRING(content,1,255) as short_content\r  from ")
                + journalDb + QLatin1Char('.') + table + QStringLiteral("\r left join ") + mainDb
                + QStringLiteral(".modules ON modules.id = ") + table + QStringLiteral(".module_id\r left join ") + journalDb
                + QStringLiteral(".protocol_record_types ON protocol_record_types.id = ") + table
                + QStringLiteral(".record_type\r") + where + QLatin1Char(')');
    }
    return parts.join(QStringLiteral("\runion all\r")) + QStringLiteral(" order by grinv_time, grinv_mil_seconds");
}

} // namespace workstation
