// The one-second tick of the link program's main window and the work mode.
#include "link/channel/bytetext.h"
#include "link/channel/exchangejournal.h"
#include "link/shell/engine/vumoengine.h"

#include <algorithm>

namespace vorlink {
namespace {

// In automatic mode the periodic ZZ is considered only on every tenth tick, counted by
// m_tickDivider.
constexpr int kZZEveryTicks = 10;
// A "ЗЗ" awaiting its answer longer than this is repeated anyway.
constexpr int kSignalGiveUpSeconds = 60;
// idleSendKGTimeOut is counted in units of this many seconds: a setting of 2 sends after more than
// 600 idle seconds.
constexpr int kIdleUnitSeconds = 300;
constexpr int kTrayNoLink = 10;
// While activity is counted in channel state 1, connectedSecond steps the tray icon through
// indexes 0 to 4.
constexpr int kTrayAnimationFrames = 5;
constexpr int kTrayAutomatic = 8;
constexpr int kTrayManual = 9;
// Keep-alive values at or above this are shown as a star instead of a number.
constexpr int kKeepAliveStar = 4;
// The no-link sound: a beep every third second, or the wave file after ten
// seconds, its button hidden again after a minute when played once.
constexpr int kBeepAfter = 2;
constexpr int kWaveAfter = 10;
constexpr int kWaveButtonSeconds = 60;

// Formats a value as eight zero-padded, upper-case hex digits, going through uint: 255 gives
// "000000FF" and -1 gives "FFFFFFFF".
QString hex8(int value)
{
    return QStringLiteral("%1").arg(uint(value), 8, 16, QLatin1Char('0')).toUpper();
}

QString number3(int value)
{
    return QString::fromLatin1(FormatNumber3(value));
}

// Channel state 1 picks the automatic or manual icon, states 2 to 4 map to fixed indexes, and any
// other state maps to 0.
int trayIndexForState(int state, bool automatic)
{
    switch (state) {
    case 1:
        return automatic ? kTrayAutomatic : kTrayManual;
    case 2:
        return 5;
    case 3:
        return 7;
    case 4:
        return 6;
    default:
        return 0;
    }
}

} // namespace

// On the first tick StartWork runs with the stage set to Starting, so any tick that arrives before
// it returns does nothing; only afterwards does the stage become Running. From then on, the
// displays, clock, dial-up timetable and tray or sound handling run every tick, even when the
// folders were not found.
void VumoEngine::Timer_1secTimer()
{
    switch (m_status.startStage) {
    case StartStage::NotStarted:
        m_status.startStage = StartStage::Starting;
        StartWork();
        m_status.startStage = StartStage::Running;
        return;
    case StartStage::Starting:
        return; // a tick while the start still runs
    case StartStage::Running:
        break;
    }
    ChannelThread& channel = *m_services.channel;
    const bool connected = channel.IsConnected();
    m_window.showTickDisplays(tickDisplays(connected));
    UpdateClock();
    if (m_config.vpnUse)
        dialUpTimetable();
    if (connected)
        connectedSecond();
    else
        unconnectedSecond();

    // Without the folders, only the exit countdown runs; receipts, signal watching, ZZ calls and
    // scans are skipped.
    if (!m_status.foldersFound) {
        exitCountdown();
        return;
    }
    // ReceiptWait counts seconds down, and the receipt is delivered on the tick it reaches zero: a
    // value of 2 delivers two ticks later.
    if (m_line.ReceiptWait() > 0) {
        m_line.SetReceiptWait(m_line.ReceiptWait() - 1);
        if (m_line.ReceiptWait() == 0)
            m_line.DeliverReceipt(m_line.TrailerText());
    }
    if (m_line.HasPendingReceipts())
        m_line.RetryPendingReceipts();
    if (exitCountdown())
        return;
    // Zero means no signal is awaited and stays zero; any other value grows by one each tick.
    if (m_status.SignalAge != 0)
        ++m_status.SignalAge;
    watchSignalAnswer(connected);
    // The "БА" state is passed to the line once, because the state is reset to 0 right after.
    if (!connected) {
        if (m_status.ChannelState == 1)
            m_line.SetChannelState(QStringLiteral("БА"));
        m_status.ChannelState = 0;
        return;
    }
    zzCalls();
    idleCall();
    timedScan();
}

// Only changed counters are formatted again. A null text forces the first formatting even when the
// count equals the zero-initialised m_shownCounts. The two byte counters use hex8 and the rest use
// number3. The returned reference is to the member itself.
const TickDisplays& VumoEngine::tickDisplays(bool connected)
{
    const std::array<int, kTickCounters> counts = {m_status.RxBytes,        m_status.TxBytes,     m_status.CentreInCount,
                                                   m_status.CentreOutCount, m_status.NumberInput, m_status.NumberOutput};
    const std::array<QString*, kTickCounters> texts
        = {&m_tickDisplays.rxBytes,   &m_tickDisplays.txBytes,     &m_tickDisplays.centreIn,
           &m_tickDisplays.centreOut, &m_tickDisplays.numberInput, &m_tickDisplays.numberOutput};
    constexpr size_t kByteCounters = 2;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (texts[i]->isNull() || counts[i] != m_shownCounts[i]) {
            m_shownCounts[i] = counts[i];
            *texts[i] = i < kByteCounters ? hex8(counts[i]) : number3(counts[i]);
        }
    }
    m_tickDisplays.connected = connected;
    return m_tickDisplays;
}

// A value of zero or less means no countdown. A positive value drops by one per tick and closes
// the window only when it reaches zero, so 10 closes on the tenth tick.
bool VumoEngine::exitCountdown()
{
    if (m_status.exitCountdown <= 0 || --m_status.exitCountdown != 0)
        return false;
    m_window.closeWindow();
    return true;
}

// Off hours need all three conditions: a timetable in use, the current hh:nn missing from it, and
// an empty queue. Then DisconnectCountdown takes the VPN offline when it reaches zero; otherwise
// the VPN is brought back online.
void VumoEngine::dialUpTimetable()
{
    const bool offHours
        = m_config.vpnUseTimeTable && !m_config.vpnTimeTable.contains(m_status.clockHhColonNn) && m_status.OutCount == 0;
    if (offHours) {
        if (m_status.DisconnectCountdown > 0 && --m_status.DisconnectCountdown == 0)
            m_services.channel->SetVpnOnline(false);
    } else if (!m_services.channel->VpnOnline()) {
        m_services.channel->SetVpnOnline(true);
    }
}

// The wave file is stopped only when it can have started: for type 2 or above, once the counter
// reached kWaveAfter.
void VumoEngine::connectedSecond()
{
    ChannelThread& channel = *m_services.channel;
    channel.CountIdleSecond();
    if (m_config.soundNCType != 0) {
        if (m_config.soundNCType >= 2 && m_status.NoLinkAlarmCounter >= kWaveAfter)
            m_services.sound->Stop();
        m_status.NoLinkAlarmCounter = 0;
        m_window.showStopSoundButton(false);
    }
    int index = trayIndexForState(m_status.ChannelState, m_status.AutomaticMode);
    // The animation steps on from the current index: from 8, (8+1)%5 gives 4, then 0, which clears
    // activityCount so the next tick shows the state's icon again.
    if (m_status.ChannelState == 1 && m_status.activityCount != 0) {
        index = (m_trayIndex + 1) % kTrayAnimationFrames;
        if (index == 0)
            m_status.activityCount = 0;
    }
    setTrayIndex(index);
    const int keepAlive = channel.GetKeepAliveSeconds();
    m_window.showKeepAlive(keepAlive >= kKeepAliveStar ? QStringLiteral("*")
                               : keepAlive <= 0        ? QString()
                                                       : QString::number(keepAlive));
}

// A negative NoLinkAlarmCounter or sound type 0 keeps the alarm silent. Type 1 beeps when the
// counter passes 2 and resets it, giving a beep every third second. Higher types play the file
// once at second 10, and type 3 or above passes true as PlayFile's second argument.
void VumoEngine::unconnectedSecond()
{
    setTrayIndex(kTrayNoLink);
    m_window.showKeepAlive(QString());
    const int type = m_config.soundNCType;
    if (m_status.NoLinkAlarmCounter < 0 || type == 0)
        return;
    const int seconds = ++m_status.NoLinkAlarmCounter;
    if (type == 1) {
        if (seconds > kBeepAfter) {
            m_services.sound->Beep();
            m_status.NoLinkAlarmCounter = 0;
        }
        return;
    }
    if (seconds == kWaveAfter) {
        m_services.sound->PlayFile(m_config.soundNCFile, type >= 3);
        m_window.showStopSoundButton(true);
    } else if (seconds == kWaveButtonSeconds && type == 2) {
        m_window.showStopSoundButton(false);
    }
}

// m_trayIndex starts at -1, so the first call always reaches the window; later calls do so only on
// a change.
void VumoEngine::setTrayIndex(int index)
{
    if (index == m_trayIndex)
        return;
    m_trayIndex = index;
    m_window.setTrayIndex(index);
}

// A positive ZZCountdown takes precedence: it sends a ZZ when it reaches zero and blocks the
// periodic call until then.
void VumoEngine::zzCalls()
{
    if (m_status.ZZCountdown > 0) {
        if (--m_status.ZZCountdown == 0)
            m_line.SendZZ();
        return;
    }
    if (!m_status.AutomaticMode)
        return;
    m_tickDivider = (m_tickDivider + 1) % kZZEveryTicks;
    const bool answered = m_status.SignalAge == 0 || m_status.SignalAge > kSignalGiveUpSeconds;
    if (m_tickDivider == 0 && answered && (m_status.ChannelState == 2 || m_status.ChannelState == 0))
        m_line.SendZZ();
}

// m_centreSilent latches, so the warning is raised once and cleared, with a journal line, only
// when SignalAge returns to zero.
void VumoEngine::watchSignalAnswer(bool connected)
{
    if (m_status.SignalAge == 0) {
        if (m_centreSilent) {
            m_centreSilent = false;
            m_window.showCentreSilent(false);
            info(QStringLiteral("ЦКС ОТВЕТИЛ"));
        }
        return;
    }
    // The scan waits for the answer, so the queue stands still: the operator is
    // told once, and the header says so until an answer comes.
    if (!m_centreSilent && connected && m_status.SignalAge > kSignalGiveUpSeconds) {
        m_centreSilent = true;
        m_window.showCentreSilent(true);
        m_journal.AddText(QStringLiteral("ЦКС НЕ ОТВЕЧАЕТ %1 СЕК. ОЧЕРЕДЬ НА ОТПРАВКУ ЖДЕТ ОТВЕТА (КГ0 - ПОВТОРИТЬ ЗЗ)")
                              .arg(m_status.SignalAge - 1),
                          kJournalError);
    }
}

// Any data waiting to be sent restarts the idle count. With a timeout of 1, the ZZ goes out on the
// 301st idle second in channel state 1 or 2, and the count then starts again.
void VumoEngine::idleCall()
{
    if (!m_config.onIdleSendKG0 || !m_status.AutomaticMode)
        return;
    if (m_services.channel->HasDataToSend()) {
        m_status.IdleSeconds = 0;
        return;
    }
    ++m_status.IdleSeconds;
    if (m_config.idleSendKGTimeOut > 0 && m_status.IdleSeconds > m_config.idleSendKGTimeOut * kIdleUnitSeconds
        && (m_status.ChannelState == 1 || m_status.ChannelState == 2)) {
        m_line.SendZZ();
        m_status.IdleSeconds = 0;
    }
}

void VumoEngine::timedScan()
{
    if (m_config.pathTimeout == 0)
        return;
    m_window.showScanCountdown(number3(m_scanCountdown));
    if (m_scanCountdown > 0) {
        --m_scanCountdown;
        return;
    }
    const int before = m_status.OutCount;
    const QString urgent = m_config.searchDayFormat + QStringLiteral("q???.");
    const QString ordinary = m_config.searchDayFormat + QStringLiteral("u???.");
    // The night hold and an unanswered signal keep the queue where it is; the
    // header still shows what waits in it.
    if (m_status.DayResetPending || m_status.NumberingHold || m_status.SignalAge != 0) {
        // While the queue is held, m_scanCountdown stays at zero and each tick lands here. The
        // count therefore runs once every pathTimeout+1 ticks: with 5, on ticks 0, 6, 12 and so
        // on.
        if (m_heldCountCountdown > 0) {
            --m_heldCountCountdown;
            return;
        }
        m_heldCountCountdown = m_config.pathTimeout;
        m_status.OutCount = m_line.QueuedFileCount({urgent, ordinary});
        showOutCount(before);
        return;
    }
    // Clearing the hold countdown makes the next hold count the queue at once.
    m_heldCountCountdown = 0;
    m_status.OutCount = 0;
    m_line.ScanOutgoingFolder(QStringList{urgent, ordinary});
    m_scanCountdown = m_config.pathTimeout;
    // A telegram still being written is taken as soon as it has settled.
    if (const int settles = m_line.SecondsUntilQueueSettles(); settles >= 0)
        m_scanCountdown = std::min(m_scanCountdown, settles);
    showOutCount(before);
    m_services.lists->RefreshQueueList();
}

// The header always gets the count; the journal line appears only when the count changed and
// View() is true.
void VumoEngine::showOutCount(int before)
{
    m_window.showOutCount(m_status.OutCount);
    if (m_status.OutCount != before && m_journal.View())
        info(QStringLiteral("ОЧЕРЕДЬ НА ОТПРАВКУ: ") + QString::number(m_status.OutCount));
}

void VumoEngine::Label_ModeClick()
{
    // The exchange routing runs in manual mode and keeps it.
    if (m_status.RouteActive != 0)
        return;
    SetAutomaticMode(!m_status.AutomaticMode);
}

// prfEnable gates the buttons, and prfNoBlock shows them regardless of the visible argument.
void VumoEngine::ShowPerforatorButtons(bool visible)
{
    m_window.showPerforatorButtons(m_config.prfEnable && (m_config.prfNoBlock || visible));
}

} // namespace vorlink
