#include "link/channel/lineprotocol.h"
#include "link/channel/bytetext.h"

#include "link/channel/dayarchives.h"
#include "link/channel/exchangejournal.h"
#include "link/channel/linetext.h"
#include "link/core/ports/engineservices.h"
#include "link/core/ports/vumowindow.h"
#include "link/core/settings/settingsfile.h"
#include "platform/crashpoint.h"
#include "platform/files.h"
#include "platform/uiservice.h"

#include <QFileInfo>
#include <QTimer>

#include <future>
#include <utility>

namespace vorlink {
namespace {

constexpr qsizetype kPendingWhole = 200;
// The channel state of a link the centre opened.
constexpr int kChannelOpen = 1;

} // namespace

LineProtocol::LineProtocol(_tlg_config& config, _tlg_status& status, TProtocol& journal, const SettingsFile& settings,
                           VumoWindow& window, EngineServices& services, LineHost& host)
    : m_config(config)
    , m_status(status)
    , m_journal(journal)
    , m_settings(settings)
    , m_window(window)
    , m_services(services)
    , m_host(host)
    , m_files(config)
{
}

void LineProtocol::info(const QString& text)
{
    m_journal.AddText(text, kJournalInfo);
}

void LineProtocol::error(const QString& text)
{
    m_journal.AddText(text, kJournalError);
}

QString LineProtocol::outgoingFolder() const
{
    return TelegramFiles::FolderPath(m_config.pathOut);
}

QString LineProtocol::inFlightPath() const
{
    return outgoingFolder() + LineMarkerName(m_status.SendingFile, m_status.SendingNumber);
}

QString LineProtocol::receivedFolder() const
{
    return TelegramFiles::FolderPath(m_config.pathInp);
}

void LineProtocol::updatePendingText()
{
    const QByteArray head = m_services.channel->SendBufferHead(kPendingWhole);
    m_journal.SetPendingText(head.size() < kPendingWhole ? head : head.left(kPendingTextLength));
}

void LineProtocol::SendToLine(const QByteArray& text)
{
    m_services.channel->Send(text);
    if (m_journal.View()) {
        updatePendingText();
        m_journal.RepaintView();
    }
    m_status.IdleSeconds = 0;
}

void LineProtocol::SendQueuedTelegram()
{
    QByteArray text = m_status.QueuedText;
    // Inside the text "[" stands for the channel number (not wrapped: 999 + 1
    // reads 1000), "{" for the working date and "}" for the time.
    text.replace('[', QByteArray::number(m_status.NumberOutput + 1));
    text.replace('{', m_status.workingDate.toLatin1());
    text.replace('}', m_status.clockHhnn.toLatin1());
    if (m_journal.View())
        info(QStringLiteral("ОТПРАВКА ТЛГ ") + outgoingFolder() + m_status.SendingFile);
    const QByteArray start = "\r\n" + ToOemText(QStringLiteral("ЗЦЗЦ "));
    const QByteArray end = "\r\n" + ToOemText(QStringLiteral("НННН  ")) + "\r\n";
    if (!IsServiceToServiceText(text)) {
        m_status.QueuedText = text;
        SendToLine(start + FormatNumber3(counterAfter(m_status.NumberOutput)) + ' ' + text + end);
    } else {
        // A service-to-service message carries no channel number.
        m_status.QueuedText.clear();
        SendToLine(start + text + end);
    }
}

void LineProtocol::SendServiceSignal(int kind)
{
    switch (kind) {
    case kSignalZZ:
        SendToLine(ToOemText(QStringLiteral("|ЗЗ ")));
        m_status.SignalAge = 1;
        break;
    case kSignalVash: {
        const QByteArray n = FormatNumber3(m_status.NumberInput);
        SendToLine(ToOemText(QStringLiteral("|ЗЦЗЦ КС ВАШ ")) + n + '=' + n + ToOemText(QStringLiteral(" НННН  ")));
        m_status.SignalAge = 1;
        break;
    }
    case kSignalStop:
        SendToLine(ToOemText(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ")));
        m_status.SignalAge = 1;
        break;
    case kSignalText:
        SendToLine(ToOemText(QStringLiteral("|ЗЦЗЦ КС ТЕКСТ НННН  ")));
        break;
    default:
        break; // kinds 3 and 4 send nothing
    }
}

void LineProtocol::SendZZ()
{
    SendServiceSignal(kSignalZZ);
}

LineProtocol::~LineProtocol()
{
    // The thread syncing a batch posts to this object when it is done.
    if (m_backgroundSync)
        m_backgroundSync->synced.wait();
}

void LineProtocol::SaveCounters()
{
    // The counters say what was received: the files go to the disk first.
    waitForBackgroundSync();
    if (const platform::Outcome synced = m_files.SyncWritten(); !synced) {
        saveFailed(receivedFolder(), synced.reason());
        return;
    }
    m_countersUnsaved = false;
    if (storeCounters(m_status))
        m_storedReceived = m_countedReceived;
}

bool LineProtocol::storeCounters(const _tlg_status& counters)
{
    const platform::Outcome stored = m_settings.SaveCounters(counters);
    if (m_config.vpnUse && m_config.vpnUseTimeTable)
        m_status.DisconnectCountdown = m_config.vpnDisconnectDelay;
    if (stored) {
        m_inCounterFailures = false;
        return true;
    }
    // What is filed stays filed and counted in memory; the next start settles
    // the stored counters from the files.
    stopForFailure(QStringLiteral(" ОШИБКА СОХРАНЕНИЯ СЧЕТЧИКОВ В ФАЙЛЕ ") + m_settings.path(), stored.reason(),
                   m_inCounterFailures);
    return false;
}

void LineProtocol::SendTypedCharacter(QChar character, bool rightControl)
{
    if (m_status.AutomaticMode)
        return;
    if (character == u'\r')
        SendToLine(rightControl ? QByteArray("\r") : QByteArray("\r\n"));
    else if (character == u'\n')
        SendToLine("\n");
    else if (character == u'>')
        SendToLine("\r");
    else if (character == u'<')
        SendToLine("\n");
    else if (character.unicode() > 31)
        SendToLine(WideToOem(QString(character), false));
}

void LineProtocol::OnLineSent(const QByteArray& sentText)
{
    if (m_journal.View()) {
        updatePendingText();
        m_journal.AddOem(sentText, kJournalSent);
    }
    m_status.TxBytes += int(sentText.size());
    m_window.showLineActivity(true);
    if (!m_status.QueuedText.isEmpty() && !m_services.channel->HasDataToSend()) {
        platform::crashPoint("telegram-left");
        m_status.NumberOutput = counterAfter(m_status.NumberOutput);
        info(QStringLiteral("ТЛГ ПЕРЕДАНА В ЛИНИЮ "));
        m_status.QueuedText.clear();
        SaveCounters();
        if (m_config.ZZTimeOut == 0)
            SendZZ();
        else if (m_config.ZZTimeOut > 0)
            m_status.ZZCountdown = m_config.ZZTimeOut;
    }
    ++m_status.activityCount;
}

void LineProtocol::OnLineStatus(const QString& statusText)
{
    if (m_services.channel->IsConnected()) {
        if (m_journal.View() && !statusText.isEmpty())
            info(statusText);
        return;
    }
    if (m_journal.View() && !statusText.isEmpty())
        info(statusText);
    // What is complete is filed before the line goes (a burst may still be in
    // hand). The last telegram's receipt can no longer come, and a half-received
    // message goes with the line.
    fileReceived(false);
    if (m_receiptWait > 0)
        DeliverReceipt(trailer());
    dropFront(m_receiveBuffer.size());
    if (!m_status.QueuedText.isEmpty()) {
        // Part of it may have reached the centre: it keeps its on-line marker, and
        // the centre's counters at the next connection decide whether it arrived.
        error(QStringLiteral("ОБРЫВ СВЯЗИ ПРИ ПЕРЕДАЧЕ ТЛГ ") + inFlightPath());
        // Nothing more of it goes once the line is back: its rest alone, without
        // its start, would read as another text. It goes again whole, or not, as
        // the counters decide.
        m_services.channel->ClearSendBuffer();
        m_status.QueuedText.clear();
        m_status.SendingUnsure = true;
        m_host.SetAutomaticMode(false);
    }
}

void LineProtocol::OnLineWarning(const QString& text)
{
    error(text);
}

bool IsServiceToServiceText(const QByteArray& text)
{
    return text.startsWith(ToOemText(QStringLiteral("ССС")));
}

bool LineProtocol::CheckFolders()
{
    const struct {
        const QString& folder;
        QString purpose;
    } folders[] = {
        {m_config.pathInp, QStringLiteral(" ДЛЯ СОХРАНЕНИЯ ПРИНЯТЫХ ТЛГ")},
        {m_config.pathOut, QStringLiteral(" ДЛЯ СОХРАНЕНИЯ ПЕРЕДАННЫХ ТЛГ")},
        {m_config.pathPrt, QStringLiteral(" ДЛЯ СОХРАНЕНИЯ ПРОТОКОЛА ТЛГ")},
    };
    for (const auto& f : folders) {
        if (const QString message = TelegramFiles::CheckFolder(f.folder, f.purpose); !message.isEmpty())
            return refuseFolders(message);
    }
    m_queueRefusal = m_queueLocks.hold({receivedFolder(), outgoingFolder()});
    return m_queueRefusal.isEmpty() || refuseFolders(m_queueRefusal);
}

bool LineProtocol::refuseFolders(const QString& message)
{
    error(message);
    m_services.ui.messageBox(QStringLiteral("Error"), message, platform::MsgIcon::Error);
    m_host.SetAutomaticMode(false);
    if (m_status.ChannelState == kChannelOpen)
        SendServiceSignal(kSignalStop);
    return false;
}

void LineProtocol::MakeWorkDayFolders(const QString& day)
{
    // A link in a day folder's place is told now; every write there refuses it.
    for (const QString& folder : {receivedFolder() + day, outgoingFolder() + day}) {
        const platform::EnteredFolder made(folder, platform::EnteredFolder::Missing::Make);
        if (!made.ok())
            error(QStringLiteral("ПАПКА ") + folder + QStringLiteral(" НЕ ИСПОЛЬЗУЕТСЯ: ") + made.refusal().russianText());
    }
    // Received files are written whole under the record of the day's folder too.
    tellForeignLedgerFiles(receivedFolder() + day);
}

void LineProtocol::CleanUpOldFiles(int extraDays)
{
    // Three days or fewer switch retention off for that folder.
    constexpr int kLeastRetention = 3;
    // Folder days are office days: an office clock ahead of the computer's must
    // not make today's folders look a year old.
    DayArchives archives(m_journal, m_services.clock->now(), m_host.OfficeNow());
    if (m_config.pathInpDays > kLeastRetention)
        archives.CleanUpDayFolders(receivedFolder(), m_config.pathInpDays + extraDays);
    if (m_config.pathOutDays > kLeastRetention)
        archives.CleanUpDayFolders(outgoingFolder(), m_config.pathOutDays + extraDays);
    if (m_config.pathPrtDays > kLeastRetention)
        archives.CleanUpFiles(TelegramFiles::FolderPath(m_config.pathPrt), m_config.pathPrtDays + extraDays,
                              QStringLiteral("*.prt"));
}

void LineProtocol::saveFailed(const QString& path, const QString& failure)
{
    stopForFailure(QStringLiteral(" ОШИБКА СОХРАНЕНИЯ ТЛГ В ФАЙЛЕ ") + path, failure, m_inSaveFailures);
}

void LineProtocol::stopForFailure(const QString& text, const QString& failure, bool& inRun)
{
    // One stop and one notice per run of failures: a centre that sent a burst
    // into a full disk is stopped once, not once for each of its telegrams (on a
    // slow line that is minutes of stops), and the screen is not buried.
    const bool first = !std::exchange(inRun, true);
    m_host.SetAutomaticMode(false);
    // The centre hears first; the operator's notice never holds up the line.
    if (first)
        SendServiceSignal(kSignalStop);
    error(failure.isEmpty() ? text : text + QStringLiteral(" (") + failure + u')');
    if (first)
        m_services.ui.showMessage(QStringLiteral("Error\u00A0"), text + QStringLiteral("\nЛИНИЯ ОСТАНОВЛЕНА (КС СТОП)"));
}

bool LineProtocol::SaveReceivedTelegram(const QString& path, const QByteArray& text, bool reformat)
{
    // The raw copy first, and undone when the telegram cannot be filed: the
    // centre's repeat then leaves it in the copy once.
    const QString raw = RawCopyPath(path);
    QString failure;
    qint64 rawBefore = -1;
    if (!m_files.AppendRawCopy(path, text, rawBefore, failure)) {
        saveFailed(raw, failure);
        return false;
    }
    if (!m_files.WriteReceived(path, text, reformat, failure)) {
        TelegramFiles::UndoRawAppend(raw, rawBefore);
        saveFailed(path, failure);
        return false;
    }
    m_inSaveFailures = false;
    info(QStringLiteral("ТЕЛЕГРАММА СОХРАНЕНА ") + path);
    return true;
}

bool LineProtocol::joinReceipt(const QString& base, const QByteArray& receipt, QString& failure)
{
    QStringList lines;
    if (!m_files.JoinReceipt(base, receipt, lines, failure))
        return false;
    m_inSaveFailures = false;
    if (m_config.autoPrintTlg && !lines.isEmpty()) {
        int copies = 1;
        // A schema number written twice around the first "=" chooses the copies.
        const QString& first = lines.first();
        const qsizetype equals = first.indexOf(u'=');
        if (equals >= 3 && equals + 3 < first.size() && first.mid(equals - 3, 3) == first.mid(equals + 1, 3)) {
            bool isNumber = false;
            const int schema = first.mid(equals - 3, 3).toInt(&isNumber);
            if (isNumber && schema >= 0 && schema < kSchemaPrintCount)
                copies = m_host.SchemaCopies(schema);
        }
        for (int i = 0; i < copies; ++i) {
            if (m_services.printer->PrintLines(lines))
                info(QStringLiteral("АВТОМАТИЧЕСКАЯ ПЕЧАТЬ СОХРАНЕННОЙ ТЛГ ") + base);
        }
    }
    noteFiled(base);
    return true;
}

bool LineProtocol::AttachReceipt(const QString& base, const QByteArray& receipt)
{
    QString failure;
    if (joinReceipt(base, receipt, failure))
        return true;
    // Tried again every second, with the receipt, until there is room.
    m_pendingReceipts.append({base, receipt});
    saveFailed(base, failure);
    return false;
}

void LineProtocol::RetryPendingReceipts()
{
    while (!m_pendingReceipts.isEmpty()) {
        const PendingReceipt& pending = m_pendingReceipts.first();
        if (!platform::entryExists(pending.base + kReceivingExtension)) {
            // Finished otherwise (or taken away): nothing is left to join.
            m_pendingReceipts.removeFirst();
            continue;
        }
        QString failure;
        if (!joinReceipt(pending.base, pending.receipt, failure))
            break;
        info(QStringLiteral("ТЛГ СОХРАНЕНА С РАСПИСКОЙ ") + pending.base);
        m_pendingReceipts.removeFirst();
    }
    flushFiled();
}

void LineProtocol::noteFiled(const QString& path)
{
    m_filedPaths << path;
}

void LineProtocol::flushFiled()
{
    // Once per batch: the telegrams that came together go to the disk together,
    // and only then are the counters that say so stored.
    if (m_countersUnsaved) {
        SaveCounters();
        platform::crashPoint("received-counted");
    } else {
        waitForBackgroundSync();
        if (const platform::Outcome synced = m_files.SyncWritten(); !synced)
            saveFailed(receivedFolder(), synced.reason());
    }
    if (m_filedPaths.isEmpty())
        return;
    // Once per batch, naming only what was filed: a burst never re-reads the day folder.
    const QStringList paths = std::exchange(m_filedPaths, {});
    m_services.lists->ReceivedFilesAdded(paths);
}

void LineProtocol::flushFiledInBackground()
{
    if (m_backgroundSync) {
        // The files that came meanwhile follow this batch.
        m_flushAfterSync = true;
        return;
    }
    BackgroundSync batch;
    batch.numberInput = m_status.NumberInput;
    batch.counted = m_countedReceived;
    batch.counters = std::exchange(m_countersUnsaved, false);
    QObject* context = &m_filingContext;
    batch.id = ++m_backgroundSyncs;
    batch.synced = std::async(std::launch::async, [files = m_files.TakeWritten(), context, id = batch.id, this]() mutable {
        SyncedBatch synced{files.sync(), std::move(files)};
        QMetaObject::invokeMethod(
            context,
            [this, id] {
                if (m_backgroundSync && m_backgroundSync->id == id)
                    finishBackgroundSync();
            },
            Qt::QueuedConnection);
        return synced;
    });
    m_backgroundSync = std::move(batch);
    // The files are there for the lists already; only the disk is behind.
    if (!m_filedPaths.isEmpty())
        m_services.lists->ReceivedFilesAdded(std::exchange(m_filedPaths, {}));
}

void LineProtocol::finishBackgroundSync()
{
    BackgroundSync batch = std::move(*m_backgroundSync);
    m_backgroundSync.reset();
    if (SyncedBatch synced = batch.synced.get(); !synced.outcome) {
        // Not on the disk, so not counted there: the batch goes with the next sync,
        // and its counters are stored only once that has put it there (or the next
        // start settles them from the files).
        m_files.KeepUnsynced(std::move(synced.unsynced));
        m_countersUnsaved = m_countersUnsaved || batch.counters;
        saveFailed(receivedFolder(), synced.outcome.reason());
    } else if (batch.counters && batch.counted > m_storedReceived) {
        // Stored as the batch left it: what came since is not on the disk yet. A
        // counter set otherwise meanwhile (a new day) is stored by whoever set it.
        const quint64 since = m_countedReceived - batch.counted;
        if (m_status.NumberInput == counterAfter(batch.numberInput, since)) {
            _tlg_status counters = m_status;
            counters.NumberInput = batch.numberInput;
            if (storeCounters(counters))
                m_storedReceived = batch.counted;
            platform::crashPoint("received-counted");
        }
    }
    if (std::exchange(m_flushAfterSync, false))
        flushFiledInBackground();
    // What came meanwhile is filed at the next turn, never inside the caller that waited.
    if (std::exchange(m_fileAfterSync, false) && !m_filingScheduled) {
        m_filingScheduled = true;
        QTimer::singleShot(0, &m_filingContext, [this] {
            m_filingScheduled = false;
            fileReceived(true);
        });
    }
}

void LineProtocol::waitForBackgroundSync()
{
    if (!m_backgroundSync)
        return;
    // What came since goes with the caller's own sync.
    m_flushAfterSync = false;
    m_backgroundSync->synced.wait();
    finishBackgroundSync();
}

} // namespace vorlink
