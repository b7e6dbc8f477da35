// The payment window and the receipt exchange with the real hub, the ombrin module
// program and the demo databases.
#include "workstation/core/services/applicationtitle.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/payrowactions.h"
#include "workstation/payments/widgets/tformpayin.h"
#include "workstation/tests/cashhubtest.h"

#include "platform/process.h"
#include "testsupport/processpause.h"
#include "testsupport/wait.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace workstation;
using namespace mainformtest;
using workstation::tests::CashHubTest;

namespace {

class ReceiptExchangeTest : public CashHubTest {
protected:
    void TearDown() override
    {
        if (TFormPay_In* form = m_actions ? m_actions->PayInWindow() : nullptr)
            form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_db)
            m_db->exec("DELETE FROM payments WHERE client_name = 'Тест чека'", "winzelk");
        CashHubTest::TearDown();
    }

    void start() { startIdentified(); }

    // Takes a payment of two copies with the receipt asked for; its id.
    int pay()
    {
        EXPECT_TRUE(m_core->Services().connections.PaymentTypes().locate(QStringLiteral("code"), QStringLiteral("20")));
        TFormPay_In* form = TFormPay_In::OpenPayIn(m_actions->Services(), nullptr, 0, 0);
        if (!form)
            return 0;
        form->show();
        form->Attribute()->setFocus();
        QTest::keyClicks(form->Attribute(), QStringLiteral("2"));
        if (!form->CB_PrintCheck()->isChecked())
            QTest::mouseClick(form->CB_PrintCheck(), Qt::LeftButton);
        m_actions->Globals().clientName = QStringLiteral("Тест чека");
        EXPECT_TRUE(form->btnOK()->isEnabled());
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
        return m_actions->Globals().LastPaymentId;
    }
};

TEST_F(ReceiptExchangeTest, PrintedReceiptGivesThePaymentItsCheckNumber)
{
    start();
    // The identification's done is no printed receipt.
    EXPECT_FALSE(journal().join(u'\n').contains(QStringLiteral("Чек успешно распечатан")));
    const int id = pay();
    ASSERT_GT(id, 0);
    const QString row = QStringLiteral("SELECT concat_ws('|', pay_source_number, cash_get, cash_dt IS NOT NULL) FROM "
                                       "payments WHERE id = ")
        + QString::number(id);
    EXPECT_TRUE(testsupport::waitUntil([&] { return value(row) == QStringLiteral("1001|1|1"); })) << value(row).toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return journal().contains(QStringLiteral("3 Чек успешно распечатан")); }))
        << journal().join(u'\n').toStdString();
    EXPECT_EQ(TCash::Idle, m_receipts->Cash().state());
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(u'\n').toStdString();
}

TEST_F(ReceiptExchangeTest, ErrorAnswerLeavesThePaymentWaitingAndOfferSwitchesCashUseOff)
{
    script("204 error Нет бумаги\n");
    start();
    const int id = pay();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty(); }));
    EXPECT_EQ(QStringList({QStringLiteral("message\tМодуль управления кассой\tНет бумаги")}), m_ui.lines);
    EXPECT_TRUE(m_receipts->Cash().IsError());
    EXPECT_EQ(QStringLiteral("-1"),
              value(QStringLiteral("SELECT pay_source_number FROM payments WHERE id = ") + QString::number(id)));

    // The module offers to go on without receipts (it reads its script at start).
    script("204 offer Касса недоступна\n");
    m_actions.reset();
    m_core.reset();
    start();
    m_ui.lines.clear();
    m_ui.buttons.push_back(platform::MsgOk);
    EXPECT_GT(pay(), 0);
    // The switch-over is told once it is made (not just any second box, such as a late
    // time-out of a slow run).
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !m_ui.lines.filter(QStringLiteral("Вы работаете в режиме БЕЗ ПЕЧАТИ ЧЕКА")).isEmpty();
    })) << m_ui.lines.join(u'\n').toStdString();
    EXPECT_EQ(m_ui.lines.size(), 2) << m_ui.lines.join(u'\n').toStdString();
    EXPECT_FALSE(m_core->Services().settings.Settings().useCash);
}

// The X report's answer closes its window; the operator sees it printed with the
// register's counter sum, and the journal says what the register answered.
TEST_F(ReceiptExchangeTest, XReportIsClosedByItsAnswerAndShowsTheRegistersFigures)
{
    script("sum 1234.5\n");
    start();
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MXReportClick());
    EXPECT_EQ(TCash::Idle, m_receipts->Cash().state());
    EXPECT_EQ(QStringList({QStringLiteral("information\tПечать Х - отчета\tХ-отчет напечатан кассой.\\n\\nСумма по "
                                          "счетчику кассы: 1234.50")}),
              m_ui.lines);
    const QStringList lines = journal();
    EXPECT_TRUE(lines.contains(QStringLiteral("3 Х-отчет напечатан кассой"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("3 Х-отчет: Сумма по счетчику кассы: 1234.50"))) << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("Чек успешно распечатан")));
}

TEST_F(ReceiptExchangeTest, XReportWithoutAnswerTimesOut)
{
    script("203 silent\n");
    m_progressTickMs = kShortProgressTickMs;
    start();
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MXReportClick());
    EXPECT_TRUE(m_receipts->Cash().IsError());
    EXPECT_EQ(QStringList({QStringLiteral("message\tВремя тайм-аута истекло\tНет ответа от модуля кассы")}), m_ui.lines);
}

// While a receipt waits at the register no report goes there, its done or refusal
// could not be told from the receipt's: the X report and the Z report's counter
// reading are refused with the payment's number, and the receipt still waits.
TEST_F(ReceiptExchangeTest, NoReportGoesWhileAReceiptWaitsAtTheRegister)
{
    script("204 silent\n");
    start();
    const int id = pay();
    ASSERT_GT(id, 0);
    ASSERT_EQ(QList<int>{id}, m_receipts->Cash().AwaitedPayments());
    m_ui.lines.clear();
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MXReportClick());
    m_cash->Shift().SmenaClose();
    const QString waiting = QStringLiteral("касса еще не ответила на запрос чека: платеж № %1 ждет кассу").arg(id);
    ASSERT_EQ(2, m_ui.lines.size()) << m_ui.lines.join(u'\n').toStdString();
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("warning\tПечать Х - отчета\tХ-отчет не запрошен: ") + waiting))
        << m_ui.lines[0].toStdString();
    EXPECT_TRUE(m_ui.lines[1].startsWith(QStringLiteral("message\tОшибка!\tК") + waiting.mid(1))) << m_ui.lines[1].toStdString();
    EXPECT_EQ(QList<int>{id}, m_receipts->Cash().AwaitedPayments());
    EXPECT_FALSE(journal().join(u'\n').contains(QStringLiteral("Х-отчет напечатан кассой")));
}

// The register runs out of paper, then goes away, while the program runs: each
// failed receipt shows its own box.
TEST_F(ReceiptExchangeTest, EveryFailedReceiptShowsItsBoxNotOnlyTheFirst)
{
    script("204 error Нет бумаги\n");
    start();
    ASSERT_GT(pay(), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_ui.lines.size() == 1; })) << m_ui.lines.join(u'\n').toStdString();
    EXPECT_EQ(QStringLiteral("message\tМодуль управления кассой\tНет бумаги"), m_ui.lines[0]);

    script("204 offer Касса недоступна\n");
    m_ui.buttons.push_back(platform::MsgCancel);
    ASSERT_GT(pay(), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_ui.lines.size() == 2; })) << m_ui.lines.join(u'\n').toStdString();
    EXPECT_TRUE(m_ui.lines[1].startsWith(QStringLiteral("message\tМодуль управления кассой\tКасса недоступна\\n\\nПеревести")))
        << m_ui.lines[1].toStdString();
    EXPECT_TRUE(m_core->Services().settings.Settings().useCash);
}

// A register that takes the request and never answers: once the wait is over the
// operator learns the receipt was not printed; the payment keeps no check number.
TEST_F(ReceiptExchangeTest, ASilentRegisterIsToldAsAReceiptNotPrinted)
{
    script("204 silent\n");
    m_progressTickMs = kShortProgressTickMs;
    start();
    const int id = pay();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(u'\n').toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty(); })) << "no word of the unprinted receipt";
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("warning\tВремя тайм-аута истекло\tНет ответа от модуля кассы.\\nЧек "
                                                        "не напечатан: платеж № ")
                                         + QString::number(id) + QStringLiteral(" ждет кассу")))
        << m_ui.lines[0].toStdString();
    EXPECT_EQ(QStringLiteral("-2"),
              value(QStringLiteral("SELECT pay_source_number FROM payments WHERE id = ") + QString::number(id)));
    EXPECT_TRUE(journal().join(u'\n').contains(QStringLiteral("Нет ответа от модуля кассы: чек не напечатан, платежи ")
                                               + QString::number(id)));
}

// A receipt left unanswered, then another refused: the refusal names no request,
// so neither payment is freed by it; printed again, the first could be printed
// twice once the register works through what it holds.
TEST_F(ReceiptExchangeTest, ARefusalThatNamesNoRequestFreesNoAwaitedPayment)
{
    script("204 silent\n");
    m_progressTickMs = kShortProgressTickMs;
    start();
    const int given = pay();
    ASSERT_GT(given, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty(); })) << "no word of the unprinted receipt";
    m_ui.lines.clear();
    script("204 error Нет бумаги\n");
    const int refused = pay();
    ASSERT_GT(refused, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty(); }));
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("message\tМодуль управления кассой\tНет бумаги\\n\\nПо ответу не "
                                                        "видно, к какому чеку он относится: платеж № %1, %2 ждет кассу")
                                             .arg(given)
                                             .arg(refused)))
        << m_ui.lines[0].toStdString();
    for (const int id : {given, refused})
        EXPECT_EQ(QStringLiteral("-2"),
                  value(QStringLiteral("SELECT pay_source_number FROM payments WHERE id = ") + QString::number(id)));
    // «Печать чека» refuses both while the register holds them.
    for (const int id : {given, refused}) {
        m_ui.lines.clear();
        EXPECT_FALSE(m_receipts->Cash().SendCheck(QString(), 0, CHECK_REQUEST::kSize, SingleCheckRequest(id, false)));
        EXPECT_EQ(1, m_ui.lines.filter(QStringLiteral("запрос этого чека еще у кассы")).size())
            << m_ui.lines.join(u'\n').toStdString();
    }
}

class HungRegisterTest : public ReceiptExchangeTest {
protected:
    void SetUp() override
    {
        ReceiptExchangeTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            moduleFile("RECEIPTS", QStringLiteral("ombrin.receipts"));
    }
    void TearDown() override
    {
        if (const pid_t pid = m_launcher ? m_launcher->lastPid() : 0)
            ::kill(pid, SIGCONT);
        ReceiptExchangeTest::TearDown();
    }

    // How many receipts the register printed for the payment.
    int receiptsOf(int id) const
    {
        QFile file(m_dir.filePath(QStringLiteral("ombrin.receipts")));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        int count = 0;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
            count += line.startsWith(QStringLiteral("ЧЕК ")) && line.endsWith(QStringLiteral(" платежи ") + QString::number(id));
        return count;
    }
    QString checkNumberOf(int id)
    {
        return value(QStringLiteral("SELECT pay_source_number FROM payments WHERE id = ") + QString::number(id));
    }
    bool told(const QString& text) const
    {
        return std::any_of(m_ui.lines.begin(), m_ui.lines.end(), [&](const QString& l) { return l.contains(text); });
    }
    void printAgain(int id) { m_receipts->Cash().SendCheck(QString(), 0, CHECK_REQUEST::kSize, SingleCheckRequest(id, false)); }
    // A later payment's receipt: the register answers in order, so once it is
    // printed, everything asked for before it has been answered.
    void printMarker()
    {
        const int marker = pay();
        ASSERT_GT(marker, 0);
        ASSERT_TRUE(testsupport::waitUntil([&] { return receiptsOf(marker) == 1 && m_receipts->Cash().PendingReceipts() == 0; }));
    }
};

// The register hangs (stopped) past the wait, the operator prints the receipt again
// from the list, the register goes on: it prints the payment once.
TEST_F(HungRegisterTest, AStoppedRegisterPrintsThePaymentOnce)
{
    m_progressTickMs = kShortProgressTickMs;
    start();
    const pid_t ombrin = m_launcher->lastPid();
    ASSERT_GT(ombrin, 0);
    ASSERT_TRUE(testsupport::pauseProcess(ombrin));
    const int id = pay();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return told(QStringLiteral("ждет кассу")); }))
        << m_ui.lines.join(u'\n').toStdString();
    EXPECT_EQ(QStringLiteral("-2"), checkNumberOf(id)); // «ждет кассу» in the list

    m_ui.lines.clear();
    printAgain(id);
    EXPECT_TRUE(told(QStringLiteral("запрос этого чека еще у кассы"))) << m_ui.lines.join(u'\n').toStdString();
    // «Выход» meanwhile asks first.
    m_ui.buttons = {platform::MsgNo};
    EXPECT_FALSE(m_core->ConfirmExit());
    EXPECT_TRUE(told(QStringLiteral("Касса еще не ответила на запрос чека: платеж № ") + QString::number(id)));

    ASSERT_TRUE(testsupport::resumeProcess(ombrin));
    ASSERT_TRUE(testsupport::waitUntil([&] { return receiptsOf(id) > 0 && checkNumberOf(id).toInt() > 0; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_receipts->Cash().PendingReceipts() == 0; }));
    // Printed, it is no longer awaited; the list offers no second print of it.
    printMarker();
    EXPECT_EQ(1, receiptsOf(id));
    m_ui.lines.clear();
    EXPECT_TRUE(m_core->ConfirmExit());
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(u'\n').toStdString();
}

// The register is killed while it holds the request: the wait ends at once, and
// once a register is back the operator is told to look at the tape and confirms.
TEST_F(HungRegisterTest, AKilledRegisterEndsTheWaitAndAReprintIsConfirmed)
{
    start();
    const pid_t ombrin = m_launcher->lastPid();
    ASSERT_GT(ombrin, 0);
    ASSERT_TRUE(testsupport::pauseProcess(ombrin));
    const int id = pay();
    ASSERT_GT(id, 0);
    ASSERT_EQ(0, ::kill(ombrin, SIGKILL));
    // The end of the connection ends the wait, not the wait's time (50 s).
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return told(QStringLiteral("Модуль кассы отключился")) || told(QStringLiteral("Время тайм-аута истекло"));
    })) << m_ui.lines.join(u'\n').toStdString();
    EXPECT_TRUE(told(QStringLiteral("Модуль кассы отключился"))) << m_ui.lines.join(u'\n').toStdString();
    EXPECT_FALSE(told(QStringLiteral("Время тайм-аута истекло")));
    EXPECT_EQ(0, m_receipts->Cash().PendingReceipts());
    EXPECT_EQ(QStringLiteral("-2"), checkNumberOf(id));

    ASSERT_TRUE(m_launcher->Start(QStringLiteral("ombrin")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_core->IsModuleConnected(2); }));
    // What its coming set off on the UI thread has run.
    ASSERT_TRUE(testsupport::waitForPostedEvents());
    m_ui.lines.clear();
    m_ui.buttons = {platform::MsgNo};
    printAgain(id);
    EXPECT_TRUE(told(QStringLiteral("Проверьте чековую ленту кассы"))) << m_ui.lines.join(u'\n').toStdString();
    EXPECT_EQ(0, m_receipts->Cash().PendingReceipts());
    m_ui.buttons = {platform::MsgYes};
    printAgain(id);
    ASSERT_TRUE(testsupport::waitUntil([&] { return checkNumberOf(id).toInt() > 0; }));
    printMarker();
    EXPECT_EQ(1, receiptsOf(id));
}

// A register that floods the workstation with its answers (any local process may
// register as module 2 while the register's program is down) around a receipt it
// prints: each answer is acted on, the journal gets a few lines, and the receipt is
// stored once. A manual run gives the flood's size in REGISTER_FLOOD_ANSWERS.
class FloodingRegisterTest : public HungRegisterTest {};

TEST_F(FloodingRegisterTest, AFloodOfAnswersWritesAFewLinesAndTheReceiptPrintedAmidItIsStoredOnce)
{
    const long long answers = qEnvironmentVariableIsSet("REGISTER_FLOOD_ANSWERS")
        ? qEnvironmentVariable("REGISTER_FLOOD_ANSWERS").toLongLong()
        : 3000;
    start();
    // The lines of a payment and its receipt without a flood.
    int before = int(journal().size());
    printMarker();
    const int ownLines = int(journal().size()) - before;
    // Half before the receipt's answer, as dones naming nothing, half after as
    // refusals; an unknown answer ends it.
    script("204 flood " + QByteArray::number(answers / 2) + " Нет бумаги\n");
    before = int(journal().size());
    const int id = pay();
    ASSERT_GT(id, 0);
    // A manual run's millions take their time; the test's thousands the usual wait.
    const int waitMs = answers > 3000 ? 3600 * 1000 : testsupport::kDefaultWaitMs;
    ASSERT_TRUE(testsupport::waitUntil([&] { return told(QStringLiteral("неизвестная команда: 399")); }, waitMs))
        << m_ui.lines.join(u'\n').toStdString();
    const QStringList lines = journal().mid(before);
    EXPECT_LT(lines.size() - ownLines, 20) << lines.join(u'\n').toStdString();
    if (qEnvironmentVariableIsSet("REGISTER_FLOOD_ANSWERS"))
        std::printf("%lld answers: %lld lines beside the payment's own %d\n%s\n", answers,
                    static_cast<long long>(lines.size() - ownLines), ownLines, lines.join(u'\n').toUtf8().constData());
    EXPECT_EQ(1, lines.filter(QStringLiteral("Нет бумаги")).size()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(1, lines.filter(QStringLiteral("Чек успешно распечатан")).size()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(1, receiptsOf(id));
    EXPECT_EQ(QStringLiteral("1002"), checkNumberOf(id));
    EXPECT_EQ(0, m_receipts->Cash().PendingReceipts());
    // The list offers no second print: nothing is awaited, the payment has its number.
    script("");
    printMarker();
    EXPECT_EQ(1, receiptsOf(id));
}

} // namespace
