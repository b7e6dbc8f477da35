/*
 * Drives VumoEngine one Timer_1secTimer call at a time and checks what each tick leaves behind:
 * when the outgoing scan runs, how the header counters are formatted, how the automatic call is
 * paced, the no-link sound, the tray picture, dial-up, the held scan's queue count and the
 * perforator state. Each test gets an engine from start() with settings text, then sets the fake
 * clock, channel, window and status fields directly between ticks. Looped cases reset m_engine
 * before m_journal, because the engine keeps a reference to the journal it was built with.
 */
#include "link/shell/engine/tests/enginefixture.h"

#include "link/channel/queuesettle.h"

using namespace vorlink;
using enginetest::VumoEngineTest;

namespace {

// The call exactly as the fake channel records it: the text encoded in cp866.
const QByteArray kZZ = testsupport::cp866(QStringLiteral("|ЗЗ "));

// Counts only sent entries equal to the whole call, so the result is the number of calls put on
// the line.
qsizetype zzCount(const QList<QByteArray>& sent)
{
    return std::count(sent.begin(), sent.end(), kZZ);
}

TEST_F(VumoEngineTest, ScanWaitsForTheNightHoldAndUnansweredSignals)
{
    // Each case: the office time of a tick, what is set before it, and whether
    // that tick scans (the scan restarts the countdown from [PATH] timeout).
    struct Step {
        QDateTime pc;
        std::function<void(VumoEngine&)> before;
        bool scans;
    };
    // Every step falls in 2025, so month and day alone pick the office day, as in "0409".
    const auto at = [](int month, int day, int h, int m) { return QDateTime(QDate(2025, month, day), QTime(h, m)); };
    // Returns a setup step that forces the countdown, so the tick that follows is due to scan
    // unless something holds it.
    const auto countdown = [](int seconds) { return [seconds](VumoEngine& e) { e.SetScanCountdown(seconds); }; };
    // A non-zero SignalAge stands for a signal still waiting for its answer.
    const auto signal = [](int age) { return [age](VumoEngine& e) { e.status().SignalAge = age; }; };
    const struct {
        const char* name;
        const char* ini;
        std::vector<Step> steps;
        QString day;
    } cases[] = {
        {"hold from 23:56 to 00:06, counters restart at 00:07",
         "",
         {{at(4, 8, 23, 55), countdown(0), true},
          {at(4, 8, 23, 56), countdown(0), false},
          {at(4, 9, 0, 0), {}, false},
          {at(4, 9, 0, 6), {}, false},
          {at(4, 9, 0, 7), {}, true}},
         "0409"},
        {"day change seen at 09:00 scans on", "", {{at(4, 9, 9, 0), countdown(0), true}}, "0409"},
        {"office time two hours behind stays on the day before",
         "[OTHER]\nCorrectTimeTZ=2\n",
         {{at(4, 9, 1, 30), countdown(0), true}},
         "0408"},
        {"an unanswered signal holds the scan until answered",
         "",
         {{at(4, 8, 11, 0), [](VumoEngine& e) { e.SetScanCountdown(0), e.status().SignalAge = 1; }, false},
          {at(4, 8, 11, 0), {}, false},
          {at(4, 8, 11, 0), signal(0), true}},
         "0408"},
        {"703 at countdown 25 scans on the second tick",
         "",
         {{at(4, 8, 11, 0),
           [](VumoEngine& e) { e.SetScanCountdown(25), e.OnHubPacket(QByteArray("\x07\0\0\0\x01\0\0\0\xBF\x02\0\0", 12)); },
           false},
          {at(4, 8, 11, 0), {}, true}},
         "0408"},
    };
    // Case 1 runs the night hold: 23:55 scans, 23:56 is held because "2356" > "2355", 00:00 and
    // 00:06 stay held, and 00:07 scans because "0007" > "0006".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock is set to the stored MMDD day before start(), so the start keeps that working
        // day and its counters.
        m_clock.set(QDateTime(QDate(2025, 4, 8), QTime(10, 0)));
        VumoEngine& engine = start(QByteArray("[STATUS]\nMMDD=0408\nNumberInput=5\n[PATH]\ntimeout=30\n") + c.ini);
        m_channel->connected = true;
        int stepNumber = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(stepNumber++);
            m_clock.set(step.pc);
            if (step.before)
                step.before(engine);
            // The before step runs first, so the tick sees the countdown and signal state the case
            // asks for.
            engine.Timer_1secTimer();
            // In the hub-packet case the packet cuts the countdown from 25 to 1, so the first tick
            // does not scan and the second one does.
            EXPECT_EQ(engine.ScanCountdown() == 30, step.scans);
        }
        // The working day comes from office time, not the PC time: CorrectTimeTZ=2 turns 01:30 on
        // 9 April into 8 April.
        EXPECT_EQ(engine.status().workingDay, c.day);
        m_engine.reset();
        m_journal.reset();
    }
}

// The header's six counters are written every second but rarely move: a text
// is formatted again only when its value changed (the window gets the same text
// otherwise, not an equal one made again).
TEST_F(VumoEngineTest, TheTickFormatsACounterOnlyWhenItChanges)
{
    // NumberInput=5 gives the first tick a counter that is not zero.
    VumoEngine& engine = start("[STATUS]\nMMDD=0408\nNumberInput=5\n");
    engine.Timer_1secTimer();
    const auto texts = [](const TickDisplays& d) {
        return std::array<QString, kTickCounters>{d.rxBytes, d.txBytes, d.centreIn, d.centreOut, d.numberInput, d.numberOutput};
    };
    const auto before = texts(m_window.displays);
    // Byte counters are shown as eight uppercase hex digits and telegram counters as three decimal
    // digits.
    EXPECT_EQ(before, (std::array<QString, kTickCounters>{"00000000", "00000000", "000", "000", "005", "000"}));
    engine.status().RxBytes = 0x3A;
    engine.status().NumberOutput = 12;
    engine.Timer_1secTimer();
    const auto after = texts(m_window.displays);
    // 0x3A becomes "0000003A" and 12 becomes "012".
    EXPECT_EQ(after, (std::array<QString, kTickCounters>{"0000003A", "00000000", "000", "000", "005", "012"}));
    // isSharedWith is true only when both strings use the same buffer, so the four untouched
    // counters were not formatted again.
    for (const size_t unchanged : {1, 2, 3, 4})
        EXPECT_TRUE(after[unchanged].isSharedWith(before[unchanged])) << unchanged;
    // On a tick where nothing changed, all six texts must still share their buffers.
    engine.Timer_1secTimer();
    const auto again = texts(m_window.displays);
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_TRUE(again[i].isSharedWith(after[i])) << i;
}

TEST_F(VumoEngineTest, AutomaticZZPacing)
{
    const struct {
        int state;
        bool automatic;
        // Once SignalAge goes above this value, the loop below answers by setting it back to 0.
        int answeredAfter; // 0: the centre never answers
        qsizetype inHundredTicks;
    } cases[] = {
        {0, true, 1, 10},                  // answered at once: every tenth tick
        {2, true, 1, 10}, {1, true, 1, 0}, // an open line needs no call
        {0, false, 1, 0},                  // manual mode calls nothing
        {0, true, 0, 2},                   // unanswered: repeated only after a minute
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " automatic " << c.automatic << " answer " << c.answeredAfter);
        VumoEngine& engine = start(c.automatic ? "[STATUS]\nAutomatic=1\n[PATH]\ntimeout=0\n"
                                               : "[STATUS]\nAutomatic=0\n[OTHER]\nStartAutomateMode=0\n[PATH]\ntimeout=0\n");
        m_channel->connected = true;
        engine.status().ChannelState = c.state;
        for (int tick = 0; tick < 100; ++tick) {
            engine.Timer_1secTimer();
            // This stands in for the centre's answer, coming one tick after the call raised
            // SignalAge.
            if (c.answeredAfter != 0 && engine.status().SignalAge > c.answeredAfter)
                engine.status().SignalAge = 0;
        }
        EXPECT_EQ(zzCount(m_channel->sent), c.inHundredTicks);
        m_engine.reset();
        m_journal.reset();
    }
}

TEST_F(VumoEngineTest, ZZCountdownAndIdleCall)
{
    VumoEngine& engine = start("[STATUS]\nAutomatic=1\n[PATH]\ntimeout=0\n[SERVER]\nOnIdleSendKG0=1\nIdleSendKGTimeOut=1\n");
    m_channel->connected = true;
    engine.status().ChannelState = 1;
    // With ZZCountdown=3, ticks 1 and 2 only count down and tick 3 sends the call.
    engine.status().ZZCountdown = 3;
    engine.Timer_1secTimer();
    engine.Timer_1secTimer();
    EXPECT_EQ(zzCount(m_channel->sent), 0);
    engine.Timer_1secTimer();
    EXPECT_EQ(zzCount(m_channel->sent), 1);

    // The idle call comes after five minutes without anything queued for the line.
    m_channel->sent.clear();
    // Both are cleared so the idle period is counted from this tick and no earlier signal holds
    // the call.
    engine.status().SignalAge = 0;
    engine.status().IdleSeconds = 0;
    for (int tick = 0; tick < 300; ++tick)
        engine.Timer_1secTimer();
    // 300 idle ticks are not enough; the call comes on tick 301 and IdleSeconds goes back to 0.
    EXPECT_EQ(zzCount(m_channel->sent), 0);
    engine.Timer_1secTimer();
    EXPECT_EQ(zzCount(m_channel->sent), 1);
    EXPECT_EQ(engine.status().IdleSeconds, 0);
    // The fake channel's idleSeconds rises on each connected tick: 3 in the first part plus 301
    // here gives 304.
    EXPECT_EQ(m_channel->idleSeconds, 304); // every connected tick
}

TEST_F(VumoEngineTest, ReceiptWaitRunsOutAndDisconnectDropsTheState)
{
    VumoEngine& engine = start("[PATH]\ntimeout=0\n");
    m_channel->connected = true;
    // ReceiptWait goes down by one on each connected tick: 2, then 1, then 0.
    engine.line().SetReceiptWait(2);
    engine.Timer_1secTimer();
    EXPECT_EQ(engine.line().ReceiptWait(), 1);
    engine.Timer_1secTimer();
    EXPECT_EQ(engine.line().ReceiptWait(), 0);

    engine.status().ChannelState = 1;
    // A tick that finds the channel disconnected puts ChannelState back to 0 and shows the
    // matching state text.
    m_channel->connected = false;
    m_window.calls.clear();
    engine.Timer_1secTimer();
    EXPECT_EQ(engine.status().ChannelState, 0);
    EXPECT_TRUE(m_window.calls.contains(QStringLiteral("state БА")));
}

TEST_F(VumoEngineTest, NoLinkSound)
{
    const struct {
        int type;
        int seconds;
        QStringList sound;
        bool buttonShown;
    } cases[] = {
        {0, 30, {}, false},
        {1, 9, {"beep", "beep", "beep"}, false},
        {2, 10, {"play alarm.wav 0"}, true},
        {2, 60, {"play alarm.wav 0"}, false},
        {3, 60, {"play alarm.wav 1"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " for " << c.seconds);
        m_soundCalls.clear();
        VumoEngine& engine = start(QByteArray("[SOUND]\nNC_Type=") + QByteArray::number(c.type) + "\n");
        // The channel is never connected in this loop, so each tick counts toward the no-link
        // alarm set by NC_Type.
        for (int tick = 0; tick < c.seconds; ++tick)
            engine.Timer_1secTimer();
        EXPECT_EQ(m_soundCalls, c.sound);
        EXPECT_EQ(m_window.stopSoundShown, c.buttonShown);

        // The link back stops a playing sound and resets the count.
        m_channel->connected = true;
        engine.Timer_1secTimer();
        EXPECT_EQ(m_soundCalls.contains("stop sound"), c.type >= 2);
        EXPECT_FALSE(m_window.stopSoundShown);
        EXPECT_EQ(engine.status().NoLinkAlarmCounter, 0);
        m_engine.reset();
        m_journal.reset();
    }
}

TEST_F(VumoEngineTest, TrayIndexFollowsTheChannel)
{
    VumoEngine& engine = start("[STATUS]\nAutomatic=1\n[PATH]\ntimeout=0\n");
    // With no connection the tray shows index 10 and the keep-alive text stays empty.
    engine.Timer_1secTimer();
    EXPECT_EQ(m_window.tray, 10);
    EXPECT_EQ(m_window.keepAlive, QString());

    m_channel->connected = true;
    const struct {
        int state;
        int index;
    } states[] = {{1, 8}, {2, 5}, {3, 7}, {4, 6}, {5, 0}, {0, 0}};
    for (const auto& s : states) {
        engine.status().ChannelState = s.state;
        engine.Timer_1secTimer();
        EXPECT_EQ(m_window.tray, s.index) << "state " << s.state;
    }

    // Line activity animates through the five frames, then shows the state again.
    engine.status().ChannelState = 1;
    engine.Timer_1secTimer();
    // Setting activityCount makes the next three ticks show animation frames, and the last one
    // shows state 1 (index 8) again.
    engine.status().activityCount = 3;
    QList<int> frames;
    for (int tick = 0; tick < 3; ++tick) {
        engine.Timer_1secTimer();
        frames << m_window.tray;
    }
    EXPECT_EQ(frames, (QList<int>{4, 0, 8}));
    EXPECT_EQ(engine.status().activityCount, 0);

    const struct {
        int seconds;
        QString shown;
    } keepAlive[] = {{0, ""}, {-1, ""}, {3, "3"}, {4, "*"}};
    for (const auto& k : keepAlive) {
        m_channel->keepAlive = k.seconds;
        engine.Timer_1secTimer();
        EXPECT_EQ(m_window.keepAlive, k.shown);
    }
}

TEST_F(VumoEngineTest, DialUpTimetable)
{
    // The timetable lists 08:00 and 12:30, and DisconnectDelay=2 sets how many ticks pass before
    // the link is withdrawn.
    VumoEngine& engine = start("[VPN]\nUse=1\nUseTimeTable=1\nTimeTable=08:00,12:30\nDisconnectDelay=2\n[PATH]\ntimeout=0\n");
    m_threadCalls.clear();
    // Inside a listed minute the connection is asked for.
    m_clock.set(QDateTime(QDate(2025, 4, 8), QTime(12, 30)));
    engine.Timer_1secTimer();
    EXPECT_EQ(m_threadCalls, QStringList{"online 1"});
    // A second tick in the same listed minute must not ask again.
    engine.Timer_1secTimer();
    EXPECT_EQ(m_threadCalls.size(), 1);

    // Outside its times, with nothing queued, the countdown withdraws it.
    m_clock.set(QDateTime(QDate(2025, 4, 8), QTime(12, 31)));
    // At 12:31, outside the timetable and with nothing queued, the countdown of 2 ends on the
    // second tick with "online 0".
    engine.status().DisconnectCountdown = 2;
    engine.Timer_1secTimer();
    EXPECT_EQ(m_threadCalls.size(), 1);
    engine.Timer_1secTimer();
    EXPECT_EQ(m_threadCalls.last(), "online 0");

    // A queued file asks for it again.
    engine.status().OutCount = 1;
    engine.Timer_1secTimer();
    EXPECT_EQ(m_threadCalls.last(), "online 1");
}

// While the scan is held the header still counts the queue, as often as the
// scan would run, not every second.
TEST_F(VumoEngineTest, AHeldScanCountsTheQueueAtTheScanInterval)
{
    VumoEngine& engine = start("[PATH]\ntimeout=3\n");
    m_channel->connected = true;
    ASSERT_TRUE(m_dir.write("out/0408q001", "ТЕКСТ"));
    engine.SetScanCountdown(0);
    // The held scan still counts the queue: one file after the first tick.
    engine.status().SignalAge = 1; // a signal awaits its answer
    engine.Timer_1secTimer();
    EXPECT_EQ(engine.status().OutCount, 1);
    ASSERT_TRUE(m_dir.write("out/0408u001", "ТЕКСТ"));
    // The file written after the count is not seen for three ticks; the fourth tick, three seconds
    // after the last count, finds 2.
    for (int i = 0; i < 3; ++i) {
        engine.Timer_1secTimer();
        EXPECT_EQ(engine.status().OutCount, 1) << i;
    }
    engine.Timer_1secTimer();
    EXPECT_EQ(engine.status().OutCount, 2);
}

// A queued file that has not settled yet brings the next scan forward to the
// moment it will have, instead of the scan interval; once it has, the interval
// holds again.
TEST_F(VumoEngineTest, AQueuedFileStillSettlingIsScannedAgainOnceItHasSettled)
{
    VumoEngine& engine = start("[PATH]\ntimeout=300\n");
    m_channel->connected = true;
    m_clock.set(QDateTime(QDate(2025, 4, 8), QTime(10, 0)));
    ASSERT_TRUE(m_dir.write("out/0408q001", "ТЕКСТ"));
    engine.SetScanCountdown(0);
    engine.Timer_1secTimer();
    // The newly written file has not settled yet, so the countdown is set to kSettleSeconds
    // instead of the 300-second interval.
    EXPECT_EQ(engine.ScanCountdown(), vorlink::QueueSettle::kSettleSeconds);
    EXPECT_EQ(engine.status().OutCount, 1);
    m_clock.advance(qint64(vorlink::QueueSettle::kSettleSeconds) * 1000);
    // The clock moves past the settle time and SignalAge is cleared, so the second scan is not
    // held and sees a settled file.
    engine.status().SignalAge = 0;
    engine.SetScanCountdown(0);
    engine.Timer_1secTimer();
    EXPECT_EQ(engine.ScanCountdown(), 300);
}

TEST_F(VumoEngineTest, ModeLabelKeepsManualModeWhileRouting)
{
    VumoEngine& engine = start("[STATUS]\nAutomatic=1\n");
    // While RouteActive is set, a click on the mode label leaves automatic mode on; once it is
    // cleared, the click switches to manual.
    engine.status().RouteActive = 1;
    engine.Label_ModeClick();
    EXPECT_TRUE(engine.status().AutomaticMode);
    engine.status().RouteActive = 0;
    engine.Label_ModeClick();
    EXPECT_FALSE(engine.status().AutomaticMode);
}

TEST_F(VumoEngineTest, PerforatorStatusLightsTheLabelAndTheButtons)
{
    const struct {
        const char* name;
        bool open;
        bool active;
        bool noBlock;
        PerforatorLight light;
        bool buttons;
        QString entry;
    } cases[] = {
        {"closed", false, false, false, PerforatorLight::Off, false, "PRF: COM4 ОШИБКА ОТКРЫТИЯ."},
        // NoBlock opens the port only to punch: its buttons stay.
        {"released", false, false, true, PerforatorLight::Released, true, "PRF: COM4 ОШИБКА ОТКРЫТИЯ."},
        {"open, silent", true, false, false, PerforatorLight::Off, false, ""},
        {"active", true, true, false, PerforatorLight::Active, true, "PRF: COM4 ОШИБКА ОТКРЫТИЯ. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_window.calls.clear();
        VumoEngine& engine = start(QByteArray("[PERFORATOR]\nEnable=1\nCOM=COM4\nNoBlock=") + (c.noBlock ? "1" : "0") + "\n");
        m_perforator->open = c.open;
        m_perforator->active = c.active;
        m_perforator->status = QStringLiteral("PRF: COM4 ОШИБКА ОТКРЫТИЯ.");
        // The journal line count is taken before the call so the silent case can show that nothing
        // was added.
        const qsizetype lines = m_journal->CurrentLines().size();
        engine.OnPerforatorStatus();
        EXPECT_EQ(m_window.light, c.light);
        EXPECT_EQ(m_window.calls.last(), QStringLiteral("prf buttons %1").arg(c.buttons));
        // Without a journal view the silent port's state is not journalled.
        if (c.entry.isEmpty())
            EXPECT_EQ(m_journal->CurrentLines().size(), lines);
        else
            EXPECT_TRUE(m_journal->CurrentLines().join().contains(testsupport::cp866(c.entry)));
        m_engine.reset();
        m_journal.reset();
        QDir(m_dir.filePath(QStringLiteral("prt"))).removeRecursively(); // the next case's journal starts empty
    }
}

} // namespace
