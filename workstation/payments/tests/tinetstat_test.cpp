/*
 * Tests the internet statistics window against a private copy of the demo database. The fixture
 * inserts known payments for workplace 1/1 and a backup copy of the payments table, then opens the
 * form for December 2005 to January 2006. The tests check the text table in the memo, the report
 * text, the HTML handed to the print callback, counting across chosen tables, how many rows the
 * server reads, and the single message sent after a failing statement. The test rows and the
 * backup table are removed before each test fills them and again after it.
 */
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/services/reporttext.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/widgets/tinetstat.h"

#include "platform/printing/widgets/documentprinter.h"
#include "testsupport/demodatabasetest.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/widgetclipcheck.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace workstation {
namespace {

// Startup settings held in memory; SetUseCash ignores its argument.
struct FixedSettings : StartupSettings {
    const WorkstationSettings& Settings() const override { return settings; }
    const QString& SettingsPath() const override { return path; }
    void SetUseCash(bool) override {}
    WorkstationSettings settings;
    QString path;
};

// Expected tables are compared character by character, so the frame's spacing must match the
// form's output exactly.
const QString kBorder
    = QStringLiteral("    +---------+------------+------------+------------+----------------+----------------+\n");
// The title with workplace 1/1 and the period, two blank lines and the framed header: the whole
// memo when no row is counted.
const QString kHead = QStringLiteral("          Статистика использования Интернета на ТТП №  1/1  \n"
                                     "                за период времени с 12.2005 по 01.2006\n\n\n")
    + kBorder + QStringLiteral("    |   № п/п | Месяц, год | Сумма, руб | Траффик, Мб|Число соединений|Время соединения|\n")
    + kBorder;
// January's row is the same in several tests: 180.00 is the traffic payments of sessions 12
// (150.00) and 0 (30.00), so two connections.
const QString kJanuary
    = QStringLiteral("    |        2|     01.2006|      180.00|      120.00|               2|       50ч 51мин|\n") + kBorder;

class TInetStatTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // When the base setup skips or fails, nothing connects; TearDown cleans up only on a live
        // connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The private database is "winzelk", the same name the settings carry below.
        test::pointAtPrivateDb(m_connection, *s_db, QStringLiteral("winzelk"));
        m_connection.connect();
        m_settings.settings.workPlaceDepart = 1;
        m_settings.settings.workPlaceNumber = 1;
        m_settings.settings.databaseName = QStringLiteral("winzelk");
        // Clearing first removes rows left by an aborted run, so the fixed ids 900301 and up do
        // not clash.
        cleanUp();
        // December: one session's traffic. January: a session with traffic and
        // computer use, traffic of session 0 and computer use of session 0 (never
        // joined), computer use without traffic (not counted). Outside: February,
        // another workplace.
        m_connection.execute(QStringLiteral(
            "insert into payments (id, wp_depart, wp_number, pay_code, pay_cost, client_session_id, oper_dt, client_name) values "
            "(900301, 1, 1, 61, 31500, 11, '2005-12-10 10:00:00', 'Тест статистики'),"
            "(900302, 1, 1, 61, 15000, 12, '2006-01-05 10:00:00', 'Тест статистики'),"
            "(900303, 1, 1, 30, 5000, 12, '2006-01-05 11:00:00', 'Тест статистики'),"
            "(900304, 1, 1, 61, 3000, 0, '2006-01-06 10:00:00', 'Тест статистики'),"
            "(900305, 1, 1, 30, 4000, 13, '2006-01-07 10:00:00', 'Тест статистики'),"
            "(900306, 1, 1, 30, 700, 0, '2006-01-08 10:00:00', 'Тест статистики'),"
            "(900307, 1, 1, 61, 9999, 14, '2006-02-01 10:00:00', 'Тест статистики'),"
            "(900308, 1, 2, 61, 9999, 15, '2006-01-09 10:00:00', 'Тест статистики')"));
        // The copy takes the table's structure, and then only December's traffic payment, so
        // session 11 appears in both tables.
        m_connection.execute(QStringLiteral("create table payments_zz_inettest like payments"));
        m_connection.execute(QStringLiteral("insert into payments_zz_inettest select * from payments where id = 900301"));
    }

    void TearDown() override
    {
        // m_form is a QPointer, so a form already deleted is skipped here.
        if (m_form)
            m_form->close();
        if (m_connection.connected())
            cleanUp();
    }

    void cleanUp()
    {
        // Rows are found by client name, which also catches the rows inserted without fixed ids.
        m_connection.execute(QStringLiteral("delete from payments where client_name = 'Тест статистики'"));
        m_connection.execute(QStringLiteral("drop table if exists payments_zz_inettest"));
    }

    // With printer type 0 the result goes to the memo; with 1 the tests read the HTML the second
    // callback stores in m_html.
    TInetStat* open(int printerType = 0)
    {
        m_form = new TInetStat({m_connection, m_settings, m_report, m_ui, [printerType] { return printerType; },
                                [this](const QString& html) { m_html = html; }},
                               nullptr);
        // Months are typed as MMYYYY; the form shows them as MM.YYYY.
        m_form->stat_begin()->setText(QStringLiteral("122005"));
        m_form->stat_end()->setText(QStringLiteral("012006"));
        return m_form;
    }

    // The memo's lines, each ended by a line feed.
    static std::string memo(TInetStat* form)
    {
        const QString text = form->Memo1()->toPlainText();
        // A trailing line feed is added only when missing, so both ways of ending the text compare
        // alike.
        return (text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n')).toStdString();
    }

    // Selects each row whose text is in names and deselects every other row.
    static void select(QListWidget* list, const QStringList& names)
    {
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setSelected(names.contains(list->item(row)->text()));
    }

    testsupport::ScriptedUi m_ui;
    DbConnection m_connection;
    FixedSettings m_settings;
    ReportText m_report;
    QString m_html;
    QPointer<TInetStat> m_form;
};

TEST_F(TInetStatTest, SelectingWaitsForBothMonths)
{
    // No printer or HTML callbacks are given, since nothing is run here.
    m_form = new TInetStat({m_connection, m_settings, m_report, m_ui, {}, {}}, nullptr);
    EXPECT_FALSE(m_form->BitBtnOk()->isEnabled());
    EXPECT_FALSE(m_form->LB_Backups()->isVisibleTo(m_form));
    m_form->stat_begin()->setText(QStringLiteral("122005"));
    EXPECT_FALSE(m_form->BitBtnOk()->isEnabled());
    m_form->stat_end()->setText(QStringLiteral("012006"));
    // OK is enabled only once both months are filled.
    EXPECT_TRUE(m_form->BitBtnOk()->isEnabled());
    // «С» and «ПО» write a month alike.
    EXPECT_EQ(QStringLiteral("12.2005"), m_form->stat_begin()->text());
    EXPECT_EQ(QStringLiteral("01.2006"), m_form->stat_end()->text());
    m_form->CB_UseBackup()->setChecked(true);
    // With the backup box checked the table list is shown, so the clip check covers it too.
    const QStringList clipped = testsupport::checkWindow(*m_form, QStringLiteral("TInetStat"));
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
}

TEST_F(TInetStatTest, TheMemoShowsEachMonthOfThePeriod)
{
    TInetStat* form = open();
    // December's 315.00 is payment 900301's 31500 kopecks.
    form->BitBtnOk()->click();
    EXPECT_EQ((kHead
               + QStringLiteral("    |        1|     12.2005|      315.00|      210.00|               1|        2ч 59мин|\n")
               + kBorder + kJanuary)
                  .toStdString(),
              memo(form));
    // The program's report text holds the same lines, ended by CR LF.
    EXPECT_EQ(memo(form), QString(m_report.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString());
    // The report text ends with the frame line and CR LF.
    EXPECT_TRUE(m_report.Text().endsWith(QStringLiteral("-+\r\n")));
    // The scripted UI recorded nothing, so no message was shown.
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(u'\n').toStdString();
}

TEST_F(TInetStatTest, CopiesOfThePaymentsCountASessionOncePerTable)
{
    TInetStat* form = open();
    form->CB_UseBackup()->setChecked(true);
    QListWidget* list = form->LB_Backups();
    EXPECT_TRUE(list->isVisibleTo(form));
    EXPECT_FALSE(list->findItems(QStringLiteral("payments_zz_inettest"), Qt::MatchExactly).isEmpty());
    // The list starts with no table chosen.
    EXPECT_TRUE(list->selectedItems().isEmpty());

    // Nothing chosen: nothing counted.
    form->BitBtnOk()->click();
    EXPECT_EQ(kHead.toStdString(), memo(form));

    // Both tables chosen: session 11 is counted once in each, so 315.00 doubles to 630.00, one
    // connection to two and 2ч 59мин to 5ч 58мин; January is unchanged, since the copy holds only
    // December.
    select(list, {QStringLiteral("payments"), QStringLiteral("payments_zz_inettest")});
    form->BitBtnOk()->click();
    EXPECT_EQ((kHead
               + QStringLiteral("    |        1|     12.2005|      630.00|      420.00|               2|        5ч 58мин|\n")
               + kBorder + kJanuary)
                  .toStdString(),
              memo(form));
}

// A session whose payments lie in two tables: each payment counts once, its
// computer use in the month of its traffic, as the tables' sums in SQL say.
TEST_F(TInetStatTest, ASessionSplitAcrossTablesCountsEachPaymentOnce)
{
    // The copy gains January traffic 60.00 and use 20.00 for session 12, and December use 9.00 for
    // session 11.
    m_connection.execute(QStringLiteral(
        "insert into payments_zz_inettest (id, wp_depart, wp_number, pay_code, pay_cost, client_session_id, oper_dt,"
        " client_name) values (900309, 1, 1, 61, 6000, 12, '2006-01-05 12:00:00', 'Тест статистики'),"
        "(900310, 1, 1, 30, 2000, 12, '2006-01-05 12:30:00', 'Тест статистики'),"
        "(900311, 1, 1, 30, 900, 11, '2005-12-10 11:00:00', 'Тест статистики')"));
    // Printer type 1 sends the result to HTML, whose plain text puts each cell on its own line.
    TInetStat* form = open(1);
    form->CB_UseBackup()->setChecked(true);
    select(form->LB_Backups(), {QStringLiteral("payments"), QStringLiteral("payments_zz_inettest")});
    form->BitBtnOk()->click();
    QTextDocument document;
    document.setHtml(m_html);
    const QString text = document.toPlainText();
    // December: session 11 in both tables, its computer use in one; January: session
    // 12's traffic of 150.00 and 60.00 with its use of 50.00 and 20.00, session 0's 30.00.
    const DbResult costs = m_connection.execute(QStringLiteral("select code, cost from paytypes where code in (30, 61)"));
    double useCost = 0;
    for (const auto& row : costs.rows) {
        if (row.at(0).value_or(QString()) == QStringLiteral("30"))
            useCost = row.at(1).value_or(QString()).toDouble();
    }
    ASSERT_GT(useCost, 0);
    // December: two connections, 630.00 and 420.00, an unchecked column, then 900 divided by the
    // use cost, the copy's use of session 11; January: three connections, 240.00 = 150.00 + 60.00
    // + 30.00, with use 5000 + 2000 = 7000.
    const QString december = QStringLiteral("12.2005\n2\n630.00\n420.00\n[0-9.]+\n") + QString::asprintf("%.2f", 900 / useCost);
    const QString january = QStringLiteral("01.2006\n3\n240.00\n160.00\n[0-9.]+\n") + QString::asprintf("%.2f", 7000 / useCost);
    EXPECT_TRUE(text.contains(QRegularExpression(december))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(january))) << text.toStdString();
}

// A period's traffic is read among the workplace's payments of its kind, and
// computer use only for the traffic's sessions: a busy office's other payments of
// the months, computer use of no session among them, are not stepped over.
TEST_F(TInetStatTest, OnlyTheTrafficAndItsSessionsAreRead)
{
    // Adds 4000 January payments for workplace 1/1, alternating code 30 and code 1, all in session
    // 0.
    m_connection.execute(QStringLiteral(
        "insert into payments (wp_depart, wp_number, pay_code, pay_cost, client_session_id, oper_dt, client_name) "
        "select 1, 1, if(seq % 2 = 0, 30, 1), 100, 0, '2006-01-10 10:00:00' + interval seq minute, 'Тест статистики' "
        "from seq_1_to_4000"));
    const auto rowsRead = [this] {
        qint64 read = 0;
        // Adds up the connection's Handler_read counters, the rows the server touched.
        for (const auto& row : m_connection.execute(QStringLiteral("show session status like 'Handler_read%'")).rows)
            read += row.at(1).value_or(QString()).toLongLong();
        return read;
    };
    TInetStat* form = open();
    const qint64 before = rowsRead();
    form->BitBtnOk()->click();
    // Reading the 4000 extra rows would exceed 400 reads, so the statements must reach only
    // traffic and its sessions.
    EXPECT_LE(rowsRead() - before, 400);
    // The memo is unchanged: code 1 is not traffic, and the code 30 rows are not joined to session
    // 0.
    EXPECT_EQ((kHead
               + QStringLiteral("    |        1|     12.2005|      315.00|      210.00|               1|        2ч 59мин|\n")
               + kBorder + kJanuary)
                  .toStdString(),
              memo(form));
}

TEST_F(TInetStatTest, AFailingStatementIsReportedOnceAllHaveRun)
{
    TInetStat* form = open();
    form->CB_UseBackup()->setChecked(true);
    // The missing table comes first; the live one is still read after it.
    form->LB_Backups()->insertItem(0, QStringLiteral("payments_gone"));
    select(form->LB_Backups(), {QStringLiteral("payments_gone"), QStringLiteral("payments")});
    form->BitBtnOk()->click();
    // Exactly one message, although the statements for the live table also ran.
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("show\t\tОшибка выполнения запроса:\\n")));
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("payments_gone"))) << m_ui.lines[0].toStdString();
    // After a failure the memo stays empty.
    EXPECT_TRUE(form->Memo1()->toPlainText().isEmpty());
    const DbResult sessions = m_connection.execute(QStringLiteral("select count(*) from inet"));
    ASSERT_FALSE(sessions.rows.empty());
    // Three rows in inet show that the live table's statements still ran after the failing one.
    EXPECT_EQ(QStringLiteral("3"), sessions.rows.front().front().value_or(QString()));
}

TEST_F(TInetStatTest, APrinterTypeGivesTheReportWithPeriodWorkplaceAndRows)
{
    TInetStat* form = open(1);
    form->BitBtnOk()->click();
    EXPECT_TRUE(form->Memo1()->toPlainText().isEmpty());
    QTextDocument document;
    document.setHtml(m_html);
    const QString text = document.toPlainText();
    // Both months, the workplace, and both months' sums and traffic must appear in the HTML text.
    for (const char* value : {"12.2005", "01.2006", "1/1", "315.00", "210.00", "180.00", "120.00", "100.00"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(value))) << value << "\n" << text.toStdString();

    testsupport::TempFolder folder;
    const QString pdf = folder.filePath(QStringLiteral("inetstat.pdf"));
    const QPageLayout page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    // The same document printed to a PDF file on an A4 portrait page with no margins must report
    // Printed.
    ASSERT_EQ(platform::PrintDocument(document, page, {-1, pdf}), platform::TextPrintResult::Printed);
    // More than 1000 bytes shows that content was actually written.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

} // namespace
} // namespace workstation
