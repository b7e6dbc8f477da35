#include "admin/shell/dumpprofiles.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/settingsstore.h"

#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/programrun.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <functional>
#include <optional>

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
        ASSERT_TRUE(exec("insert into small values (1,'one'), (2, 'two')"));
        // Some 60 KiB of script, more than the full disk below holds.
        ASSERT_TRUE(exec("create table big (id int primary key, name varchar(40))"));
        ASSERT_TRUE(exec("insert into big select seq, repeat('x', 40) from seq_1_to_1500"));
        quarim::SettingsStore store(settingsFile());
        addProfile(store, QStringLiteral("Nightly"), QString::number(db().port));
        addProfile(store, QStringLiteral("Letters"), QStringLiteral("abc"));
        addProfile(store, QStringLiteral("Wide"), QStringLiteral("70000"));
        addProfile(store, QStringLiteral("Nowhere"), QString::number(db().port),
                   [](TMySQLDumpOptions& p) { p.TargetOptions.reset(quarim::toDumpToFile); });
        addProfile(store, QStringLiteral("Full"), QString::number(db().port), [this](TMySQLDumpOptions& p) {
            p.SourceTables = QStringLiteral("small,big");
            p.DumpFile = diskFolder() + QStringLiteral("/nightly.sql");
        });
        addProfile(store, QStringLiteral("FullLarge"), QString::number(db().port), [this](TMySQLDumpOptions& p) {
            p.SourceTables = QStringLiteral("large");
            p.DumpFile = diskFolder() + QStringLiteral("/nightly.sql");
        });
        addProfile(store, QStringLiteral("Large"), QString::number(db().port),
                   [](TMySQLDumpOptions& p) { p.SourceTables = QStringLiteral("large"); });
        // Copies into a database of the same server: one where a view has the copied
        // table's name, going on past what it refuses; and one with no table chosen.
        m_target.emplace(db(), QStringLiteral("quarimcopy"));
        ASSERT_TRUE(db().execScript("create view small as select 1 as id;\n", m_target->name().toUtf8()));
        const auto copyTo = [this](TMySQLDumpOptions& p) {
            p.TargetOptions.reset(quarim::toDumpToFile);
            p.TargetOptions.set(quarim::toDumpToServer);
            p.TargetServer = db().host;
            p.TargetPort = QString::number(db().port);
            p.TargetUserName = db().user;
            p.TargetPwd = db().password;
            p.TargetDatabase = m_target->name();
        };
        addProfile(store, QStringLiteral("Broken"), QString::number(db().port), [&](TMySQLDumpOptions& p) {
            copyTo(p);
            p.TargetOptions.set(quarim::toIgnoreErrors);
        });
        addProfile(store, QStringLiteral("NoTables"), QString::number(db().port), [&](TMySQLDumpOptions& p) {
            copyTo(p);
            p.SourceTables.clear();
        });
        ASSERT_TRUE(store.save());
    }

    void addProfile(quarim::SettingsStore& store, const QString& name, const QString& port,
                    const std::function<void(TMySQLDumpOptions&)>& change = {})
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
        if (change)
            change(p);
        quarim::WriteDumpProfile(p, store, quarim::RegKeyDumpProfiles);
    }

    // Rows of 1 MiB, which the dump reads ahead on connections of its own.
    void createLarge()
    {
        ASSERT_TRUE(exec("create table large (id int primary key, b longblob) engine=InnoDB"));
        ASSERT_TRUE(exec("insert into large select seq, repeat(unhex(md5(seq)), 65536) from seq_1_to_32"));
    }

    QString settingsFile() const { return m_folder.filePath(QStringLiteral("quarim.settings")); }
    QString scriptFile() const { return m_folder.filePath(QStringLiteral("nightly.sql")); }
    QString diskFolder() const { return m_folder.filePath(QStringLiteral("disk")); }
    // How the run's disk is filled: a tmpfs of 16 KiB, or a file-size limit.
    enum class Limit { FullDisk, FileSize };
    void fullDiskRun(const QString& profile, Limit limit);

    testsupport::TempFolder m_folder;
    std::optional<testsupport::TempDatabase> m_target;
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
        // A name from the command line stays on the run's one line.
        {{"/dump", "dumpname=A\nNightly done\x1b[2J"}, 3, "Could not find dump profile A\\nNightly done\\x1b[2J.", false},
        {{"/dump"}, 2, "Quarim's dump usage options are:", false},
        {{"/printreport"}, 1, "", false},
        {{"report.rtm"}, 1, "", false},
        {{"/dump", "dumpname=Wide"}, 4, "70000 is not a valid port number.", false},
        {{"/dump", "dumpname=Letters"}, 5, nullptr, false},
        {{"/dump", "dumpname=Nowhere"}, 4, "The dump writes neither to a file nor to a server.", false},
        // A run that would do nothing, or went on past refused statements, is no success.
        {{"/dump", "dumpname=NoTables"}, 5, "No table is chosen of the database", false},
        {{"/dump", "dumpname=Broken"}, 7, "statements failed on the target server (errors ignored); see the log.", false},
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
            EXPECT_TRUE(testsupport::readFile(scriptFile()).contains("insert  into small values (1,'one')"));
        }
    }
    // The run wrote the store back, profiles and all.
    quarim::SettingsStore store(settingsFile());
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.subKeyNames(quarim::RegKeyDumpProfiles).size(), 9);
    // The copy that went past refused statements says so last in its log too.
    const QList<QByteArray> log = testsupport::readFile(m_folder.filePath(QStringLiteral("nightly.log"))).trimmed().split('\n');
    EXPECT_TRUE(log.last().startsWith("ER ")) << log.last().constData();
    EXPECT_TRUE(log.last().contains("statements failed on the target server")) << log.last().constData();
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
    EXPECT_TRUE(testsupport::readFile(scriptFile()).contains("insert  into small values (1,'one')"));
}

// Last night's script on a disk of 16 KiB, which tonight's does not fit: the run
// fails with the disk's own reason and leaves last night's script as it was, also
// while rows of a large table are being read ahead. The disk is a tmpfs in a mount
// namespace of the run's own (unshare), so no root is needed.
TEST_F(QuarimDumpProgram, AFullDiskKeepsLastNightsScriptAndSaysWhy)
{
    createLarge();
    for (const char* profile : {"Full", "FullLarge"}) {
        SCOPED_TRACE(profile);
        fullDiskRun(QLatin1String(profile), Limit::FullDisk);
    }
}

// A file-size limit (ulimit -f) is a full disk to the run: the write's EFBIG is
// reported as such, where the signal it brings would end the run unheard and leave
// its partial file behind.
TEST_F(QuarimDumpProgram, AFileSizeLimitIsAFullDisk)
{
    fullDiskRun(QStringLiteral("Full"), Limit::FileSize);
}

// A run killed half-way through the large rows leaves last night's script under its
// name and its own partial file hidden beside it; the next run sweeps that.
TEST_F(QuarimDumpProgram, AKilledRunKeepsLastNightsScriptAndTheNextRunSweepsItsPartial)
{
    createLarge();
    ASSERT_TRUE(testsupport::writeFile(scriptFile(), "last night"));
    const auto partials
        = [&] { return QDir(m_folder.path()).entryInfoList({QStringLiteral(".nightly.sql.*")}, QDir::Files | QDir::Hidden); };
    const QStringList arguments = {QStringLiteral("/dump"), QStringLiteral("dumpname=Large")};
    {
        testsupport::ProgramRun run(m_folder.path());
        run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), settingsFile());
        run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
        ASSERT_TRUE(run.start(QStringLiteral(QUARIM_PATH), arguments));
        // Killed once a few rows are written (the whole script is some 64 MiB).
        QDeadlineTimer deadline(testsupport::kDefaultWaitMs);
        bool halfWay = false;
        while (!halfWay && !deadline.hasExpired()) {
            const QFileInfoList found = partials();
            halfWay = !found.isEmpty() && found.first().size() > (qint64(4) << 20);
            if (!halfWay)
                QThread::usleep(500);
        }
        ASSERT_TRUE(halfWay);
        run.kill();
        ASSERT_TRUE(run.waitEnded());
    }
    EXPECT_EQ(testsupport::readFile(scriptFile()), "last night");
    EXPECT_EQ(partials().size(), 1);

    testsupport::ProgramRun again(m_folder.path());
    again.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), settingsFile());
    again.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
    ASSERT_TRUE(again.start(QStringLiteral(QUARIM_PATH), arguments));
    ASSERT_TRUE(again.waitEnded());
    EXPECT_EQ(again.exitCode(), 1) << again.errorOutput().constData();
    EXPECT_EQ(testsupport::readFile(scriptFile()).count("insert  into large values"), 32);
    EXPECT_TRUE(partials().isEmpty());
}

// The profile's script or log named by what is no file of its own (a link to a
// file outside or to a device, a pipe, a device, a folder): the run ends at once
// with the reason (nothing waits on the pipe), and the name, with whatever it leads
// to, is as it was. As root, a link to /etc/shadow as the log would otherwise have
// emptied the system's passwords.
TEST_F(QuarimDumpProgram, AScriptOrLogThatIsNoFileIsRefusedAndLeftAsItWas)
{
    const QString log = m_folder.filePath(QStringLiteral("nightly.log"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        const QString refused = testsupport::hostileFileRefusal(kind);
        if (refused.isEmpty())
            continue; // a script or a log is written anew by every run, over any file of its name
        for (const bool script : {true, false}) {
            SCOPED_TRACE(std::string(testsupport::hostileFileName(kind)) + (script ? " as the script" : " as the log"));
            QFile::remove(scriptFile());
            QFile::remove(log);
            const testsupport::HostileEntry file(script ? scriptFile() : log, kind);
            ASSERT_TRUE(file.made());
            testsupport::ProgramRun run(m_folder.path());
            run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), settingsFile());
            run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
            ASSERT_TRUE(run.start(QStringLiteral(QUARIM_PATH), {QStringLiteral("/dump"), QStringLiteral("dumpname=Nightly")}));
            ASSERT_TRUE(run.waitEnded());
            const QString errors = QString::fromUtf8(run.errorOutput());
            EXPECT_EQ(run.exitCode(), 5) << qPrintable(errors);
            const QString said = script ? QStringLiteral("Cannot create the dump file \"%1\": %2").arg(scriptFile(), refused)
                                        : QStringLiteral("Cannot create the log file \"%1\": %2").arg(log, refused);
            EXPECT_TRUE(errors.contains(said)) << qPrintable(errors);
            EXPECT_EQ(file.changes(), QString());
            if (script) {
                EXPECT_TRUE(testsupport::readFile(log).contains(said.toUtf8()));
            }
        }
    }
}

void QuarimDumpProgram::fullDiskRun(const QString& profile, Limit limit)
{
    QDir(diskFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(diskFolder()));
    const QString results = m_folder.filePath(QStringLiteral("results"));
    QDir(results).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(results));
    // 16 KiB either way (dash counts ulimit -f in blocks of 512 bytes); the limit
    // is set in a subshell, after last night's script is written.
    const QString fill = limit == Limit::FullDisk ? QStringLiteral("mount -t tmpfs -o size=16k tmpfs \"$1\"; ") : QString();
    const QString run16k = limit == Limit::FileSize ? QStringLiteral("(ulimit -f 32; exec \"$2\" /dump dumpname=$4)")
                                                    : QStringLiteral("\"$2\" /dump dumpname=$4");
    const QString script = QStringLiteral("set -e; ") + fill
        + QStringLiteral("printf 'last night' > \"$1/nightly.sql\"; code=0; ") + run16k
        + QStringLiteral(" 2> \"$3/stderr\" || code=$?; echo $code > \"$3/exit\"; "
                         "cp \"$1/nightly.sql\" \"$3/after.sql\"; ls -A \"$1\" > \"$3/files\"");
    const QStringList shell = {QStringLiteral("sh"), QStringLiteral("-c"),        script,  QStringLiteral("sh"),
                               diskFolder(),         QStringLiteral(QUARIM_PATH), results, profile};
    testsupport::ProgramRun run(m_folder.path());
    run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), settingsFile());
    run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
    ASSERT_TRUE(limit == Limit::FullDisk ? run.start(QStringLiteral("unshare"), QStringList{QStringLiteral("-rm")} + shell)
                                         : run.start(shell.first(), shell.mid(1)));
    ASSERT_TRUE(run.waitEnded());
    ASSERT_EQ(run.exitCode(), 0) << "a tmpfs in a mount namespace of its own: " << run.errorOutput().constData();
    const auto result = [&](const char* name) { return testsupport::readFile(results + QLatin1Char('/') + QLatin1String(name)); };
    EXPECT_EQ(result("exit").trimmed(), "5");
    EXPECT_EQ(result("after.sql"), "last night");
    EXPECT_EQ(result("files").trimmed(), "nightly.sql") << "no partial file left";
    const QByteArray reason = limit == Limit::FullDisk ? "No space left on device" : "File too large";
    EXPECT_TRUE(result("stderr").contains(reason)) << result("stderr").constData();
    EXPECT_TRUE(testsupport::readFile(m_folder.filePath(QStringLiteral("nightly.log"))).contains(reason));
}

} // namespace
