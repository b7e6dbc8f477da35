// The cash subsystem with the real hub, the ombrin module program and the demo
// databases: identification, shift opening and closing, the workplace record.
#include "workstation/cash/framework/cashrequests.h"
#include "workstation/cash/report/mc12databasesaver.h"
#include "workstation/cash/tests/cashshifttest.h"
#include "workstation/cash/tests/registerticks.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/mainform/tests/demoinstallation.h"
#include "workstation/core/mainform/tests/modulehubtest.h"
#include "workstation/core/mainform/tests/ombrinhubtest.h"
#include "workstation/core/mainform/tests/ombrinlauncher.h"
#include "workstation/core/services/applicationtitle.h"

#include "platform/inifile.h"
#include "platform/process.h"
#include "testsupport/hubtestclient.h"
#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>

using namespace workstation;
using namespace mainformtest;
using workstation::tests::OmbrinHubTest;
using workstation::tests::OmbrinLauncher;

namespace {

using workstation::tests::CashShiftTest;
using workstation::tests::CountingResults;
using workstation::tests::PanelView;

// What the receipt exchange has at the register, as a test sets it.
struct HeldReceipts : RegisterTurn::Receipts {
    QList<int> payments;
    QList<int> AwaitedPayments() const override { return payments; }
    // The exchange never has an X report pending here, so only the payment list decides whether a
    // receipt waits.
    bool XReportAwaited() const override { return false; }
};

// Kills the register as the given request of the run goes out, then waits for
// answers as in use, a second a try.
struct KillingTicks : WaitTicks {
    // Called at the moment of the kill, not when set, so it reads the launcher's newest register
    // process even if the register was started after the hook was installed.
    std::function<pid_t()> pid;
    // The count of BeforeRequest calls on which the kill happens; since the count is incremented
    // before the comparison and so is at least 1, a killAt of 0 never kills.
    int killAt = 0;
    int requests = 0;
    int ticks = 0;
    void BeforeRequest() override
    {
        // Pre-increment makes this the killAt-th request: with 5 requests already sent and killAt
        // set to 5 + 3, the register dies as the eighth goes out.
        if (++requests == killAt)
            ::kill(pid(), SIGKILL);
    }
    void WaitTick(const std::function<bool()>& done) override
    {
        ++ticks;
        // The wait itself is the ordinary event-loop one; only the count is added, so a test can
        // show the wait ended in fewer tries than the limit.
        EventLoopTicks().WaitTick(done);
    }
};

TEST_F(CashShiftTest, IdentifiesTheRegisterBySerialNumber)
{
    // Each case gives the scripted register answers, the register id expected after identification
    // (0 for none), its factory number, and the status panel text to check (empty to skip the
    // check).
    const struct {
        const char* name;
        QByteArray script;
        int cashId;
        int factory;
        QString status;
    } cases[] = {
        {"fiscalised", "", 1, 106411, ""},
        {"serial with blanks: no whole number to look up", "serial 00 106 411\n", 0, 0, ""},
        {"unknown serial", "serial 555\n", 0, 0, "Статус смены не определен: Проверте ККМ и перезапустите Dovrant"},
        {"serial that is no number", "serial 10A6411\n", 0, 0, ""},
    };
    // Every case starts a fresh core with its own script and resets it at the end, so no
    // identification carries over to the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.script);
        start();
        // A fatal failure inside start() only returns from that helper, so the loop has to stop
        // here itself rather than check a core that never came up.
        if (HasFatalFailure())
            return;
        EXPECT_EQ(c.cashId, m_cash->Cash().m_ID);
        // The register details are checked only when a register was found; an unidentified one has
        // nothing to compare.
        if (c.cashId != 0) {
            EXPECT_EQ(c.factory, m_cash->Cash().factoryNumber);
            EXPECT_EQ(1234501, m_cash->Cash().registrationNumber);
            EXPECT_EQ(QStringLiteral("ККМ окна 1"), m_cash->Cash().name);
        }
        if (!c.status.isEmpty()) {
            EXPECT_EQ(c.status, m_view.panels[3]);
        }
        // The operator and shift date panels come from the workplace record and are expected in
        // every case, identified register or not.
        EXPECT_EQ(QStringLiteral("Иванова А.П."), m_view.panels[1]);
        EXPECT_EQ(QStringLiteral("12.01.2026"), m_view.panels[2]);
        // Both are dropped so the next case's start() builds them again with the next script.
        m_core.reset();
        m_cash.reset();
    }
}

TEST_F(CashShiftTest, ASilentModuleLeavesTheRegisterUnidentified)
{
    // The module gives no answer to the 224 request, so identification ends on the wait running
    // out: one error dialog and a timeout entry in the journal.
    script("224 silent\n");
    start();
    EXPECT_EQ(0, m_cash->Cash().m_ID);
    EXPECT_EQ((QStringList{"error\tОшибка\tПроверте ККМ. Перезапустите программу"}), m_ui.lines);
    EXPECT_TRUE(
        journal().contains(QStringLiteral("5 CCashIDbySerial::GetID: Серийный номер кассы не получен. Выход по тайм-ауту")));
}

TEST_F(CashShiftTest, AnUnfiscalisedRegisterTakesItsFactoryNumberFromTheSerialNumber)
{
    // The 223 request is answered with an error, yet the register is still expected to be
    // identified.
    script("223 error Контроллер ЭКЛЗ не обнаружен\n");
    start();
    ASSERT_EQ(1, m_cash->Cash().m_ID);
    // The 224 answer gave the factory number; the shift data then read it from cashlist.
    EXPECT_TRUE(journal().contains(QStringLiteral("5 CWorkcash::Init: Результат выполнения запроса СЕРИЙНЫЙ НОМЕР: 00106411")));
    // The dialog lines are streamed so a failure shows what the operator was told.
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
}

TEST_F(CashShiftTest, WithoutCashUseNothingIsAsked)
{
    // With cash use off, nothing is sent: the register stays at id 0 and module 2 is not expected
    // to be connected.
    start(false);
    EXPECT_EQ(0, m_cash->Cash().m_ID);
    EXPECT_FALSE(m_core->IsModuleConnected(2));
    // Showing the shift state without cash use leaves the status panel empty.
    m_cash->Record().ShowShiftState();
    EXPECT_EQ(QString(), m_view.panels[3]);
}

// Counts the word to the windows that follow the shift.
struct ShiftWatch : CashMenuHooks {
    // Incremented on each ShiftChanged call; the tests expect exactly one per successful open or
    // close.
    int changes = 0;
    void ShiftChanged() override { ++changes; }
};

TEST_F(CashShiftTest, OpensAShiftOnTheRegisterAndInTheReportTables)
{
    // The fixture takes ownership of the hook; the raw pointer stays valid while m_menuHooks holds
    // it and is only used to read the count.
    auto watch = std::make_unique<ShiftWatch>();
    ShiftWatch* watched = watch.get();
    m_menuHooks = std::move(watch);
    start();
    ASSERT_EQ(1, m_cash->Cash().m_ID);
    // Two earlier shifts of register 1, numbered 5 and 6; the opening takes its starting remains
    // (20.5 and 3.25) from the row with number 6, not the one with number 5.
    ASSERT_TRUE(m_db->exec("INSERT INTO report_mc12 (cash_id, depart, number, smena_number, restend_mrv,"
                           " restend_agents) VALUES (1,1,1,5,10.5,2.25), (1,1,1,6,20.5,3.25)",
                           "winzelk"));
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MOpenClick());
    EXPECT_EQ(watched->changes, 1);
    EXPECT_TRUE(m_view.windowEnabled);
    EXPECT_EQ(QStringLiteral("Смена ОТКРЫТА"), m_view.panels[3]);
    // The register said 41: the new shift is 42, with the remains of the later row.
    EXPECT_EQ(QStringLiteral("42|20.5|3.25|2026-01-12|Иванова А.П."),
              value("SELECT concat_ws('|', smena_number, restbgn_mrv, restbgn_agents, smena_date, oper_name)"
                    " FROM report_mc12 WHERE restend_mrv IS NULL"));
    // One KM-6 row for shift 42 whose begin and end times are equal and whose begin and end
    // counters both hold the reading 1000, with the register's registration and factory numbers.
    EXPECT_EQ(QStringLiteral("42|1|1000|1000|1234501|106411"),
              value("SELECT concat_ws('|', smena_number, time_begin = time_end, counter_sum_begin,"
                    " counter_sum_end, cash_registr, cash_factory) FROM report_km6"));

    // Opening over the open row opens the register's shift and writes nothing.
    EXPECT_EQ(1, m_cash->Shift().SmenaOpen());
    // Still one KM-6 row and shift 42: the second opening added nothing.
    EXPECT_EQ(QStringLiteral("1"), value("SELECT count(*) FROM report_km6"));
    EXPECT_EQ(42, m_cash->Shift().Smena().SMENA_NUMBER);
}

TEST_F(CashShiftTest, TheFirstShiftAsksForTheRemains)
{
    start();
    ASSERT_EQ(1, m_cash->Cash().m_ID);
    // The remains the operator would type in, used when the question is answered Yes.
    m_remains->remains = std::pair{100.0, 50.0};
    // Yes to the question of entering the remains by hand, so 100 and 50 are stored as the
    // starting remains.
    m_ui.buttons = {platform::MsgYes};
    EXPECT_EQ(0, m_cash->Shift().SmenaOpen());
    EXPECT_EQ(QStringLiteral("100|50"), value("SELECT concat_ws('|', restbgn_mrv, restbgn_agents) FROM report_mc12"));

    // With report_mc12 emptied, the next opening is again a first shift and asks once more.
    ASSERT_TRUE(m_db->exec("DELETE FROM report_mc12", "winzelk"));
    m_ui.lines.clear();
    // No this time: the remains are filled with zeros and the operator is told so after the
    // question.
    m_ui.buttons = {platform::MsgNo};
    EXPECT_EQ(0, m_cash->Shift().SmenaOpen());
    EXPECT_EQ(QStringLiteral("0|0"), value("SELECT concat_ws('|', restbgn_mrv, restbgn_agents) FROM report_mc12"));
    EXPECT_EQ((QStringList{"question\tWinZelk Телефонно-телеграфный пункт\tНеобходим ручной ввод остатков",
                           "information\tWinZelk Телефонно-телеграфный пункт\tОстатки на начало смены будут "
                           "заполнены нулями"}),
              m_ui.lines);
}

TEST_F(CashShiftTest, ASilentStateRequestNumbersTheShiftAfterTheHighestOne)
{
    // The state request goes unanswered, so the number comes from the table: register 1's highest
    // shift is 7, giving 8; register 2's shift 90 is not counted.
    script("222 silent\n");
    start();
    ASSERT_EQ(1, m_cash->Cash().m_ID);
    ASSERT_TRUE(m_db->exec("INSERT INTO report_mc12 (cash_id, depart, number, smena_number, restend_mrv,"
                           " restend_agents) VALUES (1,1,1,7,1,1), (2,1,1,90,1,1)",
                           "winzelk"));
    EXPECT_EQ(0, m_cash->Shift().SmenaOpen());
    EXPECT_EQ(8, m_cash->Shift().Smena().SMENA_NUMBER);
}

TEST_F(CashShiftTest, ClosesAShift)
{
    auto watch = std::make_unique<ShiftWatch>();
    ShiftWatch* watched = watch.get();
    m_menuHooks = std::move(watch);
    start();
    ASSERT_EQ(1, m_cash->Cash().m_ID);
    // No to the first shift's remains question, so the opening goes on with zero remains.
    m_ui.buttons = {platform::MsgNo};
    ASSERT_EQ(0, m_cash->Shift().SmenaOpen());
    // After the opening the Z report menu item is on.
    EXPECT_TRUE(m_view.items[QStringLiteral("MZReport")]);
    // Zeroing the end counter lets the later 1000 show that the Z report itself wrote the end
    // reading.
    ASSERT_TRUE(m_db->exec("UPDATE report_km6 SET counter_sum_end = 0", "winzelk"));
    // Yes to the confirmation the Z report asks for.
    m_ui.buttons = {platform::MsgYes};
    m_ui.lines.clear();
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
    EXPECT_EQ(watched->changes, 1);
    // The shift results were run exactly once on a successful close.
    EXPECT_EQ(1, m_results->runs);
    EXPECT_EQ(QStringLiteral("Смена ЗАКРЫТА"), m_view.panels[3]);
    // Nothing left to close: the menu item is off.
    EXPECT_FALSE(m_view.items[QStringLiteral("MZReport")]);
    EXPECT_EQ(QStringLiteral("1000"), value("SELECT counter_sum_end FROM report_km6"));
    EXPECT_EQ((QStringList{"question\tПодтвердите\tПроизвести гашение?"}), m_ui.lines);
}

// Opens shift 42 of 12.01.2026 with no remains, with `groups` payment groups of
// the cash MC-12 (pay code and client type each), then closes it.
class StoredResultsTest : public CashShiftTest {
protected:
    // Opens shift 42 of register 1 with zero remains and writes `groups` payments of that shift,
    // each forming a group of its own.
    void openShift(int groups)
    {
        // Set before start() so the core built there stores the shift results; the tests below
        // read them back from report_mc12pay.
        m_storeResults = true;
        start();
        ASSERT_EQ(1, m_cash->Cash().m_ID);
        // Earlier stored groups and shift-42 payments are removed so the counts and sums below
        // come from this setup alone.
        ASSERT_TRUE(m_db->exec("DELETE FROM report_mc12pay", "winzelk"));
        ASSERT_TRUE(m_db->exec("DELETE FROM payments WHERE smena_number=42", "winzelk"));
        m_ui.buttons = {platform::MsgNo};
        ASSERT_EQ(0, m_cash->Shift().SmenaOpen());
        // Codes cycle through the seven; client type is 1 for the first seven payments and 2 from
        // the eighth on, so 10 payments make 10 distinct code and client pairs, and the cost 10000
        // + i*150 makes i=5 (code 40) 10750, stored as 107.5.
        const int codes[] = {1, 2, 20, 30, 61, 40, 41};
        for (int i = 0; i < groups; ++i) {
            ASSERT_TRUE(m_db->exec(QStringLiteral("INSERT INTO payments (wp_depart, wp_number, cash_id, smena_number, oper_dt, "
                                                  "pay_code, pay_source, pay_source_number, pay_cost, pay_nnds, client_type) "
                                                  "VALUES (1, 1, 1, 42, '2026-01-12 10:00:00', %1, 1, %2, %3, 0, %4)")
                                       .arg(codes[i % 7])
                                       .arg(i)
                                       .arg(10000 + i * 150)
                                       .arg(1 + i / 7)
                                       .toUtf8(),
                                   "winzelk"));
        }
        // Another register's shift row, written after this one.
        ASSERT_TRUE(
            m_db->exec("INSERT INTO report_mc12 (cash_id, depart, number, smena_number) VALUES (2, 1, 1, 42)", "winzelk"));
    }

    void closeShift()
    {
        // Yes to the Z report's confirmation.
        m_ui.buttons = {platform::MsgYes};
        m_ui.lines.clear();
        ASSERT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
    }

    QString shiftRow()
    {
        // concat_ws drops NULL columns, so figures that were never written shorten the string
        // rather than showing as empty fields.
        return value("SELECT concat_ws('|', mc12_number, oper_name, restend_mrv, restend_agents, revenue_mrv, revenue_agents,"
                     " refund_mrv) FROM report_mc12 WHERE cash_id=1 AND smena_number=42");
    }
};

TEST_F(StoredResultsTest, AClosedShiftStoresItsFiguresAndOneRowPerGroupUnderItsOwnRow)
{
    // Ten payments: their costs total 1067.50, of which 107.50 is code 40, leaving 960 for the
    // other codes.
    openShift(10);
    closeShift();
    EXPECT_EQ((QStringList{"question\tПодтвердите\tПроизвести гашение?"}), m_ui.lines);
    // Vendor 2 is code 40 alone (107.50); every other code is vendor 1.
    EXPECT_EQ(QStringLiteral("1\\42|Иванова А.П.|960|107.5|960|107.5|0"), shiftRow());
    // All ten group rows point at register 1's shift row (a single distinct reg_id equal to its
    // mc12_id), not at register 2's later row.
    const QString id = value("SELECT mc12_id FROM report_mc12 WHERE cash_id=1 AND smena_number=42");
    EXPECT_EQ(QStringLiteral("10|1|") + id,
              value("SELECT concat_ws('|', count(*), count(DISTINCT reg_id), max(reg_id))"
                    " FROM report_mc12pay"));
    // The code 40 group is the single payment i=5: one payment of 107.5 with client type 1.
    EXPECT_EQ(QStringLiteral("40|1|107.5|1"),
              value("SELECT concat_ws('|', vid, pay_count, summa, client) FROM report_mc12pay"
                    " WHERE vid=40"));
}

TEST_F(StoredResultsTest, AFailingRowLeavesEverythingAsItWasAndTellsTheOperator)
{
    openShift(10);
    // The trigger refuses only the code 40 group, the sixth of ten, so part of the rows would
    // already have been inserted when the failure comes.
    ASSERT_TRUE(m_db->exec("CREATE TRIGGER refuse_40 BEFORE INSERT ON report_mc12pay FOR EACH ROW "
                           "IF NEW.vid = 40 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF",
                           "winzelk"));
    closeShift();
    // Dropped straight after the close, before any fatal assertion below can end the test with the
    // trigger still in place.
    ASSERT_TRUE(m_db->exec("DROP TRIGGER refuse_40", "winzelk"));
    // Only the operator name and an empty number remain: none of the shift figures were kept, and
    // no group rows either.
    EXPECT_EQ(QStringLiteral("|Иванова А.П."), shiftRow());
    EXPECT_EQ(QStringLiteral("0"), value("SELECT count(*) FROM report_mc12pay"));
    // The Z confirmation question, then the error telling why the results were not stored.
    ASSERT_EQ(2, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[1].startsWith(
        QStringLiteral("error\tОшибка!\tИтоги смены МС-12 не записаны: Ошибка вставки отчета МС-12pay\\nОшибка 'refused'")))
        << m_ui.lines[1].toStdString();
    EXPECT_TRUE(journal().contains(
        QStringLiteral("4 Итоги смены МС-12 не записаны: Ошибка вставки отчета МС-12pay\\nОшибка 'refused' с кодом 1644")));
    EXPECT_TRUE(journal().contains(QStringLiteral("5 Ошибка вставки отчета МС-12pay")));
}

// A Z report on a closed shift is refused before it reaches the register, and the
// shift's documents, stored again however that is tried, stay stored once.
TEST_F(StoredResultsTest, AClosedShiftIsNotClosedAgainNorItsDocumentsStoredTwice)
{
    // Three groups are enough here; only the counts before and after matter.
    openShift(3);
    closeShift();
    const QString row = shiftRow();
    const QString pays = QStringLiteral("SELECT concat_ws('|', count(*), sum(summa)) FROM report_mc12pay");
    const QString stored = value(pays);
    ASSERT_TRUE(stored.startsWith(QStringLiteral("3|"))) << stored.toStdString();

    // The second Z report is refused with a single message and no confirmation question.
    closeShift();
    EXPECT_EQ((QStringList{"message\tВнимание!\tСмена закрыта: гашение не выполняется."}), m_ui.lines);

    m_ui.lines.clear();
    // Running the results store directly on the closed shift must leave both the shift row and its
    // group rows unchanged and report the refusal instead.
    Mc12ShiftResults(m_ui, m_core->Services().journal).Run(m_cash->Shift());
    EXPECT_EQ(stored, value(pays));
    EXPECT_EQ(row, shiftRow());
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].startsWith(
        QStringLiteral("error\tОшибка!\tИтоги смены МС-12 не записаны: Смена уже закрыта: ее итоги записаны раньше")))
        << m_ui.lines[0].toStdString();
}

TEST_F(StoredResultsTest, AShiftWithoutPaymentsUpdatesItsRowOnly)
{
    // With no payments the shift row still gets its number, operator and zero figures, and no
    // group rows are written.
    openShift(0);
    closeShift();
    EXPECT_EQ(QStringLiteral("1\\42|Иванова А.П.|0|0|0|0|0"), shiftRow());
    EXPECT_EQ(QStringLiteral("0"), value("SELECT count(*) FROM report_mc12pay"));
}

// A Z report refused by the register leaves the register's shift open: closed in
// the database, whatever the register printed next would belong to no shift document.
TEST_F(CashShiftTest, AFailedCounterReadingOrZReportClosesNothing)
{
    // The counter reading (217) fails first, so the close stops there and the 203 answer is never
    // reached; the results are not run and the operator sees the 217 error.
    script("217 error Нет связи с ЭКЛЗ\n203 error Ошибка печати\n");
    start();
    ASSERT_EQ(1, m_cash->Cash().m_ID);
    m_cash->Shift().SmenaClose();
    EXPECT_EQ(0, m_results->runs);
    EXPECT_EQ((QStringList{"message\tОшибка!\tНет связи с ЭКЛЗ"}), m_ui.lines);

    // A new core with only the Z report failing, so the counter reading succeeds and the 203 error
    // is the one reported.
    script("203 error Ошибка печати\n");
    m_core.reset();
    m_cash.reset();
    start();
    m_ui.buttons = {platform::MsgNo};
    ASSERT_EQ(0, m_cash->Shift().SmenaOpen());
    // What the opening wrote as the end, told apart from the Z report's reading.
    ASSERT_TRUE(m_db->exec("UPDATE report_km6 SET counter_sum_end = 0, time_end = NULL", "winzelk"));
    m_ui.lines.clear();
    // The Z report fails: results are not run, the operator is told, and the status panel carries
    // the reason.
    m_cash->Shift().SmenaClose();
    EXPECT_EQ(0, m_results->runs);
    EXPECT_EQ((QStringList{"message\tОшибка!\tОшибка печати"}), m_ui.lines);
    EXPECT_EQ(QStringLiteral("Смена НЕ ЗАКРЫТА: Ошибка печати"), m_view.panels[3]);
    // The shift is still open: its KM-6 row has no end yet.
    EXPECT_EQ(QStringLiteral("0|1"), value("SELECT concat_ws('|', counter_sum_end, time_end IS NULL) FROM report_km6"));
}

// While a receipt waits at the register the Z report is refused with the reason,
// before anything goes to the register: the receipt's done or refusal would be
// taken for the report's. Once the register has answered the receipt it goes.
TEST_F(CashShiftTest, AZReportWaitsForNoReceiptAtTheRegister)
{
    start();
    ASSERT_EQ(1, m_cash->Cash().m_ID);
    m_ui.buttons = {platform::MsgNo};
    ASSERT_EQ(0, m_cash->Shift().SmenaOpen());
    // Lives on the stack; the turn is given its address and must be told to forget it before the
    // test ends.
    HeldReceipts receipts;
    // Payment 15 is waiting at the register, which blocks the Z report.
    receipts.payments = {15};
    m_turn->SetReceipts(&receipts);
    m_ui.buttons = {platform::MsgYes};
    m_ui.lines.clear();
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
    EXPECT_EQ(0, m_results->runs);
    // The confirmation question, then the refusal naming the payment that waits.
    ASSERT_EQ(2, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[1].startsWith(
        QStringLiteral("message\tОшибка!\tКасса еще не ответила на запрос чека: платеж № 15 ждет кассу.")))
        << m_ui.lines[1].toStdString();
    EXPECT_NE(QStringLiteral("Смена ЗАКРЫТА"), m_view.panels[3]);
    // The shift is still open: the refusal happened before the register was asked anything.
    EXPECT_EQ(1, m_cash->CheckOpenSmena());

    // With no payment waiting, the next click goes through to the register and closes the shift.
    receipts.payments.clear();
    m_ui.buttons = {platform::MsgYes};
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
    EXPECT_EQ(1, m_results->runs);
    EXPECT_EQ(QStringLiteral("Смена ЗАКРЫТА"), m_view.panels[3]);
    // Removes the address held by the turn before receipts goes out of scope.
    m_turn->ForgetReceipts(&receipts);
}

// The register going ends the wait of each request at once, the Z report's too:
// the shift stays open and the operator is told, with no 210 tries waited out.
TEST_F(CashShiftTest, TheRegisterGoingEndsTheZReportsWaitAtOnce)
{
    const struct {
        const char* name;
        // Offsets counted from the requests already sent by the start and the opening.
        int killAt; // 2: as the counter reading goes out (after the state), 3: as the Z report does
    } cases[] = {{"during the counter reading", 2}, {"during the Z report", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ticks are replaced before start() so the core built there waits with them.
        auto ticks = std::make_unique<KillingTicks>();
        KillingTicks* killing = ticks.get();
        m_ticks = std::move(ticks);
        m_core.reset();
        m_cash.reset();
        // Each case's opening is then a first shift, which is why the remains question is answered
        // No.
        ASSERT_TRUE(m_db->exec("DELETE FROM report_mc12", "winzelk"));
        start();
        ASSERT_EQ(1, m_cash->Cash().m_ID);
        m_ui.buttons = {platform::MsgNo};
        ASSERT_EQ(0, m_cash->Shift().SmenaOpen());
        // Read lazily, so the pid is that of the register running when the kill fires.
        killing->pid = [this] { return m_launcher->lastPid(); };
        // Relative to what start() and the opening have already sent, so the kill hits the counter
        // reading or the Z report exactly.
        killing->killAt = killing->requests + c.killAt;
        // Only the Z report's waiting is counted; it must end before the short limit of tries.
        killing->ticks = 0;
        m_ui.buttons = {platform::MsgYes};
        m_ui.lines.clear();
        EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
        EXPECT_LT(killing->ticks, cashtries::kShort);
        EXPECT_EQ(0, m_results->runs);
        EXPECT_EQ(1, m_cash->CheckOpenSmena());
        ASSERT_EQ(2, m_ui.lines.size());
        // Either refusal is accepted: the loss may show as the register gone or as the request
        // never sent.
        EXPECT_TRUE(m_ui.lines[1].startsWith(QStringLiteral("message\tОшибка!\t") + cashrefusal::kRegisterGone)
                    || m_ui.lines[1] == QStringLiteral("message\tОшибка!\t") + cashrefusal::kNotSent)
            << m_ui.lines[1].toStdString();
    }
}

// A register that keeps a step of the shift's opening or closing unanswered: once
// the wait is over the operator is told, and the shift stays as it was.
TEST_F(CashShiftTest, AnUnansweredOpeningOrZReportIsTold)
{
    const struct {
        const char* script;
        bool closing;
        // nullptr where the step leaves the status panel unchecked.
        const char* status; // the status panel's text, when the step sets it
    } cases[] = {{"201 silent\n", false, "Смена НЕ ОТКРЫТА: "},
                 {"217 silent\n", false, nullptr},
                 {"217 silent\n", true, nullptr},
                 {"203 silent\n", true, "Смена НЕ ЗАКРЫТА: "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + (c.closing ? " closing" : " opening"));
        m_core.reset();
        m_cash.reset();
        ASSERT_TRUE(m_db->exec("DELETE FROM report_mc12", "winzelk"));
        ASSERT_TRUE(m_db->exec("DELETE FROM report_km6", "winzelk"));
        // An empty script lets start() and the opening run normally; the case's script is only set
        // afterwards.
        script("");
        start();
        ASSERT_EQ(1, m_cash->Cash().m_ID);
        // The register must be quiet before scripting, so the silence hits only the step under
        // test.
        ASSERT_TRUE(registerSettled());
        m_ui.buttons = {platform::MsgNo};
        if (c.closing) {
            ASSERT_EQ(0, m_cash->Shift().SmenaOpen());
            m_ui.buttons = {platform::MsgYes};
        }
        // Set after the opening, so for a closing case only the closing's step goes unanswered.
        script(c.script);
        m_ui.lines.clear();
        if (c.closing) {
            EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MZReportClick());
            EXPECT_EQ(0, m_results->runs);
            EXPECT_EQ(1, m_cash->CheckOpenSmena());
        } else {
            // A nonzero result from the opening means it failed.
            EXPECT_NE(0, m_cash->Shift().SmenaOpen());
        }
        // The opening's and the Z's own say what the register may still do.
        EXPECT_EQ(1,
                  m_ui.lines
                      .filter(QRegularExpression(QStringLiteral("^message\tОшибка!\t")
                                                 + QRegularExpression::escape(cashrefusal::kUnanswered)))
                      .size())
            << m_ui.lines.join(u'\n').toStdString();
        if (c.status) {
            EXPECT_EQ(QString::fromUtf8(c.status) + cashrefusal::kUnanswered, m_view.panels[3]);
        }
        // No shift stands open without its KM-6 row: an opening whose counter reading
        // goes unanswered opens nothing, on the register or in the database.
        EXPECT_EQ(c.closing ? QStringLiteral("1|1") : QStringLiteral("0|0"),
                  value("SELECT concat_ws('|', (SELECT count(*) FROM report_mc12 WHERE restend_mrv IS NULL),"
                        " (SELECT count(*) FROM report_km6))"));
    }
}

// Counts the requests sent; waits for their answers as the register's ticks do.
struct CountingTicks : workstation::tests::RegisterTicks {
    using RegisterTicks::RegisterTicks;
    void BeforeRequest() override
    {
        // Counted before deferring, so the count includes the request even if the base hook's own
        // work fails.
        ++requests;
        RegisterTicks::BeforeRequest();
    }
    int requests = 0;
};

// The register answers in order, so a printed receipt's later dones all come before
// its answer to the next request. The counter reading, which a done does not end,
// is asked and answered before the X report goes: no such done can end the report.
TEST_F(CashShiftTest, TheXReportGoesOnceTheCounterReadingIsAnswered)
{
    // Stands in for the X report: calls `sent` at the moment the report would go out and reports
    // it as printed.
    struct XReportWatch : CashMenuHooks {
        std::function<void()> sent;
        XReport SendXReport(const QString&) override
        {
            sent();
            return XReport::Printed;
        }
    };
    // The scripted counter reading; the message shows it with two decimals as 1234.50.
    script("sum 1234.5\n");
    // Built on the same silences as the register's ticks, so waiting behaves as in use and only a
    // count is added.
    auto ticks = std::make_unique<CountingTicks>(silences());
    CountingTicks* counting = ticks.get();
    m_ticks = std::move(ticks);
    auto watch = std::make_unique<XReportWatch>();
    XReportWatch* xReport = watch.get();
    m_menuHooks = std::move(watch);
    start();
    ASSERT_EQ(1, m_cash->Cash().m_ID);
    // Requests sent during start(); the X report click should add exactly one, the counter
    // reading.
    const int before = counting->requests;
    bool readingAnswered = false;
    // At the moment the X report goes, the reading must already be sent and nothing left at the
    // register, so a late done cannot be taken for the report's.
    xReport->sent = [&] { readingAnswered = counting->requests == before + 1 && !m_turn->RequestAtRegister(); };
    m_ui.lines.clear();
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MXReportClick());
    EXPECT_TRUE(readingAnswered);
    EXPECT_EQ(before + 1, counting->requests);
    EXPECT_EQ((QStringList{"information\tПечать Х - отчета\tХ-отчет напечатан кассой.\\n\\nСумма по счетчику кассы: 1234.50"}),
              m_ui.lines);
}

TEST_F(CashShiftTest, AnswersFromAConnectionNotRegisteredAsTheRegisterAreIgnored)
{
    start();
    ASSERT_EQ(1, m_cash->Cash().m_ID);
    ASSERT_TRUE(registerSettled());
    // A client of the hub that never registers as a module; its packets must not reach the
    // register's requests.
    testsupport::HubTestClient impostor;
    ASSERT_TRUE(impostor.connectTo(qEnvironmentVariableIntValue("OMBRIN_HUB_PORT")));
    // A shift-opening request built by hand on the register's exchange, so its done state can be
    // watched directly.
    CBufferDovrant buffer(m_cash->Exchange().Registry());
    CRequest3CashSmenaOpen open(&buffer, CashChannel{m_core->Services().modules, *m_core->Services().registerTurn, nullptr});
    // A done answer sent from the unregistered connection, the same answer the register would
    // give.
    ASSERT_TRUE(impostor.send(common::ModulePacket(2, 1, cashcmd::kAnswerDone)));
    // The hub drops it: nothing of it reaches the request.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return journal().contains(QStringLiteral("4 Пакет от незарегистрированного клиента с адреса 127.0.0.1 отброшен"));
    })) << journal().join(u'\n').toStdString();
    // Any delivery of the packet would have been processed by now, so IsDone being false is not
    // just a matter of timing.
    ASSERT_TRUE(testsupport::waitForPostedEvents());
    EXPECT_FALSE(open.IsDone());
    // The registered module is still heard.
    workstation::tests::RegisterTicks ticks(silences());
    // The same request, run through the registered module within the short limit, is expected to
    // return 0.
    CRun2Sync run(cashtries::kShort, ticks);
    EXPECT_EQ(0, run.Run(open));
}

TEST_F(CashShiftTest, TheRegisterChoiceUpdatesPaymentsOnlyWhenOneIsChosen)
{
    // An unknown serial, so the workplace starts without a register.
    script("serial 555\n");
    start();
    ASSERT_EQ(0, m_cash->Cash().m_ID);
    ASSERT_TRUE(m_db->exec("DELETE FROM payments", "winzelk"));
    // Four payments of workplace 1/1 from now with no register, of 1/1 with register 7, of
    // workplace 1/2 with no register, and of 1/1 from 31 days ago with no register: only the first
    // should change.
    ASSERT_TRUE(m_db->exec("INSERT INTO payments (wp_depart, wp_number, oper_dt, cash_id) VALUES"
                           " (1, 1, NOW(), 0), (1, 1, NOW(), 7), (1, 2, NOW(), 0), (1, 1, NOW() - INTERVAL 31 DAY, 0)",
                           "winzelk"));
    struct Cancel : CashlistChooser {
        // Always cancels the choice.
        std::optional<CashlistRow> Choose(int, int) override { return std::nullopt; }
    } cancel;
    m_cash->Actions().CashAccessClick(cancel);
    EXPECT_EQ(0, m_cash->Cash().m_ID);
    // A cancelled choice leaves all payments as they were.
    EXPECT_EQ(QStringLiteral("0,7,0,0"), value("SELECT group_concat(cash_id ORDER BY id) FROM payments"));
    EXPECT_TRUE(journal().contains(
        QStringLiteral("5 cash_id='1' factory_num='106411' registr_num='0001234501' name='ККМ окна 1' status='0'")));

    // What the chooser lists, and a choice that gives this workplace's recent payments
    // taken with no register the one chosen; another register's keep theirs.
    DbQuery query(&m_core->Services().connections.Main());
    // Returns nothing on failure, otherwise the rows the chooser shows; the demo data has one.
    const auto rows = LoadCashlist(query, 1, 1, nullptr);
    ASSERT_TRUE(rows);
    ASSERT_EQ(1u, rows->size());
    // The chooser line is fixed width, padded with spaces.
    EXPECT_EQ(QStringLiteral("001 рег/н:0001234501 сер/н:106411      ККМ окна 1                    "), rows->front().line());
    struct Chosen : CashlistChooser {
        CashlistRow row;
        std::optional<CashlistRow> Choose(int, int) override { return row; }
    } choose;
    choose.row = rows->front();
    m_cash->Actions().CashAccessClick(choose);
    EXPECT_EQ(1, m_cash->Cash().m_ID);
    // Only the recent unassigned payment of this workplace took the chosen register.
    EXPECT_EQ(QStringLiteral("1,7,0,0"), value("SELECT group_concat(cash_id ORDER BY id) FROM payments"));
}

TEST_F(CashShiftTest, TheWorkplaceDialogSwitchesCashUseInTheSettingsFile)
{
    struct Dialog : CashMenuHooks {
        DialogAnswer answer = DialogAnswer::Cancelled;
        bool shownNoCash = false;
        // Records whether the dialog was offered in no-cash mode and returns the answer the test
        // set.
        DialogAnswer RunWorkplaceDialog(bool noCash) override
        {
            shownNoCash = noCash;
            return answer;
        }
    };
    auto dialog = std::make_unique<Dialog>();
    Dialog* shown = dialog.get();
    m_menuHooks = std::move(dialog);
    start();
    // Reads the settings file afresh each call; -1 means the key is absent.
    const auto useCash = [this] { return platform::IniFile(m_dir.filePath("winzelk.ini")).readInteger("MAIN", "UseCash", -1); };
    // A cancelled dialog leaves UseCash at 1 in the file.
    shown->answer = CashMenuHooks::DialogAnswer::Cancelled;
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().RMConfigClick());
    EXPECT_FALSE(shown->shownNoCash);
    EXPECT_EQ(1, useCash());
    // NoCash writes 0 to the file and turns cash use off in the loaded settings.
    shown->answer = CashMenuHooks::DialogAnswer::NoCash;
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().RMConfigClick());
    EXPECT_EQ(0, useCash());
    EXPECT_FALSE(m_core->Settings().useCash);
    // NotInstalled is passed back to the caller as the click's outcome.
    shown->answer = CashMenuHooks::DialogAnswer::NotInstalled;
    EXPECT_EQ(ShiftActions::Outcome::NotInstalled, m_cash->Actions().RMConfigClick());
}

TEST_F(CashShiftTest, AWorkplaceWithoutItsRowFallsBack)
{
    // With workplace 1 renumbered, start() finds no row for it and falls back; the number is
    // restored right after, the fallback values having been taken at start.
    ASSERT_TRUE(m_db->exec("UPDATE workplace SET number=9 WHERE depart=1 AND number=1", "winzelk"));
    start(false);
    ASSERT_TRUE(m_db->exec("UPDATE workplace SET number=1 WHERE depart=1 AND number=9", "winzelk"));
    const OperInfo& info = m_cash->Record().Info();
    EXPECT_EQ(QStringLiteral("no_date"), info.operD);
    EXPECT_EQ(QStringLiteral("ДАТА СМЕНЫ НЕ ОПРЕДЕЛЕНА"), info.operDFormat);
    EXPECT_EQ(QStringLiteral("unknown"), info.operName);
    // The fallback operator number the record is expected to hold.
    EXPECT_EQ(8, info.cashOperNumber);
    // Each failed lookup is reported with its own error dialog.
    EXPECT_TRUE(m_ui.lines.contains("error\tОшибка\tОшибка выборки номера оператора!!!"));
    EXPECT_TRUE(m_ui.lines.contains("error\tОшибка\tОшибка выборки данных оператора!!!"));
}

TEST_F(CashShiftTest, TheFallbackPasswordsAreTheSitesSettings)
{
    const struct Variable {
        const char* name;
        QByteArray value;
    } variables[] = {{"WINZELK_FALLBACK_CASH_OPER_PASSWORD", "111111"},
                     {"WINZELK_FALLBACK_CASH_ADMIN_PASSWORD", "222222"},
                     {"WINZELK_FALLBACK_ADMIN_PASSWORD", "site-admin"}};
    // Removes the variables on every exit from the test, including a return from a fatal
    // assertion.
    struct Unset {
        const Variable (&variables)[3];
        ~Unset()
        {
            for (const Variable& variable : variables)
                qunsetenv(variable.name);
        }
    } unset{variables};
    // Set before start() so the fallbacks are read from them.
    for (const Variable& variable : variables)
        qputenv(variable.name, variable.value);
    ASSERT_TRUE(m_db->exec("UPDATE workplace SET number=9 WHERE depart=1 AND number=1", "winzelk"));
    start(false);
    ASSERT_TRUE(m_db->exec("UPDATE workplace SET number=1 WHERE depart=1 AND number=9", "winzelk"));
    const OperInfo& info = m_cash->Record().Info();
    EXPECT_EQ(QStringLiteral("111111"), info.cashOperPassword);
    EXPECT_EQ(QStringLiteral("222222"), info.cashAdminPassword);
    // The administrator's password falls back to the site's setting too, not only the register
    // passwords.
    EXPECT_EQ(QStringLiteral("site-admin"), m_core->Admin().password());
}

} // namespace
