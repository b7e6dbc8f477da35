/*
 * Test-fixture helpers for dump tests. makeDump builds a dump engine whose source and target both
 * point at the fixture's own server and database, writing its script and log into the test folder.
 * The query helpers (query, queryAs, rawValue, checksums) each open their own server connection
 * with the fixture's credentials and return rows as text or bytes. loadWithClient replays a script
 * through the mariadb command-line client. withoutDate and expectedHeader let a test compare a
 * produced script with a header built from the live server.
 */
#include "dumpfixture.h"

#include "mysqlaccess/mysqlserver.h"

#include <QProcess>
#include <QRegularExpression>

namespace mysqlaccess::test {

QStringList logEntries(const QByteArray& log)
{
    // Matches "OK " or "ER ", then the shortest text up to " -> ", so "OK <stamp> -> Dump started"
    // becomes "OK -> Dump started"; lines without that shape are kept unchanged.
    static const QRegularExpression stamp(QStringLiteral("^(OK|ER) .*? -> "));
    QStringList out;
    // The log is split on CRLF with empty pieces dropped, so a trailing CRLF adds no empty entry.
    const QStringList lines = QString::fromUtf8(log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (QString line : lines) {
        const auto match = stamp.match(line);
        if (match.hasMatch())
            line = match.captured(1) + QStringLiteral(" -> ") + line.mid(match.capturedLength());
        out << line;
    }
    return out;
}

std::unique_ptr<TMySQLDump> DumpTest::makeDump(TMySQLDumpTrgOptions options, const QStringList& tables)
{
    auto dump = std::make_unique<TMySQLDump>(m_access);
    // Source and target get the same host, port and credentials; only the source's database is set
    // here, and the target database goes through TargetDatabase.
    for (TMySQLServer* server : {&dump->Source(), &dump->Target()}) {
        server->SetHost(db().host);
        server->SetPort(quint16(db().port));
        server->SetUserName(db().user);
        server->SetPassword(db().password);
    }
    dump->Source().SetDatabaseName(databaseName());
    dump->TargetDatabase = databaseName();
    dump->TargetOptions = options;
    dump->Tables = tables;
    dump->DumpFile = script();
    dump->LogFileName = logFile();
    dump->ShowErrors = false;
    return dump;
}

void DumpTest::run(const QStringList& statements)
{
    // ASSERT_TRUE returns from run at the first failing statement and reports its text; later
    // statements are not executed.
    for (const QString& statement : statements)
        ASSERT_TRUE(exec(statement.toUtf8())) << statement.toStdString();
}

void DumpTest::runAsAdmin(const QStringList& statements)
{
    for (const QString& statement : statements)
        ASSERT_TRUE(execAsAdmin(statement.toUtf8())) << statement.toStdString();
}

QStringList DumpTest::query(const QString& sql, const QString& database)
{
    return queryAs(db().user, db().password, sql, database);
}

QStringList DumpTest::queryAs(const QString& user, const QString& password, const QString& sql, const QString& database)
{
    TMySQLServer server(m_access);
    server.SetHost(db().host);
    server.SetPort(quint16(db().port));
    server.SetUserName(user);
    server.SetPassword(password);
    // An empty database name means the test's own database.
    server.SetDatabaseName(database.isEmpty() ? databaseName() : database);
    server.Open();
    MySqlClient& client = server.client();
    QStringList rows;
    // A failing query is recorded as a non-fatal failure and yields no rows; a statement with no
    // result set (null result) also yields none.
    if (client.realQuery(server.GetHandle(), sql.toUtf8()) != 0) {
        ADD_FAILURE() << sql.toStdString() << ": " << client.error(server.GetHandle()).toStdString();
        return rows;
    }
    MySqlResult* result = client.useResult(server.GetHandle());
    if (!result)
        return rows;
    const unsigned n = client.numFields(result);
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    while (client.fetchRow(result, &values, &lengths)) {
        QStringList row;
        for (unsigned i = 0; i < n; ++i)
            row << (values[i] ? QString::fromUtf8(values[i], qsizetype(lengths[i])) : QStringLiteral("NULL"));
        rows << row.join(QLatin1Char('\t'));
    }
    client.freeResult(result);
    return rows;
}

QByteArray DumpTest::rawValue(const QString& sql, const QString& database, int column, unsigned port)
{
    TMySQLServer server(m_access);
    server.SetHost(db().host);
    // Port 0 means the fixture's own server.
    server.SetPort(quint16(port ? port : db().port));
    server.SetUserName(db().user);
    server.SetPassword(db().password);
    server.SetDatabaseName(database);
    server.SetCharacterSet(QStringLiteral("utf8mb4"));
    server.Open();
    MySqlClient& client = server.client();
    if (client.realQuery(server.GetHandle(), sql.toUtf8()) != 0) {
        ADD_FAILURE() << sql.toStdString() << ": " << client.error(server.GetHandle()).toStdString();
        return {};
    }
    MySqlResult* result = client.useResult(server.GetHandle());
    if (!result)
        return {};
    QByteArray value;
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    // Only the first row is read; a column out of range, or a NULL value, gives an empty array.
    // The cast to unsigned makes a negative column fail the range check.
    if (client.fetchRow(result, &values, &lengths) && unsigned(column) < client.numFields(result) && values[column])
        value = QByteArray(values[column], qsizetype(lengths[column]));
    // The remaining rows are read before the result is freed.
    while (client.fetchRow(result, &values, &lengths)) {}
    client.freeResult(result);
    return value;
}

QStringList DumpTest::checksums(const QString& database, const QStringList& tables)
{
    QStringList out;
    for (const QString& table : tables) {
        const QStringList rows = query(QStringLiteral("checksum table `%1`").arg(table), database);
        // CHECKSUM TABLE returns the table name and the checksum; section(1) keeps the second
        // column onward, so "db.t\t123" gives "t=123", and no rows give "t=".
        out << table + QLatin1Char('=') + (rows.isEmpty() ? QString() : rows.first().section(QLatin1Char('\t'), 1));
    }
    return out;
}

QString DumpTest::loadWithClient(const QString& scriptPath, const QString& database, const QStringList& extraArgs,
                                 QByteArray* output)
{
    QProcess client;
    QStringList args = {QStringLiteral("--host=") + db().host,
                        QStringLiteral("--port=") + QString::number(db().port),
                        QStringLiteral("--user=") + db().user,
                        QStringLiteral("--password=") + db().password,
                        QStringLiteral("--default-character-set=utf8mb4"),
                        QStringLiteral("--max-allowed-packet=64M")};
    args << extraArgs;
    // The database goes last, after any extra arguments, as the client's positional argument.
    if (!database.isEmpty())
        args << database;
    client.setStandardInputFile(scriptPath);
    client.start(QStringLiteral("mariadb"), args);
    if (!client.waitForFinished(120000))
        return QStringLiteral("client did not finish");
    // Standard output is read before the exit check, so it is filled even when the client fails.
    if (output)
        *output = client.readAllStandardOutput();
    // An empty return means success; a crash or non-zero exit returns the client's error output.
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        return QString::fromUtf8(client.readAllStandardError());
    return {};
}

QByteArray DumpTest::withoutDate(QByteArray script)
{
    // Only the header's Date value between CRLFs is replaced, with the same "<date>" that
    // expectedHeader writes.
    static const QRegularExpression date(QStringLiteral("\r\nDate:                  [^\r]*\r\n"));
    QString text = QString::fromUtf8(script);
    text.replace(date, QStringLiteral("\r\nDate:                  <date>\r\n"));
    return text.toUtf8();
}

QByteArray DumpTest::expectedHeader(const QString& database, bool setNames) const
{
    TMySQLServer server(m_access);
    server.SetHost(db().host);
    server.SetPort(quint16(db().port));
    server.SetUserName(db().user);
    server.SetPassword(db().password);
    // The connection is opened only to read the server's version.
    server.Open();
    // Source Database is always the fixture's database; the database argument only affects the
    // "use" line below.
    QByteArray text = "/*\r\nQuarim Dump\r\n"
                      "Source Host:           "
        + db().host.toUtf8()
        + "\r\n"
          "Source Server Version: "
        + server.ServerVersion().toUtf8()
        + "\r\n"
          "Source Database:       "
        + databaseName().toUtf8()
        + "\r\n"
          "Date:                  <date>\r\n"
          "*/\r\n\r\n";
    if (setNames)
        text += "set names utf8mb4 ;\r\n";
    text += "use " + database.toUtf8() + " ;\r\n";
    text += kLoadSettings;
    return text;
}

} // namespace mysqlaccess::test
