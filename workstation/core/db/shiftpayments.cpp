/*
 * Builds SQL conditions that pick the payments of one shift, or of the shifts kept for a day, from
 * the payment rows' own register, workplace and shift number. The helpers join "alias.column =
 * number" parts with "and", and both results are bracketed so a caller can combine them with other
 * conditions.
 */
#include "workstation/core/db/shiftpayments.h"

#include "workstation/core/db/sqlliterals.h"

namespace workstation {

namespace {

// An empty alias leaves the column unqualified, so column("", "cash_id") is "cash_id" and
// column("p", "cash_id") is "p.cash_id".
QString column(const QString& alias, const char* name)
{
    return (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QLatin1String(name);
}

// No register identified (0): the window cannot tell whose shift it is, and takes
// every register's of the workplace, as the shift rows it reads do not say either.
QString registerCondition(const QString& name, int cashId)
{
    // The result ends with " and " so the caller can append the next part directly; with cash id 0
    // nothing at all is written.
    return cashId == 0 ? QString() : name + QStringLiteral(" = ") + QString::number(cashId) + QStringLiteral(" and ");
}

QString workplaceOfRegister(const QString& alias, int cashId, int depart, int number)
{
    return registerCondition(column(alias, "cash_id"), cashId) + column(alias, "wp_depart") + QStringLiteral(" = ")
        + QString::number(depart) + QStringLiteral(" and ") + column(alias, "wp_number") + QStringLiteral(" = ")
        + QString::number(number);
}

} // namespace

QString ShiftPaymentsSql(const QString& alias, int cashId, int depart, int number, int shiftNumber)
{
    // ShiftPaymentsSql("p", 3, 1, 2, 7) gives "(p.cash_id = 3 and p.wp_depart = 1 and p.wp_number
    // = 2 and p.smena_number = 7)"; with cash id 0 the first part is left out.
    return QLatin1Char('(') + workplaceOfRegister(alias, cashId, depart, number) + QStringLiteral(" and ")
        + column(alias, "smena_number") + QStringLiteral(" = ") + QString::number(shiftNumber) + QLatin1Char(')');
}

QString DayShiftPaymentsSql(const QString& alias, int cashId, int depart, int number, const QDate& day,
                            const QString& mainDatabase)
{
    if (!day.isValid())
        return QStringLiteral("false");
    const auto db = SqlIdentifier(mainDatabase);
    // The shift numbers come from report_mc12 rows of the same register and workplace whose
    // smena_date falls in the day. The table is qualified by the database only when one is named.
    return QLatin1Char('(') + workplaceOfRegister(alias, cashId, depart, number) + QStringLiteral(" and ")
        + column(alias, "smena_number") + QStringLiteral(" in (select smena_number from ")
        + (db ? *db + QLatin1Char('.') : QString()) + QStringLiteral("report_mc12 where ")
        + registerCondition(QStringLiteral("cash_id"), cashId) + QStringLiteral("depart = ") + QString::number(depart)
        + QStringLiteral(" and number = ") + QString::number(number) + QStringLiteral(" and ")
        + SqlDayRange(QStringLiteral("smena_date"), day) + QStringLiteral("))");
}

} // namespace workstation
