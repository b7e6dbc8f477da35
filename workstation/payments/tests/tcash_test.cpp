#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/paymentslisthook.h"
#include "workstation/payments/payrowactions.h"
#include "workstation/payments/tcash.h"
#include "workstation/payments/tests/cashfakes.h"

#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace workstation {
namespace {

using cashfakes::FakeJournal;
using cashfakes::FakePeerLines;
using cashfakes::FakeSender;
using cashfakes::FakeSettings;
using cashfakes::FakeWindow;

struct FakeTelegrams : TelegramPort {
    int refreshed = 0;
    void RefreshTlgList(int) override { ++refreshed; }
};

struct FakeList : PaymentsListHook {
    int refreshed = 0;
    bool IsOpen() const override { return true; }
    void RefreshToLast() override { ++refreshed; }
};

// The payments' check numbers as the database holds them; the register writes
// them before it answers.
struct FakeMarks : ReceiptMarks {
    QMap<int, int> numbers;
    bool readable = true;
    bool storable = true;
    platform::Outcome MarkAwaited(const QList<int>& ids) override
    {
        return set(ids, receiptmark::kToPrint, receiptmark::kAwaited);
    }
    platform::Outcome Unmark(const QList<int>& ids) override { return set(ids, receiptmark::kAwaited, receiptmark::kToPrint); }
    std::optional<QMap<int, int>> CheckNumbers(const QList<int>&) override
    {
        return readable ? std::optional(numbers) : std::nullopt;
    }
    std::optional<QMap<int, int>> AnsweredNumbers(const QList<int>& ids) override
    {
        ++answeredReads;
        return CheckNumbers(ids);
    }
    int answeredReads = 0;

private:
    platform::Outcome set(const QList<int>& ids, int from, int to)
    {
        if (!storable)
            return platform::Outcome::failed(QStringLiteral("Lost connection to server during query"));
        for (int id : ids)
            if (numbers.value(id, receiptmark::kToPrint) == from)
                numbers[id] = to;
        return {};
    }
};

struct FakeProgress : CashProgressWindow {
    QStringList shown;
    int closed = 0;
    bool timeOut = false;
    std::function<void()> whileShown; // the answers that come while it is shown
    void Show(const QString& caption, int wait, IProgressExchange& exchange) override
    {
        shown << caption + QStringLiteral("/") + QString::number(wait);
        if (whileShown)
            whileShown();
        if (timeOut)
            exchange.SetTimedOut();
    }
    void Close() override { ++closed; }
};

class TCashTest : public ::testing::Test {
protected:
    TCashTest() { m_settings.settings.useCash = true; }

    int printedRecords() const
    {
        return int(std::count_if(m_journal.records.begin(), m_journal.records.end(),
                                 [](const auto& record) { return record.second == QStringLiteral("Чек успешно распечатан"); }));
    }
    // «Печать чека» of one payment.
    bool send(int id) { return m_cash.SendCheck(QString(), 0, CHECK_REQUEST::kSize, SingleCheckRequest(id, false)); }
    // None when nothing was journalled: a missing line fails its check, not the run.
    std::pair<int, QString> lastRecord() const
    {
        return m_journal.records.empty() ? std::pair<int, QString>() : m_journal.records.back();
    }
    int errorRecords() const
    {
        int count = 0;
        for (const auto& record : m_journal.records)
            count += record.first == kRecordError;
        return count;
    }

    testsupport::ScriptedUi m_ui;
    FakeSender m_sender;
    FakeJournal m_journal;
    FakeSettings m_settings;
    FakeTelegrams m_telegrams;
    FakeList m_list;
    FakeProgress m_progress;
    FakeWindow m_window;
    FakeMarks m_marks;
    FakePeerLines m_lines{m_journal};
    std::shared_ptr<RegisterTurn> m_sharedTurn = std::make_shared<RegisterTurn>();
    RegisterTurn& m_turn = *m_sharedTurn;
    TCash m_cash{
        {m_sender, m_journal, m_settings, nullptr, m_telegrams, m_list, m_progress, m_window, m_ui, &m_marks, m_sharedTurn}};
};

QByteArray hex(const common::ModulePacket& packet)
{
    return QByteArray(reinterpret_cast<const char*>(packet.data()), packet.length()).toHex();
}

TEST(CheckRequestTest, RequestsAreLaidOutByteForByte)
{
    CHECK_REQUEST request;
    request.source = 1;
    request.target = 2;
    request.command = 204;
    request.count = 1;
    request.ids[0] = 1234;
    EXPECT_EQ(QByteArray("01000000"
                         "02000000"
                         "cc000000"
                         "0000000000000000"
                         "01000000"
                         "d2040000"
                         "00000000000000000000000000000000000000000000000000000000"),
              hex(request.toPacket()));
    EXPECT_EQ(QByteArray("01000000"
                         "02000000"
                         "cb000000"
                         "0000000000000000"
                         "01000000"),
              hex(XReportRequest(1)));
}

TEST_F(TCashTest, PrintedAnswerRefreshesModulesAndListsWithoutProgressWindow)
{
    m_cash.SendCheck(QStringLiteral("Печать чека: "), 0, CHECK_REQUEST::kSize, SingleCheckRequest(1234, false));
    m_sender.sent.clear();
    m_marks.numbers[1234] = 1001;
    m_cash.OnAnswer(301, QString(), m_lines);
    ASSERT_EQ(2u, m_sender.sent.size());
    EXPECT_EQ(3, m_sender.sent[0].target());
    EXPECT_EQ(4, m_sender.sent[1].target());
    EXPECT_EQ(401, m_sender.sent[0].command());
    EXPECT_EQ(401, m_sender.sent[1].command());
    EXPECT_EQ(1, m_list.refreshed);
    EXPECT_EQ(1, m_telegrams.refreshed);
    EXPECT_EQ(std::make_pair(int(kRecordMessage), QStringLiteral("Чек успешно распечатан")), lastRecord());
    EXPECT_EQ(TCash::Idle, m_cash.state());
}

// The module ends its identification answers with a 301 too: only a done whose
// receipt got its check numbers reads as a printed receipt.
TEST_F(TCashTest, OnlyADoneForAWaitingRequestCountsAsAPrintedReceipt)
{
    m_cash.OnAnswer(301, QString(), m_lines); // nothing sent
    send(1);
    send(2);
    m_marks.numbers[1] = 1001;
    m_cash.OnAnswer(301, QString(), m_lines);
    m_cash.OnAnswer(301, QString(), m_lines); // the identification's done: nothing new printed
    m_marks.numbers[2] = 1002;
    m_cash.OnAnswer(301, QString(), m_lines);
    m_cash.OnAnswer(301, QString(), m_lines);
    // The dones of one turn of the event loop may share its read: the turn's end
    // settles them.
    EXPECT_TRUE(testsupport::waitUntil([&] { return printedRecords() == 2; })) << printedRecords();
    EXPECT_EQ(2, m_list.refreshed);
    EXPECT_EQ(2, m_telegrams.refreshed);
    EXPECT_EQ(0, m_cash.PendingReceipts());
}

// Any local process may register as the register's module while its program is
// down: a flood of its dones costs two reads of the check numbers a turn, not one
// each, and a receipt the register prints amid it is still ended, once.
TEST_F(TCashTest, AFloodOfDonesSharesTheTurnsReadAndStillEndsAReceiptPrintedAmidIt)
{
    send(1);
    for (int i = 0; i < 1000; ++i) {
        if (i == 500)
            m_marks.numbers[1] = 1001;
        m_cash.OnAnswer(301, QString(), m_lines);
    }
    EXPECT_EQ(1, m_marks.answeredReads);
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_cash.PendingReceipts() == 0; }));
    EXPECT_EQ(2, m_marks.answeredReads);
    EXPECT_EQ(1, printedRecords());
    // A later turn reads afresh: the next receipt's done is acted on at once.
    send(2);
    m_marks.numbers[2] = 1002;
    m_cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ(0, m_cash.PendingReceipts());
    EXPECT_EQ(2, printedRecords());
    EXPECT_EQ(3, m_marks.answeredReads);
    // A module that goes within the turn: what it printed before is no unanswered
    // request.
    send(3);
    m_cash.OnAnswer(301, QString(), m_lines);
    m_marks.numbers[3] = 1003;
    m_cash.OnAnswer(301, QString(), m_lines);
    m_sender.accept = false;
    m_cash.CashModuleChanged();
    EXPECT_EQ(3, printedRecords());
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(u'\n').toStdString();
}

// An error that follows dones of its turn sees them first: the one request still
// at the register is the one it refuses, in every turn. A flood of both kinds
// still costs a few reads a turn.
TEST_F(TCashTest, AnErrorAfterTheTurnsDonesSeesThem)
{
    for (const int printed : {10, 20}) {
        SCOPED_TRACE(printed);
        const int refused = printed + 1;
        ASSERT_TRUE(send(printed));
        ASSERT_TRUE(send(refused));
        m_cash.OnAnswer(301, QString(), m_lines);                    // nothing printed yet
        m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), m_lines); // two at the register: names neither
        m_marks.numbers[printed] = 1000 + printed;
        m_cash.OnAnswer(301, QString(), m_lines);
        m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), m_lines);
        EXPECT_TRUE(m_cash.AwaitedPayments().isEmpty()) << m_cash.AwaitedPayments().size();
        EXPECT_EQ(receiptmark::kToPrint, m_marks.numbers.value(refused));
        // The turn ends with a receipt its done left to the settling.
        ASSERT_TRUE(send(printed + 2));
        m_cash.OnAnswer(301, QString(), m_lines);
        m_marks.numbers[printed + 2] = 1002 + printed;
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_cash.PendingReceipts() == 0; }));
    }
    EXPECT_EQ(4, printedRecords());

    FakePeerLines held{m_journal, /*withinAMinute*/ true};
    ASSERT_TRUE(send(30));
    ASSERT_TRUE(send(31));
    const int reads = m_marks.answeredReads;
    for (int i = 0; i < 1000; ++i) {
        if (i == 500)
            m_marks.numbers[30] = 1030;
        m_cash.OnAnswer(301, QString(), held);
        m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), held);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_cash.AwaitedPayments() == QList<int>{31}; }));
    EXPECT_EQ(reads + 3, m_marks.answeredReads);
}

// The register's done and refusal name no request, so one side is at the register
// at a time: no X report while a receipt waits there, no receipt while the X report
// or a cash request (a report, the counter reading, the shift) does. Each refusal
// is told with its reason, and nothing goes to the register.
TEST_F(TCashTest, ReceiptsAndReportsTakeTheRegisterInTurn)
{
    const auto sent = [&] { return int(m_sender.sent.size()); };
    ASSERT_TRUE(send(1));
    EXPECT_EQ(QList<int>{1}, m_turn.AwaitedPayments());
    const int before = sent();
    m_ui.lines.clear();
    EXPECT_FALSE(m_cash.SendXReport(1, QString(), 500));
    EXPECT_EQ(before, sent());
    EXPECT_TRUE(m_progress.shown.isEmpty());
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral(
        "warning\tПечать Х - отчета\tХ-отчет не запрошен: касса еще не ответила на запрос чека: платеж № 1 ждет кассу.")))
        << m_ui.lines[0].toStdString();
    // Answered, the receipt leaves the register to the report, also when its done
    // waits for the turn's settling: the report's request settles it first.
    m_cash.OnAnswer(301, QString(), m_lines); // the turn's read: not printed yet
    m_marks.numbers[1] = 1001;
    m_cash.OnAnswer(301, QString(), m_lines);
    m_progress.timeOut = true; // still at the register once its window gave up
    ASSERT_TRUE(m_cash.SendXReport(1, QString(), 500));
    EXPECT_TRUE(m_turn.XReportAwaited());
    m_ui.lines.clear();
    EXPECT_FALSE(send(2));
    EXPECT_EQ(receiptmark::kToPrint, m_marks.numbers.value(2, receiptmark::kToPrint));
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Чек не запрошен: касса еще не ответила на запрос Х-отчета")))
        << m_ui.lines[0].toStdString();
    // It goes once the receipt's turn is over; its done then is the report's.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_cash.ArmedTimers().turnEnd; }));
    m_cash.OnAnswer(301, QString(), m_lines);
    EXPECT_TRUE(m_cash.XReportPrinted());
    EXPECT_FALSE(m_turn.XReportAwaited());
    // A cash request at the register holds both back.
    {
        RegisterTurn::Hold report(m_turn, 203);
        report.Answered();
        m_ui.lines.clear();
        EXPECT_FALSE(send(2));
        EXPECT_FALSE(m_cash.SendXReport(1, QString(), 500));
        ASSERT_EQ(2, m_ui.lines.size());
        for (const QString& line : m_ui.lines)
            EXPECT_TRUE(line.contains(QStringLiteral("касса выполняет другой запрос"))) << line.toStdString();
    }
    EXPECT_TRUE(send(2));
}

// A cash request given up unanswered holds the register until the register answers
// it late (the answer ends it alone) or goes; receipts and the X report wait.
TEST_F(TCashTest, ARequestGivenUpUnansweredHoldsTheRegisterUntilItsLateAnswer)
{
    enum class Then { Done, Refused, DataAnswer, RegisterGoes };
    const struct {
        const char* name;
        Then then;
        QString record; // the start of the journal's last line
    } cases[] = {
        // The late answers themselves the cash exchange takes (and the cash subsystem tells).
        {"done", Then::Done, QString()},
        {"refused", Then::Refused, QString()},
        {"data answer", Then::DataAnswer, QString()},
        {"register goes", Then::RegisterGoes, QStringLiteral("Модуль кассы отключился, не ответив на запрос 203, время")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sender.accept = true;
        m_journal.records.clear();
        {
            RegisterTurn::Hold givenUp(m_turn, 203);
        } // its wait ran out
        m_ui.lines.clear();
        const int before = int(m_sender.sent.size());
        EXPECT_FALSE(send(1));
        EXPECT_FALSE(m_cash.SendXReport(1, QString(), 500));
        EXPECT_EQ(before, int(m_sender.sent.size()));
        ASSERT_EQ(2, m_ui.lines.size());
        for (const QString& line : m_ui.lines)
            EXPECT_TRUE(line.contains(QStringLiteral("касса еще не ответила на запрос 203, время ожидания которого истекло")))
                << line.toStdString();
        // An answer that ends no request of that kind leaves it held.
        m_cash.OnAnswer(250, QString(), m_lines);
        EXPECT_TRUE(m_turn.RequestAtRegister());
        switch (c.then) {
        case Then::Done:
            EXPECT_EQ(std::optional<int>(203), m_turn.TakeLateAnswer(301));
            break;
        case Then::Refused:
            EXPECT_EQ(std::optional<int>(203), m_turn.TakeLateAnswer(302));
            break;
        case Then::DataAnswer:
            EXPECT_EQ(std::optional<int>(203), m_turn.TakeLateAnswer(203));
            break;
        case Then::RegisterGoes:
            m_sender.accept = false;
            m_cash.CashModuleChanged();
            m_sender.accept = true;
            break;
        }
        EXPECT_FALSE(m_turn.RequestAtRegister());
        if (!c.record.isEmpty()) {
            EXPECT_TRUE(lastRecord().second.startsWith(c.record)) << lastRecord().second.toStdString();
        }
        // The late answer was that request's: it neither showed a box nor left the
        // exchange in error, and the next receipt goes and takes its own done.
        m_ui.lines.clear();
        EXPECT_FALSE(m_cash.IsError());
        ASSERT_TRUE(send(1));
        m_marks.numbers[1] = 1001;
        m_cash.OnAnswer(301, QString(), m_lines);
        EXPECT_TRUE(m_turn.AwaitedPayments().isEmpty());
        m_marks.numbers.remove(1);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !m_cash.ArmedTimers().turnEnd; }));
    }
}

// A receipt's later dones may still come in the turn whose done printed it: an X report
// asked for then goes at the turn's end, and those dones never read as its answer.
TEST_F(TCashTest, AReceiptsLaterDonesNeverAnswerTheXReportAskedForInTheirTurn)
{
    const auto sent = [&] { return int(m_sender.sent.size()); };
    ASSERT_TRUE(send(1));
    m_marks.numbers[1] = 1001;
    m_cash.OnAnswer(301, QString(), m_lines);
    ASSERT_TRUE(m_turn.AwaitedPayments().isEmpty());
    const int before = sent();
    m_progress.whileShown = [&] {
        m_cash.OnAnswer(301, QString(), m_lines);
        m_cash.OnAnswer(301, QString(), m_lines);
    };
    ASSERT_TRUE(m_cash.SendXReport(1, QString(), 500));
    EXPECT_FALSE(m_cash.XReportPrinted());
    EXPECT_TRUE(m_turn.XReportAwaited());
    EXPECT_EQ(before, sent());
    EXPECT_FALSE(send(2));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sent() == before + 1; }));
    EXPECT_EQ(hex(XReportRequest(1)), hex(m_sender.sent.back()));
    m_cash.OnAnswer(301, QString(), m_lines);
    EXPECT_TRUE(m_cash.XReportPrinted());
    EXPECT_FALSE(m_turn.XReportAwaited());
    EXPECT_EQ(1, printedRecords());
}

// The turn's dones settled once are not read again for what follows in the turn:
// a request after them finds nothing left to settle.
TEST_F(TCashTest, SettledDonesAreNotReadAgainInTheirTurn)
{
    ASSERT_TRUE(send(1));
    const int reads = m_marks.answeredReads;
    m_cash.OnAnswer(301, QString(), m_lines); // the turn's read: not printed yet
    m_cash.OnAnswer(301, QString(), m_lines); // left to the settling
    m_cash.OnAnswer(250, QString(), m_lines); // settled before it
    EXPECT_EQ(reads + 2, m_marks.answeredReads);
    ASSERT_TRUE(send(2));
    EXPECT_EQ(reads + 2, m_marks.answeredReads);
}

TEST_F(TCashTest, SecondErrorIsJournalledButShowsNoBox)
{
    m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), m_lines);
    m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), m_lines);
    m_cash.OnAnswer(303, QStringLiteral("Касса недоступна"), m_lines);
    EXPECT_EQ(QStringList({QStringLiteral("message\tМодуль управления кассой\tНет бумаги")}), m_ui.lines);
    EXPECT_EQ(3, errorRecords());
    EXPECT_TRUE(m_cash.IsError());
    EXPECT_TRUE(m_settings.settings.useCash);
}

// Any local process may register as the register while its program is down and
// send answers by the million. An answer that ends no request writes its line under
// the hub's limit (here: the first of each kind), keyed on the kind, not the text;
// every answer is still acted on, and the line of one that ends a request the
// workstation sent is always written.
TEST_F(TCashTest, AnswersThatEndNoRequestWriteUnderTheLimitAndEveryAnswerIsActedOn)
{
    FakePeerLines lines{m_journal, /*withinAMinute*/ true};
    constexpr int kFlood = 1000;
    for (int i = 0; i < kFlood; ++i) {
        m_cash.OnAnswer(302, QStringLiteral("Нет бумаги %1").arg(i), lines);
        m_cash.OnAnswer(303, QStringLiteral("Касса недоступна %1").arg(i), lines);
        m_cash.OnAnswer(301, QString(), lines);
        m_cash.OnAnswer(400 + i, QString(), lines);
    }
    EXPECT_EQ(4 * kFlood, lines.offered);
    EXPECT_EQ(4u, m_journal.records.size());
    // The first refusal's box, and the unknown code's with its line.
    EXPECT_EQ(QStringList({QStringLiteral("message\tМодуль управления кассой\tНет бумаги 0"),
                           QStringLiteral("message\tОшибка\tОт кассы принята неизвестная команда: 400")}),
              m_ui.lines);

    // A receipt printed amid the flood: a done before its check number ends nothing,
    // the one after ends it (by the turn's end, as the dones of a turn share a
    // read), and is written.
    ASSERT_TRUE(send(7));
    m_cash.OnAnswer(301, QString(), lines);
    EXPECT_EQ(QList<int>{7}, m_cash.AwaitedPayments());
    m_marks.numbers[7] = 1001;
    m_cash.OnAnswer(301, QString(), lines);
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_cash.AwaitedPayments().isEmpty(); }));
    EXPECT_EQ(std::make_pair(int(kRecordMessage), QStringLiteral("Чек успешно распечатан")), lastRecord());
    // A receipt refused: taken, its payment to be printed again, its line written.
    ASSERT_TRUE(send(8));
    m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), lines);
    EXPECT_TRUE(m_cash.AwaitedPayments().isEmpty());
    EXPECT_EQ(receiptmark::kToPrint, m_marks.numbers.value(8));
    EXPECT_EQ(std::make_pair(int(kRecordError), QStringLiteral("Нет бумаги")), lastRecord());
    // Two at the register: refusals name neither, both stay awaited, lines held.
    ASSERT_TRUE(send(9));
    ASSERT_TRUE(send(10));
    const std::size_t before = m_journal.records.size();
    m_ui.lines.clear();
    for (int i = 0; i < kFlood; ++i)
        m_cash.OnAnswer(302, QStringLiteral("Нет бумаги %1").arg(i), lines);
    EXPECT_EQ((QList<int>{9, 10}), m_cash.AwaitedPayments());
    EXPECT_EQ(before + 1, m_journal.records.size()); // the payments kept awaited, once
    // Its box comes with that line: one, not one per answer.
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("платеж № 9, 10 ждет кассу"))) << m_ui.lines[0].toStdString();
    // Offers keep them awaited under the same held line, so with no box.
    m_ui.lines.clear();
    for (int i = 0; i < kFlood; ++i)
        m_cash.OnAnswer(303, QStringLiteral("Касса недоступна %1").arg(i), lines);
    EXPECT_EQ((QList<int>{9, 10}), m_cash.AwaitedPayments());
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.size();
}

// Each answer goes to the request it answers. An error or an offer names none: with
// one request at the register it is that one's, which is then still to be printed;
// with more, none is released, as taking one by order could free a payment the
// register still holds (one given up, say) and print it twice.
TEST_F(TCashTest, EveryAnswerKindAgainstOneTwoAndThreeAwaitedRequests)
{
    enum class Answer { Error, Offer, Silence, Done, RegisterRestart, ProgramRestart };
    const struct {
        const char* name;
        Answer answer;
    } kinds[] = {{"error", Answer::Error},
                 {"offer", Answer::Offer},
                 {"silence", Answer::Silence},
                 {"done of the last", Answer::Done},
                 {"register restart", Answer::RegisterRestart},
                 {"program restart", Answer::ProgramRestart}};
    for (const auto& kind : kinds) {
        for (const int awaited : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << awaited << " awaited");
            FakeMarks marks;
            FakeSender sender;
            testsupport::ScriptedUi ui;
            FakeJournal journal;
            FakePeerLines lines{journal};
            const auto make = [&] {
                return std::make_unique<TCash>(
                    TCash::Services{sender, journal, m_settings, nullptr, m_telegrams, m_list, m_progress, m_window, ui, &marks});
            };
            auto cash = make();
            QList<int> ids;
            for (int id = 1; id <= awaited; ++id) {
                ASSERT_TRUE(cash->SendCheck(QString(), 0, CHECK_REQUEST::kSize, SingleCheckRequest(id, false)));
                ids << id;
            }
            const int last = ids.last();
            ui.buttons = {platform::MsgCancel};
            switch (kind.answer) {
            case Answer::Error:
                cash->OnAnswer(302, QStringLiteral("Нет бумаги"), lines);
                break;
            case Answer::Offer:
                cash->OnAnswer(303, QStringLiteral("Касса недоступна"), lines);
                break;
            case Answer::Silence:
                break;
            case Answer::Done:
                marks.numbers[last] = 1001;
                cash->OnAnswer(301, QString(), lines);
                break;
            case Answer::RegisterRestart:
                sender.accept = false;
                cash->CashModuleChanged();
                sender.accept = true;
                break;
            case Answer::ProgramRestart:
                cash = make();
                cash->OnAnswer(302, QStringLiteral("Нет бумаги"), lines);
                break;
            }
            const bool released = awaited == 1 && (kind.answer == Answer::Error || kind.answer == Answer::Offer);
            const bool heldByRegister = kind.answer == Answer::Error || kind.answer == Answer::Offer
                || kind.answer == Answer::Silence || kind.answer == Answer::Done;
            for (const int id : ids) {
                SCOPED_TRACE(id);
                int expected = released ? receiptmark::kToPrint : receiptmark::kAwaited;
                if (kind.answer == Answer::Done && id == last)
                    expected = 1001;
                EXPECT_EQ(expected, marks.numbers.value(id));
            }
            QList<int> stillAwaited = ids;
            if (released || !heldByRegister)
                stillAwaited.clear();
            if (kind.answer == Answer::Done)
                stillAwaited.removeAll(last);
            // As vectors: Qt's own == on two empty lists hands memcmp null pointers.
            const QList<int> awaitedNow = cash->AwaitedPayments();
            EXPECT_EQ(std::vector<int>(stillAwaited.cbegin(), stillAwaited.cend()),
                      std::vector<int>(awaitedNow.cbegin(), awaitedNow.cend()));

            // «Печать чека» of the first payment: sent, refused as still at the
            // register, or asked of the operator who looks at the tape first.
            ui.lines.clear();
            ui.buttons = {platform::MsgNo};
            const int before = int(sender.sent.size());
            const bool sent = cash->SendCheck(QString(), 0, CHECK_REQUEST::kSize, SingleCheckRequest(ids.first(), false));
            EXPECT_EQ(sent, released || (kind.answer == Answer::Done && awaited == 1));
            EXPECT_EQ(int(sender.sent.size()), before + (sent ? 1 : 0));
            const QString said = ui.lines.join(u'\n');
            if (!sent && heldByRegister) {
                EXPECT_TRUE(said.contains(QStringLiteral("запрос этого чека еще у кассы"))) << said.toStdString();
            }
            if (!heldByRegister) {
                EXPECT_TRUE(said.contains(QStringLiteral("Проверьте чековую ленту кассы"))) << said.toStdString();
            }
        }
    }
}

// Every refused receipt shows its box; one that cannot say which receipt it refused
// also says which payments still wait for the register.
// An open payments list shows a refused receipt's row at once, not "ждет кассу".
TEST_F(TCashTest, ARefusedReceiptShowsItsRowAtOnce)
{
    send(1);
    m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), m_lines);
    EXPECT_EQ(1, m_list.refreshed);
    send(2);
    m_ui.buttons = {platform::MsgCancel};
    m_cash.OnAnswer(303, QStringLiteral("Касса недоступна"), m_lines);
    EXPECT_EQ(2, m_list.refreshed);
}

TEST_F(TCashTest, EveryFailedReceiptIsTold)
{
    for (int id = 1; id <= 3; ++id)
        send(id);
    m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), m_lines);
    m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), m_lines);
    // An offer after an error is still told.
    m_ui.buttons = {platform::MsgCancel};
    m_cash.OnAnswer(303, QStringLiteral("Касса недоступна"), m_lines);
    ASSERT_EQ(3, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    const QString kept = QStringLiteral("\\n\\nПо ответу не видно, к какому чеку он относится: платеж № 1, 2, 3 ждет кассу");
    for (int i : {0, 1})
        EXPECT_TRUE(m_ui.lines[i].startsWith(QStringLiteral("message\tМодуль управления кассой\tНет бумаги") + kept))
            << m_ui.lines[i].toStdString();
    EXPECT_TRUE(m_ui.lines[2].startsWith(QStringLiteral("message\tМодуль управления кассой\tКасса недоступна") + kept))
        << m_ui.lines[2].toStdString();
    EXPECT_TRUE(m_ui.lines[2].contains(QStringLiteral("Перевести в режим работы БЕЗ ПЕЧАТИ ЧЕКА?")));
    EXPECT_EQ(6, errorRecords()); // each answer's text and the payments it left awaited
}

// A module that never answers: after the X report's wait the operator learns the
// receipt was not printed and the list shows its row again; a late answer still counts.
TEST_F(TCashTest, AReceiptUnansweredForTheWaitIsToldAsNotPrinted)
{
    constexpr int kSteps = 3; // of 100 ms
    m_settings.settings.xReportWait = kSteps;
    send(1234);
    EXPECT_EQ(1, m_cash.ReceiptsInWait());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty(); }));
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("warning\tВремя тайм-аута истекло\tНет ответа от модуля кассы.\\nЧек "
                                                        "не напечатан: платеж № 1234 ждет кассу.")))
        << m_ui.lines[0].toStdString();
    // Told, and still at the register.
    EXPECT_EQ(0, m_cash.ReceiptsInWait());
    EXPECT_EQ(1, m_cash.PendingReceipts());
    EXPECT_TRUE(m_cash.IsError());
    EXPECT_EQ(1, m_list.refreshed);

    m_marks.numbers[1234] = 1001;
    m_cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ(std::make_pair(int(kRecordMessage), QStringLiteral("Чек успешно распечатан")), lastRecord());
    EXPECT_EQ(2, m_list.refreshed);

    // Answered in time, nothing is told.
    m_ui.lines.clear();
    send(1235);
    m_marks.numbers[1235] = 1002;
    m_cash.OnAnswer(301, QString(), m_lines);
    // A later receipt left unanswered: once its time-out is told, the wait of the
    // answered one, begun before it, is over too.
    send(1236);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty(); }));
    ASSERT_EQ(1, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("платеж № 1236"))) << m_ui.lines[0].toStdString();
    EXPECT_FALSE(m_ui.lines[0].contains(QStringLiteral("1235"))) << m_ui.lines[0].toStdString();
}

class TCashMarksTest : public TCashTest {
protected:
    TCashMarksTest()
    {
        for (int id : {1, 2, 3})
            m_marks.numbers[id] = receiptmark::kToPrint;
    }
    int sentReceipts() const
    {
        return int(std::count_if(m_sender.sent.begin(), m_sender.sent.end(),
                                 [](const common::ModulePacket& p) { return p.command() == receiptcmd::kPrintCheck; }));
    }
};

// A mark that cannot be stored stops its request: sent without it, a restart would
// forget that the register may have printed the receipt, and print it again.
TEST_F(TCashMarksTest, ARequestWhoseMarkIsNotStoredDoesNotGo)
{
    m_marks.storable = false;
    EXPECT_FALSE(send(1));
    EXPECT_EQ(0, sentReceipts());
    EXPECT_TRUE(m_cash.AwaitedPayments().isEmpty());
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Чек платежа № 1 не запрошен у кассы: в базе данных не сохранилась "
                                                      "отметка «ждет кассу» (Lost connection to server during query)")))
        << m_ui.lines[0].toStdString();
    ASSERT_FALSE(m_journal.records.empty());
    EXPECT_EQ(std::make_pair(int(kRecordError),
                             QStringLiteral("Чек не запрошен: отметка «ждет кассу» не сохранена, платежи 1: "
                                            "Lost connection to server during query")),
              lastRecord());
    // Stored again, the same payment goes.
    m_marks.storable = true;
    EXPECT_TRUE(send(1));
    EXPECT_EQ(1, sentReceipts());
    // Marked and then taken by no module: unmarked, not awaited.
    m_sender.accept = false;
    EXPECT_FALSE(send(2));
    EXPECT_EQ(receiptmark::kToPrint, m_marks.numbers[2]);
    EXPECT_EQ((QList<int>{1}), m_cash.AwaitedPayments());
}

// The register hangs: the receipt is told as not printed but its request stays
// there, so printing it again would give two receipts once the register goes on.
TEST_F(TCashMarksTest, AReceiptStillAtTheRegisterIsNotAskedForAgain)
{
    m_settings.settings.xReportWait = 2;
    ASSERT_TRUE(send(1));
    EXPECT_EQ(receiptmark::kAwaited, m_marks.numbers[1]);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty(); }));
    m_ui.lines.clear();

    EXPECT_FALSE(send(1)); // «Печать чека»
    EXPECT_EQ(1, sentReceipts());
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("запрос этого чека еще у кассы"))) << m_ui.lines[0].toStdString();

    // The register comes back and prints it: the payment is no longer awaited.
    m_marks.numbers[1] = 1013;
    m_cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ(0, m_cash.PendingReceipts());
    EXPECT_EQ(std::make_pair(int(kRecordMessage), QStringLiteral("Чек успешно распечатан")), lastRecord());
}

// A composite receipt waits at the register as a whole: a request that shares any
// of its payments, wherever that payment stands in either request, is refused.
TEST_F(TCashMarksTest, EveryPaymentOfACompositeReceiptAtTheRegisterIsRefused)
{
    m_marks.numbers[4] = receiptmark::kToPrint;
    const auto composite = [](std::initializer_list<int> ids) {
        CHECK_REQUEST request = SingleCheckRequest(0, false);
        request.count = 0;
        for (const int id : ids)
            request.ids[size_t(request.count++)] = id;
        return request;
    };
    ASSERT_TRUE(m_cash.SendCheck(QString(), 0, CHECK_REQUEST::kSize, composite({1, 2})));
    const struct {
        std::initializer_list<int> ids;
        const char* refused; // the payments the box names; none: sent
    } requests[] = {
        {{3, 2}, "2"}, {{2}, "2"}, {{3, 4, 1}, "1"}, {{2, 1}, "2, 1"}, {{3}, nullptr},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(testing::Message() << "request " << (&r - requests));
        m_ui.lines.clear();
        const int before = sentReceipts();
        const bool sent = m_cash.SendCheck(QString(), 0, CHECK_REQUEST::kSize, composite(r.ids));
        EXPECT_EQ(sent, r.refused == nullptr);
        EXPECT_EQ(sentReceipts(), before + (sent ? 1 : 0));
        if (r.refused) {
            ASSERT_EQ(1, m_ui.lines.size());
            EXPECT_TRUE(
                m_ui.lines[0].contains(QStringLiteral("Чек платежа № %1 не напечатан повторно").arg(QLatin1String(r.refused))))
                << m_ui.lines[0].toStdString();
            EXPECT_EQ(std::make_pair(int(kRecordError),
                                     QStringLiteral("Чек не запрошен повторно: запрос еще у кассы, платежи ")
                                         + QLatin1String(r.refused)),
                      lastRecord());
        }
    }
}

// Answers go by the payments they printed, not by the order of the requests: the
// late answer of a receipt given up does not end the wait of the next one.
TEST_F(TCashMarksTest, ADoneEndsTheReceiptWhosePaymentsGotTheirNumbers)
{
    ASSERT_TRUE(send(1));
    ASSERT_TRUE(send(2));
    m_marks.numbers[2] = 1014;
    m_cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ((QList<int>{1}), m_cash.AwaitedPayments());
    // A done that printed nothing of ours (the identification's) ends nothing.
    m_cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ((QList<int>{1}), m_cash.AwaitedPayments());
    // Not known from the database (the turn's own read): nothing tells which, so
    // none ends.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_cash.ArmedTimers().turnEnd; }));
    m_marks.readable = false;
    ASSERT_TRUE(send(3));
    m_cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ((QList<int>{1, 3}), m_cash.AwaitedPayments());
    EXPECT_EQ(1, printedRecords());
    m_marks.readable = true;
    m_marks.numbers[1] = 0; // a number all the same: only those below zero are none
    m_cash.OnAnswer(301, QString(), m_lines);
    // A refusal with one request at the register is its own: still to be printed.
    m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), m_lines);
    EXPECT_TRUE(m_cash.AwaitedPayments().isEmpty());
    EXPECT_EQ(receiptmark::kToPrint, m_marks.numbers[3]);
}

// Each receipt waits its own time (none: for ever), and no timer of the cash runs
// once nothing waits for it: an idle workstation wakes for nothing.
TEST_F(TCashMarksTest, EachReceiptWaitsItsOwnTimeAndNoTimerOutlivesWhatItWaitsFor)
{
    m_settings.settings.xReportWait = 0;
    ASSERT_TRUE(send(1));
    EXPECT_FALSE(m_cash.ArmedTimers().receiptWait);
    m_settings.settings.xReportWait = 3; // of 100 ms
    ASSERT_TRUE(send(2));
    EXPECT_TRUE(m_cash.ArmedTimers().receiptWait);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty(); }));
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Чек не напечатан: платеж № 2 ждет кассу.")))
        << m_ui.lines[0].toStdString();
    EXPECT_EQ(std::make_pair(int(kRecordError), kProgressTimeoutText + QStringLiteral(": чек не напечатан, платежи 2")),
              lastRecord());
    EXPECT_EQ(1, m_cash.ReceiptsInWait());
    EXPECT_FALSE(m_cash.ArmedTimers().receiptWait);
    // A later time-out tells its own receipt only.
    m_ui.lines.clear();
    ASSERT_TRUE(send(4));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty(); }));
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Чек не напечатан: платеж № 4 ждет кассу.")))
        << m_ui.lines[0].toStdString();
    // A receipt printed in time stops its wait; the turn's end comes once.
    m_settings.settings.xReportWait = 600;
    ASSERT_TRUE(send(3));
    EXPECT_TRUE(m_cash.ArmedTimers().receiptWait);
    m_marks.numbers[3] = 1003;
    m_cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ((QList<int>{1, 2, 4}), m_cash.AwaitedPayments());
    EXPECT_FALSE(m_cash.ArmedTimers().receiptWait);
    EXPECT_TRUE(m_cash.ArmedTimers().turnEnd);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !m_cash.ArmedTimers().turnEnd; }));
}

// A new request and a wait running out see the dones of their turn first: a
// receipt the register printed just before is neither still at the register nor
// told as unprinted.
TEST_F(TCashMarksTest, ARequestAndAWaitsEndSeeTheDonesOfTheirTurn)
{
    ASSERT_TRUE(send(1));
    m_cash.OnAnswer(301, QString(), m_lines); // the turn's read: not printed yet
    m_marks.numbers[1] = 1001;
    m_cash.OnAnswer(301, QString(), m_lines); // left to the settling
    EXPECT_TRUE(send(1));                     // a second receipt, the operator's call: the first is printed
    EXPECT_EQ(1, printedRecords());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_cash.ArmedTimers().turnEnd; }));
    m_cash.OnAnswer(301, QString(), m_lines); // the second's done
    EXPECT_TRUE(m_cash.AwaitedPayments().isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_cash.ArmedTimers().turnEnd; }));

    m_settings.settings.xReportWait = 1; // of 100 ms
    ASSERT_TRUE(send(2));
    ASSERT_TRUE(send(3));
    QThread::msleep(150); // both waits over while the window was busy
    m_cash.OnAnswer(301, QString(), m_lines);
    m_marks.numbers[2] = 1002;
    m_cash.OnAnswer(301, QString(), m_lines);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty(); }));
    EXPECT_EQ(3, printedRecords());
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("платеж № 3 ждет кассу"))) << m_ui.lines[0].toStdString();
}

// The register going ends every wait at once: what it held is told and
// journalled, an X report it held closes its window, and no wait stays armed.
// Another module coming or going while the register stays ends nothing.
TEST_F(TCashMarksTest, TheRegisterGoingEndsEveryWaitAndSaysWhatItHeld)
{
    m_settings.settings.xReportWait = 600;
    ASSERT_TRUE(send(1));
    m_cash.CashModuleChanged();
    EXPECT_EQ((QList<int>{1}), m_cash.AwaitedPayments());
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(u'\n').toStdString();

    m_sender.accept = false;
    m_cash.CashModuleChanged();
    EXPECT_TRUE(m_cash.AwaitedPayments().isEmpty());
    EXPECT_FALSE(m_cash.ArmedTimers().receiptWait);
    EXPECT_TRUE(m_cash.IsError());
    EXPECT_EQ(0, m_progress.closed);
    EXPECT_EQ(1, m_list.refreshed);
    EXPECT_EQ(
        std::make_pair(int(kRecordError), QStringLiteral("Модуль кассы отключился, не ответив: чек не подтвержден, платежи 1")),
        lastRecord());

    // An X report at the register closes its window unless that gave up on it already.
    for (const bool timedOut : {false, true}) {
        SCOPED_TRACE(timedOut);
        m_sender.accept = true;
        m_progress.timeOut = timedOut;
        const int closed = m_progress.closed;
        ASSERT_TRUE(m_cash.SendXReport(1, QString(), 500));
        m_ui.lines.clear();
        m_sender.accept = false;
        m_cash.CashModuleChanged();
        EXPECT_EQ(closed + (timedOut ? 0 : 1), m_progress.closed);
        EXPECT_EQ(std::make_pair(int(kRecordError), QStringLiteral("Модуль кассы отключился, не ответив")), lastRecord());
        EXPECT_FALSE(m_cash.XReportAwaited());
        // The operator whose report's window just closed is told why; one told of the
        // time-out already is not told again.
        EXPECT_EQ(timedOut ? 0 : 1, m_ui.lines.size()) << m_ui.lines.join(u'\n').toStdString();
        if (!timedOut && !m_ui.lines.isEmpty()) {
            EXPECT_TRUE(m_ui.lines[0].startsWith(
                QStringLiteral("warning\tПечать Х - отчета\tМодуль кассы отключился, не ответив на запрос Х-отчета.")))
                << m_ui.lines[0].toStdString();
        }
    }
}

// A refusal that takes the one request unmarks it and stops its wait; a mark that
// cannot be taken off is journalled with the server's reason.
TEST_F(TCashMarksTest, ARefusalUnmarksItsRequestAndJournalsAMarkLeft)
{
    const QString left = QStringLiteral("Отметка «ждет кассу» не снята");
    const auto leftLines = [&] {
        return std::count_if(m_journal.records.begin(), m_journal.records.end(),
                             [&](const auto& record) { return record.second.startsWith(left); });
    };
    m_settings.settings.xReportWait = 600;
    ASSERT_TRUE(send(1));
    m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), m_lines);
    EXPECT_EQ(receiptmark::kToPrint, m_marks.numbers[1]);
    EXPECT_FALSE(m_cash.ArmedTimers().receiptWait);
    EXPECT_EQ(0, leftLines());

    ASSERT_TRUE(send(2));
    m_marks.storable = false;
    m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), m_lines);
    EXPECT_TRUE(m_cash.AwaitedPayments().isEmpty());
    EXPECT_EQ(receiptmark::kAwaited, m_marks.numbers[2]);
    EXPECT_TRUE(std::count(
        m_journal.records.begin(), m_journal.records.end(),
        std::make_pair(int(kRecordError), left + QStringLiteral(", платежи 2: Lost connection to server during query"))));
}

// A request names at most the payments a receipt holds, whatever its count says.
TEST_F(TCashMarksTest, ARequestTakesNoMorePaymentsThanAReceiptHolds)
{
    CHECK_REQUEST request = SingleCheckRequest(0, false);
    for (int i = 0; i < CHECK_REQUEST::kMaxIds; ++i)
        request.ids[size_t(i)] = 10 + i;
    request.count = CHECK_REQUEST::kMaxIds + 1;
    ASSERT_TRUE(m_cash.SendCheck(QString(), 0, CHECK_REQUEST::kSize, request));
    EXPECT_EQ(CHECK_REQUEST::kMaxIds, m_cash.AwaitedPayments().size());
}

// The register goes (killed, restarted) with a receipt asked for: the wait ends at
// once, and printing that payment again needs the operator's word, who is told to
// look at the tape first. So does one the program asked for before a restart.
TEST_F(TCashMarksTest, AfterTheRegisterWentAReprintIsConfirmed)
{
    ASSERT_TRUE(send(1));
    m_sender.accept = false; // the module is gone
    m_cash.CashModuleChanged();
    EXPECT_EQ(0, m_cash.PendingReceipts());
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Модуль кассы отключился, не ответив на запрос чека: платеж № 1")))
        << m_ui.lines[0].toStdString();
    EXPECT_EQ(receiptmark::kAwaited, m_marks.numbers[1]);

    m_sender.accept = true; // back
    m_ui.lines.clear();
    m_ui.buttons = {platform::MsgNo};
    EXPECT_FALSE(send(1));
    EXPECT_EQ(1, sentReceipts());
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Проверьте чековую ленту кассы"))) << m_ui.lines[0].toStdString();
    // The operator's word is journalled either way: a second receipt is the
    // operator's call.
    EXPECT_EQ(std::make_pair(int(kRecordMessage), QStringLiteral("Повторная печать чека не подтверждена, платежи 1")),
              lastRecord());
    m_ui.buttons = {platform::MsgYes};
    EXPECT_TRUE(send(1));
    EXPECT_EQ(2, sentReceipts());
    EXPECT_TRUE(std::count(m_journal.records.begin(), m_journal.records.end(),
                           std::make_pair(int(kRecordMessage), QStringLiteral("Повторная печать чека подтверждена, платежи 1"))));
    // A payment never asked for is printed without a question.
    m_ui.lines.clear();
    EXPECT_TRUE(send(2));
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
}

TEST_F(TCashTest, OfferCancelledKeepsCashUseAndResetsTheState)
{
    m_ui.buttons.push_back(platform::MsgCancel);
    m_cash.OnAnswer(303, QStringLiteral("Касса недоступна"), m_lines);
    EXPECT_TRUE(m_settings.settings.useCash);
    EXPECT_EQ(TCash::Idle, m_cash.state());
    m_cash.OnAnswer(302, QStringLiteral("Нет бумаги"), m_lines);
    ASSERT_EQ(2, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Перевести в режим работы БЕЗ ПЕЧАТИ ЧЕКА?")));
    EXPECT_EQ(QStringLiteral("message\tМодуль управления кассой\tНет бумаги"), m_ui.lines[1]);
}

TEST_F(TCashTest, OfferAcceptedSwitchesCashUseOffForTheRun)
{
    m_ui.buttons.push_back(platform::MsgOk);
    m_cash.OnAnswer(303, QStringLiteral("Касса недоступна"), m_lines);
    EXPECT_FALSE(m_settings.settings.useCash);
    EXPECT_EQ(1, m_window.cashMenus); // greyed at once
    ASSERT_EQ(2, m_ui.lines.size());
    EXPECT_TRUE(
        m_ui.lines[1].startsWith(QStringLiteral("message\tМодуль приема платежей\tВы работаете в режиме БЕЗ ПЕЧАТИ ЧЕКА.")));
}

TEST_F(TCashTest, UnknownAnswerIsShownWithItsCode)
{
    m_cash.OnAnswer(250, QString(), m_lines);
    EXPECT_EQ(QStringList({QStringLiteral("message\tОшибка\tОт кассы принята неизвестная команда: 250")}), m_ui.lines);
}

struct RecordingCountdown : WaitCountdown {
    QStringList shown; // "what/seconds", then "over"
    void Left(const QString& what, int seconds) override { shown << what + QStringLiteral("/") + QString::number(seconds); }
    void Over() override { shown << QStringLiteral("over"); }
};

// A receipt's and the X report's waits count their seconds down where the shift's
// requests do, until the answer, the time-out or the register going; then what was
// shown before comes back.
TEST_F(TCashTest, EveryWaitCountsItsSecondsDown)
{
    RecordingCountdown countdown;
    TCash cash{{m_sender, m_journal, m_settings, nullptr, m_telegrams, m_list, m_progress, m_window, m_ui, &m_marks, m_sharedTurn,
                &countdown}};
    const QString receipt = QStringLiteral("ответа кассы на чек/");
    m_settings.settings.xReportWait = 500; // of 100 ms
    const auto sendCheck
        = [&](int id) { return cash.SendCheck(QString(), 0, CHECK_REQUEST::kSize, SingleCheckRequest(id, false)); };

    // Behind the X report's window, the countdown is on until the answer.
    QStringList whileWaiting;
    m_progress.whileShown = [&] { whileWaiting = countdown.shown; };
    ASSERT_TRUE(cash.SendXReport(1, QString(), 300));
    EXPECT_EQ(QStringList{QStringLiteral("ответа кассы на Х-отчет/30")}, whileWaiting);
    // Answered after its window: still counting.
    EXPECT_EQ(QStringLiteral("ответа кассы на Х-отчет/30"), countdown.shown.last());
    m_progress.whileShown = nullptr;
    cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ(QStringLiteral("over"), countdown.shown.last());
    // Its window timing out ends the countdown; the late answer still ends the report.
    countdown.shown.clear();
    m_progress.timeOut = true;
    ASSERT_TRUE(cash.SendXReport(1, QString(), 300));
    EXPECT_EQ(QStringList({QStringLiteral("ответа кассы на Х-отчет/30"), QStringLiteral("over")}), countdown.shown);
    m_progress.timeOut = false;
    cash.OnAnswer(301, QString(), m_lines);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !cash.XReportAwaited() && !cash.ArmedTimers().turnEnd; }));

    countdown.shown.clear();
    ASSERT_TRUE(sendCheck(1));
    EXPECT_EQ(QStringList{receipt + QStringLiteral("50")}, countdown.shown);
    m_marks.numbers[1] = 1001;
    cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ(QStringLiteral("over"), countdown.shown.last());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !cash.ArmedTimers().turnEnd; }));

    // The register going ends the wait.
    countdown.shown.clear();
    ASSERT_TRUE(sendCheck(2));
    m_sender.accept = false;
    cash.CashModuleChanged();
    EXPECT_EQ(QStringList({receipt + QStringLiteral("50"), QStringLiteral("over")}), countdown.shown);
    m_sender.accept = true;

    // The seconds go down as the wait runs, never up.
    countdown.shown.clear();
    m_settings.settings.xReportWait = 100;
    ASSERT_TRUE(sendCheck(3));
    ASSERT_TRUE(testsupport::waitUntil([&] { return countdown.shown.size() > 1; }));
    int last = 10;
    for (const QString& step : countdown.shown) {
        if (step == QStringLiteral("over"))
            break;
        ASSERT_TRUE(step.startsWith(receipt)) << step.toStdString();
        const int seconds = step.mid(receipt.size()).toInt();
        EXPECT_LE(seconds, last) << countdown.shown.join(u',').toStdString();
        last = seconds;
    }
    EXPECT_EQ(receipt + QStringLiteral("10"), countdown.shown.first());
    m_marks.numbers[3] = 1003;
    cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ(QStringLiteral("over"), countdown.shown.last());

    // The wait running out ends it too, with its box.
    countdown.shown.clear();
    m_ui.lines.clear();
    m_settings.settings.xReportWait = 1;
    ASSERT_TRUE(sendCheck(4));
    ASSERT_TRUE(testsupport::waitUntil([&] { return countdown.shown.contains(QStringLiteral("over")); }));
    EXPECT_EQ(1, m_ui.lines.filter(QStringLiteral("Время тайм-аута истекло")).size());
}

TEST_F(TCashTest, XReportWaitsBehindTheProgressWindowUntilAnswerOrTimeOut)
{
    ASSERT_TRUE(m_cash.SendXReport(1, QStringLiteral("30"), 500));
    EXPECT_EQ(QStringList({QStringLiteral("Печать Х - отчета/500")}), m_progress.shown);
    EXPECT_EQ(TCash::Waiting, m_cash.state());
    m_cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ(1, m_progress.closed);
    EXPECT_EQ(TCash::Idle, m_cash.state());
    // What the register answered, not a receipt.
    EXPECT_EQ(std::make_pair(int(kRecordMessage), QStringLiteral("Х-отчет напечатан кассой")), lastRecord());
    EXPECT_TRUE(m_cash.XReportPrinted());
    // Taken: a later done answers no X report.
    m_cash.OnAnswer(301, QString(), m_lines);
    EXPECT_EQ(1,
              std::count(m_journal.records.begin(), m_journal.records.end(),
                         std::make_pair(int(kRecordMessage), QStringLiteral("Х-отчет напечатан кассой"))));

    m_progress.timeOut = true;
    ASSERT_TRUE(m_cash.SendXReport(1, QString(), 500));
    EXPECT_TRUE(m_cash.IsError());
    EXPECT_FALSE(m_cash.XReportPrinted());
}

// An error or an offer while the X report waits behind its window answers the
// report: the window closes, and the state says which answer came.
TEST_F(TCashTest, AnErrorOrAnOfferAnswersTheXReportBehindItsWindow)
{
    const struct {
        int code;
        TCash::State state;
    } answers[] = {{302, TCash::Error}, {303, TCash::Idle}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.code);
        m_ui.buttons = {platform::MsgCancel};
        const int closed = m_progress.closed;
        ASSERT_TRUE(m_cash.SendXReport(1, QString(), 500));
        ASSERT_EQ(TCash::Waiting, m_cash.state());
        m_cash.OnAnswer(a.code, QStringLiteral("Нет бумаги"), m_lines);
        EXPECT_EQ(closed + 1, m_progress.closed);
        EXPECT_EQ(a.state, m_cash.state());
        EXPECT_FALSE(m_cash.XReportPrinted());
    }
}

TEST_F(TCashTest, RequestNoModuleTakesFailsWithItsBoxAndNoProgress)
{
    m_sender.accept = false;
    CHECK_REQUEST request; // cash use off: source and target stay 0
    m_cash.SendCheck(QStringLiteral("Печать чека: "), 0, CHECK_REQUEST::kSize, request);
    EXPECT_FALSE(m_cash.SendXReport(1, QString(), 500));
    EXPECT_EQ(2, m_ui.lines.size());
    EXPECT_EQ(QStringLiteral("message\tОшибка\tОшибка отправки пакета кассе"), m_ui.lines[0]);
    EXPECT_TRUE(m_progress.shown.isEmpty());
}

} // namespace
} // namespace workstation
