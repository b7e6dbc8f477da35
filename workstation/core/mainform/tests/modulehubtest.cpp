/*
 * Base fixture for tests that hand a program file paths and the hub port through environment
 * variables named by a prefix. SetUp points <prefix>_SCRIPT at a script file in the temporary
 * folder, and script() writes that file. start() writes the settings with the chosen hub port,
 * builds the core with the caller's view and ports, starts it and runs FormCreate. TearDown
 * destroys the core and unsets every variable it set.
 */
#include "workstation/core/mainform/tests/modulehubtest.h"

#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/forms/formsettings.h"

#include "testsupport/demoschema.h"
#include "testsupport/network.h"

#include <QFile>

namespace mainformtest {

using namespace workstation;

ModuleHubTest::ModuleHubTest(QByteArray prefix, QString program)
    : m_prefix(std::move(prefix))
    , m_program(std::move(program))
{
}

bool ModuleHubTest::loadDemo(const QByteArray& modules)
{
    const auto db = testsupport::PrivateDb::fromEnvironment();
    // False without a configured server, and setModules runs only after the schema loaded.
    return db && testsupport::loadDemoSchema(*db) && setModules(*db, modules);
}

void ModuleHubTest::SetUp()
{
    DemoModulesTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // CloseFormSettings is called in both SetUp and TearDown, around each test.
    CloseFormSettings();
    moduleFile("SCRIPT", m_program + QStringLiteral(".script"));
}

void ModuleHubTest::TearDown()
{
    m_core.reset();
    // HUB_PORT is unset on its own because start() sets it without recording it in m_variables.
    qunsetenv(m_prefix + "_HUB_PORT");
    for (const QByteArray& variable : m_variables)
        qunsetenv(variable);
    CloseFormSettings();
}

void ModuleHubTest::moduleFile(const char* suffix, const QString& fileName)
{
    // For example, prefix "X" and suffix "SCRIPT" set X_SCRIPT to the file's full path in the
    // temporary folder.
    const QByteArray variable = m_prefix + '_' + suffix;
    qputenv(variable, m_dir.filePath(fileName).toLocal8Bit());
    m_variables.push_back(variable);
}

void ModuleHubTest::script(const QByteArray& lines)
{
    QFile file(m_dir.filePath(m_program + QStringLiteral(".script")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines);
}

void ModuleHubTest::start(MainFormView& view, const std::vector<std::pair<QByteArray, QByteArray>>& settingsEdits,
                          const WorkstationPortsFactory& ports, int hubPort)
{
    // 0 means "pick any free port".
    if (hubPort == 0)
        hubPort = testsupport::freePort();
    qputenv(m_prefix + "_HUB_PORT", QByteArray::number(hubPort));
    QByteArray settings = settingsFile(*m_db, hubPort, int(m_db->port), m_dir.filePath("log"));
    // Edits apply in order as plain byte replacements, each replacing every occurrence.
    for (const auto& [from, to] : settingsEdits)
        settings.replace(from, to);
    QFile file(m_dir.filePath("winzelk.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(settings);
    // Closed before Start, so the core reads the complete file.
    file.close();
    m_core = std::make_unique<MainFormCore>(view, ports, std::make_shared<platform::SystemClock>());
    ASSERT_TRUE(m_core->Start(m_dir.path(), m_dir.path()));
    m_core->FormCreate();
}

QString ModuleHubTest::value(const QString& sql)
{
    DbQuery query(&m_core->Services().connections.Main());
    // An empty string stands for both a failed query and one with no rows; otherwise the first
    // column of the first row is returned.
    if (DbExecSQL(&query, sql, 1, 1) != 0 || query.isEmpty())
        return {};
    query.first();
    return query.value(0);
}

QStringList ModuleHubTest::journal() const
{
    return journalTexts(m_dir.filePath("log"));
}

} // namespace mainformtest
