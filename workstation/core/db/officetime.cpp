#include "workstation/core/db/officetime.h"

#include "workstation/core/db/sqlliterals.h"

namespace workstation {

namespace {

// The office's midnight as the server's clock reads it.
QString storedMidnight(const QDate& day, const QString& mainDatabase)
{
    return QStringLiteral("('") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("' - interval ")
        + OfficeHoursSql(mainDatabase) + QStringLiteral(" hour)");
}

} // namespace

QString OfficeHoursSql(const QString& mainDatabase)
{
    // A subquery of no outer column is a constant to the server: a range on an
    // indexed column built with it is still read through the index.
    const auto db = SqlIdentifier(mainDatabase);
    return QStringLiteral("ifnull((select time_offset from ") + (db ? *db + QLatin1Char('.') : QString())
        + QStringLiteral("config limit 1),0)");
}

QString OfficeTimeSql(const QString& storedTime, const QString& mainDatabase)
{
    return QLatin1Char('(') + storedTime + QStringLiteral(" + interval ") + OfficeHoursSql(mainDatabase)
        + QStringLiteral(" hour)");
}

QString OfficeDayRangeSql(const QString& storedTime, const QDate& day, const QString& mainDatabase)
{
    if (!day.isValid())
        return QStringLiteral("false");
    return QLatin1Char('(') + storedTime + QStringLiteral(" >= ") + storedMidnight(day, mainDatabase) + QStringLiteral(" and ")
        + storedTime + QStringLiteral(" < ") + storedMidnight(day.addDays(1), mainDatabase) + QLatin1Char(')');
}

QString OfficeFromDaySql(const QString& storedTime, const QDate& day, const QString& mainDatabase)
{
    if (!day.isValid())
        return QStringLiteral("false");
    return storedTime + QStringLiteral(" >= ") + storedMidnight(day, mainDatabase);
}

QString OfficeBeforeDaySql(const QString& storedTime, const QDate& day, const QString& mainDatabase)
{
    if (!day.isValid())
        return QStringLiteral("false");
    return storedTime + QStringLiteral(" < ") + storedMidnight(day, mainDatabase);
}

QString OfficeNowSql(const QString& mainDatabase)
{
    return OfficeTimeSql(QStringLiteral("now()"), mainDatabase);
}

} // namespace workstation
