// Reads a table of a million rows through the dataset and through the command-line
// client, and reports the time and the peak memory of each.
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "testsupport/peakmemory.h"
#include "testsupport/privatedb.h"
#include "testsupport/testaccess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace mysqlaccess;

namespace {

constexpr int kRows = 1000000;
const QString kDatabase = QStringLiteral("winzelk_bench");

testsupport::PrivateDb g_db;

void configure(TMySQLServer& server)
{
    server.SetHost(g_db.host);
    server.SetPort(quint16(g_db.port));
    server.SetUserName(g_db.user);
    server.SetPassword(g_db.password);
}

void ensureTable()
{
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server);
    server.Open();
    server.ExecSQL(QStringLiteral("create database if not exists ") + kDatabase);
    server.SetDatabaseName(kDatabase);
    TMySQLDataset count;
    count.SetServer(&server);
    count.SetSQL(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1' and "
                                "table_name = 't'")
                     .arg(kDatabase));
    count.Open();
    if (count.Fields(0)->AsInteger() == 1) {
        count.SetSQL(QStringLiteral("select count(*) from t"));
        count.Open();
        if (count.Fields(0)->AsInteger() == kRows)
            return;
    }
    server.ExecSQL(QStringLiteral("drop table if exists t"));
    server.ExecSQL(QStringLiteral("create table t (id int not null primary key, name varchar(40), "
                                  "amount decimal(12,2), created datetime, flag tinyint, note varchar(20))"));
    server.ExecSQL(QStringLiteral("insert into t select seq, concat('customer number ', seq), seq * 1.25, "
                                  "'2024-01-01' + interval seq second, seq % 2, if(seq % 3 = 0, null, '') "
                                  "from seq_1_to_%1")
                       .arg(kRows));
}

// Opens the table and reads every value as its typed field value; the rows read.
qint64 readEveryValue(TMySQLServer& server, TMySQLResultOptions resultType, qint64& values)
{
    TMySQLDataset ds;
    ds.SetServer(&server);
    ds.SetResultType(resultType);
    ds.SetSQL(QStringLiteral("select * from t"));
    ds.Open();
    qint64 rows = 0;
    const int fields = ds.FieldCount();
    while (!ds.Eof()) {
        for (int i = 0; i < fields; ++i) {
            benchmark::DoNotOptimize(ds.Fields(i)->Value());
            ++values;
        }
        ++rows;
        ds.Next();
    }
    return rows;
}

void BM_DatasetOpenAndReadEveryValue(benchmark::State& state)
{
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server);
    server.SetDatabaseName(kDatabase);
    server.Open();
    qint64 values = 0;
    for (auto _ : state) {
        if (readEveryValue(server, state.range(0) ? rtIncremental : rtLocal, values) != kRows)
            state.SkipWithError("wrong row count");
    }
    state.counters["values"] = benchmark::Counter(double(values), benchmark::Counter::kAvgIterations);
    state.counters["peak_MiB"] = testsupport::peakResidentMiB();
}

void BM_DatasetOpenOnly(benchmark::State& state)
{
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server);
    server.SetDatabaseName(kDatabase);
    server.Open();
    for (auto _ : state) {
        TMySQLDataset ds;
        ds.SetServer(&server);
        ds.SetSQL(QStringLiteral("select * from t"));
        ds.Open();
        if (ds.RecordCount() != kRows)
            state.SkipWithError("wrong row count");
    }
}

// Closing a streamed result after its first 100 rows, as closing a window on a big
// table does; only the close is timed.
void BM_CloseAPartlyReadIncrementalResult(benchmark::State& state)
{
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server);
    server.SetDatabaseName(kDatabase);
    server.Open();
    for (auto _ : state) {
        state.PauseTiming();
        auto ds = std::make_unique<TMySQLDataset>();
        ds->SetServer(&server);
        ds->SetResultType(rtIncremental);
        ds->SetSQL(QStringLiteral("select * from t"));
        ds->Open();
        for (int i = 0; i < 100 && !ds->Eof(); ++i)
            ds->Next();
        state.ResumeTiming();
        ds->Close();
        state.PauseTiming();
        ds.reset();
        state.ResumeTiming();
    }
}

void BM_CommandLineClient(benchmark::State& state)
{
    qputenv("MYSQL_PWD", g_db.password.toLocal8Bit());
    const QByteArray command = QStringLiteral("mariadb --batch --quick -h %1 -P %2 -u %3 -e 'select * from t' %4 > /dev/null")
                                   .arg(g_db.host)
                                   .arg(g_db.port)
                                   .arg(g_db.user, kDatabase)
                                   .toLocal8Bit();
    // Its peak memory cannot be told from here (a forked child inherits ours):
    // run.sh measures it with /usr/bin/time.
    for (auto _ : state) {
        if (std::system(command.constData()) != 0)
            state.SkipWithError("the command-line client failed");
    }
}

// Argument 0: all rows fetched while opening (rtLocal); 1: fetched as the cursor moves (rtIncremental).
BENCHMARK(BM_DatasetOpenAndReadEveryValue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DatasetOpenOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CloseAPartlyReadIncrementalResult)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CommandLineClient)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// "--once local|incremental": one open and read of every value as a whole process,
// to be timed beside the command-line client (see run.sh).
int readOnce(const QString& mode)
{
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server);
    server.SetDatabaseName(kDatabase);
    server.Open();
    qint64 values = 0;
    const qint64 rows = readEveryValue(server, mode == QLatin1String("incremental") ? rtIncremental : rtLocal, values);
    if (rows != kRows) {
        std::fprintf(stderr, "read %lld rows, not %d\n", static_cast<long long>(rows), kRows);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto db = testsupport::PrivateDb::fromEnvironment();
    if (!db) {
        std::fprintf(stderr, "set WINZELK_DB_* (tools/db env) to point at the private server\n");
        return 1;
    }
    g_db = *db;
    if (argc == 3 && QByteArray(argv[1]) == "--once")
        return readOnce(QString::fromLatin1(argv[2]));
    ensureTable();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
