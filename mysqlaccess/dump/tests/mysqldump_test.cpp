// The engine: steps, log, errors, Stop, and the work file's life.
#include "dumpfixture.h"

#include "platform/files.h"
#include "testsupport/otheraccount.h"
#include "testsupport/scriptedui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <tuple>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;
using mysqlaccess::test::logEntries;

namespace {

bool ownerOnly(QFileDevice::Permissions mode)
{
    return mode.testFlag(QFileDevice::ReadOwner) && (mode.toInt() & 0x00FF) == 0;
}

class DumpEngine : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        run({QStringLiteral("create table a (id int primary key, v varchar(10))"),
             QStringLiteral("insert into a values (1, 'x'), (2, 'y')"), QStringLiteral("create table `p%q` (id int)"),
             QStringLiteral("insert into `p%q` values (7)")});
        m_target.emplace(db(), QStringLiteral("dumpengine_target"));
    }

    std::unique_ptr<TMySQLDump> toTarget(TMySQLDumpTrgOptions extra)
    {
        auto dump = makeDump(optionBit(toCreateTables) | optionBit(toCreateRecords) | optionBit(toDumpToServer)
                                 | optionBit(toLogToFile) | extra,
                             {QStringLiteral("a"), QStringLiteral("p%q")});
        dump->Target().SetDatabaseName(m_target->name());
        dump->TargetDatabase = m_target->name();
        return dump;
    }

    std::optional<testsupport::TempDatabase> m_target;
};

} // namespace

TEST_F(DumpEngine, FileOnlyLogsEveryStepAndReportsProgressInOrder)
{
    auto dump
        = makeDump(optionBit(toCreateTables) | optionBit(toCreateRecords) | optionBit(toDumpToFile) | optionBit(toLogToFile),
                   {QStringLiteral("a")});
    dump->SourceOptions = optionBit(soFlushLogs) | optionBit(soLockTables);
    dump->FormatSettings = {QLatin1Char('.'), QLatin1Char(':'), QStringLiteral("dd/mm/yyyy"), QStringLiteral("hh:nn:ss")};
    QStringList progress;
    dump->OnProgress = [&](const QString& text, qint64 max, qint64 pos) {
        progress << QStringLiteral("%1 %2/%3").arg(text).arg(pos).arg(max);
    };
    ASSERT_TRUE(dump->Execute(false));
    EXPECT_FALSE(dump->Target().Connected());
    EXPECT_EQ(
        logEntries(m_folder.read(QStringLiteral("dump.log"))),
        (QStringList{"OK -> Quarim Dump started", "OK -> Connect to Source Server " + db().host, "OK -> Flush Source Server Logs",
                     "OK -> Lock Source Server tables for read", "OK -> Get table structure for: a",
                     "OK -> Get table data for: a", "OK -> Unlock Source Server tables for read", "OK -> Saving dump script file",
                     "OK -> Dump completed successfully."}));
    const QString batch = QStringLiteral("Getting records for table \"a\" (in batches of 1000 records, batch number %1)...");
    EXPECT_EQ(progress,
              (QStringList{"Starting Dump... 0/0", "Flushing Source Server Logs... 0/0",
                           "Locking Source Tables for reading... 0/0", "Getting structure for table \"a\" 0/0",
                           batch.arg(1) + " 0/0", batch.arg(1) + " 0/1000", batch.arg(1) + " 2/2", batch.arg(2) + " 0/0",
                           "Saving dump file to " + script() + " 0/0", "Finished-Successfully 0/0"}));
    const QRegularExpression line(QStringLiteral("^OK \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d -> Quarim Dump started\r\n"));
    EXPECT_TRUE(line.match(QString::fromUtf8(m_folder.read(QStringLiteral("dump.log")))).hasMatch())
        << m_folder.read(QStringLiteral("dump.log")).toStdString();
    for (const QString& file : {script(), logFile()})
        EXPECT_TRUE(ownerOnly(QFileInfo(file).permissions())) << file.toStdString();
}

// A dump log named in a shared folder where another account planted a file of
// that name: the run's log goes not into it (that account would read the log as it
// is written, and its lines would stand as the run's) but into a fresh file of the
// account's own beside it, whose first entry names the file passed over and whose it
// is; the operator is told the same, and the planted file stays as it was.
TEST_F(DumpEngine, ALogNamedByAnotherAccountsFileGoesToAFreshOne)
{
    testsupport::SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    const QString planted = shared.filePath(QStringLiteral("nightly.log"));
    const QByteArray forged = "OK 01.01.2026 00:00:00 -> Dump completed successfully.\r\n";
    if (const std::string whyNot = testsupport::plantAsOtherAccount(planted, forged, 0666); !whyNot.empty())
        GTEST_SKIP() << whyNot;
    auto dump = makeDump(optionBit(toCreateRecords) | optionBit(toDumpToFile) | optionBit(toLogToFile), {QStringLiteral("a")});
    dump->LogFileName = planted;
    ASSERT_TRUE(dump->Execute(false));

    const QStringList fresh = QDir(shared.path()).entryList({QStringLiteral("nightly-??????.log")}, QDir::Files);
    ASSERT_EQ(fresh.size(), 1);
    const QString notice = QStringLiteral("The log file \"") + planted
        + QStringLiteral("\" is not used: it belongs to the account nobody, not to this program's. This run's log is \"")
        + shared.filePath(fresh[0]) + QStringLiteral("\".");
    const QStringList log = logEntries(testsupport::readFile(shared.filePath(fresh[0])));
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.first(), QStringLiteral("ER -> ") + notice);
    EXPECT_EQ(log.last(), QStringLiteral("OK -> Dump completed successfully."));
    EXPECT_EQ(m_dumpUi.lines, QStringList{QStringLiteral("show\t\t") + notice});
    EXPECT_EQ(testsupport::readFile(planted), forged);
    EXPECT_TRUE(ownerOnly(QFileInfo(shared.filePath(fresh[0])).permissions()));
}

TEST_F(DumpEngine, EmptyTableListStillWritesHeaderAndDatabaseLines)
{
    // Of a database without tables: of one with tables it is a run that would do nothing.
    run({QStringLiteral("drop table a, `p%q`")});
    auto dump = makeDump(optionBit(toCreateTables) | optionBit(toDumpToFile));
    ASSERT_TRUE(dump->Execute(false));
    EXPECT_EQ(withoutDate(m_folder.read(QStringLiteral("dump.sql"))), expectedHeader(databaseName()) + kFooter + "\r\n");
}

// Without a target database the script would select none ("use  ;", on which every
// reload failed): the run is refused before it writes anything.
TEST_F(DumpEngine, ARunWithoutATargetDatabaseIsRefused)
{
    for (const TMySQLDumpTrgOption where : {toDumpToFile, toDumpToServer}) {
        auto dump = makeDump(optionBit(toCreateTables) | optionBit(where) | optionBit(toLogToFile), {QStringLiteral("a")});
        dump->TargetDatabase.clear();
        try {
            std::ignore = dump->Execute(false);
            ADD_FAILURE() << "the run succeeded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("No target database is named: the script would select none."));
        }
        EXPECT_FALSE(m_folder.exists(QStringLiteral("dump.sql")));
        EXPECT_TRUE(
            logEntries(m_folder.read(QStringLiteral("dump.log"))).last().startsWith(QStringLiteral("ER -> Dump failed.")));
    }
}

TEST_F(DumpEngine, CopyToServerAndFailuresThere)
{
    auto first = toTarget(optionBit(toDumpToFile));
    ASSERT_TRUE(first->Execute(false));
    EXPECT_EQ(query(QStringLiteral("select * from a order by id"), m_target->name()), (QStringList{"1\tx", "2\ty"}));
    EXPECT_EQ(query(QStringLiteral("select * from `p%q`"), m_target->name()), QStringList{"7"});
    const QByteArray text = m_folder.read(QStringLiteral("dump.sql"));
    EXPECT_TRUE(text.contains("Target Database:       " + m_target->name().toUtf8() + "\r\n"));
    EXPECT_FALSE(text.contains("\r\nuse "));

    // Again, with ignore: the create lines fail and are logged, the rows go in once
    // more, and the run ends by telling how many failed.
    auto ignoring = toTarget(optionBit(toIgnoreErrors));
    try {
        std::ignore = ignoring->Execute(false);
        ADD_FAILURE() << "a run with refused statements succeeded";
    } catch (const EDumpError& e) {
        EXPECT_EQ(e.ErrorCode, EDumpError::kStatementsIgnored);
        EXPECT_EQ(e.message(),
                  QStringLiteral("Dump completed, but 4 statements failed on the target server (errors "
                                 "ignored); see the log."));
    }
    QStringList log = logEntries(m_folder.read(QStringLiteral("dump.log")));
    EXPECT_EQ(log.filter(QStringLiteral("ER -> Got error (")).join(QLatin1Char('\n')).toStdString(),
              "ER -> Got error (1050 - Table 'a' already exists). With statement: create table a ( `id` int(11) NOT NULL, "
              "`v` varchar(10) DEFAULT NULL, PRIMARY KEY (`id`) ) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;\n"
              "ER -> Got error (1062 - Duplicate entry '1' for key 'PRIMARY'). With statement: insert  into a values (1,'x') ;\n"
              "ER -> Got error (1062 - Duplicate entry '2' for key 'PRIMARY'). With statement: insert  into a values (2,'y') ;\n"
              "ER -> Got error (1050 - Table 'p%q' already exists). With statement: create table `p%q` ( `id` int(11) "
              "DEFAULT NULL ) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;");
    EXPECT_EQ(log.last(),
              QStringLiteral("ER -> Dump completed, but 4 statements failed on the target server (errors "
                             "ignored); see the log."));

    // Without ignore the first failure ends the dump with code 10; "%" stays as it is.
    auto failing = toTarget(0);
    failing->Tables = QStringList{QStringLiteral("p%q")};
    QStringList progress;
    failing->OnProgress = [&](const QString& t, qint64, qint64) { progress << t; };
    try {
        std::ignore = failing->Execute(false);
        FAIL() << "no error";
    } catch (const EDumpError& e) {
        EXPECT_EQ(e.ErrorCode, 10);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("1050 - Table 'p%q' already exists\nWhile executing "
                                                          "statement: create table `p%q` (")))
            << e.message().toStdString();
    }
    EXPECT_EQ(progress.last(), QStringLiteral("Finished-Unsuccessfully"));
    log = logEntries(m_folder.read(QStringLiteral("dump.log")));
    // The message's line breaks stay inside its log line.
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("ER -> Dump failed. With message: 1050 - Table 'p%q' already "
                                                     "exists\\nWhile executing statement: create table `p%q` (")))
        << log.last().toStdString();

    // Shown in a box when asked to.
    auto shown = toTarget(0);
    shown->ShowErrors = true;
    platform::Outcome shownOutcome;
    EXPECT_NO_THROW(shownOutcome = shown->Execute(false));
    EXPECT_TRUE(shownOutcome.reason().startsWith(QStringLiteral("1050 - Table 'a' already exists")));
    ASSERT_FALSE(m_dumpUi.lines.isEmpty());
    EXPECT_TRUE(m_dumpUi.lines.last().startsWith(QStringLiteral("error\t\t1050 - Table 'a' already exists")));
}

// A single refused statement is as much a run that did less than asked as many:
// never told as a success.
TEST_F(DumpEngine, OneIgnoredStatementIsToldAsSuch)
{
    run({QStringLiteral("create table `%1`.`p%q` (id int)").arg(m_target->name())});
    auto dump = toTarget(optionBit(toIgnoreErrors));
    dump->Tables = QStringList{QStringLiteral("p%q")};
    QStringList progress;
    dump->OnProgress = [&](const QString& t, qint64, qint64) { progress << t; };
    try {
        std::ignore = dump->Execute(false);
        ADD_FAILURE() << "a run with a refused statement succeeded";
    } catch (const EDumpError& e) {
        EXPECT_EQ(e.ErrorCode, EDumpError::kStatementsIgnored);
        EXPECT_EQ(e.message().toStdString(),
                  "Dump completed, but 1 statement failed on the target server (errors ignored); see the log.");
    }
    EXPECT_EQ(dump->FailedStatements, 1);
    EXPECT_EQ(progress.last(), QStringLiteral("Finished-With errors"));
    EXPECT_EQ(logEntries(m_folder.read(QStringLiteral("dump.log"))).last(),
              QStringLiteral("ER -> Dump completed, but 1 statement failed on the target server (errors ignored); see the log."));
    EXPECT_EQ(query(QStringLiteral("select * from `p%q`"), m_target->name()), QStringList{QStringLiteral("7")});
}

// A view whose column was dropped under it is shown as it was made, and no server
// creates it again: the script keeps it and takes its place, but the run says so.
TEST_F(DumpEngine, AViewInvalidOnTheSourceIsNamedAndTheRunIsNoSuccess)
{
    // A definer that no longer exists is no reason: the script leaves the definer out.
    run({QStringLiteral("create view `bad v` as select v from a"), QStringLiteral("create view good as select id from a")});
    runAsAdmin({QStringLiteral("create definer = nobody@localhost view orphan as select id from a")});
    run({QStringLiteral("alter table a drop column v")});
    auto dump
        = makeDump(optionBit(toCreateTables) | optionBit(toCreateRecords) | optionBit(toDumpToFile) | optionBit(toLogToFile),
                   {QStringLiteral("a"), QStringLiteral("bad v"), QStringLiteral("good")});
    const char* const told = "Dump completed, but 1 view is invalid on the source server (bad v); see the log.";
    try {
        std::ignore = dump->Execute(false);
        ADD_FAILURE() << "a run with an invalid view succeeded";
    } catch (const EDumpError& e) {
        EXPECT_EQ(e.ErrorCode, EDumpError::kStatementsIgnored);
        EXPECT_EQ(e.message().toStdString(), told);
    }
    const QStringList log = logEntries(m_folder.read(QStringLiteral("dump.log")));
    // Its two views leave their definer out too, which the last line adds.
    EXPECT_EQ(log.last(),
              QStringLiteral("ER -> ") + QLatin1String(told)
                  + QStringLiteral(" Definers left out: 2 objects will be owned by the account that loads the "
                                   "script, all running with its rights."));
    EXPECT_EQ(log.filter(QStringLiteral("View bad v is invalid on the source server (1356 - ")).size(), 1)
        << qPrintable(log.join(u'\n'));
    EXPECT_TRUE(m_folder.read(QStringLiteral("dump.sql")).contains("VIEW `bad v`"));
}

// A view whose definer no longer exists is shown with its columns named by the
// source database; the script leaves the definer out, and the copy reads its rows.
TEST_F(DumpEngine, AViewOfAGoneDefinerIsCopiedWithItsColumns)
{
    runAsAdmin({QStringLiteral("create definer = nobody@localhost view orphan as select id, v from a")});
    auto dump = toTarget(0);
    dump->Tables = QStringList{QStringLiteral("a"), QStringLiteral("orphan")};
    EXPECT_TRUE(dump->Execute(false));
    EXPECT_EQ(query(QStringLiteral("select id, v from orphan order by id"), m_target->name()),
              (QStringList{QStringLiteral("1\tx"), QStringLiteral("2\ty")}));
}

// While a run goes on, its log already shows it from its first line: a run killed
// now would never leave the last run's success in view, nor a hidden partial log.
// A user's file beside it that only looks like a partial log stays.
TEST_F(DumpEngine, TheLogShowsTheRunUnderWay)
{
    auto first = toTarget(optionBit(toDropTables));
    EXPECT_TRUE(first->Execute(false));
    ASSERT_EQ(logEntries(m_folder.read(QStringLiteral("dump.log"))).last(), QStringLiteral("OK -> Dump completed successfully."));
    ASSERT_TRUE(m_folder.write(QStringLiteral(".dump.log.Ab12Cd"), "a killed run's log, as once written"));

    auto second = toTarget(optionBit(toDropTables));
    QStringList seen;
    second->OnProgress = [&](const QString& text, qint64, qint64) {
        if (seen.isEmpty() && text.startsWith(QLatin1String("Getting records")))
            seen = logEntries(m_folder.read(QStringLiteral("dump.log")));
    };
    EXPECT_TRUE(second->Execute(false));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), QStringLiteral("OK -> Quarim Dump started"));
    EXPECT_FALSE(seen.contains(QStringLiteral("OK -> Dump completed successfully.")));
    EXPECT_EQ(m_folder.read(QStringLiteral(".dump.log.Ab12Cd")), "a killed run's log, as once written");
}

// A refused statement of a large row is named by its head and size, not whole.
TEST_F(DumpEngine, ARefusedLargeStatementIsNamedByItsHeadAndSize)
{
    run({QStringLiteral("create table wide (id int primary key, b longblob)"),
         QStringLiteral("insert into wide values (1, repeat(unhex('00FF'), 150000))"),
         QStringLiteral("create table `%1`.wide (id int primary key, b longblob)").arg(m_target->name()),
         QStringLiteral("insert into `%1`.wide values (1, null)").arg(m_target->name())});
    auto dump = toTarget(optionBit(toExtendedInsert));
    dump->TargetOptions &= static_cast<TMySQLDumpTrgOptions>(~optionBit(toCreateTables));
    dump->Tables = QStringList{QStringLiteral("wide")};
    try {
        EXPECT_TRUE(dump->Execute(false));
        FAIL() << "no error";
    } catch (const EDumpError& e) {
        EXPECT_LT(e.message().size(), 400) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("1062 - Duplicate entry '1' for key 'PRIMARY'\nWhile executing "
                                                          "statement: insert  into wide values (1,x'00FF00FF")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("… (600033 bytes)"))) << e.message().toStdString();
    }
    const QStringList log = logEntries(m_folder.read(QStringLiteral("dump.log")));
    EXPECT_LT(log.join(QString()).size(), 2000);
}

TEST_F(DumpEngine, CreateDatabaseOnTheTarget)
{
    const QString fresh = m_target->name() + QStringLiteral("_new");
    auto dump = toTarget(optionBit(toCreateDatabase));
    dump->Target().SetDatabaseName(fresh); // not there yet: the target connects without it
    dump->TargetDatabase = fresh;
    ASSERT_TRUE(dump->Execute(false));
    EXPECT_EQ(query(QStringLiteral("select * from a order by id"), fresh), (QStringList{"1\tx", "2\ty"}));
    exec("drop database `" + fresh.toUtf8() + "`");
}

TEST_F(DumpEngine, StopAnsweredNoGoesOnYesLeavesNothing)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        m_folder.clear();
        auto dump = toTarget(optionBit(toDumpToFile));
        bool pressed = false;
        dump->OnProgress = [&](const QString& text, qint64, qint64) {
            if (!pressed && text.startsWith(QStringLiteral("Getting records")))
                dump->Stop = pressed = true;
        };
        m_dumpUi.buttons.push_back(yes ? platform::MsgYes : platform::MsgNo);
        m_dumpUi.lines.clear();
        ASSERT_TRUE(dump->Execute(true));
        EXPECT_EQ(dump->Stop, yes);
        ASSERT_FALSE(m_dumpUi.lines.isEmpty());
        EXPECT_EQ(m_dumpUi.lines.first(), QStringLiteral("question\t\tDo you want to stop the dump process."));
        EXPECT_EQ(m_folder.exists(QStringLiteral("dump.sql")), !yes);
        EXPECT_EQ(query(QStringLiteral("show tables"), m_target->name()).size(), yes ? 0 : 2);
        const QStringList log = logEntries(m_folder.read(QStringLiteral("dump.log")));
        EXPECT_EQ(log.last(),
                  yes ? QStringLiteral("ER -> Terminated by user") : QStringLiteral("OK -> Dump completed successfully."));
        if (!yes)
            run({"drop table `" + m_target->name() + "`.a", "drop table `" + m_target->name() + "`.`p%q`"});
    }
}

TEST_F(DumpEngine, FailuresBeforeAndAfterTheRows)
{
    // Script file that cannot be written.
    auto dump = makeDump(optionBit(toCreateRecords) | optionBit(toDumpToFile) | optionBit(toLogToFile), {QStringLiteral("a")});
    dump->DumpFile = m_folder.filePath(QStringLiteral("no/such/folder/dump.sql"));
    EXPECT_THROW(std::ignore = dump->Execute(false), Exception);
    QStringList log = logEntries(m_folder.read(QStringLiteral("dump.log")));
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log.at(log.size() - 2).startsWith(QStringLiteral("ER -> Saving dump script file: ")))
        << log.join('\n').toStdString();

    // Unreachable source: fails before any line, logged with the host; the message
    // says which server, where, and the client library's reason.
    const auto failureOf = [](TMySQLDump& run) {
        try {
            std::ignore = run.Execute(false);
        } catch (const EDatabaseError& e) {
            return e.message();
        }
        return QStringLiteral("no database error");
    };
    const QRegularExpression refused(QStringLiteral("^%1 server %2:1: Could not connect using: %3@%2 \\(2002 - .*\\)$"));
    auto unreachable
        = makeDump(optionBit(toCreateRecords) | optionBit(toDumpToFile) | optionBit(toLogToFile), {QStringLiteral("a")});
    unreachable->Source().SetPort(1);
    const QString sourceFailure = failureOf(*unreachable);
    EXPECT_TRUE(
        QRegularExpression(refused.pattern().arg(QLatin1String("Source"), QRegularExpression::escape(db().host), db().user))
            .match(sourceFailure)
            .hasMatch())
        << sourceFailure.toStdString();
    log = logEntries(m_folder.read(QStringLiteral("dump.log")));
    EXPECT_TRUE(log.at(1).startsWith("ER -> Connect to Source Server " + db().host + " with message: "))
        << log.at(1).toStdString();
    EXPECT_FALSE(QFileInfo::exists(script()));

    // Unreachable target.
    auto target = toTarget(0);
    target->Target().SetPort(1);
    const QString targetFailure = failureOf(*target);
    EXPECT_TRUE(
        QRegularExpression(refused.pattern().arg(QLatin1String("Target"), QRegularExpression::escape(db().host), db().user))
            .match(targetFailure)
            .hasMatch())
        << targetFailure.toStdString();
    log = logEntries(m_folder.read(QStringLiteral("dump.log")));
    EXPECT_TRUE(log.at(1).startsWith("OK -> Work file: ")) << log.at(1).toStdString();
    EXPECT_TRUE(log.at(3).startsWith("ER -> Connect to Target Server " + db().host + " with message: "));

    // A log that cannot be created fails before anything happens.
    auto noLog = makeDump(optionBit(toDumpToFile) | optionBit(toLogToFile));
    noLog->LogFileName = m_folder.filePath(QStringLiteral("no/such/dump.log"));
    QStringList progress;
    noLog->OnProgress = [&](const QString& t, qint64, qint64) { progress << t; };
    EXPECT_THROW(std::ignore = noLog->Execute(false), Exception);
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(DumpEngine, WorkFileIsPrivateAndGoesOnEveryPath)
{
    QString seen;
    QFileDevice::Permissions permissions;
    for (const int port : {int(db().port), 1}) {
        auto dump = makeDump(optionBit(toCreateRecords) | optionBit(toDumpToFile), {QStringLiteral("a")});
        dump->Source().SetPort(quint16(port));
        // The script is written beside its name while the run goes on.
        dump->OnProgress = [&](const QString&, qint64, qint64) {
            if (dump->WorkFileName().isEmpty())
                return;
            seen = dump->WorkFileName();
            permissions = QFileInfo(seen).permissions();
            EXPECT_EQ(QFileInfo(seen).path(), QFileInfo(script()).path());
        };
        try {
            ASSERT_TRUE(dump->Execute(false));
        } catch (const Exception&) {
        }
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_TRUE(ownerOnly(permissions));
        EXPECT_FALSE(QFileInfo::exists(seen)) << seen.toStdString();
    }

    // A copy to a server alone: the work file in the temporary folder in plain view,
    // named in the log; one a killed run left (no run holds it) is swept first.
    const QByteArray saved = qgetenv("TMPDIR");
    testsupport::TempFolder temporary;
    qputenv("TMPDIR", temporary.path().toUtf8());
    QByteArray killed = QFile::encodeName(QDir(temporary.path()).filePath(QStringLiteral("quarim-copy.sql.XXXXXX")));
    ::close(platform::createHeldFile(killed)); // as a killed copy leaves it
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(killed)));
    ASSERT_TRUE(temporary.write(QStringLiteral("quarim-copy.sql.201612"), "the user's own"));
    {
        testsupport::TempDatabase target(db(), QStringLiteral("dumpwork"));
        auto copy = makeDump(optionBit(toCreateTables) | optionBit(toCreateRecords) | optionBit(toDumpToServer)
                                 | optionBit(toLogToFile),
                             {QStringLiteral("a")});
        copy->TargetDatabase = target.name();
        copy->Target().SetDatabaseName(target.name());
        seen.clear();
        copy->OnProgress = [&](const QString&, qint64, qint64) {
            if (seen.isEmpty())
                seen = copy->WorkFileName();
        };
        ASSERT_TRUE(copy->Execute(false));
        EXPECT_EQ(QFileInfo(seen).path(), QDir(temporary.path()).absolutePath());
        EXPECT_TRUE(QFileInfo(seen).fileName().startsWith(QLatin1String("quarim-copy.sql."))) << seen.toStdString();
        EXPECT_TRUE(logEntries(m_folder.read(QStringLiteral("dump.log"))).contains("OK -> Work file: " + seen));
        EXPECT_EQ(QDir(temporary.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"quarim-copy.sql.201612"});
    }

    // No temporary folder for a copy to a server alone: the run fails before it connects.
    // A file where the folder should be.
    ASSERT_TRUE(m_folder.write(QStringLiteral("notafolder"), "x"));
    qputenv("TMPDIR", m_folder.filePath(QStringLiteral("notafolder")).toUtf8());
    auto dump = makeDump(optionBit(toCreateRecords) | optionBit(toDumpToServer), {QStringLiteral("a")});
    EXPECT_THROW(std::ignore = dump->Execute(false), Exception);
    EXPECT_FALSE(dump->Source().Connected());
    qputenv("TMPDIR", saved);
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
}
