/*
 * Tests the journal's upload against a real test database server. Each test writes a settings file
 * pointing at a private database and builds a CProtocol over m_connection and m_query. It then
 * writes lines, calls Upload, and reads the day tables through a separate reader connection. The
 * cases cover lines the server refuses or that do not parse being marked in the file, a server
 * restart, lines held in memory on a full disk, stamps taken from the server, day files planted by
 * another account, and the journal's own statements staying out of the statement monitor.
 */
#include "workstation/core/journal/cprotocol.h"

#include "platform/codepage.h"
#include "testsupport/files.h"
#include "testsupport/fulldisk.h"
#include "testsupport/otheraccount.h"
#include "testsupport/scriptedui.h"
#include "testsupport/secondserver.h"
#include "testsupport/tempdatabasetest.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/statementmonitor.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/journal/journalline.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>

using namespace workstation;

namespace {

class JournalUploadTest : public testsupport::TempDatabaseTest {
protected:
    // The reader points at the same private database, so the tests see what the journal stored
    // through a connection of their own.
    void SetUpDatabase() override { workstation::test::pointAtPrivateDb(m_reader, db(), databaseName()); }

    // timeFromServer goes to GetTimeFromMySQL; 1 makes the journal ask the server for each line's
    // stamps.
    std::unique_ptr<CProtocol> journal(int timeFromServer)
    {
        return journalOn(db(), databaseName(), m_dir.path(), timeFromServer);
    }

    // Uploading is on with a 600-minute interval and a 1000 KB limit, so nothing uploads on its
    // own within a test; each upload comes from an explicit Upload call.
    std::unique_ptr<CProtocol> journalOn(const testsupport::PrivateDb& server, const QString& database, const QString& folder,
                                         int timeFromServer = 0)
    {
        const QString path = m_dir.filePath(QStringLiteral("winzelk.ini"));
        platform::IniFile ini(path);
        EXPECT_TRUE(ini.writeString("COMMON", "DatabaseAddress", server.host).ok());
        EXPECT_TRUE(ini.writeInteger("COMMON", "DatabasePort", server.port).ok());
        EXPECT_TRUE(ini.writeString("COMMON", "DatabaseUser", server.user).ok());
        EXPECT_TRUE(ini.writeString("COMMON", "DatabasePassword", QLatin1Char('+') + server.password).ok());
        EXPECT_TRUE(ini.writeString("COMMON", "ProtocolDatabaseName", database).ok());
        EXPECT_TRUE(ini.writeInteger("COMMON", "SaveProtocolToMySQL", 1).ok());
        EXPECT_TRUE(ini.writeInteger("COMMON", "GetTimeFromMySQL", timeFromServer).ok());
        EXPECT_TRUE(ini.writeInteger("COMMON", "ProtocolFlushInterval", 600).ok());
        EXPECT_TRUE(ini.writeInteger("COMMON", "ProtocolFileMaxSize", 1000).ok());
        return std::make_unique<CProtocol>(m_connection, m_query, 1, ini, folder, m_clock, m_ui);
    }

    // Reads the current daily file back in code page 1251; SkipEmptyParts drops the empty piece
    // after the final LF.
    QStringList fileLines(const CProtocol& j) const
    {
        return platform::toUnicode(testsupport::readFile(j.CurrentFilePath()), platform::CodePage::Cp1251)
            .split('\n', Qt::SkipEmptyParts);
    }

    QStringList stored(const QString& table) { return storedIn(m_reader, table); }
    // Rows come back in id order, which is insertion order, each as "type content".
    static QStringList storedIn(DbConnection& reader, const QString& table)
    {
        DbQuery q(&reader);
        EXPECT_EQ(0, DbExecSQL(&q, "select record_type, content from " + table + " order by id", 1, 1))
            << DbLastError(&q).toStdString();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.value(0) + ' ' + q.value(1);
        return out;
    }

    // Appends straight to the file, past formatJournalLine, to plant a line that does not parse.
    void appendRaw(const CProtocol& j, const QString& line)
    {
        ASSERT_TRUE(testsupport::appendFile(j.CurrentFilePath(), platform::fromUnicode(line, platform::CodePage::Cp1251) + '\n'));
    }

    testsupport::TempFolder m_dir;
    testsupport::ScriptedUi m_ui;
    // The real clock, so the stamps, the daily file and DayTableName all name today.
    const platform::SystemClock m_clock;
    DbConnection m_connection;
    DbQuery m_query{&m_connection};
    DbConnection m_reader;
};

TEST_F(JournalUploadTest, MovesLinesAndKeepsTheOnesThatCannotGo)
{
    auto j = journal(0);
    ASSERT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
    // The name comes from the journal, so the test makes the very table the upload will use; its
    // later "create table if not exists" keeps the constraint added here.
    const QString table = j->DayTableName();
    // A day table that refuses one content, so one line fails on its data.
    ASSERT_EQ(0, DbExecSQL(&m_query, journalCreateTableSql(table), 0, 1)) << DbLastError(&m_query).toStdString();
    ASSERT_EQ(0, DbExecSQL(&m_query, "alter table " + table + " add constraint no_reject check (content <> 'reject me')", 0, 1))
        << DbLastError(&m_query).toStdString();
    // Left by a failed upload on an earlier day.
    ASSERT_TRUE(m_dir.write(QStringLiteral("20200101.log"), "3 2020-01-01 10:00:00.000 2020-01-01 20:00:00.000  old\n"));

    // Quotes, backslashes and a semicolon check that the content goes through the connection's
    // escaping.
    j->Message(QStringLiteral("it's a \\ back'slash \\' ;"));
    j->Error(QStringLiteral("reject me"));
    appendRaw(*j, QStringLiteral("x not a journal line"));
    // 300 characters, stored as rows of 255 and 45.
    j->Packet(QString(300, QChar(u'Ж')));
    j->Upload(j->CurrentFilePath());

    // Stored rows keep file order and end with the upload's own line; the refused line and the raw
    // line never appear.
    EXPECT_EQ(QStringList({QStringLiteral("3 it's a \\ back'slash \\' ;"), "1 " + QString(255, QChar(u'Ж')),
                           "1 " + QString(45, QChar(u'Ж')), QStringLiteral("3 Загрузка протокола в MySQL")}),
              stored(table));
    EXPECT_EQ(QStringList({"3 old"}), stored(QStringLiteral("protocol_20200101")));
    EXPECT_FALSE(m_dir.exists(QStringLiteral("20200101.log")));

    // Must match kMarkerReason in journalline.cpp.
    const QString marker = QStringLiteral("   (!!!)Ошибка в строке: ");
    QStringList kept = fileLines(*j);
    ASSERT_EQ(2, kept.size()) << kept.join('\n').toStdString();
    EXPECT_TRUE(kept[0].startsWith(QStringLiteral("7 ")));
    EXPECT_TRUE(kept[0].contains(QStringLiteral("  reject me") + marker + QStringLiteral("Ошибка '")));
    // The kept line ends with the server's refusal of the constraint.
    EXPECT_TRUE(kept[0].endsWith(QStringLiteral("с кодом 4025"))) << kept[0].toStdString();
    // The raw line loses its first character 'x' to "7 ", hence two spaces before its text.
    EXPECT_EQ(QStringLiteral("7  not a journal line") + marker + QStringLiteral("Предположительно неверно указан тип записи"),
              kept[1]);

    // The next upload leaves the marker lines as they are.
    j->Upload(j->CurrentFilePath());
    EXPECT_EQ(kept, fileLines(*j));
    // The four rows of the first upload plus the second upload's own line; the marked lines add
    // none.
    EXPECT_EQ(5, stored(table).size());
}

// The server restarted under the journal: its upload opens the connection again
// as every statement does, and what a full disk kept from the file goes too.
TEST_F(JournalUploadTest, UploadsAfterAServerRestartAndFromMemoryOnAFullDisk)
{
    // A server of the test's own, so it can be stopped and started without touching the shared
    // test database.
    testsupport::SecondServer second(db());
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.db().exec("create database journal_restart"));
    DbConnection reader;
    workstation::test::pointAtPrivateDb(reader, second.db(), QStringLiteral("journal_restart"));
    auto j = journalOn(second.db(), QStringLiteral("journal_restart"), m_dir.path());
    ASSERT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
    j->Message(QStringLiteral("до перезапуска"));
    j->Upload(j->CurrentFilePath());
    const QString table = j->DayTableName();
    EXPECT_EQ(QStringList({QStringLiteral("3 до перезапуска"), QStringLiteral("3 Загрузка протокола в MySQL")}),
              storedIn(reader, table));

    // Restarted between uploads; the next Upload must open the connection again.
    ASSERT_TRUE(second.stop());
    ASSERT_TRUE(second.start());
    j->Message(QStringLiteral("после перезапуска"));
    j->Upload(j->CurrentFilePath());
    EXPECT_TRUE(storedIn(reader, table).contains(QStringLiteral("3 после перезапуска")))
        << storedIn(reader, table).join('\n').toStdString();
    // Every line stored, so the daily file is gone.
    EXPECT_FALSE(QFileInfo::exists(j->CurrentFilePath())) << fileLines(*j).join('\n').toStdString();

    // A journal whose file a full disk refuses: its lines reach the day table from memory.
    testsupport::FullDisk disk({j->DailyFileName()});
    ASSERT_TRUE(disk.isValid());
    auto full = journalOn(second.db(), QStringLiteral("journal_restart"), disk.path());
    // 0: the line never reached the file and waits in memory; Upload sends held lines after the
    // file's.
    EXPECT_EQ(0, full->Message(QStringLiteral("с полного диска")));
    full->Upload(full->CurrentFilePath());
    EXPECT_TRUE(storedIn(reader, table).contains(QStringLiteral("3 с полного диска")));
    // Lines that reached the table no longer wait in memory.
    EXPECT_EQ(0, full->heldLines());
}

TEST_F(JournalUploadTest, TimeFromTheServer)
{
    // The server keeps UTC, the office Asia/Tomsk: the local stamp is the office's.
    const QByteArray oldZone = qgetenv("TZ");
    // Restores TZ for the tests that follow; tzset makes the C library read it again.
    const auto restore = qScopeGuard([&oldZone] {
        oldZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", oldZone);
        tzset();
    });
    qputenv("TZ", "Asia/Tomsk");
    tzset();
    // get_gmt does not exist on the server yet, so the first line is preceded by an error record,
    // and the message is still written.
    auto j = journal(1);
    j->Message(QStringLiteral("a"));
    QStringList lines = fileLines(*j);
    ASSERT_EQ(2, lines.size());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("4 "))
                && lines[0].endsWith(QStringLiteral("  Ошибка чтения времени с сервера")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3 ")) && lines[1].endsWith(QStringLiteral("  a")));

    // Creates the function the journal's time query calls.
    ASSERT_TRUE(exec(CProtocol::GetGmtFunctionSql().toUtf8()));
    j->Message(QStringLiteral("b"));
    lines = fileLines(*j);
    ASSERT_EQ(3, lines.size());
    const ParsedJournalLine parsed = parseJournalLine(lines[2]);
    EXPECT_TRUE(parsed.uploadable());
    EXPECT_EQ(QStringLiteral("b"), parsed.content);
    const auto at = [](const QString& time, const QString& ms) {
        return QDateTime::fromString(time + QLatin1Char('.') + ms, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    };
    // Local minus UTC is seven hours: the server gives UTC and the local stamp follows the
    // process's Asia/Tomsk zone.
    EXPECT_EQ(7 * 3600, at(parsed.utcTime, parsed.utcMs).secsTo(at(parsed.localTime, parsed.localMs))) << lines[2].toStdString();
}

// LogPath on a shared folder where another account planted today's day file and
// an earlier day's, each with a forged line: the upload moves only the lines the
// program wrote (into the fresh file beside today's), and the planted files reach
// no day table and stay as they were.
TEST_F(JournalUploadTest, OnlyTheProgramsOwnLinesAreUploaded)
{
    // A folder where another account can leave files.
    testsupport::SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    auto j = journalOn(db(), databaseName(), shared.path());
    const QString today = shared.filePath(j->DailyFileName());
    const QString earlier = shared.filePath(QStringLiteral("20200101.log"));
    // The forged line carries the journal's own stamps, so it would parse as uploadable if the
    // journal ever read it.
    const QByteArray forgedToday = platform::fromUnicode(
        QStringLiteral("3 %1 %2  forged today\n").arg(j->UtcStamp(), j->LocalStamp()), platform::CodePage::Cp1251);
    const QByteArray forgedEarlier = "3 2020-01-01 10:00:00.000 2020-01-01 20:00:00.000  forged earlier\n";
    for (const auto& [path, bytes] : {std::pair{today, forgedToday}, std::pair{earlier, forgedEarlier}}) {
        const std::string whyNot = testsupport::plantAsOtherAccount(path, bytes, 0666);
        // Systems where planting under another account is impossible skip the test.
        if (!whyNot.empty())
            GTEST_SKIP() << whyNot;
    }

    // 1: the line reached a fresh file beside the planted one.
    EXPECT_EQ(1, j->Message(QStringLiteral("ours")));
    j->Upload(j->CurrentFilePath());

    // The fresh file went whole into the day table and is gone.
    const QStringList rows = stored(j->DayTableName());
    // The journal's line, the type 4 notice of the passed-over file, and the upload's own line.
    ASSERT_EQ(3, rows.size()) << rows.join('\n').toStdString();
    EXPECT_EQ(QStringLiteral("3 ours"), rows[0]);
    const QRegularExpression notice(QStringLiteral("^4 Файл протокола ") + QRegularExpression::escape(today)
                                    + QStringLiteral(" не используется: файл принадлежит пользователю nobody, а не программе\\. "
                                                     "Строки пишутся в файл ")
                                    + QRegularExpression::escape(shared.path())
                                    + QStringLiteral("/\\d{8}-[0-9A-Za-z]{6}\\.log\\.$"));
    EXPECT_TRUE(notice.match(rows[1]).hasMatch()) << rows[1].toStdString();
    EXPECT_EQ(QStringLiteral("3 Загрузка протокола в MySQL"), rows[2]);
    // Only the two planted files remain; entryList sorts by name, so the earlier day comes first.
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files),
              QStringList({QFileInfo(earlier).fileName(), QFileInfo(today).fileName()}));
    DbQuery q(&m_reader);
    // The earlier planted file was never uploaded: no table for its day exists.
    ASSERT_EQ(0,
              DbExecSQL(&q,
                        "select count(*) from information_schema.tables where table_schema = database() "
                        "and table_name = 'protocol_20200101'",
                        1, 1));
    EXPECT_EQ(QStringLiteral("0"), q.value(0));
    EXPECT_EQ(testsupport::readFile(today), forgedToday);
    EXPECT_EQ(testsupport::readFile(earlier), forgedEarlier);
}

TEST_F(JournalUploadTest, OwnStatementsAreNotTraced)
{
    // In administrator mode every traced statement becomes a journal record; the
    // journal's own time query and inserts must not feed that loop.
    ASSERT_TRUE(exec(CProtocol::GetGmtFunctionSql().toUtf8()));
    auto j = journal(1);
    DbStatementMonitor monitor;
    monitor.setActive(true);
    // The sink writes each traced statement back as a journal line, so any traced journal
    // statement would leave an entry here.
    monitor.setSink([&](const QString& statement) { j->Message(statement); });
    m_connection.setStatementMonitor(&monitor);
    j->Message(QStringLiteral("one"));
    j->Upload(j->CurrentFilePath());
    m_connection.setStatementMonitor(nullptr);
    // No entries: neither the time query nor the creates and inserts reached the monitor.
    EXPECT_TRUE(monitor.entries().empty());
    EXPECT_EQ(2, stored(j->DayTableName()).size()); // "one" and the upload's own line
}

} // namespace
