// A server lost while the dump reads from it, or while the copy writes to it: the
// run fails, says why, and leaves last night's script and the target as they were.
#include "dumpfixture.h"

#include "mysqlaccess/client/mariadbclient.h"
#include "testsupport/secondserver.h"
#include "testsupport/testaccess.h"
#include "testsupport/wait.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;

namespace {

const QByteArray kLastNight = "last night's script\r\n";
const QString kLostDatabase = QStringLiteral("dumplost");
const QStringList kTables = {QStringLiteral("small"), QStringLiteral("big")};

class DumpLostServer : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        m_second.emplace(db());
        ASSERT_TRUE(m_second->started()) << "second server on port " << m_second->db().port;
        fill(m_second->db(), kLostDatabase);
    }

    // Rows enough that the server is still sending when it goes: 32 of 1 MiB.
    static void fill(const testsupport::PrivateDb& server, const QString& database)
    {
        const QByteArray name = database.toUtf8();
        ASSERT_TRUE(server.exec("create database if not exists " + name));
        for (const QByteArray& sql : {QByteArray("create table small (id int primary key, ts timestamp null)"),
                                      QByteArray("insert into small values (1, '2026-01-02 03:04:05'), (2, null)"),
                                      QByteArray("create table big (id int primary key, b longblob) engine=InnoDB"),
                                      QByteArray("insert into big select seq, repeat(unhex(md5(seq)), 65536) from seq_1_to_32"),
                                      QByteArray("create or replace procedure p() select 1")})
            ASSERT_TRUE(server.exec(sql, name));
    }

    std::unique_ptr<TMySQLDump> fromSecond(TMySQLDumpTrgOptions options)
    {
        auto dump = makeDump(optionBit(toCreateTables) | optionBit(toCreateRecords) | optionBit(toExtendedInsert)
                                 | optionBit(toLogToFile) | options,
                             kTables);
        dump->Source().SetPort(quint16(m_second->db().port));
        dump->Source().SetDatabaseName(kLostDatabase);
        return dump;
    }

    // The run fails with the reason in the exception, the log's last line and the
    // progress, and last night's script stays.
    // By default what the client library says of a server gone mid-read or mid-statement.
    // The failure's code, where it is one of the dump's own, goes to errorCode.
    void expectFailedRun(TMySQLDump& dump, const QString& why = QStringLiteral("Lost connection|server has gone away"),
                         int* errorCode = nullptr)
    {
        const QRegularExpression reason(why, QRegularExpression::CaseInsensitiveOption);
        ASSERT_TRUE(m_folder.write(QStringLiteral("dump.sql"), kLastNight));
        QStringList progress;
        auto reported = dump.OnProgress;
        dump.OnProgress = [&](const QString& text, qint64 maximum, qint64 position) {
            progress << text;
            if (reported)
                reported(text, maximum, position);
        };
        QString message;
        try {
            std::ignore = dump.Execute(false);
        } catch (const EDumpError& e) {
            message = e.message();
            if (errorCode)
                *errorCode = e.ErrorCode;
        } catch (const Exception& e) {
            message = e.message();
        }
        EXPECT_TRUE(message.contains(reason)) << "message: " << message.toStdString();
        EXPECT_EQ(progress.value(progress.size() - 1).toStdString(), "Finished-Unsuccessfully");
        const QStringList log = QString::fromUtf8(m_folder.read(QStringLiteral("dump.log"))).split(QStringLiteral("\r\n"));
        const QString last = log.value(log.size() - 2);
        EXPECT_TRUE(last.startsWith(QLatin1String("ER ")) && last.contains(QLatin1String("Dump failed. With message: "))
                    && last.contains(reason))
            << last.toStdString();
        EXPECT_EQ(m_folder.read(QStringLiteral("dump.sql")).toStdString(), kLastNight.toStdString());
    }

    std::optional<testsupport::SecondServer> m_second;
};

} // namespace

TEST_F(DumpLostServer, KilledWhileItsRowsStreamFailsTheDumpAndTheCopy)
{
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy to a server" : "script");
        testsupport::TempDatabase target(db(), QStringLiteral("dumplosttarget"));
        auto dump = fromSecond(copy ? optionBit(toDumpToServer) : optionBit(toDumpToFile));
        dump->Target().SetDatabaseName(target.name());
        dump->TargetDatabase = target.name();
        // After the first of the large rows came, while the server still sends the rest.
        bool killed = false;
        dump->OnProgress = [&](const QString& text, qint64 maximum, qint64 position) {
            if (!killed && text.contains(QLatin1String("\"big\"")) && maximum == TMySQLDump::kGroupRows && position == 0)
                killed = m_second->kill();
        };
        expectFailedRun(*dump);
        EXPECT_TRUE(killed);
        EXPECT_EQ(query(QStringLiteral("show tables"), target.name()), QStringList()) << "nothing of it was copied";
        ASSERT_TRUE(m_second->start());
    }
}

// The client library would connect again on its own and go on in a new session,
// without the old one's time zone and locks: a dump never does.
TEST_F(DumpLostServer, KilledAndBackBetweenTablesFailsTheDump)
{
    auto dump = fromSecond(optionBit(toDumpToFile));
    bool restarted = false;
    dump->OnProgress = [&](const QString& text, qint64, qint64) {
        if (!restarted && text.startsWith(QLatin1String("Getting structure for table \"big\"")))
            restarted = m_second->kill() && m_second->start();
    };
    expectFailedRun(*dump);
    EXPECT_TRUE(restarted);
}

TEST_F(DumpLostServer, TargetKilledWhileTheCopyRunsFailsIt)
{
    fill(db(), databaseName());
    auto dump = makeDump(optionBit(toCreateTables) | optionBit(toCreateRecords) | optionBit(toExtendedInsert)
                             | optionBit(toLogToFile) | optionBit(toDumpToServer) | optionBit(toCreateDatabase),
                         kTables);
    dump->Target().SetPort(quint16(m_second->db().port));
    dump->TargetDatabase = QStringLiteral("dumplostcopy");
    // Once the first mebibyte of the script went to the target.
    bool killed = false;
    dump->OnProgress = [&](const QString& text, qint64 maximum, qint64 position) {
        if (!killed && text.startsWith(QLatin1String("Dumping to server")) && position > 0 && position < maximum)
            killed = m_second->kill();
    };
    expectFailedRun(*dump);
    EXPECT_TRUE(killed);
}

// A server that takes the connection and never greets it (gone while it was still
// in its queue, here paused) ends the run once the connect's time is up, instead
// of holding a scheduler's run for ever.
TEST_F(DumpLostServer, AServerThatNeverAnswersTheConnectFailsTheDump)
{
    auto dump = fromSecond(optionBit(toDumpToFile));
    dump->Source().SetConnectTimeout(1);
    ASSERT_TRUE(m_second->pause());
    expectFailedRun(*dump, QStringLiteral("Could not connect"));
    EXPECT_TRUE(m_second->resume());
}

// A server that stops answering (SIGSTOP) at any moment of the run, the dump's
// reads or the copy's statements, ends the run by itself once it has answered
// nothing, not even the watch's own connection, for the silence; the message names
// the silent server. Ignoring the target's errors does not go on past it.
TEST_F(DumpLostServer, AServerThatStopsAnsweringEndsTheRunByItself)
{
    using Step = std::function<bool(const QString& text, qint64 maximum, qint64 position)>;
    const auto big = [](const QString& text) { return text.contains(QLatin1String("\"big\"")); };
    struct Case {
        const char* phase;
        bool targetSilent;
        TMySQLDumpTrgOptions options;
        Step at;
    };
    const Case cases[] = {
        {"structure", false, optionBit(toDumpToFile),
         [](const QString& text, qint64, qint64) {
             return text.startsWith(QLatin1String("Getting structure for table \"big\""));
         }},
        {"rows", false, optionBit(toDumpToServer),
         [&](const QString& text, qint64 maximum, qint64 position) {
             return big(text) && maximum == TMySQLDump::kGroupRows && position == 0;
         }},
        // After the last table's rows the stored programs are read.
        {"routines", false, optionBit(toDumpToFile),
         [&](const QString& text, qint64 maximum, qint64 position) { return big(text) && maximum == 32 && position == maximum; }},
        {"replay", true, optionBit(toDumpToServer),
         [](const QString& text, qint64 maximum, qint64 position) {
             return text.startsWith(QLatin1String("Dumping to server")) && position > 0 && position < maximum;
         }},
        {"replay ignoring errors", true, optionBit(toDumpToServer) | optionBit(toIgnoreErrors),
         [](const QString& text, qint64 maximum, qint64 position) {
             return text.startsWith(QLatin1String("Dumping to server")) && position > 0 && position < maximum;
         }},
    };
    fill(db(), databaseName());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        testsupport::TempDatabase target(db(), QStringLiteral("dumpsilenttarget"));
        std::unique_ptr<TMySQLDump> dump;
        if (c.targetSilent) {
            dump = makeDump(optionBit(toCreateTables) | optionBit(toCreateRecords) | optionBit(toExtendedInsert)
                                | optionBit(toLogToFile) | optionBit(toCreateDatabase) | c.options,
                            kTables);
            dump->Target().SetPort(quint16(m_second->db().port));
            dump->TargetDatabase = QStringLiteral("dumpsilentcopy");
        } else {
            dump = fromSecond(c.options);
            dump->Target().SetDatabaseName(target.name());
            dump->TargetDatabase = target.name();
        }
        dump->SilenceSeconds = 1;
        bool paused = false;
        dump->OnProgress = [&](const QString& text, qint64 maximum, qint64 position) {
            if (!paused && c.at(text, maximum, position))
                paused = m_second->pause();
        };
        expectFailedRun(*dump,
                        QStringLiteral("%1 server .*:%2 did not answer for 1 seconds")
                            .arg(QLatin1String(c.targetSilent ? "Target" : "Source"))
                            .arg(m_second->db().port));
        EXPECT_TRUE(paused);
        ASSERT_TRUE(m_second->resume());
    }
}

// A copy's statement that the target works on for longer than the silence (here
// one that waits for a table another session holds) is waited for: the server
// answers the watch meanwhile.
TEST_F(DumpLostServer, ATargetBusyLongerThanTheSilenceIsWaitedFor)
{
    fill(db(), databaseName());
    testsupport::TempDatabase target(db(), QStringLiteral("dumpbusytarget"));
    const QByteArray targetName = target.name().toUtf8();
    ASSERT_TRUE(db().exec("create table small (id int)", targetName));
    auto dump
        = makeDump(optionBit(toCreateTables) | optionBit(toDropTables) | optionBit(toCreateRecords) | optionBit(toDumpToServer),
                   {QStringLiteral("small")});
    dump->Target().SetDatabaseName(target.name());
    dump->TargetDatabase = target.name();
    dump->SilenceSeconds = 1;

    // Another session holds the target's table until the copy has waited for it
    // several times the silence.
    std::atomic<bool> locked = false, held = false;
    std::thread holder([&] {
        const std::unique_ptr<MySqlClient> client = makeMariaDbClient();
        MySqlHandle* handle = client->init();
        ConnectOptions options;
        options.host = db().host.toUtf8();
        options.port = db().port;
        options.user = db().user.toUtf8();
        options.password = db().password.toUtf8();
        if (!client->realConnect(handle, options)
            || client->realQuery(handle, "lock tables `" + targetName + "`.small write") != 0) {
            client->close(handle);
            locked = true;
            return;
        }
        locked = true;
        const QByteArray waiting = "select 1 from information_schema.processlist where state = 'Waiting for table metadata lock'";
        bool seen = false;
        for (int i = 0; i < 600 && !seen; ++i) {
            if (client->realQuery(handle, waiting) == 0)
                if (MySqlResult* result = client->useResult(handle)) {
                    const char* const* values = nullptr;
                    const unsigned long* lengths = nullptr;
                    seen = client->fetchRow(result, &values, &lengths);
                    client->freeResult(result);
                }
            if (!seen)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (seen) {
            std::this_thread::sleep_for(std::chrono::seconds(4));
            held = true;
        }
        client->realQuery(handle, "unlock tables");
        client->close(handle);
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return locked.load(); }));
    platform::Outcome done;
    QString failure;
    try {
        done = dump->Execute(false);
    } catch (const Exception& e) {
        failure = e.message();
    }
    holder.join();
    EXPECT_TRUE(held) << "the copy never waited for the table";
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(done.ok());
    EXPECT_EQ(query(QStringLiteral("select count(*) from small"), target.name()), QStringList{QStringLiteral("2")});
}

namespace {

const QByteArray kScriptEnd = "/*!40014 set foreign_key_checks = @old_foreign_key_checks */ ;\r\n\r\n";

// How the target goes while the copy writes to it.
enum class TargetEnd { ConnectionKilled, ServerKilled, ServerSilent };

} // namespace

// A target whose connection ends under the copy (killed by another client, the
// server killed, or silent) has refused no statement: with "ignore errors" too the
// run fails naming the target, and counts nothing as ignored. A run that writes
// the script file too leaves last night's script in its place and the new one
// beside it, named in the log's last line.
TEST_F(DumpLostServer, ALostTargetFailsTheCopyEvenIgnoringErrors)
{
    fill(db(), databaseName());
    struct Case {
        const char* name;
        TargetEnd end;
        bool ignoreErrors;
    };
    const Case cases[] = {
        {"connection killed", TargetEnd::ConnectionKilled, false},
        {"connection killed, ignoring errors", TargetEnd::ConnectionKilled, true},
        {"server killed, ignoring errors", TargetEnd::ServerKilled, true},
        {"server silent, ignoring errors", TargetEnd::ServerSilent, true},
    };
    const QString target = QStringLiteral("%1 server .*:%2").arg(QLatin1String("Target")).arg(m_second->db().port);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_folder.filePath(QStringLiteral("dump.sql.new")));
        ASSERT_TRUE(m_second->db().exec("drop database if exists dumplosttarget"));
        auto dump = makeDump(optionBit(toCreateTables) | optionBit(toDropTables) | optionBit(toCreateRecords)
                                 | optionBit(toExtendedInsert) | optionBit(toLogToFile) | optionBit(toDumpToFile)
                                 | optionBit(toDumpToServer) | optionBit(toCreateDatabase)
                                 | (c.ignoreErrors ? optionBit(toIgnoreErrors) : 0),
                             kTables);
        dump->Target().SetPort(quint16(m_second->db().port));
        dump->TargetDatabase = QStringLiteral("dumplosttarget");
        dump->SilenceSeconds = 1;
        bool ended = false;
        dump->OnProgress = [&](const QString& text, qint64 maximum, qint64 position) {
            if (ended || !text.startsWith(QLatin1String("Dumping to server")) || position == 0 || position >= maximum)
                return;
            if (c.end == TargetEnd::ConnectionKilled) {
                const unsigned long id = dump->Target().client().threadId(dump->Target().GetHandle());
                ended = m_second->db().exec("kill connection " + QByteArray::number(qulonglong(id)));
            } else {
                ended = c.end == TargetEnd::ServerKilled ? m_second->kill() : m_second->pause();
            }
        };
        // The cause's code survives the message that names the kept script.
        int code = 0;
        expectFailedRun(*dump, target, &code);
        EXPECT_EQ(code, c.end == TargetEnd::ServerSilent ? EDumpError::kServerSilent : EDumpError::kTargetLost);
        EXPECT_TRUE(ended);
        EXPECT_EQ(dump->FailedStatements, 0);
        const QByteArray kept = m_folder.read(QStringLiteral("dump.sql.new"));
        EXPECT_TRUE(kept.endsWith(kScriptEnd)) << "the complete new script, " << kept.size() << " bytes";
        const QStringList log = QString::fromUtf8(m_folder.read(QStringLiteral("dump.log"))).split(QStringLiteral("\r\n"));
        EXPECT_TRUE(log.value(log.size() - 2)
                        .endsWith(QStringLiteral("the new script is kept as \"%1\", \"%2\" is the one before")
                                      .arg(dump->KeptScriptName(), script())))
            << log.value(log.size() - 2).toStdString();
        if (c.end == TargetEnd::ServerKilled) {
            ASSERT_TRUE(m_second->start());
        }
        if (c.end == TargetEnd::ServerSilent) {
            ASSERT_TRUE(m_second->resume());
            // The statement the run gave up on was sent before the server froze: woken,
            // the server still runs it before it sees the connection closed, so what
            // follows starts once that connection has gone.
            ASSERT_TRUE(m_second->db().exec("begin not atomic declare n int default 1; "
                                            "while n > 0 do select count(*) into n from information_schema.processlist "
                                            "where db = 'dumplosttarget' and id <> connection_id(); "
                                            "if n > 0 then do sleep(0.05); end if; end while; end"));
        }
    }

    // Once the copy succeeds the new script takes the script file's place.
    ASSERT_TRUE(m_second->db().exec("drop database if exists dumplosttarget"));
    auto whole
        = makeDump(optionBit(toCreateTables) | optionBit(toDropTables) | optionBit(toCreateRecords) | optionBit(toExtendedInsert)
                       | optionBit(toDumpToFile) | optionBit(toDumpToServer) | optionBit(toCreateDatabase),
                   kTables);
    whole->Target().SetPort(quint16(m_second->db().port));
    whole->TargetDatabase = QStringLiteral("dumplosttarget");
    EXPECT_TRUE(whole->Execute(false));
    EXPECT_TRUE(m_folder.read(QStringLiteral("dump.sql")).endsWith(kScriptEnd));
    EXPECT_FALSE(m_folder.exists(QStringLiteral("dump.sql.new")));
}

namespace {

// Stops the next call once armed, as the user's Stop in the window that waits for
// the server does, and cuts it when the server does not answer the stop either.
class StopWhenArmed final : public StatementWait {
public:
    void wait(const WaitedCall& call) override
    {
        if (armed.exchange(false)) {
            ++stops;
            call.stop();
            if (!call.waitFor(kShortWaitMs))
                call.cut();
        }
        testsupport::waitOrEnd(call.waitFor, "the end of a call stopped and cut");
    }

    static constexpr int kShortWaitMs = 200;
    std::atomic<bool> armed = false;
    int stops = 0;
};

} // namespace

// Stop while the server is waited for ends the run as stopped by the user, never
// as the server's "interrupted" or a lost connection; last night's script stays.
TEST_F(DumpLostServer, StopWhileTheServerIsWaitedForEndsTheRunAsStopped)
{
    const auto wait = std::make_shared<StopWhenArmed>();
    testsupport::TestAccess waiting(wait, m_dumpUi);
    TMySQLDump dump(waiting);
    for (TMySQLServer* server : {&dump.Source(), &dump.Target()}) {
        server->SetHost(db().host);
        server->SetPort(quint16(m_second->db().port));
        server->SetUserName(db().user);
        server->SetPassword(db().password);
    }
    dump.Source().SetDatabaseName(kLostDatabase);
    dump.TargetOptions
        = optionBit(toCreateTables) | optionBit(toCreateRecords) | optionBit(toLogToFile) | optionBit(toDumpToFile);
    dump.Tables = kTables;
    dump.DumpFile = script();
    dump.LogFileName = logFile();
    dump.TargetDatabase = kLostDatabase;
    dump.ShowErrors = false;
    // No watch: the stop alone ends the wait.
    dump.SilenceSeconds = 0;
    ASSERT_TRUE(m_folder.write(QStringLiteral("dump.sql"), kLastNight));
    QStringList progress;
    bool paused = false;
    dump.OnProgress = [&](const QString& text, qint64, qint64) {
        progress << text;
        // The server hangs, so the next statement waits until it is stopped.
        if (!paused && text.startsWith(QLatin1String("Getting structure for table \"big\""))) {
            paused = m_second->pause();
            wait->armed = true;
        }
    };
    platform::Outcome done;
    EXPECT_NO_THROW(done = dump.Execute(true));
    EXPECT_TRUE(paused);
    ASSERT_TRUE(m_second->resume());
    EXPECT_EQ(wait->stops, 1);
    EXPECT_TRUE(done.ok()) << done.reason().toStdString();
    EXPECT_TRUE(dump.Stop);
    EXPECT_EQ(progress.value(progress.size() - 1).toStdString(), "Finished-Stopped before completion");
    const QStringList log = QString::fromUtf8(m_folder.read(QStringLiteral("dump.log"))).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(log.value(log.size() - 2).endsWith(QLatin1String("-> Terminated by user")))
        << log.value(log.size() - 2).toStdString();
    EXPECT_EQ(m_folder.read(QStringLiteral("dump.sql")).toStdString(), kLastNight.toStdString());
}
