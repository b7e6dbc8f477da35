/*
 * Rebuilds the demo databases on the private server: each named database is dropped, then every
 * .sql file in the schema folder is fed, in name order, to the mariadb client on its standard
 * input. A failing script stops the load at that script and adds a gtest failure that names it.
 * loadSchemaScript reports problems as text, and an empty string means success.
 */
#include "testsupport/demoschema.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace testsupport {

namespace {
// The limit for one script run; a client still running after it counts as a failure.
constexpr int kScriptWaitMs = 120000;
} // namespace

QStringList demoSchemaScripts()
{
    const QDir dir(QStringLiteral(WINZELK_SCHEMA_DIR));
    QStringList paths;
    // Sorting by name fixes the order in which the scripts run.
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        paths << dir.absoluteFilePath(name);
    return paths;
}

QString loadSchemaScript(const PrivateDb& db, const QString& path, const QStringList& clientArguments)
{
    // The scripts are written for the standard client (DELIMITER and all).
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty())
        return QStringLiteral("no mariadb client on PATH");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), db.password); // keeps the password off the command line
    process.setProcessEnvironment(env);
    process.setStandardInputFile(path);
    process.start(client,
                  QStringList{QStringLiteral("--no-defaults"), QStringLiteral("-h"), db.host, QStringLiteral("-P"),
                              QString::number(db.port), QStringLiteral("-u"), db.user,
                              QStringLiteral("--default-character-set=utf8mb4")}
                      + clientArguments);
    if (!process.waitForFinished(kScriptWaitMs))
        return QStringLiteral("mariadb client did not finish");
    // On a crash or a nonzero exit, this returns whatever the client wrote to standard error.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError());
    return {};
}

bool dropDemoDatabases(const PrivateDb& db)
{
    for (const char* name : kDemoDatabases) {
        if (!db.exec(QByteArray("DROP DATABASE IF EXISTS ") + name))
            return false;
    }
    return true;
}

bool loadDemoSchema(const PrivateDb& db)
{
    // Dropping first means each load starts from the scripts alone, not from an earlier run's
    // data.
    if (!dropDemoDatabases(db))
        return false;
    for (const QString& script : demoSchemaScripts()) {
        if (const QString error = loadSchemaScript(db, script); !error.isEmpty()) {
            ADD_FAILURE() << QFileInfo(script).fileName().toStdString() << ": " << error.toStdString();
            return false;
        }
    }
    return true;
}

} // namespace testsupport
