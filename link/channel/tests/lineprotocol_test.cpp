/*
 * Tests the sending side of LineProtocol on the LineTest fixture, which holds the shared status,
 * config, journal, fake channel and UI record. The fake channel keeps everything written in `sent`
 * and the not-yet-sent rest in `buffer`. A queued telegram is framed and journalled by
 * SendQueuedTelegram, but counted only when OnLineSent reports the last piece. The file also
 * covers service signals, typed characters, a drop during transmission and folder checks that stop
 * the line.
 */
#include "linefixture.h"

#include <functional>
#include <utility>

using namespace vorlink;
using namespace linetest;

namespace {

using SendingTest = LineTest;

TEST_F(SendingTest, NumberedTelegramIsFramedAndCountedOnceItHasLeft)
{
    // Starting at 999 shows the wrap: the header carries 000 and, once the whole frame has left,
    // NumberOutput is 0.
    m_status.NumberOutput = 999;
    m_status.SendingFile = QStringLiteral("1213q001.");
    m_status.QueuedText = cp866(QStringLiteral("ТЕКСТ [ {}"));
    m_line->SendQueuedTelegram();
    // CR LF "ЗЦЗЦ 000 " ... CR LF "НННН  " CR LF; "[" reads 1000, the header 000.
    const QByteArray expected = "\r\n\x87\x96\x87\x96 000 \x92\x85\x8A\x91\x92 1000 13/121200\r\n\x8D\x8D\x8D\x8D  \r\n";
    EXPECT_EQ(m_channel->sent, expected);
    EXPECT_TRUE(journalHas(QStringLiteral("ОТПРАВКА ТЛГ ") + path(QStringLiteral("out/1213q001."))));
    EXPECT_EQ(m_journal.PendingText(), expected);

    // A piece with more to come moves nothing.
    m_line->OnLineSent(expected.left(10));
    EXPECT_EQ(m_status.NumberOutput, 999);
    // Clearing the channel's buffer before the last piece is reported is what lets this report
    // count the telegram; the first piece came with data still waiting and counted nothing.
    m_channel->buffer.clear();
    m_line->OnLineSent(expected.mid(10));
    EXPECT_EQ(m_status.NumberOutput, 0);
    EXPECT_TRUE(m_status.QueuedText.isEmpty());
    EXPECT_EQ(m_status.SendingFile, QStringLiteral("1213q001.")); // until the centre counts it
    EXPECT_EQ(m_status.ZZCountdown, 4);
    // TxBytes ends at the frame's full length, 10 bytes plus the rest.
    EXPECT_EQ(m_status.TxBytes, expected.size());
    EXPECT_TRUE(journalHas(QStringLiteral("ТЛГ ПЕРЕДАНА В ЛИНИЮ ")));
    const QByteArray ini = fileBytes(QStringLiteral("vorlink.ini"));
    EXPECT_TRUE(ini.contains("NumberOutput=0\r\n") && ini.contains("MMDD=1213\r\n")) << ini.toStdString();

    // Another piece without a telegram in flight moves nothing either.
    m_line->OnLineSent("X");
    EXPECT_EQ(m_status.NumberOutput, 0);
}

TEST_F(SendingTest, ServiceToServiceMessageHasNoNumber)
{
    // ZZTimeOut 0 matters only in the second half, where the "ЗЗ" call must follow the numbered
    // telegram at once.
    m_config.ZZTimeOut = 0;
    m_status.NumberOutput = 4;
    m_status.QueuedText = cp866(QStringLiteral("ССС ПРОВЕРКА"));
    m_line->SendQueuedTelegram();
    EXPECT_EQ(m_channel->sent, "\r\n" + cp866(QStringLiteral("ЗЦЗЦ ССС ПРОВЕРКА\r\nНННН  \r\n")));
    EXPECT_TRUE(m_status.QueuedText.isEmpty());
    m_channel->buffer.clear();
    m_line->OnLineSent(m_channel->sent);
    EXPECT_EQ(m_status.NumberOutput, 4);

    // With ZZTimeOut 0 the call goes out as soon as a numbered telegram has left.
    m_channel->sent.clear();
    m_status.QueuedText = cp866(QStringLiteral("Т"));
    m_line->SendQueuedTelegram();
    m_channel->buffer.clear();
    m_line->OnLineSent(m_channel->sent);
    EXPECT_TRUE(m_channel->sent.endsWith(cp866(QStringLiteral("|ЗЗ "))));
    // SignalAge 1 matches the "ЗЗ" row (kind 0) in ServiceSignals.
    EXPECT_EQ(m_status.SignalAge, 1);
}

TEST_F(SendingTest, ServiceSignals)
{
    // NumberInput 7 is what kind 1 reports as "ВАШ 007=007".
    m_status.NumberInput = 7;
    // Each row gives a signal kind, the bytes it must send and the SignalAge it leaves.
    const struct {
        int kind;
        QString text;
        int age;
    } cases[] = {
        {0, QStringLiteral("|ЗЗ "), 1},
        {1, QStringLiteral("|ЗЦЗЦ КС ВАШ 007=007 НННН  "), 1},
        {2, QStringLiteral("|ЗЦЗЦ КС СТОП НННН  "), 1},
        {3, QString(), 0},
        {4, QString(), 0},
        {5, QStringLiteral("|ЗЦЗЦ КС ТЕКСТ НННН  "), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        m_channel->sent.clear();
        m_status.SignalAge = 0;
        // IdleSeconds starts at 9 so each case shows whether the signal reset it: only kinds that
        // send text drop it to 0, while kinds 3 and 4 send nothing and leave 9.
        m_status.IdleSeconds = 9;
        m_line->SendServiceSignal(c.kind);
        EXPECT_EQ(m_channel->sent, cp866(c.text));
        EXPECT_EQ(m_status.SignalAge, c.age);
        EXPECT_EQ(m_status.IdleSeconds, c.text.isEmpty() ? 9 : 0);
    }
}

TEST_F(SendingTest, TypedCharactersReachTheLineOnlyInManualMode)
{
    // With the fixture's automatic mode on, the typed character is dropped.
    m_line->SendTypedCharacter(u'а', false);
    EXPECT_TRUE(m_channel->sent.isEmpty());
    m_status.AutomaticMode = false;
    m_line->SendTypedCharacter(u'а', false);
    m_line->SendTypedCharacter(u'\r', false);
    m_line->SendTypedCharacter(u'\r', true);
    m_line->SendTypedCharacter(u'>', false);
    m_line->SendTypedCharacter(u'<', false);
    EXPECT_EQ(m_channel->sent, QByteArray("\x80\r\n\r\r\n"));
}

// Part of the telegram may have reached the centre: it is neither queued again
// nor forgotten, and the centre's counters at the next connection decide.
TEST_F(SendingTest, DisconnectLeavesTheTelegramInTransmissionToTheCentresCount)
{
    // The dotted marker in the out folder holds the text in transmission; the drop must leave it
    // byte for byte.
    const QString marker = QStringLiteral("out/.1213q001.line001");
    writeFile(marker, "TEXT");
    m_status.SendingFile = QStringLiteral("1213q001");
    m_status.SendingNumber = 1;
    m_status.QueuedText = cp866(QStringLiteral("ТЕКСТ"));
    // The rest of it still waits for the line.
    m_channel->buffer = cp866(QStringLiteral("КСТ НННН"));
    m_line->OnLineReceive(cp866(QStringLiteral("ЗЦЗЦ 001 ПОЛОВИНА")));
    // The status line counts as a drop only because the channel already reports itself
    // disconnected.
    m_channel->connected = false;
    m_line->OnLineStatus(QStringLiteral("Error TCP Read. Disconnect. ОЖИДАНИЕ 10 сек"));
    EXPECT_TRUE(journalHas(QStringLiteral("Error TCP Read. Disconnect. ОЖИДАНИЕ 10 сек")));
    EXPECT_TRUE(journalHas(QStringLiteral("ОБРЫВ СВЯЗИ ПРИ ПЕРЕДАЧЕ ТЛГ ") + path(marker)));
    EXPECT_TRUE(m_status.QueuedText.isEmpty());
    EXPECT_EQ(m_status.SendingFile, QStringLiteral("1213q001"));
    EXPECT_TRUE(m_status.SendingUnsure);
    EXPECT_FALSE(m_status.AutomaticMode);
    EXPECT_TRUE(m_line->ReceiveBuffer().isEmpty());
    EXPECT_FALSE(m_channel->HasDataToSend());
    EXPECT_EQ(fileBytes(marker), "TEXT");

    // A status while connected is only journalled.
    m_channel->connected = true;
    m_status.AutomaticMode = true;
    m_line->OnLineStatus(QStringLiteral("Connect 127.0.0.1:3333"));
    EXPECT_TRUE(journalHas(QStringLiteral("Connect 127.0.0.1:3333")));
    EXPECT_TRUE(m_status.AutomaticMode);
}

// Folders work cannot go on with: the journal and a box say why, automatic mode
// goes off and an open line is stopped, whichever check refused them.
TEST_F(SendingTest, UnusableFoldersStopTheLine)
{
    // A plain file named "blocked" makes the folder "blocked\sub\" impossible to create.
    writeFile(QStringLiteral("blocked"), "a file where a folder should be");
    const struct {
        const char* name;
        std::function<bool()> check;
        QString told;
    } cases[] = {
        {"a folder that cannot be made",
         [&] {
             // std::exchange sets the bad path only for this check and restores the old one, so
             // the next case sees the fixture's config.
             const QString kept = std::exchange(m_config.pathOut, QStringLiteral("blocked\\sub\\"));
             const bool usable = m_line->CheckFolders();
             m_config.pathOut = kept;
             return usable;
         },
         QStringLiteral(" ДЛЯ СОХРАНЕНИЯ ПЕРЕДАННЫХ ТЛГ")},
        {"queue folders another copy holds",
         [&] { return LineProtocol(m_config, m_status, m_journal, m_settings, m_window, m_services, m_host).CheckFolders(); },
         QStringLiteral(" ЗАНЯТА ДРУГОЙ ЗАПУЩЕННОЙ КОПИЕЙ ПРОГРАММЫ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ChannelState 1 counts as an open line, so the refusal also sends "КС СТОП".
        m_status.ChannelState = 1;
        m_status.AutomaticMode = true;
        m_channel->sent.clear();
        m_ui.lines.clear();
        EXPECT_FALSE(c.check());
        EXPECT_FALSE(m_status.AutomaticMode);
        EXPECT_EQ(m_channel->sent, cp866(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ")));
        // Exactly one UI line: the box telling the operator why.
        ASSERT_EQ(m_ui.lines.size(), 1);
        EXPECT_TRUE(m_ui.lines[0].contains(c.told)) << qPrintable(m_ui.lines[0]);
        EXPECT_TRUE(journalHas(c.told));
    }
    // A line that is not open is not stopped.
    m_status.ChannelState = 0;
    m_channel->sent.clear();
    // The same refusal with the line closed journals and shows its box but sends nothing.
    EXPECT_FALSE(cases[1].check());
    EXPECT_TRUE(m_channel->sent.isEmpty());
}

} // namespace
