#pragma once

#include "odbcfixture.h"

#include "importplugin/catalog.h"
#include "importplugin/odbc/odbc.h"
#include "importplugin/toc2my.h"
#include "mysqlaccess/mysqlserver.h"
#include "testsupport/demoschema.h"
#include "testsupport/secondserver.h"
#include "testsupport/testaccess.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The transfer tests' fixture: a transfer from a test data source into a scratch
// database of the private server, with what it reported and logged.
namespace ilquent::testing {

inline QByteArray text(const char* t)
{
    return QByteArray(t);
}

// Rows as readable text, so a failed comparison shows the values.
inline std::string dump(const QList<Row>& rows)
{
    std::string out;
    for (const Row& row : rows) {
        for (const auto& value : row)
            out += (value ? "'" + value->toStdString() + "'" : std::string("NULL")) + " | ";
        out += "\n";
    }
    return out;
}

// Lets a paused server go on after the tests' patience, so that a transfer that
// would wait on it for ever ends (and its test fails) rather than hangs.
class ResumeLater {
public:
    explicit ResumeLater(std::function<bool()> resume)
        : m_thread([this, resume = std::move(resume)] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::milliseconds(testsupport::kDefaultWaitMs), [this] { return m_finished; }))
                resume();
        })
    {
    }
    ~ResumeLater()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    ResumeLater(const ResumeLater&) = delete;
    ResumeLater& operator=(const ResumeLater&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread; // last: it starts once the rest is in place
};

// One transfer into a scratch database, with its own state and temporary folders.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_config = OdbcConfig::instance();
        if (!m_config)
            GTEST_SKIP() << "private MariaDB server not configured (run through tools/test)";
        m_target = std::make_unique<testsupport::TempDatabase>(m_config->db(), QStringLiteral("ilq"));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        configure(m_server, m_config->db(), m_target->name());
        m_engine.OnProgress = [this](const QString& overall, const QString& table, int, int) {
            if (overall != QLatin1String("*"))
                m_overall = overall;
            if (table != QLatin1String("*"))
                m_table = table;
            if (m_onProgress)
                m_onProgress(table);
        };
    }
    void TearDown() override
    {
        qunsetenv("TMPDIR");
        qunsetenv("XDG_STATE_HOME");
    }

    void transfer(const char* dsn, const QStringList& tables, const std::function<void()>& afterPrepare = {})
    {
        odbc::Connection source;
        source.connect(QLatin1String(dsn));
        m_engine.QuoteChar = source.infoText(SQL_IDENTIFIER_QUOTE_CHAR);
        Catalog catalog(source);
        m_engine.Prepare(catalog, tables);
        if (afterPrepare)
            afterPrepare();
        m_engine.Execute(source, m_server);
    }
    QList<Row> rows(const QByteArray& sql) { return query(m_config->db(), sql, m_target->name().toUtf8()); }
    // The table (of rows rows, about 1 KiB each) into a MariaDB server of the test's
    // own that stops answering (SIGSTOP) before the third statement: the run ends
    // once the silence has passed, the server named in the log and the last line,
    // and the rows sent before stay.
    void transferIntoATargetThatFallsSilent(const char* dsn, const QString& table, int rows)
    {
        testsupport::SecondServer second(m_config->db());
        ASSERT_TRUE(second.started());
        const testsupport::TempDatabase target(second.db(), QStringLiteral("ilq"));
        configure(m_server, second.db(), target.name());
        m_engine.SilenceSeconds = 4;
        const ResumeLater resumeLater([&] { return second.resume(); });
        int batches = 0;
        bool paused = false;
        m_onProgress = [&](const QString& text) {
            // Before the third statement is sent: two are in.
            if (!paused && text.startsWith(QLatin1String("Retrieving table data (batch")) && ++batches == 3)
                paused = second.pause();
        };
        transfer(dsn, {table});
        EXPECT_TRUE(second.resume());
        ASSERT_TRUE(paused);
        const QString silent
            = QStringLiteral("the target server 127.0.0.1:%1 did not answer within 4 seconds").arg(second.db().port);
        EXPECT_EQ(m_overall, QStringLiteral("Stopped: %1; what was written before is kept (see %2)").arg(silent, logPath()));
        EXPECT_EQ(
            errorLog(),
            QStringLiteral("Stopped: %1; the tables and rows written before it stay in the target\r\n").arg(silent).toUtf8());
        const QList<Row> count = query(second.db(), "select count(*) from " + table.toUtf8(), target.name().toUtf8());
        ASSERT_EQ(count.size(), 1);
        EXPECT_GT(count[0][0]->toInt(), 0);
        EXPECT_LT(count[0][0]->toInt(), rows);
    }
    QString logPath() const { return m_state.path() + QStringLiteral("/quarim/odbc2mysql.log"); }
    QByteArray log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no log)");
    }
    // The log without its notes of changed column types: what failed.
    QByteArray errorLog() const
    {
        QByteArray out;
        for (const QByteArray& line : log().split('\n'))
            if (!line.isEmpty() && !line.startsWith("Note: "))
                out += line + '\n';
        return out;
    }
    QString finishedWithNotes() const { return QStringLiteral("Finished; changed column types are named in ") + logPath(); }
    QStringList temporaryFolderFiles() const { return QDir(m_temp.path()).entryList(QDir::Files); }
    // The imported table against the same rows loaded by the mariadb client into a
    // table of its structure: value by value and by CHECKSUM TABLE.
    void expectSameAsLoadedByClient(const QByteArray& table, const QByteArray& loadExpected)
    {
        QTemporaryDir dir;
        QFile script(dir.filePath(QStringLiteral("expected.sql")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("create table expected like " + table + ";\n" + loadExpected + ";\n");
        script.close();
        ASSERT_EQ(testsupport::loadSchemaScript(m_config->db(), script.fileName(), {m_target->name()}), QString());
        EXPECT_EQ(dump(rows("select * from " + table + " order by 1")), dump(rows("select * from expected order by 1")));
        const QList<Row> sums = rows("checksum table " + table + ", expected");
        ASSERT_EQ(sums.size(), 2);
        EXPECT_TRUE(sums[0][1].has_value());
        EXPECT_EQ(sums[0][1], sums[1][1]);
    }
    // The final report with errors, which names the log.
    QString finishedWithErrors(int count) const
    {
        return QStringLiteral("Finished with %1 (see %2)")
            .arg(count == 1 ? QStringLiteral("1 error") : QStringLiteral("%1 errors").arg(count), logPath());
    }

    OdbcConfig* m_config = nullptr;
    std::unique_ptr<testsupport::TempDatabase> m_target;
    QTemporaryDir m_state;
    QTemporaryDir m_temp;
    testsupport::TestAccess m_access;
    mysqlaccess::TMySQLServer m_server{m_access};
    Toc2my m_engine;
    QString m_overall;
    QString m_table;
    std::function<void(const QString&)> m_onProgress;
};

} // namespace ilquent::testing
