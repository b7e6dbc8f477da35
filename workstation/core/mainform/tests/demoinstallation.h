#pragma once

#include "testsupport/privatedb.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The workstation's databases with the schema and demo data on the private
// server, for tests that take LOCKS winzelk_schema; the rows of table `modules`
// replaced by a test's own.
namespace mainformtest {

// "(id, 'bar', 'file', run), ..." becomes the whole of table `modules`.
bool setModules(const testsupport::PrivateDb& db, const QByteArray& rows);

// The demo "winzelk.ini" for the private server: hub on hubPort, journal in logPath.
// Lines listed in without are left out (e.g. "DatabaseName=winzelk").
QByteArray settingsFile(const testsupport::PrivateDb& db, int hubPort, int databasePort, const QString& logPath,
                        const QStringList& without = {});

// Tests of the whole start-up: the demo databases with a module table of starting
// programs (the cash module, valid and invalid names, one not to run), put back as
// installed when the suite ends.
class DemoModulesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Skips without a private server; fails when the demo data did not load.
    void SetUp() override;

    static inline bool s_loaded = false;
    std::optional<testsupport::PrivateDb> m_db;
};

// The ways the start-up ends before the main window works: each with the one box
// shown, and whether the journal was opened ("Программа запущена.").
struct StartUpFailure {
    const char* name;
    bool settingsFile;
    QStringList without; // lines left out of the settings file
    bool unreachableServer;
    QString box; // a prefix of the one UI line
    bool journalStarted;
};
const std::vector<StartUpFailure>& startUpFailures();

// The work journal's texts (all daily files of the folder), in order.
QStringList journalTexts(const QString& logFolder);

} // namespace mainformtest
