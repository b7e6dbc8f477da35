/*
 * Connects the link program's settings, status, journal and window to its channel, hub and
 * perforator threads, and runs its start-up, clock and shutdown steps. The channel reports to the
 * line protocol m_line; the hub and the perforator report to the engine. FormCreate reads the
 * settings and opens the journal folder before StartWork checks folders, sets up the links, fixes
 * the working day and starts the hub. UpdateClock keeps the working day and daily counters in step
 * with office time: it holds numbering from 23:56 and resets the counters once 00:07 is reached.
 * Closing goes through MenuCloseClick or WMClose, which set exitCountdown, then FormClose, which
 * stops the threads, and FormDestroy, which writes the settings once.
 */
#include "link/shell/engine/vumoengine.h"

#include "common/hubframe/modulepacket.h"
#include "link/channel/exchangejournal.h"
#include "link/channel/telegramfiles.h"
#include "link/shell/engine/officetime.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/uiservice.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>
#include <tuple>

namespace vorlink {
namespace {

constexpr int kAdapterVariant = 1;
constexpr int kPerforatorMode = 1;
// The speeds that the serverBaud setting chooses from by index.
constexpr int kLineBauds[] = {50, 100, 200};
// Counters restart at 00:07; from 23:56 the outgoing scan waits for them.
const QString kLastHoldMinute = QStringLiteral("0006");
// Compared as strings with ">": this works because clock texts are zero-padded four-digit HHMM
// values, so "2356" > "2355" starts the hold and "0007" > "0006" ends the reset wait.
const QString kHoldFrom = QStringLiteral("2355");

// An index outside 0..2 falls back to the first speed: 1 gives 100 and 5 gives 50.
int lineBaud(int index)
{
    return index >= 0 && index < int(std::size(kLineBauds)) ? kLineBauds[index] : kLineBauds[0];
}

} // namespace

VumoEngine::VumoEngine(ProgramValues values, TProtocol& journal, VumoWindow& window, EngineServices services)
    : m_values(std::move(values))
    , m_journal(journal)
    , m_window(window)
    , m_services(std::move(services))
    , m_settings(m_values.settingsPath, m_services.settingsLines)
    , m_line(m_config, m_status, m_journal, m_settings, m_window, m_services, *this)
{
    // A burst is filed in slices short enough for the window to answer a click.
    constexpr int kFilingSliceMs = 40;
    m_line.SetFilingSlice(kFilingSliceMs);
    // Each wait for the disk costs tens of milliseconds on a busy machine: a
    // burst's telegrams go to it a tenth of a second's worth at a time.
    constexpr int kSyncBatchMs = 100;
    m_line.SetSyncBatch(kSyncBatchMs);
    // Channel events go to the line protocol, not to the engine; the hub and the perforator report
    // here.
    m_services.channel->SetEvents(&m_line);
    m_services.hub->SetEvents(this);
    // Builds the register command from the link module to the hub once and passes its bytes to the
    // hub thread.
    const common::ModulePacket registration(common::hubmodule::kLink, common::hubmodule::kHub, common::hubcommand::kRegister,
                                            kHubRegistrationLength);
    m_services.hub->SetRegistration(QByteArray(reinterpret_cast<const char*>(registration.data()), registration.length()));
    m_services.perforator->SetEvents(this);
    // Start-up has not run yet, and no day reset or numbering hold is pending.
    m_status.startStage = StartStage::NotStarted;
    m_status.DayResetPending = false;
    m_status.NumberingHold = false;
}

VumoEngine::~VumoEngine()
{
    // The channel thread ends before the line protocol it reports to.
    m_services.channel->SetEvents(nullptr);
    m_services.channel.reset();
    // The perforator is detached from its events before it is destroyed, the same way as the
    // channel.
    m_services.perforator->SetEvents(nullptr);
    m_services.perforator.reset();
    // The hub is detached from its events before Stop so no callback reaches an engine that is
    // being torn down.
    if (m_services.hub) {
        m_services.hub->SetEvents(nullptr);
        m_services.hub->Stop();
    }
    m_services.hub.reset();
}

void VumoEngine::OnHubPacket(const QByteArray& packet)
{
    // A packet shorter than the header or longer than kMaxHubPacket is dropped before its fields
    // are read.
    if (packet.size() < common::hubpacket::kHeaderWords || packet.size() > kMaxHubPacket)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(packet.constData());
    const auto command = common::hubpacket::readInt32(bytes, common::hubpacket::kCommandOffset);
    // Minimise and restore are the workstation's to give: a module's never moves the window.
    const bool fromWorkstation = common::hubpacket::readInt32(bytes, common::hubpacket::kSourceOffset) == common::hubmodule::kHub;
    if (!fromWorkstation && (command == common::hubcommand::kMinimise || command == common::hubcommand::kRestore))
        return;
    switch (command) {
    case common::hubcommand::kMinimise: // the hub's answer to the registration
        // If a refusal had been reported, its memory is cleared so a later refusal is reported
        // again, and the acceptance is logged once.
        if (!m_hubRefusalSaid.isEmpty()) {
            m_hubRefusalSaid.clear();
            info(QStringLiteral("Dovrant принял регистрацию программы как модуля 7"));
            m_window.showHubState(QString());
        }
        m_window.minimizeWindow();
        break;
    case common::hubcommand::kRestore:
        m_window.restoreAndRaise();
        break;
    case kHubScanNow:
        // Setting 1 instead of 0 lets the countdown finish by itself: per the tick test, the scan
        // runs on the second tick after the packet.
        m_scanCountdown = 1;
        break;
    default: // the hub's close (103) included: the link outlives the workstation
        break;
    }
}

// Both refusal kinds go through sayHubRefusal, each with its own status text for the window.
void VumoEngine::OnHubRefused(int retrySeconds)
{
    sayHubRefusal(QStringLiteral("ID 7 в Dovrant занят"),
                  QStringLiteral("Dovrant закрыл соединение, не приняв регистрацию как модуля 7: номер занят другой "
                                 "программой связи (или не разрешён)"),
                  retrySeconds);
}

void VumoEngine::OnHubNotOwn(const QString& refusal, int retrySeconds)
{
    sayHubRefusal(QStringLiteral("Порт Dovrant занят чужой программой"), refusal, retrySeconds);
}

void VumoEngine::sayHubRefusal(const QString& state, const QString& line, int retrySeconds)
{
    // Once until the hub takes the registration, or the refusal changes.
    if (m_hubRefusalSaid == line)
        return;
    m_hubRefusalSaid = line;
    // The journal entry tells the operator how many seconds until the next retry.
    m_journal.AddText(line + QStringLiteral(". Следующая попытка через %1 с, затем реже, до 30 с").arg(retrySeconds),
                      kJournalError);
    m_window.showHubState(state);
}

void VumoEngine::OnPerforatorStatus()
{
    PerforatorThread& perforator = *m_services.perforator;
    const QString status = perforator.GetStatusText();
    // A closed port hides the buttons. With NoBlock the light shows Released, because the port is
    // opened only to punch.
    if (!perforator.IsOpen()) {
        info(status);
        ShowPerforatorButtons(false);
        m_window.showPerforatorState(m_config.prfNoBlock ? PerforatorLight::Released : PerforatorLight::Off);
    } else if (perforator.IsActive()) {
        // The active state is logged with one trailing space, so its entry differs from the closed
        // port's text.
        info(status + u' ');
        m_window.showPerforatorState(PerforatorLight::Active);
        ShowPerforatorButtons(true);
    } else {
        // An open but silent port is logged only while a journal view exists.
        if (m_journal.View())
            info(status);
        m_window.showPerforatorState(PerforatorLight::Off);
        ShowPerforatorButtons(false);
    }
    m_window.perforatorStateChanged();
}

void VumoEngine::info(const QString& text)
{
    m_journal.AddText(text, kJournalInfo);
}

QDateTime VumoEngine::officeNow() const
{
    // Office time is the clock shifted by correctTimeTZ; per the tick test, a value of 2 turns
    // 01:30 PC time into 23:30 of the day before.
    return officeTime(m_services.clock->now(), m_config.correctTimeTZ);
}

void VumoEngine::FormCreate()
{
    // Settings come first: the journal folder, the sweep and the wrap width all use paths and
    // values read from them.
    ReadSettings();
    m_journal.SetFolder(m_config.pathPrt, m_services.ui);
    sweepKilledWrites();
    if (const platform::Refusal refused = m_settings.Refusal()) {
        // Remembers the refusal so FormDestroy never writes over a file it could not read.
        m_settingsRefused = true;
        const QString text = QStringLiteral("Файл настроек ") + m_settings.path() + QStringLiteral(" не прочитан: ")
            + refused.russianText() + QStringLiteral(". Настройки по умолчанию; файл не будет изменен.");
        m_journal.AddText(text, kJournalError);
        m_services.ui.messageBox(m_values.title, text, platform::MsgIcon::Error);
    }
    // A non-zero protocolWidth turns on wrapping at the fixed width; 0 turns wrapping off.
    m_journal.SetWrapWidth(m_config.protocolWidth != 0 ? TProtocol::kWrapWidth : 0);
    if (!m_values.title.isEmpty())
        m_window.setTitle(m_values.instanceTitle() + captionSuffix(), m_values.instanceTitle());
    m_window.showDate(officeNow().date());
    m_window.showJournalPage();
}

void VumoEngine::sweepKilledWrites()
{
    // A journal day or a start-up journal is never written again under a name a
    // killed run left a partial of, so the start looks for them all.
    QStringList folders{QDir::currentPath() + u'/', TelegramFiles::FolderPath(m_config.pathPrt),
                        TelegramFiles::FolderPath(m_config.pathOut), TelegramFiles::FolderPath(m_config.pathInp),
                        QFileInfo(m_settings.path()).absolutePath() + u'/'};
    // Several settings can point to the same folder; removing duplicates sweeps each folder once.
    folders.removeDuplicates();
    for (const QString& folder : std::as_const(folders)) {
        // Only names the sweep could not prove are leftovers are reported; it does not remove
        // them.
        for (const QString& name : platform::sweepUnheldFiles(folder).unproven)
            m_journal.AddText(QStringLiteral("ОСТАТОК ПРЕРВАННОЙ ЗАПИСИ НЕ УДАЛЕН: ") + folder + name, kJournalError);
    }
}

void VumoEngine::ReadSettings()
{
    // The window's controls are gathered first, so the settings reader fills m_controls on top of
    // their current values before applySettings shows the result.
    m_window.collectSettings(m_controls);
    const bool automatic = m_settings.ReadSettings(m_config, m_status, m_controls, m_schemaCopies);
    // The mode read from settings goes through SetAutomaticMode, which logs and redraws only when
    // the mode changes.
    SetAutomaticMode(automatic);
    m_window.applySettings(m_controls);
}

platform::Outcome VumoEngine::WriteSettings()
{
    m_window.collectSettings(m_controls);
    QStringList keptInFile;
    // keptInFile collects the keys whose values changed in the file while the program ran; those
    // values are kept as they are in the file.
    platform::Outcome written = m_settings.WriteSettings(m_config, m_status, m_controls, &keptInFile);
    if (!keptInFile.isEmpty())
        m_journal.AddText(QStringLiteral("ЗНАЧЕНИЯ, ИЗМЕНЕННЫЕ В ФАЙЛЕ ") + m_settings.path()
                              + QStringLiteral(" ВО ВРЕМЯ РАБОТЫ, ОСТАВЛЕНЫ КАК В ФАЙЛЕ: ")
                              + keptInFile.join(QStringLiteral(", ")),
                          kJournalInfo);
    if (!written) {
        const QString text = m_settings.WriteFailureText(written);
        m_journal.AddText(text, kJournalError);
        // An end asked by a signal waits for no one to close a box.
        if (!m_endingBySignal)
            m_services.ui.messageBox(m_values.title, text, platform::MsgIcon::Error);
    }
    return written;
}

void VumoEngine::SetAutomaticMode(bool on)
{
    // Setting the same mode again does nothing, so no journal entry or refresh is repeated.
    if (m_status.AutomaticMode == on)
        return;
    m_status.AutomaticMode = on;
    m_window.showMode(on);
    info(QStringLiteral("РЕЖИМ:") + (on ? QStringLiteral("АВТОМАТ") : QStringLiteral("РУЧНОЙ")));
    // Switching to manual shows the current day's journal file and refreshes the lists.
    if (!on) {
        m_window.showDate(officeNow().date());
        if (!m_status.workingDay.isEmpty())
            m_journal.SetFile(m_status.workingDay + kDayFileExtension);
        m_services.lists->RefreshLists();
        m_window.refreshJournal();
    }
}

void VumoEngine::StartWork()
{
    if (m_config.trayMode)
        m_window.hideToTray();
    m_status.foldersFound = m_line.CheckFolders();
    // A queue another copy serves is never this copy's: told, and the window closes.
    if (!m_line.QueueRefusal().isEmpty()) {
        // Returning here skips link set-up, the working day and the hub start.
        m_status.exitCountdown = 1;
        return;
    }
    if (m_config.loadFont) {
        // A font file that cannot be loaded is reported; the start goes on without it.
        if (const QString error = m_services.printer->LoadPrinterGlyphs(); !error.isEmpty())
            m_journal.AddText(error, kJournalError);
    }
    m_window.applyScreenFont(m_controls.screenFont);
    m_window.setDialVisible(m_config.vpnUse);
    SetUpLinks();

    const QDateTime now = officeNow();
    const QString day = workingDayText(now);
    const bool sameDay = day == m_status.workingDay;
    // A working day that differs from the stored one zeroes all five counters before SetWorkDay
    // records the new day.
    if (!sameDay) {
        m_status.NumberInput = 0;
        m_status.NumberOutput = 0;
        m_status.EditNumber = 0;
        m_status.PrfNumber = 0;
        m_status.LineInputNumber = 0;
    }
    SetWorkDay(day);
    if (m_status.foldersFound)
        m_line.RecoverInterruptedWork(sameDay);
    UpdateClock();

    // An empty info entry comes before the start banner.
    info(QString());
    // The blank before the colon is a no-break space.
    info(QStringLiteral("ПРОГРАММА ЗАПУЩЕНА. ВЕРСИЯ\u00A0: ") + QString::fromLatin1(kVersionText));
    if ((m_config.matrixRAW || m_config.windowsPrinterAsDOS) && !m_config.printIP.isEmpty())
        info(QStringLiteral("Сетевая печать: ") + m_config.printIP + QStringLiteral(":9100"));
    if (m_controls.operatorBoxVisible) {
        m_journal.AddText(QStringLiteral("Оператор ") + m_controls.operatorText(), kJournalInfo);
    }
    // The hub starts last, after links, working day and recovery are ready.
    m_services.hub->Start(m_config.winzelkHost, m_config.winzelkPort);
    info(QStringLiteral("Запуск WINZELK модуля ") + m_config.winzelkHost + u':' + QString::number(m_config.winzelkPort));
    m_window.setChannelStateText(QString());
    m_window.clearEditorForNewTelegram();
}

void VumoEngine::SetUpLinks()
{
    ChannelThread& channel = *m_services.channel;
    if (m_config.serverTCP) {
        // Start-up never dials over another active connection.
        channel.SetVpn(m_config.vpnUse, m_config.vpnName, m_config.vpnLogin, m_config.vpnPassword, true);
        channel.SetTcp(m_config.serverHost, m_config.serverPort, m_config.serverHost2, m_config.serverPort2);
        if (m_config.vpnUse && !m_config.vpnUseTimeTable)
            channel.SetVpnOnline(true);
    } else {
        // A serial line uses lineBaud, so a serverBaud outside the table runs at 50.
        channel.SetSerial(m_config.serverCOM, lineBaud(m_config.serverBaud), kAdapterVariant);
    }
    channel.Resume();

    PerforatorThread& perforator = *m_services.perforator;
    // The perforator never shares the line's port, whichever way the line goes.
    const bool sharesLinePort = m_config.prfEnable && m_config.serverCOM == m_config.prfCOM;
    if (sharesLinePort) {
        m_journal.AddText(QStringLiteral("ПОРТ ПЕРФОРАТОРА ") + m_config.prfCOM + QStringLiteral(" ЗАНЯТ ЛИНИЕЙ"), kJournalError);
    }
    if (m_config.prfEnable && !sharesLinePort) {
        perforator.SetPort(m_config.prfCOM, m_config.prfBaud, kPerforatorMode, m_config.prfNoBlock);
        if (m_config.prfNoBlock)
            m_window.showPerforatorButtons(true);
    } else {
        perforator.Disable();
        m_window.showPerforatorButtons(false);
    }
    perforator.Resume();
    // The perforator's link name is shown only when it is enabled, even if it was disabled for
    // sharing the line's port.
    m_window.setConnectLabels(channel.LinkName(), m_config.prfEnable ? perforator.LinkName() : QString());
}

void VumoEngine::StopThreads()
{
    m_services.channel->Terminate();
    m_services.perforator->Terminate();
}

void VumoEngine::forgetTelegramInTransmission()
{
    // Part of it may be out: its on-line marker stays, and at the next start the
    // centre's counters decide whether it goes out again.
    if (m_status.QueuedText.isEmpty())
        return;
    m_services.channel->ClearSendBuffer();
    m_status.QueuedText.clear();
    m_status.SendingFile.clear();
}

void VumoEngine::MenuCloseClick()
{
    if (m_config.askOnClose && !m_window.askExit())
        return;
    info(QStringLiteral("ОПЕРАТОР ЗАВЕРШИЛ РАБОТУ ПРОГРАММЫ "));
    // Without an open line (state 1) there is no one to tell, so exit is due on the next countdown
    // step.
    if (!m_services.channel->IsConnected() || m_status.ChannelState != 1) {
        m_status.exitCountdown = 1;
        return;
    }
    // The telegram in transmission is dropped before the stop signal, and the longer countdown
    // leaves time for the signal to go out.
    forgetTelegramInTransmission();
    m_line.SendServiceSignal(kSignalKsStop);
    m_status.exitCountdown = kExitCountdownOpenLine;
}

void VumoEngine::WMClose(bool fromCloseBox)
{
    // With minimize-on-close set, only the close box hides to the tray; a close from elsewhere is
    // ignored, and the program keeps running either way.
    if (m_config.minimizeOnCloseWindow) {
        if (fromCloseBox)
            m_window.hideToTray();
        return;
    }
    MenuCloseClick();
}

void VumoEngine::WMEndSession(const QString& cause)
{
    m_journal.AddText(QStringLiteral("ЗАВЕРШЕНИЕ ПО СИГНАЛУ ") + cause, kJournalInfo);
    // Set before FormDestroy, so a failed settings write is logged without a message box that no
    // one would close.
    m_endingBySignal = true;
    FormDestroy();
    m_window.endSession();
}

void VumoEngine::FormClose()
{
    if (m_services.channel->IsConnected() && m_status.ChannelState == 1) {
        forgetTelegramInTransmission();
        m_line.SendServiceSignal(kSignalKsStop);
    }
    // Order matters: the timer stops first so no tick runs while the threads end, with a pause on
    // each side of StopThreads.
    m_window.stopTimer();
    m_window.pause(kStopWaitMs);
    StopThreads();
    m_window.pause(kStopWaitMs);
    m_services.sound->Stop();
}

void VumoEngine::FormDestroy()
{
    // Both the end-session path and the normal close can get here; only the first call writes
    // settings and ends the channel.
    if (m_destroyed)
        return;
    m_destroyed = true;
    // A failure is told inside; the program ends all the same.
    if (!m_settingsRefused)
        std::ignore = WriteSettings();
    m_services.channel->Terminate();
    m_window.pause(kStopWaitMs);
    info(QStringLiteral("ПРОГРАММА ОСТАНОВЛЕНА"));
    // A run that never reached its working day keeps its entries in startup.prt.
    m_journal.SetFile(m_status.workingDay.isEmpty() ? m_journal.FileName() : m_status.workingDay + kDayFileExtension);
}

void VumoEngine::JournalKey(QChar character, bool control)
{
    constexpr char16_t kEscape = 27;
    // Printable characters (code above 31), CR and LF count as line text. For example, 'A' in
    // automatic mode returns without doing anything, while Escape only refreshes the view.
    const bool lineCharacter = character.unicode() > 31 || character == u'\r' || character == u'\n';
    if (character != kEscape && !(lineCharacter && !m_status.AutomaticMode))
        return;
    if (character != kEscape)
        m_line.SendTypedCharacter(character, control);
    m_window.showDate(officeNow().date());
    m_journal.ShowFile(m_journal.FileName());
    m_window.refreshJournal();
}

int VumoEngine::SchemaCopies(int schema) const
{
    // A schema number outside 0..kSchemaPrintCount-1 prints one copy.
    return schema >= 0 && schema < kSchemaPrintCount ? m_schemaCopies[size_t(schema)] : 1;
}

void VumoEngine::Label_PathScanTimeoutClick()
{
    // Only shortens the wait to two seconds; a countdown already at 2 or below is left as it is.
    if (m_scanCountdown > 2)
        m_scanCountdown = 2;
}

void VumoEngine::UpdateClock()
{
    const QDateTime now = officeNow();
    const QString day = workingDayText(now);
    ClockTexts clock = clockTexts(now.time());
    const QString& hhnn = clock.hhmm;
    // On a day change up to 00:06 the counters are left for the pending reset; after that they are
    // zeroed at once (for example, a change first seen at 09:00).
    if (day != m_status.workingDay) {
        if (hhnn <= kLastHoldMinute) {
            m_status.DayResetPending = true;
        } else {
            m_status.NumberInput = 0;
            m_status.NumberOutput = 0;
        }
        SetWorkDay(day);
    }
    m_status.clockHhnn = hhnn;
    m_status.clockHhColonNn = std::move(clock.hhColonMm);
    // The pending reset runs on the first tick after 00:06; it zeroes all five counters and lifts
    // the numbering hold.
    if (m_status.DayResetPending && hhnn > kLastHoldMinute) {
        m_status.NumberInput = 0;
        m_status.NumberOutput = 0;
        m_status.EditNumber = 0;
        m_status.PrfNumber = 0;
        m_status.LineInputNumber = 0;
        m_status.DayResetPending = false;
        m_status.NumberingHold = false;
    }
    // The hold starts only from 23:56, since the comparison is strictly greater than "2355".
    if (!m_status.NumberingHold && hhnn > kHoldFrom)
        m_status.NumberingHold = true;
    m_status.clockHhnnss = std::move(clock.hhmmss);
    m_status.clockHhColonNnColonSs = std::move(clock.hhColonMmColonSs);
    m_window.showTime(m_status.clockHhColonNnColonSs);
    m_journal.SetTimeStamp(m_status.clockHhColonNnColonSs);
}

const QString& VumoEngine::workingDayText(const QDateTime& now)
{
    // A new day format, or no text yet, resets the cache and forgets which date it was built for.
    if (m_dayTextFormat != m_config.dayFormat || m_dayText.isNull()) {
        m_dayTextFormat = m_config.dayFormat;
        m_dayTextNamesTime = namesTimeOfDay(m_dayTextFormat);
        m_dayTextDate = QDate();
    }
    // A format that names a time of day is formatted again on every call; any other format is
    // formatted once per date.
    if (now.date() != m_dayTextDate || m_dayTextNamesTime) {
        m_dayText = formatDateTimeText(m_dayTextFormat, now);
        m_dayTextDate = now.date();
    }
    return m_dayText;
}

void VumoEngine::SetWorkDay(const QString& day)
{
    const QDateTime now = officeNow();
    m_status.workingDay = day;
    // workingDate is always day/month, whatever day format is set.
    m_status.workingDate = now.toString(QStringLiteral("dd/MM"));
    m_window.showDate(now.date());
    m_journal.SetFile(day + kDayFileExtension);
    m_line.MakeWorkDayFolders(day);
    // Old-file cleanup runs at every working-day change, with 0 as its argument here.
    m_line.CleanUpOldFiles(0);
    m_services.lists->RefreshReceivedList();
    m_services.lists->RefreshSentList();
    m_services.lists->RefreshQueueList();
}

} // namespace vorlink
