// Reads a table of a million rows through the dataset and through the command-line
// client, and reports the time and the peak memory of each.
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/ports/statementwait.h"
#include "testsupport/peakmemory.h"
#include "testsupport/privatedb.h"
#include "testsupport/scriptedui.h"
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

// Reads every value of an open dataset from its cursor on as its typed field value;
// the rows read.
qint64 readRowsOn(TMySQLDataset& ds, qint64& values)
{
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

// Opens the table and reads every value as its typed field value; the rows read.
qint64 readEveryValue(TMySQLServer& server, TMySQLResultOptions resultType, qint64& values)
{
    TMySQLDataset ds;
    ds.SetServer(&server);
    ds.SetResultType(resultType);
    ds.SetSQL(QStringLiteral("select * from t"));
    ds.Open();
    return readRowsOn(ds, values);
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

// The reading alone, of rows all kept at the open: what reading every value adds to it.
void BM_ReadEveryValueOfAnOpenDataset(benchmark::State& state)
{
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server);
    server.SetDatabaseName(kDatabase);
    server.Open();
    TMySQLDataset ds;
    ds.SetServer(&server);
    ds.SetSQL(QStringLiteral("select * from t"));
    ds.Open();
    qint64 values = 0;
    for (auto _ : state) {
        ds.First();
        if (readRowsOn(ds, values) != kRows)
            state.SkipWithError("wrong row count");
    }
}

// A yardstick for the one above: the same variants (an int, a text, a double, a
// moment, an int and a text a row) made straight from the kept rows with the least
// work a value allows, without cursor, fields or checks: what every reading of
// typed values costs at least.
void BM_MakingTheVariantsAlone(benchmark::State& state)
{
    testsupport::TestAccess access;
    TMySQLServer server(access);
    configure(server);
    server.SetDatabaseName(kDatabase);
    server.Open();
    TMySQLDataset ds;
    ds.SetServer(&server);
    ds.SetSQL(QStringLiteral("select * from t"));
    ds.Open();
    const auto digits = [](QByteArrayView bytes) {
        int number = 0;
        for (const char c : bytes)
            number = number * 10 + (c - '0');
        return number;
    };
    for (auto _ : state) {
        for (qint64 index = 0; index < ds.StoredRowCount(); ++index) {
            const RowView row = ds.GetRow(index);
            for (int column = 0; column < row.count(); ++column) {
                QByteArrayView bytes;
                if (!row.read(column, bytes))
                    continue;
                switch (column) {
                case 0:
                case 4:
                    benchmark::DoNotOptimize(QVariant(digits(bytes)));
                    break;
                case 2:
                    benchmark::DoNotOptimize(QVariant(double(digits(bytes.first(bytes.indexOf('.'))))));
                    break;
                case 3:
                    benchmark::DoNotOptimize(QVariant(QDateTime::fromMSecsSinceEpoch(qint64(digits(bytes.first(4))), Qt::UTC)));
                    break;
                default:
                    benchmark::DoNotOptimize(QVariant(QString::fromUtf8(bytes)));
                    break;
                }
            }
        }
    }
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
BENCHMARK(BM_ReadEveryValueOfAnOpenDataset)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MakingTheVariantsAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CloseAPartlyReadIncrementalResult)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CommandLineClient)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The program's wait: the calls run on a worker thread while the window's thread
// waits for them (without a window to keep alive here).
class WorkerWait final : public StatementWait {
public:
    void wait(const WaitedCall& call) override { call.waitFor(-1); }
};

// What the user of an SQL window waits for: the statement sent and every row
// fetched and kept as the program does it, then the first screen of the grid
// (the display texts of its first rows, through the grid's model).
int openAsTheWindowDoes()
{
    constexpr int kScreenRows = 50;
    testsupport::ScriptedUi ui;
    testsupport::TestAccess access(std::make_shared<WorkerWait>(), ui);
    TMySQLServer server(access);
    configure(server);
    server.SetDatabaseName(kDatabase);
    server.Open();
    TMySQLDataset ds;
    DataSetTableModel model(&ds);
    ds.SetServer(&server);
    ds.SetReadOnly(true);
    ds.SetSQL(QStringLiteral("select * from t"));
    ds.Open();
    if (model.rowCount() != kRows) {
        std::fprintf(stderr, "the grid has %d rows, not %d\n", model.rowCount(), kRows);
        return 1;
    }
    for (int row = 0; row < kScreenRows; ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            benchmark::DoNotOptimize(model.data(model.index(row, column)));
    return 0;
}

// "--once local|incremental": one open and read of every value as a whole process,
// to be timed beside the command-line client (see run.sh); "--once window": the
// open as the SQL window does it.
int readOnce(const QString& mode)
{
    if (mode == QLatin1String("window"))
        return openAsTheWindowDoes();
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
