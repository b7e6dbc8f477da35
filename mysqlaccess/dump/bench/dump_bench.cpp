// Dumps one table of the bench database to a script file with the dump engine and
// prints the rows, the time and the peak memory. run.sh sets it beside mariadb-dump.
#include "mysqlaccess/dump/mysqldump.h"
#include "testsupport/privatedb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace mysqlaccess;

namespace {

// Peak resident memory of this process so far, in MiB.
double ownPeakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

} // namespace

// dump_bench <database> <table> <script file>
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto db = testsupport::PrivateDb::fromEnvironment();
    if (!db || args.size() != 4) {
        std::fprintf(stderr, "usage: dump_bench <database> <table> <script file> (private server environment set)\n");
        return 2;
    }
    TMySQLDump dump;
    for (TMySQLServer* server : {&dump.Source(), &dump.Target()}) {
        server->SetHost(db->host);
        server->SetPort(quint16(db->port));
        server->SetUserName(db->user);
        server->SetPassword(db->password);
    }
    dump.Source().SetDatabaseName(args.at(1));
    dump.TargetDatabase = args.at(1);
    dump.Tables = QStringList{args.at(2)};
    dump.DumpFile = args.at(3);
    dump.TargetOptions = optionBit(toCreateTables) | optionBit(toTableCreateOptions) | optionBit(toCreateRecords)
        | optionBit(toExtendedInsert) | optionBit(toDumpToFile);
    dump.ShowErrors = false;
    QElapsedTimer timer;
    timer.start();
    try {
        dump.Execute(false);
    } catch (const Exception& e) {
        std::fprintf(stderr, "dump failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("quarim dump engine: %.2f s, peak %.1f MiB\n", double(timer.elapsed()) / 1000.0, ownPeakMiB());
    return 0;
}
