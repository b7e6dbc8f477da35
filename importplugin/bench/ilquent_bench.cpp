// Runs the transfer engine without the window and prints the rows per second:
//   ilquent_bench <data source> <database> <table> <rows>
// The server comes from WINZELK_DB_HOST, _PORT, _USER and _PASSWORD (run.sh sets them).

#include "importplugin/catalog.h"
#include "importplugin/odbc/odbc.h"
#include "importplugin/toc2my.h"
#include "mysqlaccess/client/mariadbclient.h"
#include "mysqlaccess/mysqlserver.h"
#include "platform/uiservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Arguments are data source, database, table and row count; with fewer than four, it exits
    // with 2 before connecting.
    if (argc < 5) {
        std::fprintf(stderr, "usage: ilquent_bench <data source> <database> <table> <rows>\n");
        return 2;
    }
    const auto client = mysqlaccess::makeMariaDbClient();
    // Messages go to the file named by UI_LOG, or are discarded when it is unset.
    const auto ui = platform::makeLogUiService(qEnvironmentVariable("UI_LOG", QStringLiteral("/dev/null")));
    const mysqlaccess::AccessServices access(*client, *ui);
    mysqlaccess::TMySQLServer server(access);
    server.SetHost(qEnvironmentVariable("WINZELK_DB_HOST", QStringLiteral("127.0.0.1")));
    // An unset or non-numeric WINZELK_DB_PORT gives 0.
    server.SetPort(quint16(qEnvironmentVariableIntValue("WINZELK_DB_PORT")));
    server.SetUserName(qEnvironmentVariable("WINZELK_DB_USER"));
    server.SetPassword(qEnvironmentVariable("WINZELK_DB_PASSWORD"));
    server.SetDatabaseName(QString::fromLocal8Bit(argv[2]));

    ilquent::odbc::Connection source;
    source.connect(QString::fromLocal8Bit(argv[1]));
    ilquent::Toc2my engine;
    // Identifiers are quoted with the source driver's own quote character.
    engine.QuoteChar = source.infoText(SQL_IDENTIFIER_QUOTE_CHAR);
    QString result;
    // Reports whose overall text is "*" are skipped, so result holds the last other overall text.
    engine.OnProgress = [&](const QString& overall, const QString&, int, int) {
        if (overall != QLatin1String("*"))
            result = overall;
    };
    ilquent::Catalog catalog(source);
    QElapsedTimer timer;
    // The timing covers only Prepare and Execute, not connecting.
    timer.start();
    engine.Prepare(catalog, {QString::fromLocal8Bit(argv[3])});
    engine.Execute(source, server);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The row count is taken from the command line, not counted; a non-number gives 0 rows/s.
    const double rows = QByteArray(argv[4]).toDouble();
    std::printf("%s\t%.2f s\t%.0f rows/s\n", qPrintable(result), seconds, rows / seconds);
    // Exits 1 when the engine counted any error.
    return engine.ErrorCount() == 0 ? 0 : 1;
}
