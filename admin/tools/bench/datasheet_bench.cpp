// The first page of a big table in the data sheet: from binding the dataset to the
// painted grid, beside the command-line client reading the same page.
// Usage: quarim_datasheet_bench [big|small]   (environment of "tools/db env")
#include "admin/tools/widgets/tdatasheet.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>

#include <cstdio>

namespace {

constexpr const char* kDatabase = "winzelk_bench_sheet";
constexpr int kRuns = 5;

QString env(const char* name, const char* fallback)
{
    return qEnvironmentVariable(name, QString::fromLatin1(fallback));
}

// Made once: ten million rows take a while to fill.
void createTables(mysqlaccess::TMySQLServer& server)
{
    server.ExecSQL(QStringLiteral("create database if not exists %1").arg(QLatin1String(kDatabase)));
    server.ExecSQL(QStringLiteral("use %1").arg(QLatin1String(kDatabase)));
    const struct {
        const char* name;
        int rows;
    } tables[] = {{"big", 10000000}, {"small", 1000}};
    for (const auto& t : tables) {
        server.ExecSQL(QStringLiteral("create table if not exists %1 (id int not null primary key, name varchar(40), "
                                      "amount decimal(12,2), placed datetime, note text) engine=InnoDB")
                           .arg(QLatin1String(t.name)));
        server.ExecSQL(QStringLiteral("insert into %1 select seq, concat('name ', seq), seq / 100, "
                                      "'2020-01-01' + interval seq second, if(seq mod 3 = 0, null, 'note') "
                                      "from seq_1_to_%2 where not exists (select 1 from %1 limit 1)")
                           .arg(QLatin1String(t.name))
                           .arg(t.rows));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString table = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("big");
    mysqlaccess::TMySQLServer server;
    server.SetHost(env("WINZELK_DB_HOST", "127.0.0.1"));
    server.SetPort(quint16(env("WINZELK_DB_PORT", "13307").toUInt()));
    server.SetUserName(env("WINZELK_DB_USER", "winzelk"));
    server.SetPassword(env("WINZELK_DB_PASSWORD", "winzelk"));
    server.Open();
    createTables(server);
    server.SetDatabaseName(QString::fromLatin1(kDatabase));

    qint64 best = -1;
    for (int run = 0; run < kRuns; ++run) {
        mysqlaccess::TMySQLDataset dataSet;
        quarim::TDataSheet sheet;
        sheet.resize(1000, 600);
        sheet.show();
        QElapsedTimer timer;
        timer.start();
        dataSet.SetServer(&server);
        dataSet.SetTableName(table);
        dataSet.SetSQL(QStringLiteral("select [$FIELDS] from [$TABLENAME]"));
        sheet.SetDataSet(&dataSet);
        sheet.UpdateLimitTail();
        sheet.SetupFields();
        sheet.Grid()->viewport()->grab(); // painted
        const qint64 ms = timer.elapsed();
        best = best < 0 ? ms : std::min(best, ms);
    }
    std::printf("data sheet, first page of %s: best of %d %lld ms\n", qPrintable(table), kRuns, static_cast<long long>(best));

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MYSQL_PWD"), env("WINZELK_DB_PASSWORD", "winzelk"));
    client.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--batch"), QStringLiteral("-h"), env("WINZELK_DB_HOST", "127.0.0.1"), QStringLiteral("-P"),
                  env("WINZELK_DB_PORT", "13307"), QStringLiteral("-u"), env("WINZELK_DB_USER", "winzelk"), QStringLiteral("-e"),
                  QStringLiteral("select * from %1 limit 0,10").arg(table), QString::fromLatin1(kDatabase)});
    client.waitForFinished(-1);
    std::printf("mariadb --batch, the same page: %lld ms\n", static_cast<long long>(timer.elapsed()));
    return 0;
}
