#pragma once

#include "link/channel/channelcounters.h"
#include "link/channel/queuelocks.h"
#include "link/channel/queuesettle.h"
#include "link/channel/telegramfiles.h"
#include "link/core/ports/channelthread.h"
#include "link/core/settings/tlgconfig.h"
#include "link/core/settings/tlgstatus.h"
#include "platform/files.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <future>
#include <optional>

namespace vorlink {

class SettingsFile;
class TProtocol;
class VumoWindow;
struct EngineServices;

// What the line protocol needs of the engine that owns it.
class LineHost {
public:
    virtual ~LineHost() = default;
    virtual void SetAutomaticMode(bool on) = 0;
    // Shows the clock again after the computer's time was set.
    virtual void UpdateClock() = 0;
    // The office's local time, by which day folders are named.
    virtual QDateTime OfficeNow() const = 0;
    virtual int ScanCountdown() const = 0;
    virtual void SetScanCountdown(int seconds) = 0;
    // Copies to print of a telegram of the schema number ([SCHEMA_PRINT]).
    virtual int SchemaCopies(int schema) const = 0;
};

// The service signals of the signal buttons.
enum ServiceSignal : int {
    kSignalZZ = 0,
    kSignalVash = 1,
    kSignalStop = 2,
    kSignalText = 5,
};

// Whether a file name is of a queue pattern ("?" one character, a final "."
// no extension; case ignored); dot-names never are.
bool MatchesQueuePattern(const QString& pattern, const QString& name);

// A service-to-service message ("ССС" first) goes out without a channel number.
bool IsServiceToServiceText(const QByteArray& text);

// The line protocol with the switching centre, on the UI thread: framing and
// numbering outgoing telegrams, the service signals and the counters; taking the
// received text apart, filing numbered telegrams with their receipts and the
// clock correction; the centre's service messages and the channel state. Bytes
// reach the line through the channel thread, whose events land here.
class LineProtocol final : public ChannelEvents {
public:
    static constexpr qsizetype kMaxTextWithoutStart = 5120;
    // A message whose end marker has not come this far from its start is longer
    // than a received file holds ("ЗЦЗЦ ", the text, "НННН  ").
    static constexpr qsizetype kMaxMessageLength = TelegramFiles::kMaxStoredText + 6;
    static constexpr qsizetype kPendingTextLength = 199;
    static constexpr qsizetype kStatusTailLength = 100;
    static constexpr qsizetype kHeaderCopyCapacity = 128;

    LineProtocol(_tlg_config& config, _tlg_status& status, TProtocol& journal, const SettingsFile& settings, VumoWindow& window,
                 EngineServices& services, LineHost& host);
    ~LineProtocol() override;
    LineProtocol(const LineProtocol&) = delete;
    LineProtocol& operator=(const LineProtocol&) = delete;

    // Sending (all line output but the answer-back passes SendToLine).
    void SendToLine(const QByteArray& text);
    void SendQueuedTelegram();
    void SendServiceSignal(int kind);
    void SendZZ();
    // Stores the counters once what was received is on the disk. A counter that
    // cannot be stored stops the line as a telegram that cannot be saved does
    // (the next start would otherwise take the centre's repeats as new): the
    // failure is told here, in the journal and to the operator, and the next start
    // settles the stored counters from the files.
    void SaveCounters();
    // A character typed on the journal view, in manual mode only.
    void SendTypedCharacter(QChar character, bool rightControl);

    // ChannelEvents
    void OnLineReceive(const QByteArray& received) override;
    void OnLineSent(const QByteArray& sentText) override;
    void OnLineStatus(const QString& statusText) override;
    void OnLineWarning(const QString& text) override;

    // Reception.
    // True when the telegram was filed (its receipt is then awaited).
    bool HandleNumberedTelegram(const QByteArray& body);
    void DeliverReceipt(const QByteArray& receipt);
    // Joins again the receipts whose join failed (a full disk), oldest first;
    // called every second, so a telegram is delivered as soon as there is room.
    void RetryPendingReceipts();
    bool HasPendingReceipts() const { return !m_pendingReceipts.isEmpty(); }
    void CorrectClock(int hours, int minutes);

    // Service messages and the channel state.
    void HandleServiceMessage(const QByteArray& body);
    void SetChannelState(const QString& word);

    // Files. The folders are there, and no other running copy uses the queue
    // folders (their locks are held from then on).
    bool CheckFolders();
    // Why the last check refused the queue folders; empty when it did not.
    const QString& QueueRefusal() const { return m_queueRefusal; }
    // At the start: received telegrams a crash left without their final name
    // are finished (and counted where the counter had not moved yet), and a
    // telegram that was on the line waits for the centre's counters; with
    // another working day those counters cannot tell, and it goes to the operator.
    void RecoverInterruptedWork(bool sameWorkingDay);
    void MakeWorkDayFolders(const QString& day);
    // Takes the next queued telegram of the pattern when the line is free and in
    // automatic mode, counting every queued file in OutCount; true when one was taken.
    bool ScanOutgoingFolder(const QString& pattern);
    // The same for each pattern in turn, over one listing of the folder.
    bool ScanOutgoingFolder(const QStringList& patterns);
    // Seconds until a queued file the last scan left to settle may be taken; -1
    // when none waits, so that the next scan comes no later than that.
    int SecondsUntilQueueSettles() const { return m_settleWait; }
    // The queued files of any of the patterns, as a scan would count them, taking none.
    int QueuedFileCount(const QStringList& patterns) const;
    // Removes day folders and journal files older than their retention plus extraDays.
    void CleanUpOldFiles(int extraDays);
    [[nodiscard]] bool SaveReceivedTelegram(const QString& path, const QByteArray& text, bool reformat);
    bool AttachReceipt(const QString& base, const QByteArray& receipt);

    // How long one turn of the event loop may file what came, in milliseconds (0:
    // all of it at once); what is left is filed at the next turn, so that a burst
    // never holds the window. A drop of the line files what is complete first.
    void SetFilingSlice(int milliseconds) { m_filingSliceMs = milliseconds; }
    // How long the files of a burst may gather before they go to the disk together,
    // in milliseconds (0: what each piece brought, at once); the counters follow
    // them, and the lists hear of them then.
    void SetSyncBatch(int milliseconds) { m_syncBatchMs = milliseconds; }

    const QByteArray& ReceiveBuffer() const { return m_receiveBuffer; }
    int ReceiptWait() const { return m_receiptWait; }
    void SetReceiptWait(int seconds) { m_receiptWait = seconds; }
    const QByteArray& TrailerText() const { return m_trailerText; }
    TelegramFiles& files() { return m_files; }

private:
    enum class PassResult { Again, Stop };
    PassResult parsePass();
    // Files the complete messages of the buffer, within the filing slice when
    // sliced; the rest follows at the next turn of the event loop.
    void fileReceived(bool sliced);
    // Decided: the pass is over; Undecided: framing goes on.
    enum class ReceiptResult { Again, Stop, Undecided };
    ReceiptResult receiptPass(qsizetype start);
    QByteArray trailer() const;
    void dropFront(qsizetype count);
    void fileUnendedMessage();
    void serviceCounters(const QByteArray& m);
    void finishReceivedFiles();
    // Counters that fell behind what was filed after they were last stored.
    void settleCounters();
    void takeUpMarkedTelegrams(bool sameWorkingDay);
    // The channel number a received file was counted under, -1 when it would not have been.
    int countedChannelNumber(const QString& baseName) const;
    // A telegram that may or may not have reached the centre, by its count.
    void settleUnsureTelegram(int centreCount);
    // A telegram the centre did not count: renamed with its failure mark.
    void renameInFlight(const QString& extension, bool intoDayFolder);
    // A telegram the centre counted: out of the queue first, then into the day folder.
    void fileCountedTelegram(const QString& extension);
    // One journal line for each entry of the outgoing folder that is no regular
    // file and none of the program's own, once while it stays.
    void tellPassedOver(const QString& folder, const QList<platform::PassedOver>& passedOver);
    // Whether the queued file has stopped changing (QueueSettle); every scan looks.
    bool queuedFileSettled(const QString& name, const QString& path);
    static std::optional<QueuedFileLook> lookAt(const QString& path);
    // The telegram on the line cut back to what went out, should its file have
    // grown since it was taken; what was added is set aside for the operator.
    void keepOnlyWhatWentOut(const QString& path);
    // The queued file whose copy went out: removed, or kept as .brd where it changed since it was read.
    void setTakenFileAside(const QString& name, const QString& path, const QByteArray& raw);
    // Whether the file under path still shows the look the queued name had settled with.
    bool stillAsLooked(const QString& name, const QString& path);
    // Finishes the moves of counted telegrams a failure left in the outgoing folder.
    void moveSentMarkers(const QStringList& names);
    // Another account's file (or a link, a FIFO) in the place of the folder's
    // record or its lock: passed over, and told once while it stays, with its owner.
    void tellForeignLedgerFiles(const QString& folder);
    // A queued file a crash left beside the copy that stands for it on the line
    // (marker, by its queued name): out of the queue, so that it is never sent
    // beside its copy.
    void setAsideCopiedFile(const QString& folder, const QString& marker, const QString& name);
    // One pattern's scan over a listing of the outgoing folder; renamed collects
    // the listed names it renamed.
    bool scanListed(const QString& folder, const QStringList& names, const QString& pattern, QStringList& renamed);
    // Work cannot go on with the folders: told in the journal and a box, automatic
    // mode off, an open line stopped. Always false.
    bool refuseFolders(const QString& message);
    void saveFailed(const QString& path, const QString& failure);
    // The failure in the journal; the centre stopped and the operator told once
    // per run of failures (inRun, cleared by the next success).
    void stopForFailure(const QString& text, const QString& failure, bool& inRun);
    bool joinReceipt(const QString& base, const QByteArray& receipt, QString& failure);
    // Received files given their final name, for the lists: told once per batch,
    // when the batch's files are made durable and its counters stored.
    void noteFiled(const QString& path);
    void flushFiled();
    // A batch's files go to the disk on a thread of their own, so the window
    // never waits for the disk during a burst; their counters are stored when
    // they are there. One batch at a time.
    void flushFiledInBackground();
    void finishBackgroundSync();
    // Waits for the batch on its way to the disk, its counters stored.
    void waitForBackgroundSync();
    // The counters with the received one as given; false when they could not be
    // stored (told to the operator).
    bool storeCounters(const _tlg_status& counters);
    void info(const QString& text);
    void error(const QString& text);
    void updatePendingText();
    QString outgoingFolder() const;
    // The on-line marker of the telegram in flight.
    QString inFlightPath() const;
    QString receivedFolder() const;
    bool exitCountdownRuns() const { return m_status.exitCountdown > 0; }

    _tlg_config& m_config;
    _tlg_status& m_status;
    TProtocol& m_journal;
    const SettingsFile& m_settings;
    VumoWindow& m_window;
    EngineServices& m_services;
    LineHost& m_host;
    TelegramFiles m_files;
    QueueLocks m_queueLocks;
    QString m_queueRefusal;
    QByteArray m_receiveBuffer;
    // How far a started message has been searched for its end marker.
    qsizetype m_endSearchedTo = 0;
    int m_receiptWait = 0;
    QByteArray m_trailerText;
    bool m_inSaveFailures = false;
    bool m_inCounterFailures = false;
    struct PendingReceipt {
        QString base;
        QByteArray receipt;
    };
    QList<PendingReceipt> m_pendingReceipts;
    QStringList m_filedPaths;
    // A received telegram was counted since the counters were last stored.
    bool m_countersUnsaved = false;
    // Inside OnLineReceive: the lists hear of what was filed at its end.
    bool m_receiving = false;
    int m_filingSliceMs = 0;
    bool m_filingScheduled = false;
    int m_syncBatchMs = 0;
    bool m_flushScheduled = false;
    // Received telegrams counted so far in this run, and how many of them the
    // stored counter holds: a batch synced late never stores an older counter.
    quint64 m_countedReceived = 0;
    quint64 m_storedReceived = 0;
    // What a batch synced on its thread came to; a batch that failed comes back
    // whole, to go with the next sync.
    struct SyncedBatch {
        platform::Outcome outcome;
        platform::SyncBatch unsynced;
    };
    struct BackgroundSync {
        std::future<SyncedBatch> synced;
        int numberInput = 0;
        quint64 counted = 0;
        bool counters = false;
        quint64 id = 0;
    };
    quint64 m_backgroundSyncs = 0;
    std::optional<BackgroundSync> m_backgroundSync;
    bool m_flushAfterSync = false;
    bool m_fileAfterSync = false;
    // The context of the next turn's filing; gone with the protocol.
    QObject m_filingContext;
    QString m_shownState;
    // Counted telegrams that could not even be renamed in the outgoing folder;
    // the scan passes them over for the rest of the run.
    QSet<QString> m_countedInPlace;
    platform::PassedOverNotices m_queuePassedOver;
    // What was told of each folder's foreign record files, so it is told once.
    QHash<QString, QByteArray> m_toldForeignLedger;
    QueueSettle m_queueSettle;
    // The telegram on the line as it was taken: its file's bytes and look.
    QByteArray m_sendingRaw;
    std::optional<QueuedFileLook> m_sendingLook;
    int m_settleWait = -1;
};

} // namespace vorlink
