#include "workstation/cash/framework/cashexchange.h"
#include "workstation/cash/framework/cashrequests.h"
#include "workstation/cash/framework/oldgeneration.h"
#include "workstation/cash/register/cashregister.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/registerturn.h"
#include "workstation/core/services/workjournal.h"

#include "common/hubframe/modulepacket.h"
#include "platform/codepage.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace workstation;

namespace {

constexpr int kCash = 2;
constexpr int kHub = 1;

struct RecordingSender : ModuleSender {
    std::vector<common::ModulePacket> sent;
    std::function<void(const common::ModulePacket&)> onSend;
    bool connected = true;
    bool SendPacket(const common::ModulePacket& packet) override
    {
        if (!connected)
            return false;
        sent.push_back(packet);
        if (onSend)
            onSend(packet);
        return true;
    }
    bool IsModuleConnected(int) const override { return connected; }
};

// What the receipt exchange has at the register, as the test sets it.
struct ReceiptsAtRegister : RegisterTurn::Receipts {
    QList<int> payments;
    bool xReport = false;
    QList<int> AwaitedPayments() const override { return payments; }
    bool XReportAwaited() const override { return xReport; }
};

struct Window : MainWindowService {
    int blocks = 0;
    int maxBlocks = 0;
    void SetStatusText(int, const QString&) override {}
    void BlockUserInput() override { maxBlocks = std::max(maxBlocks, ++blocks); }
    void UnblockUserInput() override { --blocks; }
    void EnableCashMenus() override {}
};

// Ticks that cost nothing: each runs the given step once.
struct FastTicks : WaitTicks {
    int ticks = 0;
    std::function<void()> step;
    void WaitTick(const std::function<bool()>&) override
    {
        ++ticks;
        if (step)
            step();
    }
};

common::ModulePacket answer(int code, int length, int source = kCash)
{
    return common::ModulePacket(source, kHub, code, length);
}

void putText(common::ModulePacket& packet, int offset, const char* cp1251)
{
    std::memcpy(packet.data() + offset, cp1251, std::strlen(cp1251));
}

common::ModulePacket errorAnswer(const QString& text)
{
    common::ModulePacket packet = answer(cashcmd::kAnswerError, 200);
    const QByteArray bytes = platform::fromUnicode(text, platform::CodePage::Cp1251);
    std::memcpy(packet.data() + 20, bytes.constData(), std::size_t(bytes.size()));
    return packet;
}

struct Lines : ILogger {
    QStringList texts;
    void Log(const QString& text) override { texts << text; }
};

class CashRequestsTest : public ::testing::Test {
protected:
    bool offer(const common::ModulePacket& packet, int registeredId = kCash)
    {
        return exchange.OfferToRequestBuffer(packet.data(), packet.length(), registeredId);
    }
    CashChannel channel() { return CashChannel{sender, turn, nullptr}; }

    RecordingSender sender;
    RegisterTurn turn;
    CashExchange exchange{turn};
};

std::unique_ptr<CRequest3Entity> makeRequest(int command, IBuffer* buffer, const CashChannel& channel)
{
    switch (command) {
    case cashcmd::kSmenaOpen:
        return std::make_unique<CRequest3CashSmenaOpen>(buffer, channel);
    case cashcmd::kReport:
        return std::make_unique<CRequest3CashSmenaClose>(buffer, channel);
    case cashcmd::kElReport:
        return std::make_unique<CRequest3ElReport>(buffer, channel);
    case cashcmd::kFreeResources:
        return std::make_unique<CRequest3CashState>(buffer, channel);
    case cashcmd::kCashInfo:
        return std::make_unique<CRequest3CashInfo>(buffer, channel);
    default:
        return std::make_unique<CRequest3SerialNumber>(buffer, channel);
    }
}

int fullLength(int command)
{
    switch (command) {
    case cashcmd::kElReport:
        return cashanswer::kCounterSumMinLength;
    case cashcmd::kFreeResources:
        return cashanswer::kStateMinLength;
    default:
        return cashanswer::kInfoMinLength;
    }
}

TEST_F(CashRequestsTest, EachRequestAndAnswerCode)
{
    enum Code { kOwn = 0, kDone = cashcmd::kAnswerDone, kError = cashcmd::kAnswerError, kOther = 399 };
    const struct {
        int request;
        int code;
        bool done;
        bool handled;
        int result; // -1: none set
    } cases[] = {
        {201, kOwn, true, true, 0},      {201, kDone, true, true, 0},     {201, kError, true, true, 1},
        {201, kOther, false, false, -1}, {203, kOwn, true, true, 0},      {203, kDone, true, true, 0},
        {203, kError, true, true, 1},    {217, kOwn, true, true, 0},      {217, kDone, false, false, -1},
        {217, kError, true, true, 1},    {222, kOwn, true, true, 0},      {222, kDone, false, false, -1},
        {222, kError, true, true, 1},    {223, kOwn, true, true, 0},      {223, kDone, true, false, 0},
        {223, kError, true, true, 1},    {224, kOwn, false, true, -1},    {224, kDone, true, false, 0},
        {224, kError, true, true, 1},    {224, kOther, false, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request << " answered " << c.code);
        CBufferDovrant buffer(exchange.Registry());
        auto request = makeRequest(c.request, &buffer, channel());
        const int code = c.code == kOwn ? c.request : c.code;
        const common::ModulePacket packet
            = code == kError ? errorAnswer(QStringLiteral("Нет бумаги")) : answer(code, fullLength(c.request));
        EXPECT_EQ(c.handled, offer(packet));
        EXPECT_EQ(c.done, request->IsDone());
        if (c.result >= 0) {
            unsigned char result = 9;
            QString text;
            request->GetResult(result, text);
            EXPECT_EQ(c.result, result);
            EXPECT_EQ(c.result == 0 ? kRequestSucceeded : QStringLiteral("Нет бумаги"), text);
        }
    }
}

TEST_F(CashRequestsTest, RequestsGoOutAsTheirExactBytes)
{
    CBufferDovrant buffer(exchange.Registry());
    for (const int command : {201, 203, 217, 222, 223, 224}) {
        turn.AnswersCaughtUp(); // as after the state request that goes before a request a done ends
        makeRequest(command, &buffer, channel())->Send();
        turn.RegisterGone(); // frees the turn the unanswered request keeps
    }
    ASSERT_EQ(6u, sender.sent.size());
    const auto hex = [](const common::ModulePacket& p) {
        return QByteArray(reinterpret_cast<const char*>(p.data()), p.length()).toHex().toStdString();
    };
    EXPECT_EQ("0100000002000000c90000000000000000000000", hex(sender.sent[0]));
    EXPECT_EQ("0100000002000000cb000000000000000000000000000000", hex(sender.sent[1])); // kind 0: the Z report
    EXPECT_EQ("0100000002000000d90000000000000000000000", hex(sender.sent[2]));
    EXPECT_EQ("0100000002000000de0000000000000000000000", hex(sender.sent[3]));
    EXPECT_EQ("0100000002000000df0000000000000000000000", hex(sender.sent[4]));
    EXPECT_EQ("0100000002000000e00000000000000000000000", hex(sender.sent[5]));
}

TEST_F(CashRequestsTest, DataFieldsAreReadFromTheirOffsets)
{
    CBufferDovrant buffer(exchange.Registry());
    CRequest3ElReport el(&buffer, channel());
    common::ModulePacket sum = answer(217, 2207);
    const double value = 12345.67;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        sum.data()[2199 + i] = static_cast<unsigned char>(bits >> (8 * i));
    offer(sum);
    EXPECT_DOUBLE_EQ(value, el.counterSum);

    CRequest3CashState state(&buffer, channel());
    common::ModulePacket words = answer(222, 131);
    words.setWord(119, 7);
    words.setWord(123, 8);
    words.setWord(127, 41);
    offer(words);
    EXPECT_EQ(41, state.shiftNumber);
    EXPECT_EQ(7, state.stateWord1);
    EXPECT_EQ(8, state.stateWord2);

    CRequest3CashInfo info(&buffer, channel());
    EXPECT_EQ(QStringLiteral("00000"), info.FactoryNumberText());
    common::ModulePacket texts = answer(223, 520);
    putText(texts, 319, "12 345 678");
    putText(texts, 369, "0001234501");
    putText(texts, 519, "z"); // the last text ends with the packet
    offer(texts);
    EXPECT_EQ(QStringLiteral("12 345 678"), info.FactoryNumberText());
    EXPECT_EQ(QStringLiteral("0001234501"), info.RegistrationNumberText());
    EXPECT_EQ(QStringLiteral("z"), info.texts[6]);
}

TEST_F(CashRequestsTest, ShortOrForeignAnswersChangeNothing)
{
    const struct {
        int request;
        int length;
    } shortOnes[] = {{217, 2206}, {222, 130}, {223, 519}, {224, 319}};
    for (const auto& c : shortOnes) {
        SCOPED_TRACE(c.request);
        CBufferDovrant buffer(exchange.Registry());
        Lines lines;
        auto request = makeRequest(c.request, &buffer, CashChannel{sender, turn, &lines});
        // A register sending them by the thousand while the request waits writes one line.
        for (int i = 0; i < 1000; ++i)
            EXPECT_FALSE(offer(answer(c.request, c.length)));
        EXPECT_FALSE(request->IsDone());
        ASSERT_EQ(1, lines.texts.size());
        EXPECT_TRUE(lines.texts[0].endsWith(QStringLiteral(" и пропущен"))) << lines.texts[0].toStdString();
    }
    CBufferDovrant buffer(exchange.Registry());
    CRequest3CashSmenaOpen open(&buffer, channel());
    EXPECT_FALSE(offer(answer(201, 20, 3)));                  // another module's 201
    EXPECT_FALSE(offer(answer(201, 20), /*unregistered*/ 0)); // a connection that is not module 2
    EXPECT_FALSE(offer(answer(201, 20), 3));
    EXPECT_FALSE(open.IsDone());
    EXPECT_TRUE(offer(answer(201, 20)));
    EXPECT_TRUE(open.IsDone());
}

TEST_F(CashRequestsTest, TheHandledFlagSpeaksOfEachPacketAlone)
{
    CBufferDovrant buffer(exchange.Registry());
    CRequest3SerialNumber serial(&buffer, channel());
    common::ModulePacket data = answer(224, 520);
    putText(data, 319, "00106411");
    EXPECT_TRUE(offer(data));
    // A packet the request does not take goes on to the router.
    EXPECT_FALSE(offer(answer(399, 120)));
    EXPECT_FALSE(serial.IsDone());
    EXPECT_FALSE(offer(answer(301, 20))); // done, and left for the receipt exchange
    EXPECT_TRUE(serial.IsDone());
    EXPECT_EQ(QStringLiteral("00106411"), serial.serialNumber);
}

TEST_F(CashRequestsTest, ALaterRequestOnTheBufferTakesTheAnswers)
{
    CBufferDovrant buffer(exchange.Registry());
    CRequest3CashInfo first(&buffer, channel());
    CRequest3SerialNumber second(&buffer, channel());
    offer(errorAnswer(QStringLiteral("x")));
    EXPECT_FALSE(first.IsDone());
    EXPECT_TRUE(second.IsDone());
}

TEST_F(CashRequestsTest, BuffersFormAStack)
{
    EXPECT_FALSE(offer(answer(201, 20))); // none registered: the router's own handling
    auto outer = std::make_unique<CBufferDovrant>(exchange.Registry());
    CRequest3CashSmenaOpen open(outer.get(), channel());
    {
        CBufferDovrant inner(exchange.Registry());
        CRequest3CashState state(&inner, channel());
        EXPECT_FALSE(offer(answer(201, 20))); // only the top buffer hears
        EXPECT_FALSE(open.IsDone());
    }
    EXPECT_TRUE(offer(answer(201, 20)));
    EXPECT_TRUE(open.IsDone());
}

TEST_F(CashRequestsTest, TheSynchronousRunWaitsTicksWithInputBlocked)
{
    Window window;
    FastTicks ticks;
    CBufferDovrant buffer(exchange.Registry());
    {
        // Answered while the first tick runs.
        turn.AnswersCaughtUp();
        CRequest3CashSmenaOpen open(&buffer, channel());
        ticks.step = [&] { offer(answer(301, 20)); };
        EXPECT_EQ(0, CRun2Sync(180, ticks, &window).Run(open));
        EXPECT_EQ(1, ticks.ticks);
        EXPECT_EQ(1, window.maxBlocks);
        EXPECT_EQ(0, window.blocks);
    }
    {
        ticks.ticks = 0;
        ticks.step = nullptr;
        CRequest3CashState state(&buffer, channel());
        EXPECT_EQ(1, CRun2Sync(30, ticks, &window).Run(state));
        EXPECT_EQ(30, ticks.ticks);
    }
    // Given up, it keeps the register until its own data answer comes late.
    EXPECT_EQ(std::optional<int>(cashcmd::kFreeResources), turn.LateRequest());
    EXPECT_EQ(std::nullopt, turn.TakeLateAnswer(cashcmd::kElReport));
    EXPECT_EQ(std::optional<int>(cashcmd::kFreeResources), turn.TakeLateAnswer(cashcmd::kFreeResources));
    {
        // The serial number without its 301 times out, the text kept.
        ticks.ticks = 0;
        turn.AnswersCaughtUp();
        CRequest3SerialNumber serial(&buffer, channel());
        common::ModulePacket data = answer(224, 520);
        putText(data, 319, "123");
        ticks.step = [&] { offer(data); };
        EXPECT_EQ(1, CRun2Sync(30, ticks, &window).Run(serial));
        EXPECT_EQ(QStringLiteral("123"), serial.serialNumber);
    }
}

// The register's done and refusal name no request: none goes while a receipt or the
// X report waits there, and none waits on for a register that is gone or was never
// reached. Each ends at once with the reason as its answer.
TEST_F(CashRequestsTest, ARequestGoesOnlyWhenTheRegisterIsItsAndEndsWhenTheRegisterGoes)
{
    enum class Then { Answered, RegisterGoes, OtherModuleGoes };
    const struct {
        const char* name;
        QList<int> receipts;
        bool xReport;
        bool connected;
        Then then;
        int ticks;
        unsigned char code;
        QString text; // the start of the result's text
    } cases[] = {
        {"answered", {}, false, true, Then::Answered, 1, 0, kRequestSucceeded},
        {"a receipt waits",
         {5, 7},
         false,
         true,
         Then::Answered,
         0,
         1,
         QStringLiteral("Касса еще не ответила на запрос чека: платеж № 5, 7 ждет кассу")},
        {"the X report waits", {}, true, true, Then::Answered, 0, 1, QStringLiteral("Касса еще не ответила на запрос Х-отчета")},
        {"no register", {}, false, false, Then::Answered, 0, 1, cashrefusal::kNotSent},
        {"the register goes", {}, false, true, Then::RegisterGoes, 1, 1, cashrefusal::kRegisterGone},
        {"another module goes", {}, false, true, Then::OtherModuleGoes, cashtries::kSmenaClose, 1, QString()},
    };
    Window window;
    ReceiptsAtRegister receipts;
    turn.SetReceipts(&receipts);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receipts.payments = c.receipts;
        receipts.xReport = c.xReport;
        sender.connected = c.connected;
        sender.sent.clear();
        FastTicks ticks;
        CBufferDovrant outer(exchange.Registry());
        CBufferDovrant buffer(exchange.Registry());
        turn.AnswersCaughtUp();
        CRequest3CashSmenaClose close(&buffer, channel());
        ticks.step = [&] {
            EXPECT_TRUE(turn.RequestAtRegister());
            switch (c.then) {
            case Then::Answered:
                offer(answer(301, 20));
                break;
            case Then::RegisterGoes:
                sender.connected = false;
                exchange.ModulesChanged();
                break;
            case Then::OtherModuleGoes:
                exchange.ModulesChanged();
                break;
            }
        };
        const int run = CRun2Sync(cashtries::kSmenaClose, ticks, &window).Run(close);
        EXPECT_EQ(c.ticks, ticks.ticks);
        EXPECT_EQ(c.then == Then::OtherModuleGoes ? 1 : 0, run);
        EXPECT_EQ(c.ticks > 0 ? 1u : 0u, sender.sent.size());
        unsigned char code = 9;
        QString text;
        close.GetResult(code, text);
        EXPECT_EQ(c.code, code);
        EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
        // Ended, a request no longer holds the register once it is gone; given up
        // unanswered, it holds it for its late answer.
        EXPECT_EQ(c.then == Then::OtherModuleGoes, turn.RequestAtRegister());
    }
    EXPECT_EQ(std::optional<int>(cashcmd::kReport), turn.LateRequest());
    turn.RegisterGone();
    turn.ForgetReceipts(&receipts);
    EXPECT_FALSE(turn.RequestAtRegister());
}

// A request given up unanswered may still be answered: until the register answers it
// or goes, the next request is refused with the reason and not sent.
TEST_F(CashRequestsTest, ARequestGivenUpHoldsTheRegisterForItsLateAnswer)
{
    Window window;
    FastTicks ticks;
    CBufferDovrant buffer(exchange.Registry());
    const auto timeOut = [&] {
        turn.AnswersCaughtUp();
        CRequest3CashSmenaClose close(&buffer, channel());
        EXPECT_EQ(1, CRun2Sync(2, ticks, &window).Run(close));
    };
    const auto counterReading = [&] {
        CRequest3ElReport counters(&buffer, channel());
        CRun2Sync(1, ticks, &window).Run(counters);
        unsigned char code = 9;
        QString text;
        counters.GetResult(code, text);
        return text;
    };
    timeOut();
    ASSERT_EQ(1u, sender.sent.size());
    EXPECT_TRUE(counterReading().startsWith(QStringLiteral("Касса еще не ответила на запрос 203, время ожидания")));
    EXPECT_EQ(1u, sender.sent.size());
    EXPECT_EQ(std::optional<int>(cashcmd::kReport), turn.TakeLateAnswer(cashcmd::kAnswerError));
    counterReading();
    EXPECT_EQ(2u, sender.sent.size());
    // A late counter reading can end the next request only as refused: it goes.
    ASSERT_EQ(std::optional<int>(cashcmd::kElReport), turn.LateRequest());
    counterReading();
    EXPECT_EQ(3u, sender.sent.size());
    // The register gone owes nothing: the next request is refused only for its absence.
    turn.RegisterGone();
    timeOut();
    sender.connected = false;
    EXPECT_EQ(cashrefusal::kNotSent, counterReading());
    EXPECT_FALSE(turn.RequestAtRegister());
}

TEST_F(CashRequestsTest, TheModuleRunWatchesForTheRegistration)
{
    struct Launcher : ModuleLauncher {
        QStringList started;
        bool fails = false;
        bool Start(const QString& program) override
        {
            started << program;
            return !fails;
        }
    } launcher;
    struct Journal : WorkJournal {
        QStringList records;
        void Record(int type, const QString& text) override { records << QString::number(type) + " " + text; }
        void Trace(const QString&) override {}
    } journal;
    CBufferDovrant buffer(exchange.Registry());
    {
        CRequest3ModuleRun run(&buffer, kCash, QStringLiteral("ombrin"), launcher, &journal);
        run.Send();
        EXPECT_EQ(QStringList{"ombrin"}, launcher.started);
        EXPECT_TRUE(journal.records.isEmpty());
        EXPECT_FALSE(offer(common::ModulePacket(3, kHub, common::hubcommand::kRegister), 3));
        EXPECT_FALSE(run.IsDone());
        // The hub offers the registration once made; left for it all the same.
        EXPECT_FALSE(offer(common::ModulePacket(kCash, kHub, common::hubcommand::kRegister)));
        EXPECT_TRUE(run.IsDone());
        unsigned char code = 1;
        QString text;
        run.GetResult(code, text);
        EXPECT_EQ(0, code);
    }
    {
        // A program that could not be started ends the wait at once: nothing will register.
        launcher.fails = true;
        CRequest3ModuleRun run(&buffer, kCash, QStringLiteral("ombrin"), launcher, &journal);
        run.Send();
        EXPECT_EQ(QStringList{"4 Не удалось запустить программу модуля ombrin"}, journal.records);
        EXPECT_TRUE(run.IsDone());
        unsigned char code = 0;
        QString text;
        run.GetResult(code, text);
        EXPECT_EQ(1, code);
    }
}

TEST_F(CashRequestsTest, TheOldQueueTakesCashFramesWhileItExists)
{
    const common::ModulePacket frame = answer(224, 320);
    EXPECT_FALSE(exchange.PushToCashQueue(frame.data(), frame.length(), kCash));
    {
        CIOWinZelk io(exchange.Registry(), sender);
        CRequestIOWinZelk request(io, cashcmd::kSerialNumber);
        CAnswerIOWinZelk2CashInfo parser(io);
        CCashInfo info(request, parser);
        EXPECT_FALSE(exchange.PushToCashQueue(frame.data(), frame.length(), 0));
        EXPECT_TRUE(exchange.PushToCashQueue(frame.data(), frame.length(), kCash));
        EXPECT_EQ(320, io.TotalLength());
        std::vector<unsigned char> taken;
        EXPECT_EQ(320, io.Pop(taken));
        std::vector<unsigned char> untouched{1, 2};
        EXPECT_EQ(0, io.Pop(untouched));
        EXPECT_EQ(2u, untouched.size());
        EXPECT_EQ(1, request.Send());
        EXPECT_EQ(cashcmd::kSerialNumber, sender.sent.back().command());
    }
    EXPECT_FALSE(exchange.PushToCashQueue(frame.data(), frame.length(), kCash));
}

} // namespace

namespace {

struct LateFollower : RegisterTurn::LateAnswers {
    QStringList heard;
    void LateAnswer(int command, int code, const QString& text) override
    {
        heard << QStringLiteral("%1 %2 %3").arg(command).arg(code).arg(text);
    }
    void LateRequestGone(int command) override { heard << QStringLiteral("%1 gone").arg(command); }
};

// A request given up takes no answer, even while its buffer stays registered (its box
// still open): the register answers in order, so the done, refusal or data answer
// that comes next is the given-up request's, told as late, whichever request now waits.
TEST_F(CashRequestsTest, AnAnswerAfterTheWaitIsTheGivenUpRequestsAndTold)
{
    enum Code { kOwn = 0 };
    const struct {
        int request;
        int code;
        bool late;   // ends the given-up request
        bool opener; // offered with a 222 waiting (the next request's)
    } cases[] = {
        {201, cashcmd::kAnswerDone, true, false},
        {203, cashcmd::kAnswerDone, true, false},
        {203, cashcmd::kAnswerError, true, true},
        {203, kOwn, true, false},
        {201, cashcmd::kAnswerDone, true, true},
        {224, cashcmd::kAnswerDone, true, false},
        {222, cashcmd::kAnswerDone, false, false}, // a done answers no state request
        {222, kOwn, true, true},
        {217, cashcmd::kAnswerError, true, true},
        {203, 399, false, false},
    };
    LateFollower follower;
    turn.SetLateAnswers(&follower);
    Window window;
    FastTicks ticks;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request << " answered late by " << c.code << (c.opener ? " behind a 222" : ""));
        follower.heard.clear();
        CBufferDovrant buffer(exchange.Registry());
        turn.AnswersCaughtUp();
        auto request = makeRequest(c.request, &buffer, channel());
        ASSERT_EQ(1, CRun2Sync(3, ticks, &window).Run(*request));
        ASSERT_EQ(std::optional<int>(c.request), turn.LateRequest());
        const int code = c.code == kOwn ? c.request : c.code;
        const common::ModulePacket packet
            = code == cashcmd::kAnswerError ? errorAnswer(QStringLiteral("Нет бумаги")) : answer(code, fullLength(c.request));
        std::unique_ptr<CRequest3Entity> next;
        std::optional<CBufferDovrant> nextBuffer;
        if (c.opener) {
            nextBuffer.emplace(exchange.Registry());
            next = std::make_unique<CRequest3CashState>(&*nextBuffer, channel());
        }
        EXPECT_EQ(c.late, offer(packet));
        EXPECT_FALSE(request->IsDone());
        if (next) {
            EXPECT_FALSE(next->IsDone()); // the answer was not the waiting request's
        }
        EXPECT_EQ(!c.late, turn.LateRequest().has_value());
        if (c.late) {
            EXPECT_EQ(QStringList{QStringLiteral("%1 %2 %3")
                                      .arg(c.request)
                                      .arg(code)
                                      .arg(code == cashcmd::kAnswerError ? QStringLiteral("Нет бумаги") : QString())},
                      follower.heard);
        } else {
            EXPECT_TRUE(follower.heard.isEmpty());
        }
        turn.RegisterGone();
    }
    // The register going with one tells the follower too.
    follower.heard.clear();
    CBufferDovrant buffer(exchange.Registry());
    turn.AnswersCaughtUp();
    CRequest3CashSmenaClose close(&buffer, channel());
    ASSERT_EQ(1, CRun2Sync(1, ticks, &window).Run(close));
    turn.RegisterGone();
    EXPECT_EQ(QStringList{QStringLiteral("203 gone")}, follower.heard);
    turn.ForgetLateAnswers(&follower);
}

// The register answers in order: a request's own data answer says that whatever was
// owed before it will not come. Nothing is owed after it, each request left so is
// told as one the register went with (an opening or Z is in doubt), and what comes
// next is the next request's.
TEST_F(CashRequestsTest, ADataAnswerSettlesEveryRequestOwedBeforeIt)
{
    LateFollower follower;
    turn.SetLateAnswers(&follower);
    turn.RegisterGone();
    // A state and a counter reading left unanswered; the reading asked again is answered.
    RegisterTurn::Hold(turn, 222);
    RegisterTurn::Hold(turn, 217);
    CBufferDovrant buffer(exchange.Registry());
    CRequest3ElReport reading(&buffer, channel());
    ASSERT_EQ(1, reading.Send());
    offer(answer(217, cashanswer::kCounterSumMinLength));
    EXPECT_TRUE(reading.IsDone());
    EXPECT_EQ((QStringList{QStringLiteral("222 gone"), QStringLiteral("217 gone")}), follower.heard);
    EXPECT_FALSE(turn.LateRequest().has_value());
    EXPECT_EQ(RegisterTurn::Blocker::Kind::None, turn.Busy(RegisterTurn::Asker::Receipt).kind);
    // The refusal and the done that come next are the next requests' own.
    CRequest3CashState state(&buffer, channel());
    ASSERT_EQ(1, state.Send());
    offer(errorAnswer(QStringLiteral("Нет связи")));
    EXPECT_TRUE(state.IsDone());
    CRequest3ElReport again(&buffer, channel());
    ASSERT_EQ(1, again.Send());
    offer(answer(217, cashanswer::kCounterSumMinLength));
    CRequest3CashSmenaClose close(&buffer, channel());
    ASSERT_EQ(1, close.Send());
    offer(answer(cashcmd::kAnswerDone, common::hubpacket::kBaseLength));
    EXPECT_TRUE(close.IsDone());
    EXPECT_EQ(2, follower.heard.size());

    // A Z owed among them is told as gone: it is in doubt, asked of the operator before another.
    follower.heard.clear();
    RegisterTurn::Hold(turn, 222);
    RegisterTurn::Hold(turn, 203);
    EXPECT_EQ((QList<int>{222, 203}), turn.AnswersCaughtUp());
    EXPECT_EQ((QStringList{QStringLiteral("222 gone"), QStringLiteral("203 gone")}), follower.heard);
    EXPECT_FALSE(turn.LateRequest().has_value());
    turn.RegisterGone();
    turn.ForgetLateAnswers(&follower);
}

// Only a request that its own data alone answers lets the next request that a done
// can end go: the register answers in order, so every done owed from before has
// come by then. Any request sent since, or a refusal, does not.
TEST_F(CashRequestsTest, ARequestADoneEndsGoesOnlyOnceTheRegisterHasCaughtUp)
{
    const struct {
        const char* name;
        std::function<void(CBufferDovrant&)> before;
        bool caughtUp;
    } cases[] = {
        {"nothing asked yet", [](CBufferDovrant&) {}, false},
        {"the state answered by its data",
         [this](CBufferDovrant& buffer) {
             CRequest3CashState state(&buffer, channel());
             state.Send();
             offer(answer(222, cashanswer::kStateMinLength));
         },
         true},
        {"the counter reading answered by its data",
         [this](CBufferDovrant& buffer) {
             CRequest3ElReport reading(&buffer, channel());
             reading.Send();
             offer(answer(217, cashanswer::kCounterSumMinLength));
         },
         true},
        {"the state refused",
         [this](CBufferDovrant& buffer) {
             CRequest3CashState state(&buffer, channel());
             state.Send();
             offer(errorAnswer(QStringLiteral("x")));
         },
         false},
        {"another request sent after the state's data",
         [this](CBufferDovrant& buffer) {
             CRequest3CashState state(&buffer, channel());
             state.Send();
             offer(answer(222, cashanswer::kStateMinLength));
             CRequest3CashState again(&buffer, channel());
             again.Send();
             offer(errorAnswer(QStringLiteral("x")));
         },
         false},
    };
    for (const auto& c : cases) {
        for (const int command : {201, 203, 223, 224}) {
            SCOPED_TRACE(testing::Message() << c.name << ", then " << command);
            turn.RegisterGone(); // forgets whatever the last case caught up with
            CBufferDovrant buffer(exchange.Registry());
            c.before(buffer);
            sender.sent.clear();
            auto request = makeRequest(command, &buffer, channel());
            request->Send();
            EXPECT_EQ(c.caughtUp ? 1u : 0u, sender.sent.size());
            EXPECT_EQ(!c.caughtUp, request->IsDone());
            if (!c.caughtUp) {
                unsigned char code = 0;
                QString text;
                request->GetResult(code, text);
                EXPECT_EQ(cashrefusal::kNotSettled, text);
            }
        }
    }
    turn.RegisterGone();
}

// Whose turn it is, decided once for both sides.
TEST(RegisterTurnTest, WhoIsKeptFromTheRegisterAndByWhat)
{
    using Asker = RegisterTurn::Asker;
    using Kind = RegisterTurn::Blocker::Kind;
    enum class At { Nothing, LateZ, LateState, LateStateBeforeZ, CashRequest, Receipt, XReport };
    const struct {
        At at;
        Kind cashRequest, receipt, xReport;
    } cases[] = {
        {At::Nothing, Kind::None, Kind::None, Kind::None},
        {At::LateZ, Kind::LateRequest, Kind::LateRequest, Kind::LateRequest},
        // A late state could end a cash request only as refused; a receipt's done it could not tell.
        {At::LateState, Kind::None, Kind::LateRequest, Kind::LateRequest},
        // Not only the oldest: a Z owed behind the state could be ended by a done.
        {At::LateStateBeforeZ, Kind::LateRequest, Kind::LateRequest, Kind::LateRequest},
        {At::CashRequest, Kind::None, Kind::CashRequest, Kind::CashRequest},
        {At::Receipt, Kind::Receipts, Kind::None, Kind::Receipts},
        {At::XReport, Kind::XReport, Kind::XReport, Kind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.at));
        RegisterTurn turn;
        ReceiptsAtRegister receipts;
        turn.SetReceipts(&receipts);
        std::optional<RegisterTurn::Hold> hold;
        switch (c.at) {
        case At::Nothing:
            break;
        case At::LateZ:
            RegisterTurn::Hold(turn, 203);
            break;
        case At::LateState:
            RegisterTurn::Hold(turn, 222);
            break;
        case At::LateStateBeforeZ:
            RegisterTurn::Hold(turn, 222);
            RegisterTurn::Hold(turn, 203);
            break;
        case At::CashRequest:
            hold.emplace(turn, 203);
            break;
        case At::Receipt:
            receipts.payments = {4, 5};
            break;
        case At::XReport:
            receipts.xReport = true;
            break;
        }
        EXPECT_EQ(c.cashRequest, turn.Busy(Asker::CashRequest).kind);
        EXPECT_EQ(c.receipt, turn.Busy(Asker::Receipt).kind);
        EXPECT_EQ(c.xReport, turn.Busy(Asker::XReport).kind);
        if (c.at == At::Receipt) {
            EXPECT_EQ((QList<int>{4, 5}), turn.Busy(Asker::XReport).payments);
        }
        if (c.at == At::LateZ) {
            EXPECT_EQ(203, turn.Busy(Asker::Receipt).lateCommand);
        }
        if (c.at == At::LateStateBeforeZ) {
            EXPECT_EQ(203, turn.Busy(Asker::CashRequest).lateCommand);
        }
        if (hold)
            hold->Answered();
        hold.reset();
        turn.ForgetReceipts(&receipts);
    }
}

} // namespace

namespace {

// A wait the operator cannot cut short counts its seconds down where the shift's
// status stands, and gives that place back once it is over, answered or not.
TEST_F(CashRequestsTest, TheRegistersWaitCountsItsSecondsDownInTheStatusBar)
{
    struct Panels : Window {
        QStringList shown;
        void SetStatusText(int panel, const QString& text) override { shown << QString::number(panel) + " " + text; }
    } window;
    ShiftStatusText status(window);
    status.Set(QStringLiteral("Смена ОТКРЫТА"));
    const struct {
        int answeredAt; // the tick whose step answers; 0: none does
        QStringList shown;
    } cases[] = {
        {0,
         {"3 Ждем ответа кассы на Z-отчет: 3 с", "3 Ждем ответа кассы на Z-отчет: 2 с", "3 Ждем ответа кассы на Z-отчет: 1 с",
          "3 Смена ОТКРЫТА"}},
        {2, {"3 Ждем ответа кассы на Z-отчет: 3 с", "3 Ждем ответа кассы на Z-отчет: 2 с", "3 Смена ОТКРЫТА"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answeredAt);
        window.shown.clear();
        FastTicks ticks;
        ticks.step = [&] {
            if (ticks.ticks == c.answeredAt)
                offer(answer(301, 20));
        };
        CBufferDovrant buffer(exchange.Registry());
        turn.AnswersCaughtUp();
        CRequest3CashSmenaClose close(&buffer, channel());
        CRun2Sync run(3, ticks, &window);
        run.ShowCountdown(status, QStringLiteral("ответа кассы на Z-отчет"));
        EXPECT_EQ(c.answeredAt == 0 ? 1 : 0, run.Run(close));
        EXPECT_EQ(c.shown, window.shown);
        turn.RegisterGone();
    }
}

} // namespace
