// The first page of a big table in the table window: from SetupWindow to the
// painted grid, beside the command-line client reading the same page.
// Usage: quarim_datasheet_bench [big|small]   (environment of "tools/db env")
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/settingsstore.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmtblview.h"
#include "mysqlaccess/client/mariadbclient.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/mysqlserver.h"
#include "platform/uiservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Database that the tables are created in, that the table window opens and that the command-line
// client reads.
constexpr const char* kDatabase = "winzelk_bench_sheet";
// Each run builds a new window; the best and the first of these times are printed.
constexpr int kRuns = 5;
// The first run's time is compared with this; "met" when it is at most this many milliseconds.
constexpr qint64 kAimMs = 300;
// Key presses in timeRecordMoves; the printed average is movesMs / kMoves, e.g. 250 ms over 1000
// moves gives 0.250 ms each.
constexpr int kMoves = 1000;

QString env(const char* name, const char* fallback)
{
    // An unset variable gives the fallback.
    return qEnvironmentVariable(name, QString::fromLatin1(fallback));
}

// Made once: ten million rows take a while to fill.
void createTables(mysqlaccess::TMySQLServer& server)
{
    // "if not exists" lets a later run reuse the database and tables it finds.
    server.ExecSQL(QStringLiteral("create database if not exists %1").arg(QLatin1String(kDatabase)));
    server.ExecSQL(QStringLiteral("use %1").arg(QLatin1String(kDatabase)));
    // Table names with the row counts they are filled to.
    const struct {
        const char* name;
        int rows;
    } tables[] = {{"big", 10000000}, {"small", 1000}};
    for (const auto& t : tables) {
        server.ExecSQL(QStringLiteral("create table if not exists %1 (id int not null primary key, name varchar(40), "
                                      "amount decimal(12,2), placed datetime, note text) engine=InnoDB")
                           .arg(QLatin1String(t.name)));
        // Rows come from MariaDB's seq_1_to_N sequence table; seq 12345 gives amount 123.45, and
        // every third row has a null note. The not-exists guard fills only an empty table, so a
        // table with any row is left as it is.
        server.ExecSQL(QStringLiteral("insert into %1 select seq, concat('name ', seq), seq / 100, "
                                      "'2020-01-01' + interval seq second, if(seq mod 3 = 0, null, 'note') "
                                      "from seq_1_to_%2 where not exists (select 1 from %1 limit 1)")
                           .arg(QLatin1String(t.name))
                           .arg(t.rows));
    }
}

// Record moves as the keyboard makes them, down the page and back up, each one
// painted; a move must cost no reset of the grid.
qint64 timeRecordMoves(QTableView& grid, int& resets)
{
    resets = 0;
    // Counts model resets during the moves; disconnected after timing so the lambda no longer
    // touches resets once the function returns.
    const QMetaObject::Connection counting
        = QObject::connect(grid.model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    grid.setFocus();
    // Moves start at the first row, column 1.
    grid.setCurrentIndex(grid.model()->index(0, 1));
    // The walk turns at the last row the model holds: with 10 rows it goes 0 to 9 and back to 0,
    // again and again.
    const int last = grid.model()->rowCount() - 1;
    bool down = true;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kMoves; ++i) {
        const int row = grid.currentIndex().row();
        if (row == last)
            down = false;
        else if (row == 0)
            down = true;
        QKeyEvent press(QEvent::KeyPress, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(&grid, &press);
        // A synchronous paint, so each move's time includes drawing it.
        grid.viewport()->repaint();
    }
    const qint64 ms = timer.elapsed();
    QObject::disconnect(counting);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The table name defaults to big.
    const QString table = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("big");
    const auto mariadb = mysqlaccess::makeMariaDbClient();
    // UI messages go to UI_LOG, or are thrown away by default.
    const auto ui = platform::makeLogUiService(qEnvironmentVariable("UI_LOG", QStringLiteral("/dev/null")));
    const mysqlaccess::AccessServices access(*mariadb, *ui);
    mysqlaccess::TAdmServer connection(access);
    connection.ConnectionName = QStringLiteral("bench");
    mysqlaccess::TMySQLServer& server = connection.Server();
    server.SetHost(env("WINZELK_DB_HOST", "127.0.0.1"));
    server.SetPort(quint16(env("WINZELK_DB_PORT", "13307").toUInt()));
    server.SetUserName(env("WINZELK_DB_USER", "winzelk"));
    server.SetPassword(env("WINZELK_DB_PASSWORD", "winzelk"));
    // Open must not stop to ask for a login.
    server.SetLoginPrompt(false);
    server.Open();
    createTables(server);
    // The database entry is added by hand, given the server's settings and its own name, then
    // activated and its tables loaded, so FindTable can find the table.
    mysqlaccess::TAdmDatabase* database = connection.Databases.AddItem(&connection);
    database->Name = QString::fromLatin1(kDatabase);
    mysqlaccess::CopyServerSettings(server, database->Server());
    database->Server().SetDatabaseName(database->Name);
    database->SetActive(true);
    database->LoadTables();

    // A settings store of its own: no stored page or layout of an earlier run.
    QTemporaryDir folder;
    quarim::SettingsStore store(folder.filePath(QStringLiteral("quarim.settings")));
    quarim::TAdminSettings settings(store, folder.path());
    // -1 marks best and first as not yet set.
    qint64 best = -1;
    qint64 first = -1;
    int rows = 0;
    qint64 movesMs = 0;
    int resets = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The store and settings are shared by all runs; each run gets a new window.
        quarim::TfrmTblView window(store, settings, *ui);
        window.resize(1000, 600);
        window.show();
        QElapsedTimer timer;
        // Timed from SetTable to the grab, which renders the grid viewport, so painting is
        // included.
        timer.start();
        window.SetTable(database->FindTable(table));
        window.SetupWindow();
        window.fraTable().Grid()->viewport()->grab(); // painted
        const qint64 ms = timer.elapsed();
        // best keeps the smallest time, first the time of run 0.
        best = best < 0 ? ms : std::min(best, ms);
        first = first < 0 ? ms : first;
        // The rows the grid's model holds after setup, printed as the rows shown.
        rows = window.fraTable().Grid()->model()->rowCount();
        // Record moves are timed once, on the first run's window.
        if (run == 0)
            movesMs = timeRecordMoves(*window.fraTable().Grid(), resets);
    }
    std::printf("table window, first page of %s (%d rows shown): best of %d %lld ms, first run %lld ms (aim %lld ms: %s)\n",
                qPrintable(table), rows, kRuns, static_cast<long long>(best), static_cast<long long>(first),
                static_cast<long long>(kAimMs), first <= kAimMs ? "met" : "NOT met");
    std::printf("%d record moves (Down and Up keys on the grid): %lld ms, %.3f ms each, %d grid resets\n", kMoves,
                static_cast<long long>(movesMs), double(movesMs) / kMoves, resets);

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password reaches the client through MYSQL_PWD, not its argument list.
    environment.insert(QStringLiteral("MYSQL_PWD"), env("WINZELK_DB_PASSWORD", "winzelk"));
    client.setProcessEnvironment(environment);
    QElapsedTimer timer;
    // The client's time includes starting its process.
    timer.start();
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--batch"), QStringLiteral("-h"), env("WINZELK_DB_HOST", "127.0.0.1"), QStringLiteral("-P"),
                  env("WINZELK_DB_PORT", "13307"), QStringLiteral("-u"), env("WINZELK_DB_USER", "winzelk"), QStringLiteral("-e"),
                  QStringLiteral("select * from %1 limit 0,10").arg(table), QString::fromLatin1(kDatabase)});
    // -1 waits with no timeout.
    client.waitForFinished(-1);
    std::printf("mariadb --batch, the same page: %lld ms\n", static_cast<long long>(timer.elapsed()));
    return 0;
}
