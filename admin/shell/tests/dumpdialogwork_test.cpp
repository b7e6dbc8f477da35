// The dump dialog's work and the command-line runner against the private server.
#include "admin/shell/dumpcommandline.h"
#include "admin/shell/dumpdialogwork.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/tests/dumpsourcefixture.h"

#include "testsupport/files.h"
#include "testsupport/network.h"
#include "testsupport/scriptedui.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/testaccess.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace quarim;

// Each test gets a temporary database with three two-row tables. It also gets a settings object
// over a store file in a temporary folder, and a DumpDialogWork whose boxes and questions go to
// the scripted UI through m_access.
class DumpDialog : public testsupport::TempDatabaseTest {
protected:
    // The mixed case of "Alpha" lets the profile test show that stored table names match listed
    // ones regardless of case. A failed ASSERT here only returns from this helper.
    void SetUpDatabase() override
    {
        for (const char* table : {"Alpha", "beta", "gamma"}) {
            ASSERT_TRUE(exec(QByteArray("create table ") + table + " (id int primary key, v varchar(10)) engine=InnoDB"));
            ASSERT_TRUE(exec(QByteArray("insert into ") + table + " values (1, 'a'), (2, 'b')"));
        }
        // m_work keeps references to *m_settings and m_access. Because m_settings is declared
        // before m_work, m_work is destroyed first and never outlives them.
        m_settings = std::make_unique<TAdminSettings>(m_store, m_folder.path());
        m_work = std::make_unique<DumpDialogWork>(*m_settings, m_access);
    }

    // DumpSource built as if the user had the temporary database selected, carrying the private
    // server's host, port and credentials.
    DumpSource selection() const { return quarimtest::selectedDatabase(db(), databaseName()); }

    // Names in TableItems order. With checkedOnly false it returns every listed table; with true,
    // only the checked ones. For example, after selecting a profile with "ALPHA,Gamma", false
    // gives Alpha,beta,gamma and true gives Alpha,gamma.
    QStringList tables(bool checkedOnly) const
    {
        QStringList names;
        for (const DumpTableItem& item : m_work->TableItems)
            if (item.checked || !checkedOnly)
                names << item.name;
        return names;
    }

    // Substring match over every recorded UI line, so a message can be found without knowing its
    // kind prefix or position.
    bool shown(const QString& text) const
    {
        for (const QString& line : m_ui.lines)
            if (line.contains(text))
                return true;
        return false;
    }

    // Used both as the profiles' dump file and as the file whose presence shows that a dump ran.
    QString script() const { return m_folder.filePath(QStringLiteral("dump.sql")); }

    // Adds a profile to the settings that dumps the given tables of the temporary database to
    // script(). It returns a reference so the test can change fields before selecting the profile.
    TMySQLDumpOptions& storedProfile(const QString& name, const QString& tableText)
    {
        return quarimtest::storedScriptProfile(m_settings->DumpProfiles, name, db(), databaseName(), tableText, script());
    }

    // Members are built in declaration order. m_access takes m_ui and m_store takes a path in
    // m_folder, so moving these lines would hand them unbuilt members.
    testsupport::ScriptedUi m_ui;
    testsupport::TestAccess m_access{m_ui};
    testsupport::TempFolder m_folder;
    SettingsStore m_store{m_folder.filePath(QStringLiteral("quarim.settings"))};
    std::unique_ptr<TAdminSettings> m_settings;
    std::unique_ptr<DumpDialogWork> m_work;
};

// SetupWindow fills the source from the selection and the target from DefaultDumpProfile, lists
// the databases and checks every table.
TEST_F(DumpDialog, SetupFromTheSelectedDatabaseListsAndChecksItsTables)
{
    m_settings->DefaultDumpProfile.TargetServer = QStringLiteral("backup");
    m_settings->DefaultDumpProfile.TargetOptions.set(toCreateRecords);
    m_work->SetupWindow(selection());
    // An empty m_ui.lines means no message or error box appeared; the join prints them if one did.
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_work->Values.SourceDatabase, databaseName());
    EXPECT_TRUE(m_work->DatabaseNames.contains(databaseName()));
    EXPECT_EQ(tables(true), (QStringList{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(m_work->Values.SourcePort, QString::number(db().port));
    EXPECT_EQ(m_work->Values.TargetServer, QStringLiteral("backup"));
    EXPECT_TRUE(m_work->Boxes.Checked(toCreateRecords));

    // Editing a source box closes the connection and empties both lists.
    m_work->SourceChanged();
    // SourceChanged drops the connection and both lists; Connect reconnects and lists the
    // databases again.
    EXPECT_FALSE(m_work->SourceConnection().Connected());
    EXPECT_TRUE(m_work->DatabaseNames.isEmpty());
    EXPECT_TRUE(m_work->TableItems.empty());
    m_work->Connect();
    EXPECT_TRUE(m_work->SourceConnection().Connected());
    EXPECT_FALSE(m_work->DatabaseNames.isEmpty());
}

// Profiles are found by name regardless of case. Stored table names are also matched regardless of
// case, while tables the profile does not name stay listed but unchecked.
TEST_F(DumpDialog, ProfileSelectionChecksOnlyTheNamedTablesInAnyCase)
{
    TMySQLDumpOptions& p = storedProfile(QStringLiteral("Nightly"), QStringLiteral("ALPHA,Gamma"));
    p.SourcePort = QString::number(db().port);
    p.SourceOptions.set(soFlushLogs);
    p.TargetOptions.set(toLogToFile);
    p.LogFileName = QStringLiteral("n.log");
    m_work->SelectProfile(QStringLiteral("nightly"));
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(QLatin1Char('\n')).toStdString();
    // The selected name takes the stored spelling, not the typed "nightly".
    EXPECT_EQ(m_work->SelectedProfile, QStringLiteral("Nightly"));
    EXPECT_EQ(tables(false), (QStringList{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(tables(true), (QStringList{"Alpha", "gamma"}));
    EXPECT_TRUE(m_work->Values.SourceOptions.test(soFlushLogs));
    EXPECT_TRUE(m_work->Boxes.Checked(toLogToFile));
    EXPECT_EQ(m_work->Values.LogFileName, QStringLiteral("n.log"));
    EXPECT_EQ(m_work->Values.DumpFile, script());

    // A profile on a server that is not there: a plain box, the values still shown.
    TMySQLDumpOptions& away = storedProfile(QStringLiteral("Away"), QString());
    away.SourceServer = QStringLiteral("127.0.0.1");
    away.SourcePort = QString::number(testsupport::freePort());
    m_work->SelectProfile(QStringLiteral("Away"));
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines.first().startsWith(QStringLiteral("message\t"))) << m_ui.lines.first().toStdString();
    EXPECT_EQ(m_work->Values.SourcePort, away.SourcePort);
    EXPECT_TRUE(m_work->TableItems.empty());
}

// Each NewProfile call takes the next queued input name. "9lives" (leading digit) and "with blank"
// are refused with a box and add nothing; "Default" is accepted.
TEST_F(DumpDialog, NewSaveDeleteAndReadBackThroughTheStore)
{
    m_work->SetupWindow(selection());
    m_work->Boxes.Set(toLogToFile, true);
    m_work->Values.LogFileName = QStringLiteral("keep.log");

    // Refused names, then "Default", which no profile has yet.
    m_ui.inputs = {QStringLiteral("9lives"), QStringLiteral("with blank"), QStringLiteral("Default")};
    m_work->NewProfile();
    m_work->NewProfile();
    EXPECT_TRUE(shown(QStringLiteral("The Dump Profile name \"9lives\" is either invalid or already exist")));
    EXPECT_TRUE(shown(QStringLiteral("The Dump Profile name \"with blank\" is either invalid or already exist")));
    EXPECT_EQ(m_settings->DumpProfiles.Count(), 0);
    m_work->NewProfile();
    ASSERT_EQ(m_settings->DumpProfiles.Count(), 1);
    EXPECT_EQ(m_work->SelectedProfile, QStringLiteral("Default"));
    // New resets the source page but keeps the log.
    EXPECT_TRUE(m_work->Values.SourceServer.isEmpty());
    EXPECT_EQ(m_work->Values.SourcePort, QStringLiteral("3306"));
    EXPECT_TRUE(m_work->Boxes.Checked(toLogToFile));
    EXPECT_EQ(m_work->Values.LogFileName, QStringLiteral("keep.log"));

    m_work->Values.SourceServer = db().host;
    m_work->Values.SourceDatabase = databaseName();
    m_work->Values.TargetDatabase = QStringLiteral("copy");
    m_work->Boxes.Set(toCreateRecords, true);
    // SaveProfile stores only checked tables, as comma text that quotes the name holding a blank:
    // "my table",gamma.
    m_work->TableItems = {{QStringLiteral("Alpha"), false}, {QStringLiteral("my table"), true}, {QStringLiteral("gamma"), true}};
    m_work->SaveProfile();
    ASSERT_TRUE(m_settings->SaveSettings());
    {
        // A second TAdminSettings over the same store reads the saved profile back.
        // FindProfile("default") finds "Default" regardless of case.
        TAdminSettings again(m_store, m_folder.path());
        const TMySQLDumpOptions* p = again.DumpProfiles.FindProfile(QStringLiteral("default"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->SourceTables, QStringLiteral("\"my table\",gamma"));
        EXPECT_EQ(p->SourceServer, db().host);
        EXPECT_EQ(p->TargetDatabase, QStringLiteral("copy"));
        EXPECT_TRUE(p->TargetOptions.test(toCreateRecords));
        EXPECT_TRUE(p->TargetOptions.test(toLogToFile));
        // toCreateDatabase stays clear because the option boxes never carry it.
        EXPECT_FALSE(p->TargetOptions.test(toCreateDatabase));
    }

    // Deleting removes the selected profile but keeps the log page values. A second call with
    // nothing selected adds no UI line, so no question is asked.
    m_work->DeleteProfile();
    EXPECT_EQ(m_settings->DumpProfiles.Count(), 0);
    EXPECT_EQ(m_work->Values.LogFileName, QStringLiteral("keep.log"));
    const int before = static_cast<int>(m_ui.lines.size());
    m_work->DeleteProfile(); // nothing selected: nothing happens, nothing asked
    EXPECT_EQ(m_ui.lines.size(), before);
}

// GoError checks in a fixed order: source database, target database, dump file (only when writing
// to a file), target server (only when writing to a server), then that at least one destination is
// on. Each case fixes the previous problem so the next message appears, and the last, valid case
// gives an empty text.
TEST_F(DumpDialog, GoChecksInOrderBeforeTheQuestion)
{
    struct Case {
        const char* source;
        const char* target;
        bool toFile;
        const char* file;
        bool toServer;
        const char* server;
        const char* error;
    };
    const Case cases[] = {
        {"", "", true, "", true, "", "The Source database name must be provided."},
        {"db", "", true, "", true, "", "The Target database name must be provided."},
        {"db", "copy", true, "", true, "", "The dump file must be provided."},
        {"db", "copy", false, "", true, "", "The Target server name must be provided."},
        {"db", "copy", false, "", false, "", "The dump writes neither to a file nor to a server."},
        {"db", "copy", true, "d.sql", false, "", ""},
    };
    for (const Case& c : cases) {
        m_work->Values.SourceDatabase = QLatin1String(c.source);
        m_work->Values.TargetDatabase = QLatin1String(c.target);
        m_work->Boxes.Set(toDumpToFile, c.toFile);
        m_work->Values.DumpFile = QLatin1String(c.file);
        m_work->Boxes.Set(toDumpToServer, c.toServer);
        m_work->Values.TargetServer = QLatin1String(c.server);
        EXPECT_EQ(m_work->GoError(), QLatin1String(c.error));
    }
    // ConfirmText writes each end as host:port.database. Ports 13306 and 13307 on one host
    // therefore give two distinct texts.
    m_work->Values.SourceServer = QStringLiteral("127.0.0.1");
    m_work->Values.SourcePort = QStringLiteral("13306");
    m_work->Values.TargetServer = QStringLiteral("127.0.0.1");
    m_work->Values.TargetPort = QStringLiteral("13307");
    // The question names where the dump goes: the file, the server (two of one host
    // told apart by their ports) or both.
    const struct {
        bool toFile;
        bool toServer;
        const char* text;
    } questions[] = {
        {true, false, "Do you want to continue with the dump from 127.0.0.1:13306.db to the file d.sql?"},
        {false, true, "Do you want to continue with the dump from 127.0.0.1:13306.db to 127.0.0.1:13307.copy?"},
        {true, true, "Do you want to continue with the dump from 127.0.0.1:13306.db to the file d.sql and 127.0.0.1:13307.copy?"},
    };
    for (const auto& q : questions) {
        m_work->Boxes.Set(toDumpToFile, q.toFile);
        m_work->Boxes.Set(toDumpToServer, q.toServer);
        EXPECT_EQ(m_work->ConfirmText(), QLatin1String(q.text));
    }

    // With a problem, Go shows it as an error line (kind, empty second field, text) and returns
    // false. That single line proves no question followed.
    m_work->Values.DumpFile.clear();
    m_work->Boxes.Set(toDumpToFile, true);
    EXPECT_FALSE(m_work->Go());
    EXPECT_EQ(m_ui.lines, QStringList{QStringLiteral("error\t\tThe dump file must be provided.")});
}

// Go first lists the tables of the typed database, then asks. With no button queued the question
// is declined, so nothing runs and no file appears.
TEST_F(DumpDialog, GoListsATypedDatabaseThenAsksAndRuns)
{
    m_work->SetupWindow(selection());
    // "if not exists" and "replace" keep these statements working when dumpdialog_other already
    // holds the table or the row.
    ASSERT_TRUE(exec("create database if not exists dumpdialog_other"));
    ASSERT_TRUE(exec("create table if not exists dumpdialog_other.solo (id int)"));
    ASSERT_TRUE(exec("replace into dumpdialog_other.solo values (7)"));
    m_work->Values.SourceDatabase = QStringLiteral("dumpdialog_other");
    m_work->Values.TargetDatabase = QStringLiteral("copy");
    m_work->Values.DumpFile = script();
    for (const auto option : {toCreateRecords, toDumpToFile})
        m_work->Boxes.Set(option, true);

    std::vector<bool> states;
    // Called with true when the run starts and false when it ends. Running() must already match
    // the value passed.
    m_work->OnRunState = [&](bool running) {
        states.push_back(running);
        EXPECT_EQ(m_work->Running(), running);
    };
    QStringList progress;
    m_work->OnProgress = [&](const QString& text, qint64, qint64) { progress << text; };

    // Declined: the tables of the typed database are listed, nothing runs.
    EXPECT_FALSE(m_work->Go());
    EXPECT_EQ(tables(true), QStringList{QStringLiteral("solo")});
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(QFile::exists(script()));

    // The one queued Yes answers the question. The run must report exactly one start and one end,
    // and leave the row in the script.
    m_ui.buttons = {platform::MsgYes};
    EXPECT_TRUE(m_work->Go());
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EXPECT_FALSE(m_work->Running());
    // The double space matches the engine's insert text exactly.
    EXPECT_TRUE(testsupport::readFile(script()).contains("insert  into solo values (7) ;"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), QStringLiteral("Finished-Successfully"));

    // A run that fails is shown in its box and is no success.
    m_work->Values.DumpFile = m_folder.filePath(QStringLiteral("missing/dump.sql"));
    m_ui.buttons = {platform::MsgYes};
    m_ui.lines.clear();
    EXPECT_FALSE(m_work->Go());
    EXPECT_EQ(progress.last(), QStringLiteral("Finished-Unsuccessfully"));
    ASSERT_FALSE(m_ui.lines.isEmpty());
    EXPECT_TRUE(m_ui.lines.last().startsWith(QStringLiteral("error\t"))) << m_ui.lines.last().toStdString();
    EXPECT_TRUE(m_ui.lines.last().contains(QStringLiteral("missing/dump.sql"))) << m_ui.lines.last().toStdString();
    ASSERT_TRUE(exec("drop database dumpdialog_other"));
}

// Stop asked from the progress: declined, the dump ends with 1; confirmed, with 6
// and no script.
TEST_F(DumpDialog, CommandLineStop)
{
    // Profile Nightly dumps Alpha and beta of the temporary database to script().
    storedProfile(QStringLiteral("Nightly"), QStringLiteral("Alpha,beta"));
    TDumpCommandLine runner(m_settings->DumpProfiles, m_settings->Display, m_access);
    bool asked = false;
    // At the first "Getting records" progress message the sink sets Stop once, and asked keeps it
    // from setting it again. The runner then asks through m_ui whether to stop: No lets the dump
    // finish with kExitDone and a script; Yes ends it with kExitStopped and no script.
    runner.SetProgressSink([&asked](mysqlaccess::TMySQLDump& dump, const QString& message, qint64, qint64) {
        if (!asked && message.startsWith(QStringLiteral("Getting records"))) {
            asked = true;
            dump.Stop = true;
        }
    });
    const QStringList arguments{QStringLiteral("/dump"), QStringLiteral("dumpname=Nightly"), QStringLiteral("/showprog")};
    m_ui.buttons = {platform::MsgNo};
    EXPECT_EQ(runner.RunCommandLine(arguments), kExitDone);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(QFile::exists(script()));
    // Removing the script between runs makes each existence check reflect only the next run.
    QFile::remove(script());
    asked = false;
    m_ui.buttons = {platform::MsgYes};
    EXPECT_EQ(runner.RunCommandLine(arguments), kExitStopped);
    EXPECT_FALSE(QFile::exists(script()));
    // Without "/showprog" nothing reports progress, so nothing can stop it.
    EXPECT_EQ(runner.RunCommandLine(arguments.mid(0, 2)), kExitDone);
    EXPECT_TRUE(QFile::exists(script()));
}

} // namespace
