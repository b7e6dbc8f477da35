/*
 * Drives ModuleScripts through fakes. Sends go to FakeModules; captions, messages and progress
 * views go to FakeUi; the payment list and the card are counting stubs. Answers are fed in through
 * OnModuleAnswer, either posted from a send or called from FakeUi's onShow hook while a progress
 * wait is showing. Answers that arrive while no wait is open are dropped. The fixture registers
 * templates for commands 550 and 551, and most scripts run as script 9, replaced before each run.
 */
#include "workstation/core/modulescripts/modulescripts.h"
#include "workstation/core/modulescripts/tests/scriptfakes.h"

#include "common/hubframe/modulepacket.h"
#include "platform/codepage.h"
#include "workstation/core/ports/paymentlistport.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>

using namespace workstation;

namespace {

// The subscriber module's hub id; every answer built below comes from it unless its source word is
// changed.
constexpr int kSubscribers = 5;

// Counts how often a script opens the payment list and starts its result timer.
struct CountingList : PaymentListPort {
    int opened = 0;
    int timers = 0;
    void OpenList() override { ++opened; }
    void StartResultTimer() override { ++timers; }
};

// Records how often the card is filled and the last length handed over, so a short card can be
// told from a full one.
struct CountingCard : SubscriberCardPort {
    int fills = 0;
    int length = 0;
    void Fill(const unsigned char*, int l) override
    {
        ++fills;
        length = l;
    }
};

// A 20-byte header from the subscriber module to the hub, then the payload, with the length
// covering both.
common::ModulePacket packetOf(int command, const QByteArray& payload)
{
    common::ModulePacket packet(kSubscribers, common::hubmodule::kHub, command, 20 + int(payload.size()));
    std::memcpy(packet.data() + 20, payload.constData(), payload.size());
    return packet;
}

QByteArray int32(std::int32_t value)
{
    QByteArray bytes(4, '\0');
    common::hubpacket::writeInt32(reinterpret_cast<unsigned char*>(bytes.data()), 0, value);
    return bytes;
}

// Code page 1251 text, cut or zero-padded to exactly `width` bytes, as a CHAR field holds it.
QByteArray text(const QString& value, int width)
{
    QByteArray bytes = platform::fromUnicode(value, platform::CodePage::Cp1251);
    bytes.resize(width, '\0');
    return bytes;
}

class ModuleScriptsTest : public ::testing::Test {
protected:
    ModuleScriptsTest()
    {
        // Debug is on so the trace lines the tests look for are journalled.
        settings.values.debug = 1;
        scripts
            = std::make_unique<ModuleScripts>(ModuleScripts::Services{modules, journal, settings, ui, list, card, /*tickMs=*/0});
        // The 550 payload is the 13-byte account, so a sent 550 packet is 33 bytes long.
        scripts->SetCommand(550, {QStringLiteral("Запрос абонента"), QStringLiteral("CHAR[13] %ACCOUNT%")});
        // A 551 answer holds the account at 0..12 and SUM as an INT at 13..16: 17 payload bytes,
        // 37 in all.
        scripts->SetCommand(551, {QStringLiteral("Абонент"), QStringLiteral("CHAR[13] %ACCOUNT%;INT %SUM%")});
    }

    // The module answers each 550 with `answer`.
    void answerWith(const common::ModulePacket& answer)
    {
        // Only a 550 triggers the answer. It is posted, so it is delivered from the wait's event
        // loop after the send has returned.
        modules.onSend = [this, answer](const common::ModulePacket& sent) {
            if (sent.command() == 550)
                QTimer::singleShot(0, &posted, [this, answer] { (void)scripts->OnModuleAnswer(answer.data(), answer.length()); });
        };
    }

    void run(const QString& script)
    {
        // Script 9 is replaced on each call, so a test can run several scripts in turn.
        scripts->SetScript(9, {script, QString()});
        scripts->RunScript(9);
    }

    test::FakeModules modules;
    test::FakeJournal journal;
    test::FakeSettings settings;
    test::FakeUi ui;
    std::shared_ptr<CountingList> list = std::make_shared<CountingList>();
    std::shared_ptr<CountingCard> card = std::make_shared<CountingCard>();
    std::unique_ptr<ModuleScripts> scripts;
    // Answers posted by the test end with it, never reaching the next test's fixture.
    QObject posted;
};

// Sends 550 to module 5, then waits with timeout 3 for 551 as success or 552 as failure, then sets
// MESSAGE from SUM.
const QString kAsk = QStringLiteral("SENDCOMMAND(5,550);\r\nPROGRESS(Ждем,3,551,552,Нет ответа);\r\nSET(MESSAGE, Сумма %SUM%)");

TEST_F(ModuleScriptsTest, SendsTheTemplatePayloadAndTakesTheSuccessAnswer)
{
    // Set in lower case and read through %ACCOUNT% in the 550 template.
    scripts->SetVariable(QStringLiteral("account"), QStringLiteral("12345"));
    answerWith(packetOf(551, text(QStringLiteral("12345"), 13) + int32(-250)));
    run(kAsk);

    ASSERT_EQ(modules.sent.size(), 1U);
    const common::ModulePacket& sent = modules.sent[0];
    ASSERT_EQ(sent.length(), 33);
    // Five header words (1, 5, 550, 0 and 0) come first, then the account in 13 bytes.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sent.data()), 33).toHex(),
              (int32(1) + int32(5) + int32(550) + int32(0) + int32(0) + text(QStringLiteral("12345"), 13)).toHex());
    EXPECT_EQ(scripts->Variable(QStringLiteral("SUM")), QStringLiteral("-250"));
    EXPECT_EQ(ui.captions, QStringList{QStringLiteral("Ждем")});
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Сумма -250")});
    EXPECT_EQ(list->opened, 1);
    EXPECT_EQ(list->timers, 1);
    EXPECT_EQ(scripts->AccessProgressForm(), nullptr);
    EXPECT_TRUE(journal.lines.contains(QStringLiteral("Шлем пакет: dest = 5; command = 550")));
    // SUM's offset and size from the 551 template, 13 and 4, followed by the value read.
    EXPECT_TRUE(journal.lines.contains(QStringLiteral("SUM 13-4 = -250")));
    EXPECT_TRUE(journal.lines.contains(QStringLiteral("Разбор парсера: ACCOUNT: 12345; SUM: -250; ")));
}

TEST_F(ModuleScriptsTest, AFailedWaitShowsTheErrorAndTheNextMessageIsNotShown)
{
    struct Case {
        const char* errorVariable;
        const char* shown;
    };
    // With ERROR empty, the PROGRESS error text is shown; otherwise ERROR's value is shown
    // instead.
    const Case cases[] = {{"", "Нет ответа"}, {"Модуль занят", "Модуль занят"}};
    for (const Case& c : cases) {
        ui.messages.clear();
        scripts->SetVariable(QStringLiteral("ERROR"), QString::fromUtf8(c.errorVariable));
        // 552 is the failure code, so the wait fails, even with an empty payload.
        answerWith(packetOf(552, QByteArray()));
        run(kAsk);
        EXPECT_EQ(ui.messages, QStringList{QString::fromUtf8(c.shown)});
        // The SET after the failed wait still ran, with SUM empty, but its message was not shown.
        EXPECT_EQ(scripts->Variable(QStringLiteral("MESSAGE")), QStringLiteral("Сумма "));
        EXPECT_TRUE(journal.lines.contains(QStringLiteral("Убираем ProgressForm")));
    }
}

TEST_F(ModuleScriptsTest, WaitsEndByTimeOutButtonOrCloseBox)
{
    struct Case {
        std::function<void(AccessProgressWait&)> action;
        bool message;
    };
    const Case cases[] = {
        {{}, true}, // 300 ticks without an answer: Cancel
        {[](AccessProgressWait& wait) { wait.Abort(); }, false},
        {[](AccessProgressWait& wait) { wait.CloseBox(); }, true}, // Cancel
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        ui.views.clear();
        ui.onShow = [&](AccessProgressWait& wait) {
            if (c.action)
                c.action(wait);
        };
        // No answer ever comes here, so each case ends by the tick count, by Abort or by the close
        // box, and the call returns false every time.
        const bool ok = scripts->ShowAccessProgress(QStringLiteral("W"), 3, 551, 552, QStringLiteral("Нет ответа"));
        ASSERT_EQ(ui.views.size(), 1U);
        // Read now, because the next case clears the views.
        const std::int64_t position = ui.views[0]->position;
        EXPECT_FALSE(ok);
        // Abort ends without a message; the time-out and the close box act as Cancel and show the
        // error text.
        EXPECT_EQ(ui.messages.size(), c.message ? 1 : 0);
        if (!c.action) {
            EXPECT_EQ(ui.views[0]->maximum, 300);
            EXPECT_EQ(position, 300);
        } else {
            // A wait ended early stops short of the 300 ticks.
            EXPECT_LT(position, 300);
        }
    }
}

TEST_F(ModuleScriptsTest, ProgressArgumentsSplitOutsideQuotes)
{
    ui.onShow = [](AccessProgressWait& wait) {
        EXPECT_EQ(wait.Timeout(), 60); // not a number
        EXPECT_EQ(wait.SuccessCode(), 551);
        // An empty argument gives failure code 0.
        EXPECT_EQ(wait.FailureCode(), 0);
        EXPECT_EQ(wait.ErrorText(), QStringLiteral("Сбой, совсем"));
        wait.Abort();
    };
    // The quoted first and fifth arguments keep their commas, and the sixth argument is ignored.
    run(QStringLiteral("PROGRESS(\"Ждем, пожалуйста\", x, 551, , \"Сбой, совсем\", лишнее)"));
    EXPECT_EQ(ui.captions, QStringList{QStringLiteral("Ждем, пожалуйста")});
}

TEST_F(ModuleScriptsTest, StatementsAreReadAsWritten)
{
    struct Case {
        const char* script;
        std::vector<std::pair<const char*, const char*>> variables; // name, value; null value: unset
    };
    const Case cases[] = {
        {"SET(A,1)SET(B,2)", {{"A", "1"}, {"B", nullptr}}},              // no separator: the second is lost
        {"SET(A 1);SET(B,)", {{"A", nullptr}, {"B", ""}}},               // no comma; only a comma
        {"SETUP(C , x, y);set [d,%C%]", {{"C", "x, y"}, {"D", "x, y"}}}, // SETUP runs as SET
        {"  SET(E,1;SET F", {{"E", nullptr}}},                           // unclosed: the rest is passed over
        {"SET(E,1;SET(F,2)", {{"E", nullptr}, {"F", "2"}}},              // a second "(" starts afresh
    };
    for (const Case& c : cases) {
        // Each case starts without variables, so the unset checks mean something.
        scripts->ClearVariables();
        run(QString::fromUtf8(c.script));
        for (const auto& [name, value] : c.variables) {
            EXPECT_EQ(scripts->Variables().Contains(QString::fromUtf8(name)), value != nullptr) << c.script << name;
            if (value) {
                EXPECT_EQ(scripts->Variable(QString::fromUtf8(name)), QString::fromUtf8(value)) << c.script;
            }
        }
    }
    // No statement in these cases shows a message.
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ModuleScriptsTest, SendingToAModuleNotConnectedEndsTheScript)
{
    // Module 6 is not connected in the fake, so nothing is sent, the SET after the send never
    // runs, and the closing debug line is not written.
    run(QStringLiteral("SENDCOMMAND(6,550);SET(A,1)"));
    EXPECT_TRUE(modules.sent.empty());
    EXPECT_FALSE(scripts->Variables().Contains(QStringLiteral("A")));
    EXPECT_FALSE(journal.lines.last().startsWith(QStringLiteral("Закончили")));

    run(QStringLiteral("SENDCOMMAND(5;550);SENDCOMMAND(0,550);SET(A,1)")); // bad form ignored; id 0 ends
    EXPECT_TRUE(modules.sent.empty());
    EXPECT_FALSE(scripts->Variables().Contains(QStringLiteral("A")));
}

TEST_F(ModuleScriptsTest, AMissingScriptWritesOnlyTheDebugLines)
{
    // Script 42 was never set: with debug on, only the start and end lines are written, each with
    // empty script text.
    scripts->RunScript(42);
    EXPECT_EQ(journal.lines,
              (QStringList{QStringLiteral("Отрабатываем скрипт: "), QStringLiteral("Закончили отработку скрипта: ")}));
    // With debug off, the same run writes nothing at all.
    settings.values.debug = 0;
    journal.lines.clear();
    scripts->RunScript(42);
    EXPECT_TRUE(journal.lines.isEmpty());
}

TEST_F(ModuleScriptsTest, ShortUnknownAndStrayAnswersChangeNothing)
{
    // Only 3 of SUM's 4 bytes are present: 16 payload bytes, one short of 17.
    const common::ModulePacket shortAnswer = packetOf(551, text(QStringLiteral("1"), 13) + QByteArray(3, '\0'));
    // 651 is neither the success code nor the failure code of the wait below.
    const common::ModulePacket unknown = packetOf(651, int32(1));
    const common::ModulePacket good = packetOf(551, text(QStringLiteral("77"), 13) + int32(9));
    // Without a wait nothing is taken.
    (void)scripts->OnModuleAnswer(good.data(), good.length());
    EXPECT_FALSE(scripts->Variables().Contains(QStringLiteral("SUM")));

    std::vector<QString> seen;
    // The wait only takes answers from the module last sent to, so 550 goes to module 5 first.
    ASSERT_TRUE(scripts->SendModuleCommand(kSubscribers, 550));
    ui.onShow = [&](AccessProgressWait& wait) {
        (void)scripts->OnModuleAnswer(shortAnswer.data(), shortAnswer.length());
        (void)scripts->OnModuleAnswer(unknown.data(), unknown.length());
        // Neither the short answer nor the unknown one set ACCOUNT.
        seen.push_back(scripts->Variable(QStringLiteral("ACCOUNT")));
        EXPECT_FALSE(wait.Finished());
        (void)scripts->OnModuleAnswer(good.data(), good.length());
    };
    EXPECT_TRUE(scripts->ShowAccessProgress(QStringLiteral("W"), 3, 551, 552, QString()));
    EXPECT_EQ(seen, std::vector<QString>{QString()});
    // Only the full answer was read, and it ended the wait with success.
    EXPECT_EQ(scripts->Variable(QStringLiteral("ACCOUNT")), QStringLiteral("77"));
}

TEST_F(ModuleScriptsTest, ANestedProgressTakesOverTheOlderWait)
{
    int shown = 0;
    bool innerResult = false;
    ui.onShow = [&](AccessProgressWait&) {
        if (++shown == 1) {
            // The first onShow opens an inner wait. The inner wait's own onShow, the second call,
            // delivers the success answer, which the inner wait takes.
            innerResult = scripts->ShowAccessProgress(QStringLiteral("inner"), 3, 551, 552, QString());
        } else {
            const common::ModulePacket answer = packetOf(551, text(QStringLiteral("1"), 13) + int32(5));
            (void)scripts->OnModuleAnswer(answer.data(), answer.length());
        }
    };
    ASSERT_TRUE(scripts->SendModuleCommand(kSubscribers, 550));
    // The outer wait, taken over by the inner one, returns false.
    EXPECT_FALSE(scripts->ShowAccessProgress(QStringLiteral("outer"), 3, 551, 552, QStringLiteral("x")));
    EXPECT_TRUE(innerResult);
    // The outer view was ended when the inner wait took over.
    EXPECT_TRUE(ui.views[0]->ended);
    EXPECT_TRUE(ui.messages.isEmpty()); // the older one ended with Abort
    EXPECT_EQ(scripts->AccessProgressForm(), nullptr);
}

TEST_F(ModuleScriptsTest, SubscriberCardIsJournalledFilledAndEndsTheWait)
{
    // 13 + 16 + 60 + 512 + 255 = 856 bytes come before the vendor slots.
    QByteArray payload = text(QStringLiteral("000123"), 13) + text(QStringLiteral("3452001122"), 16)
        + text(QStringLiteral("Население"), 60) + QByteArray(512 + 255, '\0');
    // Five 60-byte vendor slots, each a 4-byte id, a 32-byte name and three doubles. Only the
    // first is filled, so 20 + 856 + 300 = 1176.
    for (int i = 0; i < 5; ++i) {
        QByteArray vendor = int32(i == 0 ? 11 : 0) + text(i == 0 ? QStringLiteral("Водоканал") : QString(), 32);
        const double amounts[3] = {i == 0 ? -120.5 : 0.0, i == 0 ? 100.0 : 0.0, i == 0 ? 1.25 : 0.0};
        vendor.append(reinterpret_cast<const char*>(amounts), sizeof amounts);
        payload += vendor;
    }
    const common::ModulePacket answer = packetOf(553, payload);
    ASSERT_EQ(answer.length(), 1176);
    settings.values.debug = 0; // written all the same
    ASSERT_TRUE(scripts->SendModuleCommand(kSubscribers, 550));
    ui.onShow = [&](AccessProgressWait&) { (void)scripts->OnModuleAnswer(answer.data(), answer.length()); };
    // Waits for 553 with 653 as the failure code, so the card answer counts as success.
    EXPECT_TRUE(scripts->ShowAccessProgress(QStringLiteral("W"), 1, 553, 653, QString()));
    EXPECT_EQ(card->fills, 1);
    ASSERT_EQ(journal.lines.size(), 3);
    EXPECT_EQ(journal.lines[0], QStringLiteral("Уря!!! AAS_RETURN_CODE_BARCODE_OK"));
    EXPECT_EQ(journal.lines[1], QStringLiteral("\nЛицевой счет:000123\nНомер телефона: 3452001122\nТип клиента: Население"));
    // Every slot is listed, empty ones too, with each double written as it was.
    EXPECT_TRUE(journal.lines[2].startsWith(
        QStringLiteral("\nVendors \n id=11 name=Водоканал saldo-120.5 pays100 feni1.25\n id=0 name= saldo0")));

    // A short card is journalled with zeros and still handed to the card.
    journal.lines.clear();
    ui.onShow = [&](AccessProgressWait&) { (void)scripts->OnModuleAnswer(answer.data(), 40); };
    // 553 is not this wait's success code, so the call returns false, yet the 40 bytes given still
    // fill the card and are journalled in three lines.
    EXPECT_FALSE(scripts->ShowAccessProgress(QStringLiteral("W"), 1, 551, 552, QString()));
    EXPECT_EQ(card->fills, 2);
    EXPECT_EQ(card->length, 40);
    EXPECT_EQ(journal.lines.size(), 3);
}

// Only the module asked answers, and only while its wait is open: an answer or a
// card from another module, or from any while nothing waits, fills nothing,
// ends nothing and is journalled.
TEST_F(ModuleScriptsTest, AnswersComeOnlyFromTheModuleAskedWhileItsWaitIsOpen)
{
    settings.values.debug = 0;
    // Module 8 counts as connected, so its answer gets as far as the check on which module was
    // asked.
    modules.connected.insert(8);
    // 13 + 1143 payload bytes plus the 20-byte header give a card of full length.
    common::ModulePacket cardAnswer = packetOf(553, text(QStringLiteral("000123"), 13) + QByteArray(1176 - 33, '\0'));
    common::ModulePacket sum = packetOf(551, text(QStringLiteral("77"), 13) + int32(9));
    common::ModulePacket foreignSum = sum;
    // The same bytes, except that the source word now names module 8.
    foreignSum.setWord(common::hubpacket::kSourceOffset, 8);

    // The reason is the hub's to write, through its limit on what a peer causes.
    QStringList dropped;
    dropped << scripts->OnModuleAnswer(cardAnswer.data(), cardAnswer.length()); // nothing was asked
    ASSERT_TRUE(scripts->SendModuleCommand(kSubscribers, 550));
    // After a send but before any wait opens, the card is still dropped, with the same reason.
    dropped << scripts->OnModuleAnswer(cardAnswer.data(), cardAnswer.length()); // asked, but no wait is open
    EXPECT_EQ(card->fills, 0);
    EXPECT_EQ(dropped,
              (QStringList{QStringLiteral("Ответ 553 модуля с ID=5 отброшен: ответа никто не ждёт"),
                           QStringLiteral("Ответ 553 модуля с ID=5 отброшен: ответа никто не ждёт")}));
    // With debug off, neither dropped card adds a line to the script journal.
    EXPECT_TRUE(journal.lines.isEmpty());
    dropped.clear();

    ui.onShow = [&](AccessProgressWait& wait) {
        // The foreign answer neither ends the wait nor sets SUM.
        dropped << scripts->OnModuleAnswer(foreignSum.data(), foreignSum.length());
        EXPECT_FALSE(wait.Finished());
        EXPECT_FALSE(scripts->Variables().Contains(QStringLiteral("SUM")));
        dropped << scripts->OnModuleAnswer(sum.data(), sum.length());
    };
    EXPECT_TRUE(scripts->ShowAccessProgress(QStringLiteral("W"), 3, 551, 552, QString()));
    EXPECT_EQ(scripts->Variable(QStringLiteral("SUM")), QStringLiteral("9"));
    // An answer that is taken gives an empty reason.
    EXPECT_EQ(dropped, (QStringList{QStringLiteral("Ответ 551 модуля с ID=8 отброшен: ждём ответа модуля с ID=5"), QString()}));
}

} // namespace
