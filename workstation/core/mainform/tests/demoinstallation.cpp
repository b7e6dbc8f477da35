/*
 * Shared fixtures for the main-form start-up tests on the private database server. setModules
 * replaces the `modules` table, and settingsFile builds the settings file from the server's
 * credentials. startUpFailures lists the early-ending cases, and journalTexts reads the daily
 * journal files back as "level text" strings. DemoModulesTest loads the demo schema with its own
 * module rows once per suite and reloads the plain demo data when the suite ends. Each test's
 * SetUp takes a fresh server handle and skips when none is configured.
 */
#include "workstation/core/mainform/tests/demoinstallation.h"

#include "platform/codepage.h"
#include "testsupport/demoschema.h"
#include "testsupport/demosettings.h"
#include "testsupport/files.h"

#include <QDir>

#include <gtest/gtest.h>

namespace mainformtest {

namespace {
// Type, blank, two 23-character stamps with a blank between, two blanks.
constexpr int kJournalTextOffset = 51;
} // namespace

bool setModules(const testsupport::PrivateDb& db, const QByteArray& rows)
{
    // The insert runs only if the delete succeeded, and either failure gives false. rows is pasted
    // straight after VALUES, so it must be a complete, well-formed value list.
    return db.exec("DELETE FROM modules", "winzelk")
        && db.exec("INSERT INTO modules (id, bar_name, file_name, run) VALUES " + rows, "winzelk");
}

// Host, user and password come from db, but the port is the separate databasePort, so a caller can
// point the program at a port where no server listens.
QByteArray settingsFile(const testsupport::PrivateDb& db, int hubPort, int databasePort, const QString& logPath,
                        const QStringList& without)
{
    testsupport::DemoSettings settings;
    settings.databaseHost = db.host;
    settings.databasePort = databasePort;
    settings.databaseUser = db.user;
    settings.databasePassword = db.password;
    settings.hubPort = hubPort;
    settings.logPath = logPath;
    settings.saveProtocolToMySql = false; // the tests read the daily files
    return testsupport::winzelkIni(settings, without);
}

const std::vector<StartUpFailure>& startUpFailures()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The "\\n" in each box is a literal backslash and n, as the UI line shows it.
    static const std::vector<StartUpFailure> cases{
        {"no settings file", false, {}, false, "error\tОшибка\tНе найден ini-файл\\nпродолжение работы невозможно", false},
        {"required key missing",
         true,
         {"DatabaseName=winzelk"},
         false,
         "message\tОшибка\tОшибка ini-файла\\nНе найдена переменная [COMMON].DatabaseName",
         true},
        {"server unreachable", true, {}, true, "error\tОшибка\tОшибка соединения с сервером MySQL: \\n", true},
    };
    return cases;
}

QStringList journalTexts(const QString& logFolder)
{
    QStringList texts;
    const QDir dir(logFolder);
    // Files are read in name order, and lines keep their order within a file.
    for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        for (const QByteArray& line : testsupport::readFile(dir.filePath(name)).split('\n')) {
            // The offset is 1 + 1 + 23 + 1 + 23 + 2 = 51, so only a line with some text after the
            // stamps is kept, and the empty piece after a final newline is dropped. The first
            // character is the level digit ('3' gives 3). The text is decoded from CP1251.
            if (line.size() > kJournalTextOffset)
                texts << QString::number(line[0] - '0') + QLatin1Char(' ')
                        + platform::toUnicode(line.mid(kJournalTextOffset), platform::CodePage::Cp1251);
        }
    }
    return texts;
}

void DemoModulesTest::SetUpTestSuite()
{
    // Without a configured server s_loaded stays false, but SetUp skips before it checks the flag.
    if (auto db = testsupport::PrivateDb::fromEnvironment()) {
        // The tests expect these rows to give: id 2 left to the cash start-up, id 4 a button only,
        // id 5 refused for its blank, ".exe" dropped for id 7, and no start for id 8 (run 0).
        s_loaded = testsupport::loadDemoSchema(*db)
            && setModules(*db,
                          "(2, 'Касса', 'fakemod2', 1), (3, 'A', 'fakemod3', 1), (4, 'B', '', 1),"
                          " (5, 'C', 'fake mod', 1), (7, 'T', 'fakemod7.exe', 1), (8, 'M', 'fakemod8', 0)");
    }
}

void DemoModulesTest::TearDownTestSuite()
{
    // Leave the demo data as other tests expect it.
    if (auto db = testsupport::PrivateDb::fromEnvironment())
        testsupport::loadDemoSchema(*db);
}

void DemoModulesTest::SetUp()
{
    m_db = testsupport::PrivateDb::fromEnvironment();
    if (!m_db)
        GTEST_SKIP() << "private MariaDB server not configured";
    // A failed suite load fails every test here rather than letting them run on partial data.
    ASSERT_TRUE(s_loaded);
}

} // namespace mainformtest
