#include "workstation/core/mainform/tests/demoinstallation.h"

#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mainformtest {

bool loadDemoSchema(const testsupport::PrivateDb& db)
{
    for (const char* name : {"winzelk", "tlgdb", "winzelk_log", "winzelk_icc"}) {
        if (!db.exec(QByteArray("DROP DATABASE IF EXISTS ") + name))
            return false;
    }
    // The scripts are written for the standard client (DELIMITER and all).
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty()) {
        ADD_FAILURE() << "no mariadb client on PATH";
        return false;
    }
    const QDir dir(QStringLiteral(WINZELK_SCHEMA_DIR));
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MYSQL_PWD"), db.password);
        process.setProcessEnvironment(env);
        process.setStandardInputFile(dir.filePath(name));
        process.start(client, {QStringLiteral("--no-defaults"), QStringLiteral("-h"), db.host, QStringLiteral("-P"),
                               QString::number(db.port), QStringLiteral("-u"), db.user,
                               QStringLiteral("--default-character-set=utf8mb4")});
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            ADD_FAILURE() << name.toStdString() << ": " << process.readAllStandardError().toStdString();
            return false;
        }
    }
    return true;
}

bool setModules(const testsupport::PrivateDb& db, const QByteArray& rows)
{
    return db.exec("DELETE FROM modules", "winzelk")
        && db.exec("INSERT INTO modules (id, bar_name, file_name, run) VALUES " + rows, "winzelk");
}

QByteArray settingsFile(const testsupport::PrivateDb& db, int hubPort, int databasePort, const QString& logPath,
                        const QStringList& without)
{
    const QStringList lines{
        "[COMMON]",
        "WorkPlaceDepart=1",
        "WorkPlaceNumber=1",
        "MessageServerAddress=127.0.0.1",
        "MessageServerPort=" + QString::number(hubPort),
        "DatabaseAddress=" + db.host,
        "DatabasePort=" + QString::number(databasePort),
        "DatabaseUser=" + db.user,
        "DatabasePassword=+" + db.password,
        "DatabaseName=winzelk",
        "TlgDatabaseName=tlgdb",
        "ProtocolDatabaseName=winzelk_log",
        "SaveProtocolToMySQL=0",
        "GetTimeFromMySQL=0",
        "ProtocolFlushInterval=60",
        "ProtocolFileMaxSize=1024",
        "[ICC]",
        "DatabaseName=",
        "[MAIN]",
        "Debug=0",
        "CheckTlgInDirPeriod=4000",
        "CalcWordsDuringEntering=0",
        "ScanTlgFilesOnAllDirs=0",
        "LogPath=" + logPath,
        "UseCash=0",
        "outputDir=output",
        "inputDir=input",
        "[CASH]",
        "COMName=COM1",
    };
    QByteArray text;
    for (const QString& line : lines) {
        if (!without.contains(line))
            text += line.toUtf8() + "\r\n";
    }
    return text;
}

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

QStringList journalTexts(const QString& logFolder)
{
    QStringList texts;
    const QDir dir(logFolder);
    for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // Type, blank, two 23-character stamps with a blank between, two blanks.
            if (line.size() > 51)
                texts << QString::number(line[0] - '0') + QLatin1Char(' ')
                        + platform::toUnicode(line.mid(51), platform::CodePage::Cp1251);
        }
    }
    return texts;
}

void DemoModulesTest::SetUpTestSuite()
{
    if (auto db = testsupport::PrivateDb::fromEnvironment()) {
        s_loaded = loadDemoSchema(*db)
            && setModules(*db, "(2, 'Касса', 'fakemod2', 1), (3, 'A', 'fakemod3', 1), (4, 'B', '', 1),"
                               " (5, 'C', 'fake mod', 1), (7, 'T', 'fakemod7.exe', 1), (8, 'M', 'fakemod8', 0)");
    }
}

void DemoModulesTest::TearDownTestSuite()
{
    // Leave the demo data as other tests expect it.
    if (auto db = testsupport::PrivateDb::fromEnvironment())
        loadDemoSchema(*db);
}

void DemoModulesTest::SetUp()
{
    m_db = testsupport::PrivateDb::fromEnvironment();
    if (!m_db)
        GTEST_SKIP() << "private MariaDB server not configured";
    ASSERT_TRUE(s_loaded);
}

} // namespace mainformtest
