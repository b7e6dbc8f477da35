/*
 * Gives each exchange test a TlgFileExchange built over two private connections to the demo
 * databases, a recording journal and host, a manual clock and a scripted UI. SetUp empties
 * tlgdb.tlg, points the connections at "winzelk" and "tlgdb", then sets a configuration rooted in
 * a temporary folder with "output" and "input" under it. Tests change two settings through
 * configure, seed rows with addRow, read values back with value, and build paths with out and in.
 */
#pragma once

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/telegrams/exchange/tlgexchange.h"

#include "testsupport/demodatabasetest.h"
#include "testsupport/demoschema.h"
#include "testsupport/files.h"
#include "testsupport/manualclock.h"
#include "testsupport/scriptedui.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace workstation::test {

// Keeps every record as its type number, a space and the text, so tests can compare whole lines;
// traces are dropped.
struct RecordingJournal : WorkJournal {
    void Record(int recordType, const QString& text) override { lines << QString::number(recordType) + QLatin1Char(' ') + text; }
    void Trace(const QString&) override {}
    QStringList lines;
};

// Records each status text, counts list refreshes and hands out one fixed operator.
struct RecordingExchangeHost : TlgExchangeHost {
    void SetExchangeStatus(const QString& text) override { status << text; }
    void RefreshTlgList() override { ++refreshes; }
    TlgOperator Operator() const override { return op; }
    QStringList status;
    int refreshes = 0;
    TlgOperator op{7, QStringLiteral("20261213080000"), QStringLiteral("Иванова"), QStringLiteral("20261213")};
};

// The exchange over the demo databases ("tlgdb" is named literally by some
// statements) and a temporary program folder, with the clock in the test's hand.
class TlgExchangeTest : public testsupport::DemoDatabaseTest {
protected:
    // The demo rows go back for the tests that read them after this suite.
    static void TearDownTestSuite()
    {
        // Reloads the demo schema only when s_db and s_loaded are both set, since every SetUp of
        // this suite deleted the tlg rows.
        if (s_db && s_loaded)
            testsupport::loadDemoSchema(*s_db);
    }

    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // After a skip or fatal failure of the base SetUp nothing here may run, as each step below
        // uses s_db.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every test starts with an empty tlg table, so ids and counts come from its own rows
        // only.
        ASSERT_TRUE(s_db->exec("DELETE FROM tlg", "tlgdb"));
        pointAtPrivateDb(m_main, *s_db, QStringLiteral("winzelk"));
        pointAtPrivateDb(m_tlg, *s_db, QStringLiteral("tlgdb"));
        m_exchange.emplace(m_main, m_tlg, m_journal, m_host, m_clock, m_ui);
        TlgExchangeConfig c;
        c.rootDir = m_dir.path();
        c.outputDir = QStringLiteral("output");
        c.inputDir = QStringLiteral("input");
        c.tlgDatabase = QStringLiteral("tlgdb");
        c.depart = 1;
        c.number = 1;
        c.messageCaption = QStringLiteral("WinZelk");
        m_exchange->SetConfig(c);
    }

    // Starts from the current configuration so only scanAllDirs and correctTimeTZ change; tz
    // defaults to 0.
    void configure(bool allDirs, int tz = 0)
    {
        TlgExchangeConfig c = m_exchange->Config();
        c.scanAllDirs = allDirs;
        c.correctTimeTZ = tz;
        m_exchange->SetConfig(c);
    }

    // One row of tlgdb.tlg; its id.
    int addRow(const QString& assignments)
    {
        EXPECT_TRUE(s_db->exec(("INSERT INTO tlg SET " + assignments).toUtf8(), "tlgdb"));
        // The new row's id is taken as the largest id in tlg, which holds only while rows are
        // added one at a time.
        return value(QStringLiteral("select max(id) from tlg")).toInt();
    }

    QString value(const QString& sql)
    {
        DbQuery q(&m_tlg);
        EXPECT_EQ(0, DbExecSQL(&q, sql, 1, 0)) << DbLastError(&q).toStdString();
        if (q.isEmpty())
            return QStringLiteral("<none>");
        q.first();
        return q.isNull(0) ? QStringLiteral("NULL") : q.value(0);
    }

    QString out(const QString& name) const { return m_dir.filePath(QStringLiteral("output/") + name); }
    QString in(const QString& name) const { return m_dir.filePath(QStringLiteral("input/") + name); }

    testsupport::TempFolder m_dir;
    testsupport::ManualClock m_clock{QDateTime(QDate(2026, 12, 13), QTime(12, 0))};
    testsupport::ScriptedUi m_ui;
    DbConnection m_main;
    DbConnection m_tlg;
    RecordingJournal m_journal;
    RecordingExchangeHost m_host;
    std::optional<TlgFileExchange> m_exchange;
};

} // namespace workstation::test
