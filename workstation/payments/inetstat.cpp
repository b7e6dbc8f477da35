/*
 * Builds the Internet-use statistics of one workplace over a range of months. TempTablesSql
 * creates the temporary tables inet and usepc, and InsertSql fills inet from one payments table.
 * UsePcSql fills usepc from a payments table by joining inet, so it only finds sessions already in
 * inet. SelectSql then sums both tables by month, ReadRows turns the result into Row values, and
 * TextTable or ReportHtml lays them out. BackupTablesSql lists the payments tables of a database.
 */
#include "workstation/payments/inetstat.h"
#include "workstation/core/db/officetime.h"

#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/money/moneytext.h"

#include <cmath>

namespace workstation::inetstat {

namespace {

// Pay codes of traffic and computer use; SelectSql repeats 61 and 30 literally in its joins on
// paytypes.
constexpr int kTrafficCode = 61;
constexpr int kComputerUseCode = 30;
constexpr int kMinutesPerHour = 60;
const QString kCrLf = QStringLiteral("\r\n");
// Widths of the six text-table columns. tableLine indexes this array by cell position, so a line
// may carry at most six cells.
const int kColumnWidths[] = {9, 12, 12, 12, 16, 16};

QString right(const QString& text, int width)
{
    return text.rightJustified(width, QLatin1Char(' '));
}

QString tableLine(QChar edge, const QStringList& cells)
{
    // Each line starts with four blanks and the edge character, and every right-justified cell is
    // followed by another edge.
    QString line = QStringLiteral("    ") + edge;
    for (qsizetype i = 0; i < cells.size(); ++i)
        line += right(cells[i], kColumnWidths[i]) + edge;
    return line;
}

QString border()
{
    QStringList runs;
    for (const int width : kColumnWidths)
        runs << QString(width, QLatin1Char('-'));
    return tableLine(QLatin1Char('+'), runs);
}

QString fixed2(double value)
{
    // Two decimals, with rounding: 3.456 gives "3.46".
    return QString::asprintf("%.2f", value);
}

} // namespace

std::optional<QDate> ParseMonth(const QString& text)
{
    // The text is trimmed and accepted with a point or a slash between month and year. The result
    // is the first day of that month; any other text gives nothing.
    for (const QString& format : {QStringLiteral("MM.yyyy"), QStringLiteral("MM/yyyy")}) {
        const QDate date = QDate::fromString(text.trimmed(), format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

QString MonthText(const QDate& month)
{
    return month.toString(QStringLiteral("MM.yyyy"));
}

// Each table is dropped before it is created, so running the statements again starts from empty
// tables. Several statements share one string, separated by semicolons.
QString TempTablesSql()
{
    // The old servers' TYPE=MyISAM is ENGINE=MyISAM on every server we meet.
    return QStringLiteral(
        "drop table if exists inet;create temporary table inet(        id int(10) unsigned NOT NULL auto_increment,"
        "        session_id int(10) unsigned,        pay_cost int(10),        oper_dt datetime,        PRIMARY KEY (`id`),"
        "        UNIQUE KEY (`id`)        ) ENGINE=MyISAM;drop table if exists usepc;create temporary table usepc("
        "        id int(10) unsigned NOT NULL auto_increment,        session_id int(10) unsigned,        pay_cost int(10),"
        "        oper_dt datetime,        PRIMARY KEY (`id`),        UNIQUE KEY (`id`)        ) ENGINE=MyISAM;");
}

namespace {

// The period as a range on the stored time itself, so that the workplace's index
// on (depart, number, kind, time) reads only the period's rows of a year's table.
QString periodSql(const QDate& beginMonth, const QDate& endMonth)
{
    // The range runs from day 1 of beginMonth up to, but excluding, day 1 of the month after
    // endMonth. For a single month 3 that is day 1 of month 3 to day 1 of month 4, and a December
    // end rolls into January of the next year.
    const QDate first(beginMonth.year(), beginMonth.month(), 1);
    const QDate afterLast = QDate(endMonth.year(), endMonth.month(), 1).addMonths(1);
    return QStringLiteral("   and ") + OfficeFromDaySql(QStringLiteral("payments.oper_dt"), first) + QStringLiteral("   and ")
        + OfficeBeforeDaySql(QStringLiteral("payments.oper_dt"), afterLast);
}

} // namespace

QString InsertSql(const QString& sourceTable, int depart, int number, const QDate& beginMonth, const QDate& endMonth)
{
    // Months are the office's: inet keeps each session's time on the office's clock.
    const QString office = OfficeTimeSql(QStringLiteral("payments.oper_dt"));
    // Each session gets one inet row per source table, holding its traffic sum and its time on the
    // office clock. A session with traffic in several tables therefore has several rows, which
    // SelectSql adds up.
    return QStringLiteral("insert into inet (session_id,pay_cost,oper_dt)  select payments.client_session_id, "
                          "sum(payments.pay_cost),  ")
        + office + QStringLiteral(" from ") + quoteIdentifier(sourceTable)
        + QStringLiteral(" as payments where   payments.pay_code = ") + QString::number(kTrafficCode)
        + QStringLiteral("   and payments.wp_depart = ") + QString::number(depart)
        + QStringLiteral("   and payments.wp_number = ") + QString::number(number) + periodSql(beginMonth, endMonth)
        + QStringLiteral(" group by payments.client_session_id");
}

QString UsePcSql(const QString& sourceTable, int depart, int number, const QDate& beginMonth, const QDate& endMonth)
{
    // Computer use counts only with a session of the traffic, in the month of its
    // first traffic: the sessions' own payments are read by their index, not the
    // period's of the kind.
    return QStringLiteral("insert into usepc (session_id,pay_cost,oper_dt)\n  select payments.client_session_id, "
                          "sum(payments.pay_cost), min(sessions.oper_dt)  from (select session_id, min(oper_dt) as oper_dt"
                          " from inet where session_id > 0 group by session_id) as sessions straight_join ")
        + quoteIdentifier(sourceTable)
        + QStringLiteral(" as payments on payments.client_session_id = sessions.session_id\n where\n payments.pay_code = ")
        + QString::number(kComputerUseCode) + QStringLiteral("\n   and payments.wp_depart = ") + QString::number(depart)
        + QStringLiteral("\n   and payments.wp_number = ") + QString::number(number) + periodSql(beginMonth, endMonth)
        + QStringLiteral(" group by payments.client_session_id");
}

QString SelectSql()
{
    // Each month's traffic and computer use are summed apart: a session with rows
    // in several tables on either side would otherwise count each row once for
    // every row of the other side.
    return QStringLiteral(
        " select date_format(traffic.oper_dt,'%m.%Y') as pay_d ,traffic.connections as connections_count"
        " ,traffic.cost/100 as sum_rub ,traffic.cost/inetType.cost as mb ,traffic.cost/inetType.cost*1024/20/3600 as"
        " min_time ,pc.cost/usepcType.cost as max_time  from (select min(oper_dt) as oper_dt, count(*) as connections,"
        " sum(pay_cost) as cost from inet group by year(oper_dt), month(oper_dt)) as traffic  left join (select"
        " min(oper_dt) as oper_dt, sum(pay_cost) as cost from usepc group by year(oper_dt), month(oper_dt)) as pc on"
        " year(pc.oper_dt) = year(traffic.oper_dt) and month(pc.oper_dt) = month(traffic.oper_dt)  left join paytypes"
        " as inetType on inetType.code = 61  left join paytypes as usepcType on usepcType.code = 30  order by"
        " traffic.oper_dt");
}

QString BackupTablesSql(const QString& databaseName)
{
    // The like pattern matches every table of that database whose name begins with payments.
    return QStringLiteral("show tables from ") + quoteIdentifier(databaseName) + QStringLiteral(" like 'payments%'");
}

std::vector<Row> ReadRows(DbQuery& query)
{
    // max_time is read as text so that later code can tell an empty value apart. TextTable and
    // ReportHtml treat an empty max_time as no computer use.
    return ReadEveryRow(query, [](DbQuery& row) {
        Row r;
        r.payD = DbGetString(&row, QStringLiteral("pay_d"));
        r.sumRub = DbGetFloat(&row, QStringLiteral("sum_rub"));
        r.mb = DbGetFloat(&row, QStringLiteral("mb"));
        r.connections = DbGetString(&row, QStringLiteral("connections_count"));
        r.minTime = DbGetFloat(&row, QStringLiteral("min_time"));
        r.maxTime = DbGetString(&row, QStringLiteral("max_time"));
        return r;
    });
}

QString TimeText(double hours)
{
    // 2.75 hours gives whole 2 and int(165) % 60 = 45 minutes, shown as "2ч 45мин". Minutes always
    // have two digits.
    const int whole = int(hours);
    const int minutes = int(hours * kMinutesPerHour) % kMinutesPerHour;
    return QString::number(whole) + QStringLiteral("ч ") + QString::number(minutes).rightJustified(2, QLatin1Char('0'))
        + QStringLiteral("мин");
}

QString TextTable(const Period& period, const std::vector<Row>& rows)
{
    // The title lines are indented by 10 and 15 blanks. The depart is right-justified and the
    // number left-justified to two, so depart 5, number 3 show as "№  5/3  ". Every line ends in
    // CR LF.
    QString text = QString(10, QLatin1Char(' ')) + QStringLiteral("Статистика использования Интернета на ТТП №")
        + QLatin1Char(' ') + right(QString::number(period.depart), 2) + QLatin1Char('/')
        + QString::number(period.number).leftJustified(2, QLatin1Char(' ')) + QLatin1Char(' ') + kCrLf
        + QString(15, QLatin1Char(' ')) + QStringLiteral(" за период времени с ") + MonthText(period.begin)
        + QStringLiteral(" по ") + MonthText(period.end) + kCrLf + kCrLf + kCrLf;
    text += border() + kCrLf;
    text += tableLine(QLatin1Char('|'),
                      {QStringLiteral(" № п/п "), QStringLiteral(" Месяц, год "), QStringLiteral("Сумма, руб "),
                       QStringLiteral("Траффик, Мб"), QStringLiteral("Число соединений"), QStringLiteral("Время соединения")})
        + kCrLf;
    text += border() + kCrLf;
    int index = 0;
    for (const Row& row : rows) {
        // The time shown is the mean of the traffic and computer-use hours, or the traffic hours
        // alone when there was no computer use. For example, 2.0 and 3.0 give 2.5 hours, shown as
        // "2ч 30мин".
        const double hours = row.maxTime.isEmpty() ? row.minTime : (row.minTime + row.maxTime.toDouble()) / 2;
        text += tableLine(QLatin1Char('|'),
                          {QString::number(++index), row.payD, formatRoubles(KopecksOfRoubles(row.sumRub)), fixed2(row.mb),
                           row.connections, TimeText(hours)})
            + kCrLf;
        text += border() + kCrLf;
    }
    return text;
}

QString ReportHtml(const Period& period, const std::vector<Row>& rows)
{
    // Every cell text is HTML-escaped. Unlike the text table, the HTML shows traffic time and
    // computer time in separate columns without averaging them, leaves no running number, and
    // shows an empty max_time as an empty cell.
    const auto cell = [](const QString& text) { return QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>"); };
    QString html = QStringLiteral("<html><body><h3>Статистика использования Интернета</h3><p>ТТП № ")
        + QString::number(period.depart) + QLatin1Char('/') + QString::number(period.number) + QStringLiteral(", период с ")
        + MonthText(period.begin) + QStringLiteral(" по ") + MonthText(period.end)
        + QStringLiteral("</p><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr><th>Месяц, год</th>"
                         "<th>Число соединений</th><th>Сумма, руб</th><th>Траффик, Мб</th><th>Время по траффику, ч</th>"
                         "<th>Время за компьютером, ч</th></tr>");
    for (const Row& row : rows) {
        html += QStringLiteral("<tr>") + cell(row.payD) + cell(row.connections)
            + cell(formatRoubles(KopecksOfRoubles(row.sumRub))) + cell(fixed2(row.mb)) + cell(fixed2(row.minTime))
            + cell(row.maxTime.isEmpty() ? QString() : fixed2(row.maxTime.toDouble())) + QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table></body></html>");
}

} // namespace workstation::inetstat
