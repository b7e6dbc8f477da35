// Dumps one table of the bench database with the dump engine, to a script file or
// as a copy into a database of another server, and prints the time and the peak
// memory. run.sh sets it beside mariadb-dump and the mariadb client.
#include "mysqlaccess/dump/mysqldump.h"
#include "testsupport/peakmemory.h"
#include "testsupport/privatedb.h"
#include "testsupport/testaccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace mysqlaccess;

// dump_bench <database> <tables> <script file>
// dump_bench <database> <tables> --copy <target port> <target database>
// <tables>: one name, names joined by ",", or "*" for every table of the database.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto db = testsupport::PrivateDb::fromEnvironment();
    const bool copy = args.size() == 6 && args.at(3) == QLatin1String("--copy");
    if (!db || (args.size() != 4 && !copy)) {
        std::fprintf(stderr,
                     "usage: dump_bench <database> <table> <script file> | --copy <port> <database>\n"
                     "(private server environment set)\n");
        return 2;
    }
    testsupport::TestAccess access;
    TMySQLDump dump(access);
    for (TMySQLServer* server : {&dump.Source(), &dump.Target()}) {
        server->SetHost(db->host);
        server->SetPort(quint16(db->port));
        server->SetUserName(db->user);
        server->SetPassword(db->password);
    }
    dump.Source().SetDatabaseName(args.at(1));
    dump.TargetDatabase = args.at(1);
    if (args.at(2) == QLatin1String("*")) {
        try {
            dump.Source().Open();
            dump.Source().GetTableNames(QString(), dump.Tables);
        } catch (const Exception& e) {
            std::fprintf(stderr, "cannot list the tables: %s\n", qPrintable(e.message()));
            return 1;
        }
    } else {
        dump.Tables = args.at(2).split(QLatin1Char(','));
    }
    dump.TargetOptions = optionBit(toCreateTables) | optionBit(toTableCreateOptions) | optionBit(toDropTables)
        | optionBit(toCreateRecords) | optionBit(toExtendedInsert);
    if (copy) {
        dump.Target().SetPort(quint16(args.at(4).toUInt()));
        dump.Target().SetDatabaseName(args.at(5));
        dump.TargetDatabase = args.at(5);
        dump.TargetOptions |= optionBit(toDumpToServer);
    } else {
        dump.DumpFile = args.at(3);
        dump.TargetOptions |= optionBit(toDumpToFile);
    }
    dump.ShowErrors = false;
    QElapsedTimer timer;
    timer.start();
    try {
        // Errors are not shown here: a failure comes as an exception.
        if (const platform::Outcome done = dump.Execute(false); !done)
            throw Exception(done.reason());
    } catch (const Exception& e) {
        std::fprintf(stderr, "dump failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("%.3f %.1f\n", double(timer.elapsed()) / 1000.0, testsupport::peakResidentMiB());
    return 0;
}
