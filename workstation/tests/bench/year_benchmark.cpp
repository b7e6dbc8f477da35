// The operator's actions on a year of an office's data beside the demo's data, each
// through the statements and classes the program runs them with (run.sh builds the
// two servers and calls this). Commands:
//   journal <port> <days> <rows>  a year of journal day tables, as the journal makes them
//   upgrade <port>                 the start-up's schema upgrade, with the tables' row counts
//                                  and CHECKSUM TABLE before and after
//   run <year port> <demo port> <runs>  times each action, the two servers alternated,
//                                  and EXPLAINs every statement it sent on the year's data
//   viewer <port> <days>           the journal viewer on the newest days: rows, time, peak memory
#include "workstation/cash/register/cashregister.h"
#include "workstation/cash/report/operatorreport.h"
#include "workstation/cash/report/report.h"
#include "workstation/cash/report/reportloaders.h"
#include "workstation/cash/report/textsavers.h"
#include "workstation/cash/shift/worksmena.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/schemaupgrade.h"
#include "workstation/core/db/statementmonitor.h"
#include "workstation/core/journal/journalline.h"
#include "workstation/core/services/reporttext.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/core/shiftchoice/othershiftquery.h"
#include "workstation/maintenance/journalviewer.h"
#include "workstation/payments/paymentslistsql.h"
#include "workstation/telegrams/list/tlglist.h"
#include "workstation/telegrams/stat/tlgstat.h"

#include "testsupport/peakmemory.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace workstation;

namespace {

// The workplace every action reads: department 1, number 1, as the bench's settings and shift both
// carry it.
constexpr int kDepart = 1;
constexpr int kNumber = 1;
constexpr int kCashId = 1;
// The current shift's number, matching the shift the named script creates.
constexpr int kCurrentShift = 367; // current_shift.sql
constexpr int kOperator = 1;
constexpr int kOtherDayBack = 100; // "Выбор смены": a day of the year's data
// Shift numbers of the year's data: the day kOtherDayBack back has shift 2 + 365 - 100 = 267.
constexpr int kFirstYearShift = 2; // year_data.sql numbers its shifts from here, oldest first
constexpr int kYearDays = 365;
const QString kMain = QStringLiteral("winzelk");
const QString kTlg = QStringLiteral("tlgdb");
const QString kJournal = QStringLiteral("winzelk_log");

void say(const QString& text)
{
    // Flushed after every line so each result shows at once even when stdout is a pipe to run.sh.
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

void connectTo(DbConnection& connection, int port, const QString& database)
{
    connection.setHostName(qEnvironmentVariable("WINZELK_DB_HOST", QStringLiteral("127.0.0.1")));
    connection.setPort(port);
    connection.setUser(qEnvironmentVariable("WINZELK_DB_USER", QStringLiteral("winzelk")));
    connection.setPassword(qEnvironmentVariable("WINZELK_DB_PASSWORD"));
    connection.setDatabase(database);
    connection.connect();
}

// Every row of a statement, its fields joined by tabs; fails loudly.
QStringList rowsOf(DbConnection& connection, const QString& sql)
{
    DbQuery query(&connection);
    // Any failure prints the statement and the server's error and ends the process with 1: a
    // benchmark with a failed read would time nothing.
    if (DbExecSQL(&query, sql, 1, 0) != 0) {
        say(QStringLiteral("failed: ") + sql + QStringLiteral("\n") + DbLastError(&query));
        std::exit(1);
    }
    QStringList rows;
    // Fields are read as strings, so callers take counts with value(0).toInt() or compare the text
    // as is.
    for (query.first(); !query.eof(); query.next()) {
        QStringList fields;
        for (int i = 0; i < query.fieldCount(); ++i)
            fields << query.value(i);
        rows << fields.join(QLatin1Char('\t'));
    }
    return rows;
}

void execOrExit(DbConnection& connection, const QString& sql)
{
    DbQuery query(&connection);
    if (DbExecSQL(&query, sql, 0, 0) != 0) {
        // Only the first 200 characters of a failing statement are printed, since the journal
        // inserts are long.
        say(QStringLiteral("failed: ") + sql.left(200) + QStringLiteral("\n") + DbLastError(&query));
        std::exit(1);
    }
}

int makeJournal(int port, int days, int rows)
{
    DbConnection connection;
    connectTo(connection, port, kJournal);
    const QDate today = QDate::currentDate();
    // Oldest day first, one table per day named protocol_yyyyMMdd; each table is created before it
    // is counted.
    for (int back = days; back >= 1; --back) {
        const QDate day = today.addDays(-back);
        const QString table = QStringLiteral("protocol_") + day.toString(QStringLiteral("yyyyMMdd"));
        execOrExit(connection, journalCreateTableSql(table));
        // A day that already has rows is left as it is, so running the command again adds none.
        if (rowsOf(connection, QStringLiteral("select count(*) from ") + table).value(0).toInt() > 0)
            continue;
        const QString start = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 08:00:00");
        // One row per sequence number, 10 s apart from 08:00: seq 3 falls at 08:00:30 with module
        // 2 and record type 4, seq 1 at 08:00:10 with module 0 and type 2.
        execOrExit(connection,
                   QStringLiteral("insert into %1 (grinv_time, moscow_time, module_id, record_type, content) "
                                  "select '%2' + interval seq * 10 second, '%2' + interval seq * 10 second, "
                                  "if(seq % 3 = 0, 2, 0), 1 + seq % 5, concat('Платеж ', seq, ' записан') "
                                  "from seq_1_to_%3")
                       .arg(table, start)
                       .arg(rows));
    }
    say(QStringLiteral("journal: %1 day tables of %2 rows").arg(days).arg(rows));
    return 0;
}

// The tables the upgrade is checked on; lines come out in this order, so before and after can be
// compared line by line.
const QStringList kCheckedTables{QStringLiteral("winzelk.payments"), QStringLiteral("winzelk.report_mc12"),
                                 QStringLiteral("winzelk.report_km6"), QStringLiteral("tlgdb.tlg")};

QStringList countsAndChecksums(DbConnection& connection)
{
    QStringList lines;
    for (const QString& table : kCheckedTables)
        lines << table + QStringLiteral(" rows ") + rowsOf(connection, QStringLiteral("select count(*) from ") + table).value(0)
                + QStringLiteral(" checksum ")
                + rowsOf(connection, QStringLiteral("checksum table ") + table).value(0).section(QLatin1Char('\t'), 1);
    return lines;
}

int upgrade(int port)
{
    DbConnection connection;
    connectTo(connection, port, kMain);
    const QStringList before = countsAndChecksums(connection);
    QElapsedTimer timer;
    timer.start();
    // Only the index step is timed, and the checksums are taken right after it.
    const SchemaUpgradeResult indexes = AddMissingIndexes(connection, WantedIndexes(kMain, kTlg));
    const qint64 ms = timer.elapsed();
    const QStringList after = countsAndChecksums(connection);
    // Then, as the program's start does, the columns added since (after the checksums:
    // a new column changes them).
    const SchemaUpgradeResult columns = AddMissingColumns(connection, WantedColumns(kMain, kTlg));
    for (const SchemaUpgradeResult* result : {&indexes, &columns})
        for (const QString& line : result->added + result->failed)
            say(QStringLiteral("journal line: ") + line);
    say(QStringLiteral("upgrade took %1 s").arg(double(ms) / 1000.0, 0, 'f', 1));
    for (qsizetype i = 0; i < before.size(); ++i)
        say(QStringLiteral("before: ") + before.at(i) + QStringLiteral("\nafter:  ") + after.at(i));
    // Success needs equal counts and checksums and no failed index or column; anything else
    // returns 1.
    const bool same = before == after && indexes.failed.isEmpty() && columns.failed.isEmpty();
    say(same ? QStringLiteral("upgrade: row counts and checksums equal") : QStringLiteral("upgrade: DIFFERENT or failed"));
    return same ? 0 : 1;
}

struct NoLogger : ILogger {
    void Log(const QString&) override {}
};

struct BenchCash : ICash {
    // The cash id is the only state; every shift operation reports 0 and does nothing.
    BenchCash() { m_ID = kCashId; }
    void Init() override {}
    int SmenaOpen() override { return 0; }
    int SmenaClose() override { return 0; }
    int GetSmenaNumberKKM(int&) override { return 0; }
};

// One server's connections and the workplace's settings as the program has them.
struct Office {
    // Both connections go to the same server port, one to the main database and one to the
    // telegram database.
    explicit Office(int port)
    {
        connectTo(main, port, kMain);
        connectTo(tlg, port, kTlg);
        settings.databaseName = kMain;
        settings.tlgDatabaseName = kTlg;
        settings.workPlaceDepart = kDepart;
        settings.workPlaceNumber = kNumber;
    }
    DbConnection main;
    DbConnection tlg;
    WorkstationSettings settings;
    NoLogger logger;
    BenchCash cash;
};

const WorkplaceKey kWorkplace{kDepart, kNumber};

ShiftSelection currentShift()
{
    // Today's date as yyyyMMdd with the current shift's number; the two trailing fields stay
    // empty.
    return {kCurrentShift, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), {}, {}};
}

ShiftSelection otherShift()
{
    const QDate day = QDate::currentDate().addDays(-kOtherDayBack);
    // 2 + 365 - 100 = 267, the shift of the day 100 days back in the year's data.
    return {kFirstYearShift + kYearDays - kOtherDayBack,
            day.toString(QStringLiteral("yyyyMMdd")),
            day.toString(QStringLiteral("dd.MM.yyyy")),
            {}};
}

void open(DbConnection& connection, const QString& sql)
{
    // Runs a statement and drops its rows: the actions are timed on sending and reading, not on
    // what they return.
    DbQuery query(&connection);
    if (DbExecSQL(&query, sql, 1, 0) != 0) {
        say(QStringLiteral("failed: ") + sql + QStringLiteral("\n") + DbLastError(&query));
        std::exit(1);
    }
}

// The payments list's read: its rows, the status bar's totals and the count of
// payments waiting to be sent (whose text the list reads from pay_sql).
void readPaymentsList(Office& o, const ShiftSelection& shift)
{
    open(o.main, payslist::ListSql(shift, kWorkplace));
    open(o.main, payslist::TotalsSql(shift, kWorkplace, {}));
    DbQuery stored(&o.main);
    // The waiting-payments count is read only when the stored statement exists and CountSql makes
    // something of it; an empty result skips that read.
    if (DbExecSQL(&stored, payslist::kExportStatSql, 1, 0) == 0 && !stored.isEmpty()) {
        stored.first();
        const QString count = payslist::CountSql(DbGetString(&stored, QStringLiteral("sql_text")), kWorkplace);
        if (!count.isEmpty())
            open(o.main, count);
    }
}

void readTelegramList(Office& o)
{
    // The telegram shift starts at 08:00:00 of today, in yyyyMMddHHmmss form.
    const TlgShift shift = CurrentTlgShift(kOperator, QDate::currentDate().toString(QStringLiteral("yyyyMMdd080000")), {});
    open(o.tlg, TlgListSql(shift, TlgListFilter{kMain, kDepart, kNumber, true, true}));
}

// The current shift as the shift controller holds it.
struct CurrentShift {
    // Every CWorksmena dependency but the cash and the logger is null; the loaders below reach the
    // database through the shift's connection set here.
    explicit CurrentShift(Office& o)
        : shift(nullptr, nullptr, nullptr, &o.cash, &o.logger)
    {
        ISmena& s = shift.Smena();
        s.SMENA_DATE = QDate::currentDate();
        s.OPER = QStringLiteral("Иванова А.П.");
        s.DEPART = kDepart;
        s.NUMBER = kNumber;
        s.SMENA_NUMBER = kCurrentShift;
        s.m_theConn = &o.main;
    }
    CWorksmena shift;
};

struct Action {
    QString name;
    std::function<void(Office&)> run;
};

const std::vector<Action>& actions()
{
    // Built once: the timing loop and the EXPLAIN pass walk the same actions in the same order.
    static const std::vector<Action> list{
        {QStringLiteral("payments list of the current shift"), [](Office& o) { readPaymentsList(o, currentShift()); }},
        {QStringLiteral("another day's shift via «Выбор смены»"), [](Office& o) { readPaymentsList(o, otherShift()); }},
        {QStringLiteral("date lookup in «Выбор смены»"),
         [](Office& o) {
             open(
                 o.main,
                 OtherShiftQuery::ListSql(o.settings, kOtherShiftOfPayments, QDate::currentDate().addDays(-kOtherDayBack), true));
         }},
        {QStringLiteral("one payment («Выполнить»): two list reads"),
         [](Office& o) {
             readPaymentsList(o, currentShift());
             readPaymentsList(o, currentShift());
         }},
        {QStringLiteral("X report «Показания»: list and telegram list"),
         [](Office& o) {
             readPaymentsList(o, currentShift());
             readTelegramList(o);
         }},
        {QStringLiteral("Z report «Произвести гашение»: figures, MC-12, list"),
         [](Office& o) {
             CurrentShift current(o);
             CWorksmena& shift = current.shift;
             shift.ResetFigures().LoadDataMC12();
             shift.Figures()->LoadCashData();
             CReportLoaderFromPayments_MC12 loader(&o.main, &shift, &o.logger);
             CReportSaverToString_MC12 saver(&o.logger);
             CReportEntity(&loader, &saver).Run();
             readPaymentsList(o, currentShift());
         }},
        {QStringLiteral("«Сводная справка» of the current day"),
         [](Office& o) {
             CurrentShift current(o);
             CWorksmena& shift = current.shift;
             shift.ResetFigures().LoadDataForSvodSpav();
             shift.Figures()->LoadCashData();
             CReportLoaderFromPaymentsSvod loader(&o.main, &shift, &o.logger);
             CReportSaverToStringSvod saver(&o.logger);
             CReportEntity(&loader, &saver).Run();
         }},
        {QStringLiteral("telegram list of the current shift"), [](Office& o) { readTelegramList(o); }},
        {QStringLiteral("telegram statistics of another day"),
         [](Office& o) {
             const QDate day = QDate::currentDate().addDays(-kOtherDayBack);
             QString error;
             // A failed sheet ends the run, because timing an action that did nothing would
             // mislead.
             if (!BuildTlgStatSheet(o.tlg, {day, day, kMain, kDepart, kNumber, QStringLiteral("Иванова А.П.")}, &error)) {
                 say(QStringLiteral("telegram statistics failed: ") + error);
                 std::exit(1);
             }
         }},
        {QStringLiteral("operator report of another day's shift «Использовать Архив»"),
         [](Office& o) {
             // The window lists every table named payments…, the live one too: a
             // year's archive without moving the year's rows first.
             OperatorReportRequest request;
             request.depart = kDepart;
             request.number = kNumber;
             request.operatorId = kOperator;
             request.shiftNumber = otherShift().number;
             request.date = QDate::currentDate().addDays(-kOtherDayBack);
             request.useArchive = true;
             request.archiveTables = {QStringLiteral("payments")};
             ReportText text;
             // The request names the live payments table as its archive, so the report reads the
             // year's rows where they are.
             if (const platform::Outcome made = MakeOperatorReport(o.main, request, text); !made) {
                 say(QStringLiteral("operator report failed: ") + made.reason());
                 std::exit(1);
             }
         }},
    };
    return list;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Sorts a copy; for an even count the two middle values are averaged: {3, 1, 4, 2} gives 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString seconds(double ms)
{
    // Milliseconds shown as seconds with three decimals: 1234.5 gives "1.234" (rounded).
    return QString::number(ms / 1000.0, 'f', 3);
}

double timed(Office& o, const Action& a)
{
    QElapsedTimer timer;
    timer.start();
    a.run(o);
    // Nanosecond resolution turned into milliseconds, so sub-millisecond actions are not rounded
    // to 0.
    return double(timer.nsecsElapsed()) / 1e6;
}

// EXPLAIN of each SELECT the action sent: the tables read whole (type ALL) or by
// the whole index (type index) among payments, telegrams and the journal.
QStringList fullScans(Office& year, const Action& a)
{
    QStringList sent;
    DbStatementMonitor monitor;
    monitor.setActive(true);
    monitor.setSink([&sent](const QString& statement) { sent << statement; });
    // Both connections report into the same list, so statements on the telegram database are
    // explained too.
    for (DbConnection* c : {&year.main, &year.tlg})
        c->setStatementMonitor(&monitor);
    // One more run of the action, on the year's data only, just to capture what it sends.
    a.run(year);
    for (DbConnection* c : {&year.main, &year.tlg})
        c->setStatementMonitor(nullptr);
    // The action's own temporary tables hold only what it copied into them: reading
    // them is not checked, the statement that filled them is (its SELECT part).
    static const QRegularExpression kTemporary(QStringLiteral("^\\s*create temporary table (\\w+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kFilling(QStringLiteral("^\\s*(create temporary table|insert into|replace( into)?) "),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList temporary;
    for (const QString& statement : sent) {
        if (const QRegularExpressionMatch m = kTemporary.match(statement); m.hasMatch())
            temporary << m.captured(1);
    }
    const auto readsTemporary = [&temporary](const QString& statement) {
        for (const QString& table : temporary) {
            if (statement.contains(
                    QRegularExpression(QStringLiteral("from %1\\b").arg(table), QRegularExpression::CaseInsensitiveOption)))
                return true;
        }
        return false;
    };
    QStringList scans;
    int explained = 0;
    for (QString statement : sent) {
        // A filling statement is cut to its SELECT part: "insert into t1 (a) select a from
        // payments" becomes "select a from payments". One with no " select " is skipped.
        if (kFilling.match(statement).hasMatch()) {
            const qsizetype select = statement.indexOf(QLatin1String(" select "), 0, Qt::CaseInsensitive);
            if (select < 0)
                continue;
            statement = statement.mid(select + 1);
        }
        // Only SELECTs are explained, and not those reading this run's own temporary tables.
        if (!statement.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive) || readsTemporary(statement))
            continue;
        // Sent on the main connection or on the telegram one.
        DbQuery explain(&year.main);
        // Tried on the main connection first; a failure there, such as an unknown table, is
        // retried on the telegram connection before counting as a failed EXPLAIN.
        if (DbExecSQL(&explain, QStringLiteral("EXPLAIN ") + statement, 1, 0) != 0) {
            explain.setConnection(&year.tlg);
            if (DbExecSQL(&explain, QStringLiteral("EXPLAIN ") + statement, 1, 0) != 0) {
                scans << QStringLiteral("EXPLAIN failed: ") + DbLastError(&explain);
                continue;
            }
        }
        ++explained;
        for (explain.first(); !explain.eof(); explain.next()) {
            const QString table = DbGetString(&explain, QStringLiteral("table"));
            const QString type = DbGetString(&explain, QStringLiteral("type"));
            // Watched tables are payments, the telegrams and the journal's day tables, plus
            // temp_payments and t1; only ALL or index access on them counts as a scan.
            const bool watched = table == QLatin1String("payments") || table == QLatin1String("temp_payments")
                || table == QLatin1String("t1") || table == QLatin1String("tlg") || table.startsWith(QLatin1String("protocol_"));
            if (watched && (type == QLatin1String("ALL") || type == QLatin1String("index")))
                scans << table + QStringLiteral(" ") + type + QStringLiteral(" (") + DbGetString(&explain, QStringLiteral("rows"))
                        + QStringLiteral(" rows): ") + statement.simplified().left(160);
        }
    }
    say(QStringLiteral("  «%1»: %2 statements sent, %3 SELECTs explained").arg(a.name).arg(sent.size()).arg(explained));
    return scans;
}

int run(int yearPort, int demoPort, int runs)
{
    Office year(yearPort);
    Office demo(demoPort);
    say(QStringLiteral("year's data: %1 payments, %2 telegrams")
            .arg(rowsOf(year.main, QStringLiteral("select count(*) from payments")).value(0),
                 rowsOf(year.main, QStringLiteral("select count(*) from tlgdb.tlg")).value(0)));
    say(QStringLiteral("demo's data: %1 payments, %2 telegrams")
            .arg(rowsOf(demo.main, QStringLiteral("select count(*) from payments")).value(0),
                 rowsOf(demo.main, QStringLiteral("select count(*) from tlgdb.tlg")).value(0)));
    say(QStringLiteral("\n| operator's action | a year of data: median (min–max), s | demo data: median (min–max), s | "
                       "ratio |\n|---|---|---|---|"));
    bool scanned = false;
    for (const Action& a : actions()) {
        // One warm-up each, then the pairs alternated.
        timed(year, a);
        timed(demo, a);
        std::vector<double> y;
        std::vector<double> d;
        for (int i = 0; i < runs; ++i) {
            // Alternating which server goes first cancels any advantage of running second.
            if (i % 2 == 0) {
                y.push_back(timed(year, a));
                d.push_back(timed(demo, a));
            } else {
                d.push_back(timed(demo, a));
                y.push_back(timed(year, a));
            }
        }
        const auto [ymin, ymax] = std::minmax_element(y.begin(), y.end());
        const auto [dmin, dmax] = std::minmax_element(d.begin(), d.end());
        say(QStringLiteral("| %1 | %2 (%3–%4) | %5 (%6–%7) | %8 |")
                .arg(a.name, seconds(median(y)), seconds(*ymin), seconds(*ymax), seconds(median(d)), seconds(*dmin),
                     seconds(*dmax), QString::number(median(y) / std::max(median(d), 0.001), 'f', 2)));
    }
    say(QStringLiteral("\nEXPLAIN of every statement sent, on the year's data:"));
    for (const Action& a : actions()) {
        const QStringList scans = fullScans(year, a);
        for (const QString& line : scans)
            say(QStringLiteral("  full scan in «") + a.name + QStringLiteral("»: ") + line);
        // Any scan in any action makes the run return 1.
        scanned = scanned || !scans.isEmpty();
    }
    say(scanned ? QStringLiteral("  some statements read a whole table")
                : QStringLiteral("  no full scan of payments, telegrams or the journal"));
    return scanned ? 1 : 0;
}

} // namespace

// The journal viewer with the newest `days` day tables chosen, as the window opens its view
// (the days counted, the newest page read).
int viewJournal(int port, int days)
{
    DbConnection main;
    connectTo(main, port, kMain);
    JournalViewer viewer(main, kMain, kJournal);
    viewer.Create();
    // Takes the last `days` entries of the day list: with 365 days and days 30 that is mid(335). A
    // larger `days` keeps the whole list.
    const QStringList chosen = viewer.Days().mid(std::max<qsizetype>(0, viewer.Days().size() - days));
    const double before = testsupport::peakResidentMiB();
    QElapsedTimer timer;
    timer.start();
    // Only the view's construction is timed; the peak memory is read after it, next to the peak
    // taken before.
    if (!viewer.BuildView(chosen, {})) {
        say(QStringLiteral("journal view failed: ") + viewer.View().lastError());
        return 1;
    }
    say(QStringLiteral("journal viewer, %1 days: %2 rows in %3 s, peak memory %4 MiB (%5 MiB before)")
            .arg(chosen.size())
            .arg(viewer.View().recordCount())
            .arg(seconds(double(timer.elapsed())))
            .arg(testsupport::peakResidentMiB(), 0, 'f', 0)
            .arg(before, 0, 'f', 0));
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // A missing or non-numeric argument reads as 0.
    const auto number = [&args](int i) { return args.value(i).toInt(); };
    // Each command needs its exact argument count; anything else falls through to the usage line
    // and exit code 2.
    if (args.value(0) == QLatin1String("journal") && args.size() == 4)
        return makeJournal(number(1), number(2), number(3));
    if (args.value(0) == QLatin1String("upgrade") && args.size() == 2)
        return upgrade(number(1));
    if (args.value(0) == QLatin1String("run") && args.size() == 4)
        return run(number(1), number(2), number(3));
    if (args.value(0) == QLatin1String("viewer") && args.size() == 3)
        return viewJournal(number(1), number(2));
    say(QStringLiteral("usage: year_benchmark journal <port> <days> <rows> | upgrade <port> | run <year port> <demo port> "
                       "<runs> | viewer <port> <days>"));
    return 2;
}
