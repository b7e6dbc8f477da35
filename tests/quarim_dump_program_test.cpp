#include "admin/shell/dumpprofiles.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/settingsstore.h"

#include "testsupport/files.h"
#include "testsupport/programrun.h"
#include "testsupport/tempdatabasetest.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using quarim::TMySQLDumpOptions;

// The real program run headless by a scheduler: a settings store in a folder of
// its own with three profiles, the command line as typed, the exit code as tested.
class QuarimDumpProgram : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        ASSERT_TRUE(exec("create table small (id int primary key, name varchar(20)) engine=InnoDB"));
        ASSERT_TRUE(exec("insert into small values (1, 'one'), (2, 'two')"));
        quarim::SettingsStore store(settingsFile());
        addProfile(store, QStringLiteral("Nightly"), QString::number(db().port));
        addProfile(store, QStringLiteral("Letters"), QStringLiteral("abc"));
        addProfile(store, QStringLiteral("Wide"), QStringLiteral("70000"));
        ASSERT_TRUE(store.save());
    }

    void addProfile(quarim::SettingsStore& store, const QString& name, const QString& port)
    {
        TMySQLDumpOptions p;
        p.Name = name;
        p.SourceServer = db().host;
        p.SourcePort = port;
        p.SourceUserName = db().user;
        p.SourcePwd = db().password;
        p.SourceDatabase = databaseName();
        p.SourceTables = QStringLiteral("small");
        p.TargetDatabase = QStringLiteral("copy");
        p.DumpFile = scriptFile();
        p.LogFileName = m_folder.filePath(QStringLiteral("nightly.log"));
        for (const auto option : {quarim::toCreateTables, quarim::toCreateRecords, quarim::toDumpToFile, quarim::toLogToFile})
            p.TargetOptions.set(option);
        // Target values that would fail: a profile without a server copy never uses them.
        p.TargetServer = QStringLiteral("no-such-host.invalid");
        p.TargetPort = QStringLiteral("99999");
        quarim::WriteDumpProfile(p, store, quarim::RegKeyDumpProfiles);
    }

    QString settingsFile() const { return m_folder.filePath(QStringLiteral("quarim.settings")); }
    QString scriptFile() const { return m_folder.filePath(QStringLiteral("nightly.sql")); }

    testsupport::TempFolder m_folder;
};

struct CommandCase {
    QStringList arguments;
    int exitCode;
    const char* errorText; // in stderr, or nullptr; "" for nothing said at all
    bool scriptWritten;
};

TEST_F(QuarimDumpProgram, ExitCodesForSchedulers)
{
    const CommandCase cases[] = {
        {{"/DUMP", "dumpname=nightly"}, 1, nullptr, true},
        {{"/dump", "x=Nightly", "/SHOWPROG"}, 1, nullptr, true},
        {{"/dump", "dumpname=Nightly=B"}, 1, nullptr, true},
        {{"/dump", "Nightly"}, 3, "Could not find dump profile .", false},
        {{"/dump", "dumpname=A=B"}, 3, "Could not find dump profile A.", false},
        {{"/dump"}, 2, "Quarim's dump usage options are:", false},
        {{"/printreport"}, 1, "", false},
        {{"report.rtm"}, 1, "", false},
        {{"/dump", "dumpname=Wide"}, 4, "70000 is not a valid port number.", false},
        {{"/dump", "dumpname=Letters"}, 5, nullptr, false},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QFile::remove(scriptFile());
        testsupport::ProgramRun run(m_folder.path());
        run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), settingsFile());
        run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
        ASSERT_TRUE(run.start(QStringLiteral(QUARIM_PATH), c.arguments));
        ASSERT_TRUE(run.waitEnded());
        const QByteArray errors = run.errorOutput();
        EXPECT_EQ(run.exitCode(), c.exitCode) << errors.constData();
        if (c.errorText && !*c.errorText) {
            EXPECT_EQ(errors.trimmed(), QByteArray());
        } else if (c.errorText) {
            EXPECT_TRUE(errors.contains(c.errorText)) << errors.constData();
        }
        EXPECT_EQ(QFile::exists(scriptFile()), c.scriptWritten);
        if (c.scriptWritten) {
            EXPECT_TRUE(testsupport::readFile(scriptFile()).contains("insert  into small values (1, 'one')"));
        }
    }
    // The run wrote the store back, profiles and all.
    quarim::SettingsStore store(settingsFile());
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.subKeyNames(quarim::RegKeyDumpProfiles).size(), 3);
}

TEST_F(QuarimDumpProgram, ShowProgWithADisplayRunsWithTheProgressWindow)
{
    testsupport::ProgramRun run(m_folder.path());
    run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), settingsFile());
    run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ASSERT_TRUE(run.start(QStringLiteral(QUARIM_PATH),
                          {QStringLiteral("/dump"), QStringLiteral("dumpname=Nightly"), QStringLiteral("/showprog")}));
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(run.exitCode(), 1) << run.errorOutput().constData();
    EXPECT_TRUE(testsupport::readFile(scriptFile()).contains("insert  into small values (1, 'one')"));
}

} // namespace
