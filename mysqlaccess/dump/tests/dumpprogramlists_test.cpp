// The server's lists of stored programs, played by the scripted client: what the
// dump cannot carry from them fails the run by name, never passes in silence.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/mysqldump.h"
#include "testsupport/files.h"
#include "testsupport/scriptedmysqlclient.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using Reply = testsupport::ScriptedMySqlClient::Reply;

namespace {

// Key under which the scripted client files its reply to the routines list; a reply filed under
// any other text would not be the one the dump reads, so this must match the query the dump sends
// byte for byte.
const QByteArray kRoutinesList = "select ROUTINE_TYPE, ROUTINE_NAME, SECURITY_TYPE from information_schema.ROUTINES where "
                                 "ROUTINE_SCHEMA = 'db' order by ROUTINE_TYPE, ROUTINE_NAME";
// The triggers list as the dump asks for it, ordered by table, timing, event and action order; the
// refusal test files its error under this exact text.
const QByteArray kTriggersList = "select TRIGGER_NAME, EVENT_OBJECT_TABLE from information_schema.TRIGGERS where "
                                 "EVENT_OBJECT_SCHEMA = 'db' order by EVENT_OBJECT_TABLE, ACTION_TIMING, "
                                 "EVENT_MANIPULATION, ACTION_ORDER";
// The events list, ordered by name; the last of the three lists the refusal test walks through.
const QByteArray kEventsList = "select EVENT_NAME from information_schema.EVENTS where EVENT_SCHEMA = 'db' order by EVENT_NAME";

// What one run leaves behind, gathered after Execute whether it returned or threw, so each test
// can check the message, the script file and the log together.
struct WholeDump {
    QString failure; // empty: the run passed
    // Whether dump.sql exists in the folder once the run is over; a failed run is expected to
    // leave no script behind.
    bool scriptWritten = false;
    // The whole log file as bytes, read after the run; the checks search it for the failure line
    // and the success line.
    QByteArray log;
};

// A whole database's dump (it has no tables) into a script file.
WholeDump dumpWhole(testsupport::ScriptedMySqlClient& client)
{
    // The script and the log both go into this folder, and both are read before the function
    // returns.
    testsupport::TempFolder folder;
    testsupport::TestAccess access(client);
    TMySQLDump dump(access);
    dump.Source().SetDatabaseName(QStringLiteral("db"));
    dump.TargetDatabase = QStringLiteral("db");
    dump.DumpFile = folder.filePath(QStringLiteral("dump.sql"));
    dump.LogFileName = folder.filePath(QStringLiteral("dump.log"));
    // Logging to a file is switched on because expectFailedWith looks for the failure line in
    // dump.log.
    dump.TargetOptions = optionBit(toCreateTables) | optionBit(toDumpToFile) | optionBit(toLogToFile);
    dump.ShowErrors = false;
    WholeDump run;
    // Execute's return value is dropped here: only an exception counts as a failure, and its text
    // becomes run.failure.
    try {
        (void)dump.Execute(false);
    } catch (const std::exception& e) {
        run.failure = MessageOf(e);
    }
    run.scriptWritten = folder.exists(QStringLiteral("dump.sql"));
    run.log = folder.read(QStringLiteral("dump.log"));
    return run;
}

// A failed run must meet four checks: the exact message, no script file, a log line "Dump failed.
// With message: " followed by the same message, and no success line anywhere in the log.
void expectFailedWith(const WholeDump& run, const QString& message)
{
    EXPECT_EQ(run.failure.toStdString(), message.toStdString());
    EXPECT_FALSE(run.scriptWritten);
    EXPECT_TRUE(run.log.contains("Dump failed. With message: " + message.toUtf8())) << run.log.toStdString();
    EXPECT_FALSE(run.log.contains("completed successfully")) << run.log.toStdString();
}

} // namespace

TEST(DumpProgramLists, AStoredProgramOfAnUnknownKindFailsTheRunNamingIt)
{
    testsupport::ScriptedMySqlClient client;
    Reply routines;
    // The reply carries only the type and name columns, and each is typed as a var string.
    for (const char* name : {"ROUTINE_TYPE", "ROUTINE_NAME"}) {
        ColumnInfo column;
        column.name = name;
        column.type = mysqltype::kVarString;
        routines.columns.push_back(column);
    }
    // Two rows of kinds outside the usual ones; the expected message names the second row's kind
    // in lower case, "type body", with its name shape, and nothing in it mentions pkg.
    routines.rows = {{QByteArray("PACKAGE"), QByteArray("pkg")}, {QByteArray("TYPE BODY"), QByteArray("shape")}};
    client.replies.insert(kRoutinesList, routines);
    expectFailedWith(dumpWhole(client),
                     QStringLiteral("The dump does not know stored programs of the kind \"type body\": shape"));
}

// A list the server fails to give would otherwise leave all its kind out.
TEST(DumpProgramLists, AListTheServerFailsToGiveFailsTheRun)
{
    // Each list gets a new client, so each run meets exactly one refused query while the other
    // lists go unscripted.
    for (const QByteArray& list : {kRoutinesList, kTriggersList, kEventsList}) {
        SCOPED_TRACE(list.toStdString());
        testsupport::ScriptedMySqlClient client;
        Reply refused;
        // Error 1317 with its server text; the check below looks only for that text, so the
        // failure may wrap it in more words.
        refused.errNo = 1317;
        refused.error = "Query execution was interrupted";
        client.replies.insert(list, refused);
        const WholeDump run = dumpWhole(client);
        EXPECT_TRUE(run.failure.contains(QLatin1String("Query execution was interrupted"))) << run.failure.toStdString();
        EXPECT_FALSE(run.scriptWritten);
        EXPECT_FALSE(run.log.contains("completed successfully")) << run.log.toStdString();
    }
}
