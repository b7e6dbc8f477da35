/*
 * Drives VumoEngine through the VumoEngineTest fixture. start() builds an engine on the given
 * settings text in a temporary folder, and the fixture records the window's calls, the calls to
 * the link threads, the bytes sent on the channel, the UI's message lines and a clock the test
 * sets. The tests cover the first tick and the working day, caption and journal width, leaving by
 * menu or close box, session end and the settings file, link set-up, the midnight change, typing
 * in manual mode, and partial files left by killed runs. Table cases drop the engine before its
 * journal, so the next start() builds both again.
 */
#include "link/shell/engine/tests/enginefixture.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>

using namespace vorlink;
using enginetest::VumoEngineTest;

namespace {

TEST_F(VumoEngineTest, FirstTickStartsTheDayAndJournalsTheStart)
{
    // The fixture's clock reads 10:00:00 on day 0408. A saved MMDD of the same day keeps
    // NumberInput 5 and EditNumber 3, and an earlier day clears both at the first tick.
    const struct {
        const char* savedDay;
        int expectedNumberInput;
    } cases[] = {{"0408", 5}, {"0407", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.savedDay);
        VumoEngine& engine = start(QByteArray("[STATUS]\nMMDD=") + c.savedDay
                                   + "\nNumberInput=5\n[OTHER]\nEditNumber=3\n[WINZELK]\nHost=10.0.0.5\nPort=7000\n");
        EXPECT_EQ(engine.status().startStage, StartStage::Running);
        EXPECT_EQ(engine.status().workingDay, "0408");
        EXPECT_EQ(engine.status().NumberInput, c.expectedNumberInput);
        EXPECT_EQ(engine.status().EditNumber, c.expectedNumberInput ? 3 : 0);
        // The hub client is started with the host and port from the [WINZELK] section.
        EXPECT_TRUE(m_threadCalls.contains("hub 10.0.0.5:7000"));

        const QByteArray day = fileBytes(QStringLiteral("prt/0408.prt"));
        // The start line in the day's journal comes right after an empty entry with the same time.
        EXPECT_TRUE(day.contains(entry("10:00:00", QString()) + "\r\n"
                                 + entry("10:00:00", QStringLiteral("ПРОГРАММА ЗАПУЩЕНА. ВЕРСИЯ\u00A0: 1.15.1"))))
            << day.toStdString();
        EXPECT_TRUE(day.contains("\xFF: 1.15.1")); // the no-break space in code page 866
        EXPECT_TRUE(day.contains(entry("10:00:00", QStringLiteral("Запуск WINZELK модуля 10.0.0.5:7000"))));
        // The start-up's mode line stays in startup.prt of the program folder.
        EXPECT_TRUE(fileBytes(QStringLiteral("startup.prt")).contains(testsupport::cp866("РЕЖИМ:АВТОМАТ")));

        m_threadCalls.clear();
        engine.Timer_1secTimer(); // a running program never starts again
        EXPECT_FALSE(m_threadCalls.contains("resume"));
        m_engine.reset();
        m_journal.reset();
    }
}

TEST_F(VumoEngineTest, CreationAppliesTitleWrapAndOperator)
{
    // captioned false means no title call at all, so the window keeps its own caption. Any
    // ProtocolWidth in the settings gives wrap width 69, and no entry gives 0. The operator line
    // appears only with UseList=1 and a current operator from the list.
    const struct {
        const char* name;
        QString title;
        const char* ini;
        bool captioned;
        int wrap;
        bool operatorLine;
    } cases[] = {
        {"defaults", QStringLiteral("Vumo/COM"), "", true, 0, false},
        {"any width wraps at 69", QStringLiteral("Линия 2"), "[OTHER]\nProtocolWidth=5\n", true, 69, false},
        {"empty title keeps the designed caption", QString(), "", false, 0, false},
        {"operator box shown", QStringLiteral("Vumo/COM"), "[OPERATOR]\nUseList=1\nList=Иванов,Петров\nCurrent=Петров\n", true, 0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_window.calls.clear();
        // Removing the settings file lets each case start from its own text alone.
        QFile::remove(iniPath());
        m_title = c.title;
        start(c.ini);
        const QStringList titles = m_window.calls.filter(QStringLiteral("title "));
        // The title is the given title followed by captionSuffix().
        EXPECT_EQ(titles, c.captioned ? QStringList{"title " + c.title + captionSuffix()} : QStringList{});
        EXPECT_EQ(m_journal->WrapWidth(), c.wrap);
        EXPECT_EQ(m_journal->CurrentLines().join().contains(
                      platform::fromUnicode(QStringLiteral("Оператор Петров"), platform::CodePage::Cp866)),
                  c.operatorLine);
        m_engine.reset();
        m_journal.reset();
    }
}

TEST_F(VumoEngineTest, ExitByMenu)
{
    // countdown is the number of ticks until the window is closed. A value of 0 means no exit was
    // started and nothing was journalled.
    struct Case {
        const char* name;
        const char* ini;
        bool answer;
        bool lineOpen;
        int countdown;
        QList<QByteArray> sent;
    };
    // The stop text is compared as code page 866 bytes, the form in which the channel receives it.
    const QByteArray stop = platform::fromUnicode(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  "), platform::CodePage::Cp866);
    const Case cases[] = {
        {"asked and refused", "[OTHER]\nAskOnClose=1\n", false, false, 0, {}},
        {"no link", "[OTHER]\nAskOnClose=0\n", true, false, 1, {}},
        {"open line", "[OTHER]\nAskOnClose=1\n", true, true, kExitCountdownOpenLine, {stop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_window.calls.clear();
        m_window.answerExit = c.answer;
        VumoEngine& engine = start(c.ini);
        m_channel->connected = c.lineOpen;
        engine.status().ChannelState = c.lineOpen ? 1 : 0;
        // Queued text and a file in sending are set so the test can see whether the exit drops
        // them.
        engine.status().QueuedText = "|ТЕКСТ";
        engine.status().SendingFile = QStringLiteral("0408q001.");
        const qsizetype lines = m_journal->CurrentLines().size();

        engine.MenuCloseClick();
        EXPECT_EQ(engine.status().exitCountdown, c.countdown);
        EXPECT_EQ(m_channel->sent, c.sent);
        EXPECT_EQ(engine.status().QueuedText.isEmpty(), c.lineOpen); // dropped only when it was on the line
        if (c.countdown == 0) {
            EXPECT_EQ(m_journal->CurrentLines().size(), lines);
            continue;
        }
        EXPECT_TRUE(m_journal->CurrentLines().join().contains(
            platform::fromUnicode(QStringLiteral("ОПЕРАТОР ЗАВЕРШИЛ РАБОТУ ПРОГРАММЫ "), platform::CodePage::Cp866)));
        // With a countdown of N, N-1 ticks still leave the window open and tick N closes it. For
        // the open line, N is kExitCountdownOpenLine.
        for (int tick = 1; tick < c.countdown; ++tick)
            engine.Timer_1secTimer();
        EXPECT_FALSE(m_window.calls.contains("close"));
        engine.Timer_1secTimer();
        EXPECT_TRUE(m_window.calls.contains("close"));
    }
}

TEST_F(VumoEngineTest, CloseBoxHidesOrEnds)
{
    // With MinimizeOnCloseWindow=1, WMClose(false) does not hide the window. WMClose(true) hides
    // it and starts no countdown. With the setting at 0, the same call starts a one-tick exit.
    VumoEngine& hiding = start("[OTHER]\nMinimizeOnCloseWindow=1\nAskOnClose=0\n");
    hiding.WMClose(false);
    EXPECT_FALSE(m_window.calls.contains("hide"));
    hiding.WMClose(true);
    EXPECT_TRUE(m_window.calls.contains("hide"));
    EXPECT_EQ(hiding.status().exitCountdown, 0);

    m_engine.reset();
    m_journal.reset();
    VumoEngine& ending = start("[OTHER]\nMinimizeOnCloseWindow=0\nAskOnClose=0\n");
    ending.WMClose(true);
    EXPECT_EQ(ending.status().exitCountdown, 1);
}

TEST_F(VumoEngineTest, SessionEndSavesSettingsAndJournalsTheStop)
{
    VumoEngine& engine = start("[STATUS]\nNumberInput=5\nMMDD=0408\n");
    engine.status().NumberOutput = 9;
    // Ending with a signal name ends the window's session, terminates the threads, saves the
    // counters with CRLF line ends, and journals the signal before the stop line.
    engine.WMEndSession(QStringLiteral("SIGTERM"));
    EXPECT_TRUE(m_window.calls.contains("end session"));
    EXPECT_TRUE(m_threadCalls.contains("terminate"));
    EXPECT_TRUE(fileBytes(QStringLiteral("vorlink.ini")).contains("NumberOutput=9\r\n"));
    const QByteArray day = fileBytes(QStringLiteral("prt/0408.prt"));
    const qsizetype shutdown = day.indexOf(entry("10:00:00", QStringLiteral("ЗАВЕРШЕНИЕ ПО СИГНАЛУ SIGTERM")));
    ASSERT_GE(shutdown, 0);
    EXPECT_GT(day.indexOf(entry("10:00:00", QStringLiteral("ПРОГРАММА ОСТАНОВЛЕНА"))), shutdown);

    // The window's own destruction afterwards writes nothing twice.
    const qsizetype lines = m_journal->CurrentLines().size();
    engine.FormDestroy();
    EXPECT_EQ(m_journal->CurrentLines().size(), lines);
}

// vorlink.ini edited by hand while the program runs keeps the edits through the
// end of the session; a key the program changed too keeps the user's value and
// is named in the journal.
TEST_F(VumoEngineTest, SessionEndKeepsHandEditsOfTheSettingsFile)
{
    // Comments after values survive the first write. The test then edits the file behind the
    // engine's back: port and timeout, which the program leaves alone, and Tlg_TimeOut, which the
    // program also changes to 45.
    VumoEngine& engine = start("[SERVER]\nport=16286 ; centre\n[PATH]\ntimeout=10 ; seconds\n[OTHER]\nTlg_TimeOut=30\n");
    EXPECT_EQ(engine.config().serverPort, 16286);
    EXPECT_EQ(engine.config().pathTimeout, 10);
    QByteArray edited = fileBytes(QStringLiteral("vorlink.ini"));
    ASSERT_TRUE(edited.contains("port=16286 ; centre\r\n")) << edited.constData();
    edited.replace("timeout=10 ; seconds", "timeout=25")
        .replace("port=16286 ; centre", "port=16300")
        .replace("Tlg_TimeOut=30", "Tlg_TimeOut=31");
    ASSERT_TRUE(testsupport::writeFile(iniPath(), edited));
    // Both sides changed Tlg_TimeOut, so the file's 31 is kept and the key is named in the
    // journal.
    engine.config().tlgTimeOut = 45;
    engine.WMEndSession(QStringLiteral("SIGTERM"));
    const QByteArray closed = fileBytes(QStringLiteral("vorlink.ini"));
    EXPECT_TRUE(closed.contains("\r\nport=16300\r\n")) << closed.constData();
    EXPECT_TRUE(closed.contains("\r\ntimeout=25\r\n")) << closed.constData();
    EXPECT_TRUE(closed.contains("\r\nTlg_TimeOut=31\r\n")) << closed.constData();
    EXPECT_TRUE(m_journal->CurrentLines().join().contains(
        testsupport::cp866(QStringLiteral("ОСТАВЛЕНЫ КАК В ФАЙЛЕ: [OTHER] Tlg_TimeOut"))));
}

// vorlink.ini saved as UTF-16: the program says so in a box and the journal,
// runs on the defaults, and leaves the file as it was at the end.
TEST_F(VumoEngineTest, AUtf16SettingsFileIsRefusedAndLeftAsItWas)
{
    const QString text = QStringLiteral("[SERVER]\r\nport=16286\r\n");
    // A little-endian byte-order mark followed by the text's UTF-16 code units, which the settings
    // reader must refuse.
    const QByteArray utf16 = "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(testsupport::writeFile(iniPath(), utf16));
    VumoEngine& engine = start({});
    // 3333 is the default port that the links also use when [SERVER] gives none.
    EXPECT_EQ(engine.config().serverPort, 3333);
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("не прочитан: файл сохранен в кодировке UTF-16")))
        << m_ui.lines[0].toStdString();
    engine.WMEndSession(QStringLiteral("SIGTERM"));
    // Comparing in hex makes a mismatch readable. The file must be, byte for byte, what was
    // written.
    EXPECT_EQ(fileBytes(QStringLiteral("vorlink.ini")).toHex(' ').toStdString(), utf16.toHex(' ').toStdString());
}

TEST_F(VumoEngineTest, StopBeforeTheFirstTickStaysInStartupJournal)
{
    // The end comes before any tick, so the journal is still startup.prt and the stop line lands
    // there.
    VumoEngine& engine = start({}, false);
    engine.WMEndSession(QStringLiteral("SIGINT"));
    EXPECT_TRUE(fileBytes(QStringLiteral("prt/startup.prt"))
                    .contains(platform::fromUnicode(QStringLiteral("ПРОГРАММА ОСТАНОВЛЕНА"), platform::CodePage::Cp866)));
    EXPECT_EQ(m_journal->FileName(), QStringLiteral("startup.prt"));
}

TEST_F(VumoEngineTest, SettingsWriteFailureIsReported)
{
    VumoEngine& engine = start({});
    // A folder in place of the file cannot be replaced by a file.
    QDir(m_dir.path()).mkdir(QStringLiteral("vorlink.ini"));
    // A failed write shows in the returned result and in exactly one UI line that names the full
    // path.
    EXPECT_FALSE(engine.WriteSettings().ok());
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Unable to write to ") + m_dir.filePath(QStringLiteral("vorlink.ini"))))
        << m_ui.lines[0].toStdString();
}

// An end asked by a signal waits for no one: a settings write that fails then is
// told in the journal only, never in a box that would hold the end up.
TEST_F(VumoEngineTest, SettingsWriteFailureAtASignalsEndGoesToTheJournalOnly)
{
    VumoEngine& engine = start({});
    QDir(m_dir.path()).mkdir(QStringLiteral("vorlink.ini"));
    // The same failure at a signal's end leaves the UI lines empty. The error appears only in the
    // journal, after the session has ended.
    engine.WMEndSession(QStringLiteral("SIGTERM"));
    EXPECT_TRUE(m_window.calls.contains("end session"));
    EXPECT_EQ(m_ui.lines, QStringList());
    EXPECT_TRUE(m_journal->CurrentLines().join().contains(testsupport::cp866(QStringLiteral("Unable to write to "))));
}

TEST_F(VumoEngineTest, SetUpLinks)
{
    // Each expected list is the ordered calls to the link threads. In these cases baud=2 gives 200
    // and baud=1 gives 50. With no host in [SERVER], tcp falls back to the loopback address on
    // port 3333 with an empty second address. A perforator on the line's own port stays off with
    // its buttons disabled. On a port of its own in NoBlock mode it is started and its buttons are
    // enabled.
    const struct {
        const char* name;
        const char* ini;
        QStringList expected;
        QString buttons;
    } cases[] = {
        {"tcp with dial-up at once",
         "[SERVER]\nhost=10.1.1.1\nport=5000\nhost2=10.1.1.2\nport2=5001\n[VPN]\nUse=1\nName=ckc\n",
         {"vpn 1 ckc 1", "tcp 10.1.1.1:5000 10.1.1.2:5001", "online 1", "resume", "prf off", "resume"},
         "prf buttons 0"},
        {"tcp, dial-up by time table",
         "[VPN]\nUse=1\nUseTimeTable=1\n",
         {"vpn 1 test 1", "tcp 127.0.0.1:3333 :0", "resume", "prf off", "resume"},
         "prf buttons 0"},
        {"serial line",
         "[SERVER]\nTCP=0\nCOM=COM2\nbaud=2\n",
         {"serial COM2 200 1", "resume", "prf off", "resume"},
         "prf buttons 0"},
        {"perforator on the line's port over tcp",
         "[SERVER]\nCOM=COM3\n[PERFORATOR]\nEnable=1\nCOM=COM3\n",
         {"vpn 0 test 1", "tcp 127.0.0.1:3333 :0", "resume", "prf off", "resume"},
         "prf buttons 0"},
        {"perforator on the line's port in serial mode",
         "[SERVER]\nTCP=0\nCOM=COM3\n[PERFORATOR]\nEnable=1\nCOM=COM3\nbaud=1\nNoBlock=1\n",
         {"serial COM3 50 1", "resume", "prf off", "resume"},
         "prf buttons 0"},
        {"perforator on its own port in NoBlock mode",
         "[SERVER]\nTCP=0\nCOM=COM3\n[PERFORATOR]\nEnable=1\nCOM=COM4\nbaud=1\nNoBlock=1\n",
         {"serial COM3 50 1", "resume", "prf COM4 1 1 1", "resume"},
         "prf buttons 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_window.calls.clear();
        // start(..., false) is followed directly by SetUpLinks, so the recorded calls come from
        // the set-up alone.
        start(c.ini, false).SetUpLinks();
        EXPECT_EQ(m_threadCalls, c.expected);
        EXPECT_TRUE(m_window.calls.contains(c.buttons));
        // The line's own port is refused with an error entry.
        EXPECT_EQ(m_journal->CurrentLines().join().contains(testsupport::cp866(QStringLiteral("ЗАНЯТ ЛИНИЕЙ"))),
                  QString::fromLatin1(c.name).contains(QStringLiteral("line's port")));
        m_threadCalls.clear();
        m_engine.reset();
        m_journal.reset();
        QDir(m_dir.filePath(QStringLiteral("prt"))).removeRecursively(); // the next case's journal starts empty
    }
}

TEST_F(VumoEngineTest, ClockKeepsTheWorkingDayAndTheNightHold)
{
    VumoEngine& engine = start("[STATUS]\nMMDD=0408\nNumberInput=5\nNumberOutput=6\n[OTHER]\nEditNumber=4\n");
    // At 23:56, numbering is put on hold.
    m_clock.set(QDateTime(QDate(2025, 4, 8), QTime(23, 56)));
    engine.Timer_1secTimer();
    EXPECT_TRUE(engine.status().NumberingHold);

    // Just after midnight, the working day and the journal file move to 0409. The counters stay as
    // they were while the reset is pending.
    m_clock.set(QDateTime(QDate(2025, 4, 9), QTime(0, 0, 5)));
    engine.Timer_1secTimer();
    EXPECT_EQ(engine.status().workingDay, "0409");
    EXPECT_TRUE(engine.status().DayResetPending);
    EXPECT_EQ(engine.status().NumberInput, 5);
    EXPECT_EQ(m_journal->FileName(), "0409.prt");

    // At seven minutes past midnight the pending reset runs: the hold is lifted and both the
    // channel and editor counters go to zero.
    m_clock.set(QDateTime(QDate(2025, 4, 9), QTime(0, 7)));
    engine.Timer_1secTimer();
    EXPECT_FALSE(engine.status().DayResetPending);
    EXPECT_FALSE(engine.status().NumberingHold);
    EXPECT_EQ(engine.status().NumberInput, 0);
    EXPECT_EQ(engine.status().EditNumber, 0);

    // Waking after midnight: the channel counters restart at once, the editor's stay.
    engine.status().NumberInput = 7;
    engine.status().EditNumber = 2;
    // A jump to 09:00 of a later day is outside the midnight window, so the channel counters reset
    // in the same tick.
    m_clock.set(QDateTime(QDate(2025, 4, 10), QTime(9, 0)));
    engine.Timer_1secTimer();
    EXPECT_EQ(engine.status().NumberInput, 0);
    EXPECT_EQ(engine.status().EditNumber, 2);
    EXPECT_FALSE(engine.status().NumberingHold);
}

} // namespace

namespace {

TEST_F(VumoEngineTest, TypedKeysReachTheLineOnlyInManualMode)
{
    VumoEngine& engine = start("[OTHER]\nStartAutomateMode=1\n");
    // In automatic mode, typed keys, escape included, send nothing.
    engine.JournalKey(u'а', false);
    engine.JournalKey(QChar(27), false);
    EXPECT_TRUE(m_channel->sent.isEmpty());
    engine.SetAutomaticMode(false);
    engine.JournalKey(u'а', false);
    engine.JournalKey(u'\r', false);
    engine.JournalKey(QChar(1), false); // other control characters are ignored
    // The letter goes out as one byte and Enter as CR LF, while control character 1 sends nothing.
    EXPECT_EQ(m_channel->sent, (QList<QByteArray>{"\x80", "\r\n"}));
}

} // namespace

namespace {

// What a run killed during a replacing write leaves: its partial file, marked and
// no longer held.
QString leavePartial(const QString& pattern)
{
    // createHeldFile gets the pattern in a buffer it may rewrite, and the final name is read back
    // from that buffer. The OwnedFd closes the file when the function returns, so the file is left
    // but no longer held.
    QByteArray name = QFile::encodeName(pattern);
    const platform::OwnedFd fd(platform::createHeldFile(name));
    EXPECT_GE(fd.get(), 0) << pattern.toStdString();
    return QFile::decodeName(name);
}

} // namespace

// A journal day or a start-up journal is never written again under the name a
// killed run left a partial of: the start takes those of every folder the program
// writes, and none of the user's files that only look like them.
TEST_F(VumoEngineTest, AStartTakesWhatKilledWritesLeftAndNothingElse)
{
    // Partials are left in the program folder and in prt, out and inp, the folders the program
    // writes.
    for (const char* folder : {"prt", "out", "inp"})
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QString::fromLatin1(folder))));
    QStringList left;
    for (const char* pattern :
         {".startup.prt.XXXXXX", ".vorlink.ini.XXXXXX", "prt/.0407.prt.XXXXXX", "out/.0407q001.newXXXXXX", "inp/.x.XXXXXX"})
        left << leavePartial(m_dir.filePath(QString::fromLatin1(pattern)));
    // The user's files share the partials' shape, down to a six-character tail. The start must
    // tell partials by their mark, not by their name.
    const QStringList users = {QStringLiteral(".startup.prt.backup"), QStringLiteral("prt/.0407.prt.Ab12Cd"),
                               QStringLiteral("out/.0407q002.newAb12Cd")};
    for (const QString& name : users)
        ASSERT_TRUE(m_dir.write(name, "the user's"));

    // The start alone removes each partial that was left, and keeps each user file byte for byte.
    start("[STATUS]\nMMDD=0408\n");
    for (const QString& path : std::as_const(left))
        EXPECT_FALSE(platform::entryExists(path)) << path.toStdString();
    for (const QString& name : users)
        EXPECT_EQ(fileBytes(name), "the user's") << name.toStdString();
}
