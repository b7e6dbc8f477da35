#pragma once

#include "link/channel/lineprotocol.h"
#include "link/core/ports/engineservices.h"
#include "link/core/ports/vumowindow.h"
#include "link/core/settings/settingsfile.h"
#include "link/shell/engine/programvalues.h"

#include <QDate>
#include <QString>

#include <array>

namespace vorlink {

class TProtocol;

inline constexpr int kSignalKsStop = kSignalStop;
// The byte and telegram counters in the window's header.
inline constexpr int kTickCounters = 6;
inline constexpr int kStartScanCountdown = 3;
// The hub's "scan the outgoing folder now".
inline constexpr int kHubScanNow = 703;
// The link module registers with four words, the last one empty.
inline constexpr int kHubRegistrationLength = 16;
inline constexpr int kMaxHubPacket = 2048;
inline constexpr int kExitCountdownOpenLine = 10;
inline constexpr int kStopWaitMs = 500;
// The journal day files: the working day's text + this.
inline const QString kDayFileExtension = QStringLiteral(".prt");

// The link program's logic behind its main window: start-up in three steps
// (construction, FormCreate, StartWork on the first tick), the exit protocol and
// the settings. Holds no widgets; reaches the window through VumoWindow.
class VumoEngine final : private LineHost, private HubEvents, private PerforatorEvents {
public:
    // The threads arrive suspended; the journal lives for the whole run.
    VumoEngine(ProgramValues values, TProtocol& journal, VumoWindow& window, EngineServices services);
    ~VumoEngine();
    VumoEngine(const VumoEngine&) = delete;
    VumoEngine& operator=(const VumoEngine&) = delete;

    void FormCreate();
    void Timer_1secTimer();
    void StartWork();
    void SetUpLinks();
    void StopThreads();

    void MenuCloseClick();
    // The close box: false keeps the window open (it never closes directly).
    void WMClose(bool fromCloseBox = true);
    // A termination request (the signal's name, as journalled), ending the session.
    void WMEndSession(const QString& cause);
    void FormClose();
    void FormDestroy();
    void Label_PathScanTimeoutClick();
    // A key typed on the journal view: in manual mode characters go to the line;
    // a character or ESC returns the view to today's journal.
    void JournalKey(QChar character, bool control);

    void ReadSettings();
    // Writes the settings file; a failure is told here (journal line and box).
    [[nodiscard]] platform::Outcome WriteSettings();
    void SetAutomaticMode(bool on) override;
    void UpdateClock() override;
    void SetWorkDay(const QString& day);
    // The mode label and Ctrl+H: toggles the mode unless the exchange routing runs.
    void Label_ModeClick();
    // Hidden without a perforator, always shown in its NoBlock mode.
    void ShowPerforatorButtons(bool visible);

    _tlg_config& config() { return m_config; }
    _tlg_status& status() { return m_status; }
    SettingsControls& controls() { return m_controls; }
    const SchemaPrintCopies& schemaCopies() const { return m_schemaCopies; }
    const ProgramValues& values() const { return m_values; }
    TProtocol& journal() { return m_journal; }
    EngineServices& services() { return m_services; }
    LineProtocol& line() { return m_line; }
    QDateTime OfficeNow() const override { return officeNow(); }
    int ScanCountdown() const override { return m_scanCountdown; }
    void SetScanCountdown(int seconds) override { m_scanCountdown = seconds; }
    int SchemaCopies(int schema) const override;

    // The hub's commands: 101 minimise and 102 restore (the workstation's only),
    // 703 scan now; others do nothing.
    void OnHubPacket(const QByteArray& packet) override;
    void OnHubDisconnect() override {}
    void OnHubRefused(int retrySeconds) override;
    void OnHubNotOwn(const QString& refusal, int retrySeconds) override;

    // The tape station's reports.
    void OnPerforatorStatus() override;
    // The tape dialog that is shown takes these; otherwise the read text is dropped.
    void OnPerforatorReceive(const QByteArray& text) override { m_window.perforatorRead(text); }
    void OnPerforatorSent(const QByteArray& text) override
    {
        (void)text;
        m_window.perforatorPunched();
    }
    void OnPerforatorEndOfTape() override { m_window.perforatorEndOfTape(); }

private:
    void info(const QString& text);
    // Journals the hub's refusal and shows the state, once while it stays the same.
    void sayHubRefusal(const QString& state, const QString& line, int retrySeconds);
    void sweepKilledWrites();
    void forgetTelegramInTransmission();
    QDateTime officeNow() const;
    // The working day's name for an office time, formatted again only when the date changed.
    const QString& workingDayText(const QDateTime& now);
    // The header's counters, each formatted again only when its value changed.
    const TickDisplays& tickDisplays(bool connected);
    // The tick's duties, in their order.
    void dialUpTimetable();
    void connectedSecond();
    void unconnectedSecond();
    void setTrayIndex(int index);
    // True when the countdown closed the window.
    bool exitCountdown();
    // Tells the operator once when the centre leaves a signal unanswered too long.
    void watchSignalAnswer(bool connected);
    void zzCalls();
    void idleCall();
    void timedScan();
    // The queue count in the header, journalled when it changed.
    void showOutCount(int before);

    ProgramValues m_values;
    TProtocol& m_journal;
    VumoWindow& m_window;
    EngineServices m_services;
    SettingsFile m_settings;
    _tlg_config m_config;
    _tlg_status m_status;
    SettingsControls m_controls;
    SchemaPrintCopies m_schemaCopies{};
    LineProtocol m_line;
    int m_scanCountdown = kStartScanCountdown;
    // While the scan is held, the queue is counted as often as the scan would run.
    int m_heldCountCountdown = 0;
    QString m_hubRefusalSaid; // said once until the hub takes the registration
    int m_tickDivider = 0;
    QString m_dayText;
    QDate m_dayTextDate;
    QString m_dayTextFormat;
    bool m_dayTextNamesTime = false;
    TickDisplays m_tickDisplays;
    std::array<int, kTickCounters> m_shownCounts{};
    int m_trayIndex = -1;
    bool m_destroyed = false;
    bool m_endingBySignal = false; // a termination signal ends the session: no boxes
    bool m_centreSilent = false;
    // Settings that were there but not read (a FIFO, a link, too large): told at
    // the start and never written over at the end.
    bool m_settingsRefused = false;
};

} // namespace vorlink
