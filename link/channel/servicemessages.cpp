/*
 * Handles the centre's service messages for LineProtocol. HandleServiceMessage strips shift
 * markers, recognises the message by its leading words in code page 866, and updates the status,
 * counters, channel state and the telegram in flight. Counter reports go to serviceCounters, which
 * may first settle an unsure telegram. The in-flight file leaves the queue through
 * fileCountedTelegram, which files it as counted in the day folder, or through renameInFlight,
 * which gives it a .b or .brk extension. SetChannelState maps a state word to a state number,
 * signal buttons and the shown text.
 */
#include "link/channel/channelcounters.h"
#include "link/channel/exchangejournal.h"
#include "link/channel/lineprotocol.h"
#include "link/channel/linetext.h"
#include "link/channel/scantext.h"
#include "link/core/ports/engineservices.h"
#include "link/core/ports/vumowindow.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/uiservice.h"

#include <exception>
#include <tuple>

namespace vorlink {
namespace {

QByteArray oem(const QString& text)
{
    // Messages, formats and words are compared as code page 866 bytes, so each Unicode literal
    // goes through here first.
    return platform::fromUnicode(text, platform::CodePage::Cp866);
}

QString wide(const QByteArray& text)
{
    return platform::toUnicode(text, platform::CodePage::Cp866);
}

bool begins(const QByteArray& m, const QString& word)
{
    return m.startsWith(oem(word));
}

// Numbers taken from the centre outside the counters' range count as not read.
bool isCounter(int n)
{
    return n >= 0 && n < 1000;
}

constexpr int kMostMissing = 10;
constexpr int kZZSoon = 2;
constexpr int kScanSoon = 5;
constexpr int kExitSoon = 2;
constexpr qsizetype kServiceCopyCapacity = 128;

} // namespace

void LineProtocol::HandleServiceMessage(const QByteArray& body)
{
    try {
        // With a timetabled VPN, any service message restarts the disconnect countdown.
        if (m_config.vpnUse && m_config.vpnUseTimeTable)
            m_status.DisconnectCountdown = m_config.vpnDisconnectDelay;
        QByteArray m;
        // Matching works on this bounded copy; the original body is what a ССС message saves.
        CopyWithoutShiftMarkers(m, body, kServiceCopyCapacity);

        // Prefixes are tested in this order and a message takes only its first matching branch.
        // The longer "СМЕНА НУМЕРАЦИИ" request is checked inside the shorter one and also holds
        // the numbering.
        if (begins(m, QStringLiteral("ЗАПРОСИТЕ КВИТАНЦИЮ"))) {
            m_status.ZZCountdown = kZZSoon;
            if (begins(m, QStringLiteral("ЗАПРОСИТЕ КВИТАНЦИЮ СМЕНА НУМЕРАЦИИ ")))
                m_status.NumberingHold = true;
        } else if (begins(m, QStringLiteral("ВАШ "))) {
            serviceCounters(m);
        } else if (begins(m, QStringLiteral("ОТКРОЙТЕ СВЯЗЬ"))) {
            // In automatic mode an open request schedules a receipt request unless an exit
            // countdown runs. In manual mode it only moves an open channel (state 1) to БА.
            if (m_status.AutomaticMode) {
                if (!exitCountdownRuns())
                    m_status.ZZCountdown = kZZSoon;
            } else if (m_status.ChannelState == 1) {
                SetChannelState(QStringLiteral("БА"));
            }
        } else if (begins(m, QStringLiteral("СВЯЗЬ "))) {
            QByteArray word;
            // mid(6) skips the prefix. The state word is set only when read, but the signal age is
            // reset either way and a pending scan countdown is lowered to kScanSoon.
            const int k = ScanText("%s", m.mid(6), {&word});
            m_status.SignalAge = 0;
            if (k == 1)
                SetChannelState(wide(word));
            if (m_host.ScanCountdown() > kScanSoon)
                m_host.SetScanCountdown(kScanSoon);
        } else if (begins(m, QStringLiteral("ЖДУ "))) {
            QByteArray first, second;
            // Only "ЖДУ <word> СВЯЗИ" is taken. Waiting for ОТКРЫТИЯ also schedules a receipt
            // request unless an exit countdown runs.
            if (ScanText("%s %s", m.mid(4), {&first, &second}) == 2 && second == oem(QStringLiteral("СВЯЗИ"))) {
                SetChannelState(wide(first));
                if (first == oem(QStringLiteral("ОТКРЫТИЯ")) && !exitCountdownRuns())
                    m_status.ZZCountdown = kZZSoon;
            }
        } else if (begins(m, QStringLiteral("СМЕНА "))) {
            int p = -1, q = -1;
            QByteArray w1, w2;
            // p and q stay -1 unless read. ПРИН is compared with our output counter and ПЕР with
            // our input counter. A match resets both counters and acknowledges; counters already
            // at zero with no day reset pending are only acknowledged; anything else ends
            // automatic mode.
            ScanText(oem(QStringLiteral("НУМЕРАЦИИ ПРИН %04d ПЕР %04d %s %s")), m.mid(6), {&p, &q, &w1, &w2});
            if (p == m_status.NumberOutput && q == m_status.NumberInput) {
                info(QStringLiteral("СМЕНА НУМЕРАЦИИ. СЧЕТЧИКИ СБРОШЕНЫ. "));
                SendServiceSignal(kSignalVash);
                m_status.DayResetPending = false;
                m_status.NumberingHold = false;
                m_status.NumberOutput = 0;
                m_status.NumberInput = 0;
                SaveCounters();
            } else if (!m_status.DayResetPending && m_status.NumberOutput == 0 && m_status.NumberInput == 0) {
                info(QStringLiteral("СМЕНА НУМЕРАЦИИ УЖЕ ЗАФИКСИРОВАНА. СЧЕТЧИКИ УЖЕ БЫЛИ СБРОШЕНЫ. "));
                SendServiceSignal(kSignalVash);
            } else {
                error(QStringLiteral("СМЕНА НУМЕРАЦИИ. РАСХОЖДЕНИЕ СЧЕТЧИКОВ. "));
                m_host.SetAutomaticMode(false);
            }
        } else if (begins(m, QStringLiteral("ОБРАЩАЙТЕСЬ В КСС ЗА "))) {
            int a = -1, b = -1;
            // mid(21) skips the prefix. The input counter becomes b only when both numbers are
            // counters and counterDistance(NumberInput, a) is 1; the message is shown in every
            // case.
            if (ScanText("%03d-%03d", m.mid(21), {&a, &b}) == 2 && isCounter(a) && isCounter(b)
                && counterDistance(m_status.NumberInput, a) == 1) {
                info(QStringLiteral("Корректировка счетчиков ") + QString::number(m_status.NumberInput) + QStringLiteral("=>")
                     + QString::number(b));
                m_status.NumberInput = b;
                // Stored at once: a start that took the old counter would file the
                // centre's next telegram without counting it.
                SaveCounters();
            }
            m_services.dialogs->ShowCentreMessage(wide(m));
        } else if (begins(m, QStringLiteral("ПОВТОР ОКОНЧЕН"))) {
            // the centre's end-of-repeat notice needs nothing
        } else if (begins(m, QStringLiteral("ИСКАЖЕНИ"))) {
            // Only an open channel reacts. It goes to БА and automatic mode ends even when no
            // telegram is in flight.
            if (m_status.ChannelState != 1)
                return;
            m_host.SetAutomaticMode(false);
            SetChannelState(QStringLiteral("БА"));
            if (m_status.SendingFile.isEmpty())
                return;
            int d = -1, v = -1;
            // The ВАШ form is tried first, and the shorter form only when the first read nothing.
            // A counter d gives a two-digit extension (7 gives .b07), otherwise .brk; the file
            // stays in the outgoing folder under a unique name.
            int k = ScanText(oem(QStringLiteral("ИСКАЖЕНИЕ %d ВАШ %d")), m, {&d, &v});
            if (k == 2 && isCounter(v))
                m_status.NumberOutput = v;
            if (k == 0)
                k = ScanText(oem(QStringLiteral("ИСКАЖЕНИЯ %d")), m, {&d});
            const bool numbered = k >= 1 && isCounter(d);
            renameInFlight(numbered ? QStringLiteral(".b%1").arg(d, 2, 10, QLatin1Char('0')) : QStringLiteral(".brk"), false);
        } else if (begins(m, QStringLiteral("ПЕРЕДАЕТСЯ КАТЕГОРИЙНАЯ"))
                   || m.contains(oem(QStringLiteral("ПЕРЕДАЕТСЯ КАТЕГОРИЙНАЯ ОБЕСПЕ")))) {
            m_services.dialogs->ShowCategoryAlert();
        } else if (begins(m, QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р "))) {
            SetChannelState(QStringLiteral("БР"));
            m_services.dialogs->CloseCategoryAlert();
            m_services.dialogs->ShowReceiptConfirm(wide(m));
        } else if (begins(m, QStringLiteral("ТЕЛЕГРАММА "))) {
            m_host.SetAutomaticMode(false);
            SetChannelState(QStringLiteral("БА"));
        } else if (begins(m, QStringLiteral("ССС "))) {
            // When the seven bytes after the prefix equal ПРИНЯТО, the in-flight telegram is filed
            // as counted with .SSS.
            if (m.mid(4, 7) == oem(QStringLiteral("ПРИНЯТО"))) {
                if (!m_status.SendingFile.isEmpty())
                    fileCountedTelegram(QStringLiteral(".SSS"));
                m_status.SendingFile.clear();
                m_services.lists->RefreshSentList();
                m_services.lists->RefreshQueueList();
                return;
            }
            QByteArray digits;
            // Otherwise six digits are expected, and the body is saved with its markers as a
            // received telegram. For example, 123456 gives <day>/<day>c456.SSS; anything else
            // sends the stop signal.
            if (ScanText("%06D", m.mid(4), {&digits}) == 1) {
                const QString day = m_status.workingDay;
                const QString path
                    = receivedFolder() + day + u'/' + day + u'c' + QString::fromLatin1(digits.right(3)) + QStringLiteral(".SSS");
                // A failure is journalled and shown by the save itself.
                std::ignore = SaveReceivedTelegram(m_files.ReceivedBase(path), body, false);
            } else {
                SendServiceSignal(kSignalStop);
            }
        }
    } catch (const std::exception& failure) {
        const QString text = QString::fromLocal8Bit(failure.what());
        error(QStringLiteral("ОШИБКА:") + text);
        // Shown without waiting for the operator: this runs while the channel waits.
        m_services.ui.showMessage(QStringLiteral("Error"), text);
    }
}

// Reads the two numbers and two words after "ВАШ "; fewer than two numbers change only the signal
// age. v is stored as the centre's in-count and checked against our output counter; n is stored as
// its out-count and checked against our input counter.
void LineProtocol::serviceCounters(const QByteArray& m)
{
    int v = -1, n = -1;
    QByteArray w1, w2;
    const int k = ScanText(oem(QStringLiteral("%3d НАШ %3d ПОСЛЕДНИЕ %s %s")), m.mid(4), {&v, &n, &w1, &w2});
    m_status.SignalAge = 0;
    if (k < 2)
        return;
    m_status.CentreInCount = v;
    m_status.CentreOutCount = n;
    info(QStringLiteral("ПОЛУЧЕНЫ СЧЕТЧИКИ"));
    // When both trailing words are read, they may set the state: ОТКРОЙТЕ, СВЯЗЬ followed by a
    // state word, or ЗАКРЫТО ПО for БВ.
    if (k == 4) {
        if (w1 == oem(QStringLiteral("ОТКРОЙТЕ")))
            SetChannelState(QStringLiteral("ОТКРОЙТЕ"));
        else if (w1 == oem(QStringLiteral("СВЯЗЬ")))
            SetChannelState(wide(w2));
        else if (w1 == oem(QStringLiteral("ЗАКРЫТО")) && w2 == oem(QStringLiteral("ПО")))
            SetChannelState(QStringLiteral("БВ"));
    }
    const int state = m_status.ChannelState;
    // Up to ten telegrams fewer received than the centre sent are accepted while
    // the channel is not open: "КС ВАШ" then asks for them.
    const int missing = counterDistance(m_status.NumberInput, n);
    // The report is refused when n is not a counter, or when the missing count is negative, above
    // kMostMissing, or above zero in states 0 and 1. Refusal ends automatic mode, and in those two
    // states it also sends stop.
    if (!isCounter(n) || missing < 0 || missing > kMostMissing || (missing > 0 && (state == 1 || state == 0))) {
        m_host.SetAutomaticMode(false);
        if (state == 1 || state == 0)
            SendServiceSignal(kSignalStop);
        error(QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ"));
        return;
    }
    // Every path of settleUnsureTelegram clears SendingFile, so after it the branches below only
    // compare counters.
    if (!m_status.SendingFile.isEmpty() && m_status.SendingUnsure)
        settleUnsureTelegram(v);
    // A mismatch ends automatic mode and files the in-flight telegram in the day folder as .bNNN
    // under our output counter; 7 gives .b007.
    if (m_status.NumberOutput != v) {
        m_host.SetAutomaticMode(false);
        if (!m_status.SendingFile.isEmpty()) {
            renameInFlight(QStringLiteral(".b%1").arg(m_status.NumberOutput, 3, 10, QLatin1Char('0')), true);
            m_status.SendingFile.clear();
        }
    } else if (!m_status.SendingFile.isEmpty() && m_status.QueuedText.isEmpty()) {
        fileCountedTelegram(QStringLiteral(".%1").arg(m_status.NumberOutput, 3, 10, QLatin1Char('0')));
        m_status.SendingFile.clear();
        // With ZZTimeOut 0 the outgoing folder is scanned at once, and the u pattern only when the
        // q scan returns false.
        if (m_config.ZZTimeOut == 0 && !ScanOutgoingFolder(QStringLiteral("????q???.")))
            ScanOutgoingFolder(QStringLiteral("????u???."));
    }
    // In automatic mode, an ОТКРОЙТЕ report is answered with kSignalVash once folders are found
    // and no exit countdown runs.
    if (k == 4 && w1 == oem(QStringLiteral("ОТКРОЙТЕ")) && m_status.AutomaticMode && m_status.foldersFound
        && !exitCountdownRuns())
        SendServiceSignal(kSignalVash);
}

void LineProtocol::settleUnsureTelegram(int centreCount)
{
    // When the centre's in-count equals the telegram's number, the telegram is counted and our
    // output counter corrected to it. When the centre is still at our counter and counterDistance
    // to the number is 1, it goes back to the queue, but only if that rename succeeds. Otherwise
    // the operator decides, and the file goes to the day folder as .bNNN.
    const int number = m_status.SendingNumber;
    const QString marker = inFlightPath();
    m_status.SendingUnsure = false;
    if (number >= 0 && centreCount == number) {
        // It arrived: the centre counts it, even where our count was not saved.
        if (m_status.NumberOutput != number) {
            info(QStringLiteral("Корректировка счетчиков ") + QString::number(m_status.NumberOutput) + QStringLiteral("=>")
                 + QString::number(number));
            m_status.NumberOutput = number;
            SaveCounters();
        }
        fileCountedTelegram(QStringLiteral(".%1").arg(number, 3, 10, QLatin1Char('0')));
        return;
    }
    const QString queued = outgoingFolder() + m_status.SendingFile;
    if (number >= 0 && centreCount == m_status.NumberOutput && counterDistance(centreCount, number) == 1
        && platform::renameNoReplace(marker, queued).ok()) {
        // It never reached the centre: queued again, as if it had not been taken.
        info(QStringLiteral("НЕ ПРИНЯТА ЦКС, ВОЗВРАТ В ОЧЕРЕДЬ: ") + marker + QStringLiteral(" -> ") + queued);
        m_status.SendingFile.clear();
        m_services.lists->RefreshQueueList();
        return;
    }
    // The counters cannot tell: the operator decides, on "Передача".
    error(QStringLiteral("ТЛГ НЕ ПОДТВЕРЖДЕНА ЦКС: ") + marker);
    m_host.SetAutomaticMode(false);
    renameInFlight(QStringLiteral(".b%1").arg(number >= 0 ? number : m_status.NumberOutput, 3, 10, QLatin1Char('0')), true);
}

void LineProtocol::renameInFlight(const QString& extension, bool intoDayFolder)
{
    // Into the day folder the name is the queued name plus the extension; in the outgoing folder
    // it is first made unique. A failed rename puts the file back under its queued name.
    // SendingFile is cleared and the lists refreshed whatever the outcome.
    const QString folder = outgoingFolder();
    const QString from = inFlightPath();
    const QString dayFolder = folder + m_status.workingDay + u'/';
    QString to = (intoDayFolder ? dayFolder : folder) + m_status.SendingFile + extension;
    if (!intoDayFolder)
        to = TelegramFiles::MakeUniqueName(to);
    info(QStringLiteral("ПЕРЕИМЕНОВАНИЕ: ") + from + QStringLiteral(" -> ") + to);
    // A rename never replaces a file, nor goes through a link in the day folder's place.
    const platform::RenameOutcome renamed = intoDayFolder ? MoveIntoDayFolder(from, dayFolder, m_status.SendingFile + extension)
                                                          : platform::renameNoReplace(from, to);
    // The centre did not count this telegram: back under its queued name it is
    // sent again, which is what a failed telegram needs.
    if (!renamed) {
        info(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + from + QStringLiteral(" -> ") + to + QStringLiteral(" (")
             + renamed.reason() + u')');
        const QString queued = folder + m_status.SendingFile;
        if (const platform::RenameOutcome back = platform::renameNoReplace(from, queued); !back) {
            // Left under its on-line marker: the next start asks the centre's
            // counters about it; until then the operator knows.
            error(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + from + QStringLiteral(" -> ") + queued + QStringLiteral(" (")
                  + back.reason() + u')');
            m_host.SetAutomaticMode(false);
        }
    }
    m_status.SendingFile.clear();
    m_sendingLook.reset();
    m_services.lists->RefreshSentList();
    m_services.lists->RefreshQueueList();
}

void LineProtocol::fileCountedTelegram(const QString& extension)
{
    // Trims the file to what went out, renames it to a sent marker in the outgoing folder, then
    // moves the marker into the day folder. A failed first step records the name in
    // m_countedInPlace, and either failure ends automatic mode.
    const QString folder = outgoingFolder();
    const QString name = m_status.SendingFile;
    const QString from = inFlightPath();
    const QString marker = SentMarkerName(name, extension);
    const QString to = folder + m_status.workingDay + u'/' + name + extension;
    info(QStringLiteral("ПЕРЕИМЕНОВАНИЕ: ") + from + QStringLiteral(" -> ") + to);
    // What is filed as sent is what went on the line.
    keepOnlyWhatWentOut(from);
    // The centre has counted it: whatever happens to the move, it must leave the
    // queue first, so that no scan sends it a second time.
    QString moved;
    if (const platform::RenameOutcome out = platform::renameToMarker(from, folder + marker); !out) {
        m_countedInPlace.insert(name);
        error(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + from + QStringLiteral(" -> ") + to + QStringLiteral(" (") + out.reason()
              + u')');
        m_host.SetAutomaticMode(false);
    } else if (const platform::RenameOutcome into = MoveSentMarker(folder, m_status.workingDay, marker, moved); !into) {
        error(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + folder + marker + QStringLiteral(" -> ") + to + QStringLiteral(" (")
              + into.reason() + u')');
        m_host.SetAutomaticMode(false);
    }
    m_status.SendingFile.clear();
    m_sendingLook.reset();
    m_services.lists->RefreshSentList();
    m_services.lists->RefreshQueueList();
}

void LineProtocol::SetChannelState(const QString& word)
{
    // The first row listing the word sets the state number and the signal buttons. A word in no
    // row leaves the state as it was and the shown text empty. The text is updated and journalled
    // only when it differs from the last one shown.
    struct Row {
        QStringList words;
        int state;
        QString shown;
        SignalButtons buttons;
    };
    using B = SignalButtons;
    static const Row rows[] = {
        {{QStringLiteral("БА"), QStringLiteral("ОТКРОЙТЕ"), QStringLiteral("ОТКРЫТИЯ")},
         2,
         QStringLiteral("БА"),
         B{true, false, std::nullopt}},
        {{QStringLiteral("РБ"), QStringLiteral("ОТКРЫТА")}, 1, QStringLiteral("РБ"), B{false, true, true}},
        {{QStringLiteral("БД"), QStringLiteral("ЗАКРЫТА")}, 3, QStringLiteral("БД"), B{false, false, false}},
        {{QStringLiteral("БВ")}, 4, QStringLiteral("БВ"), B{false, false, false}},
        {{QStringLiteral("БР")}, 5, QStringLiteral("БР"), B{false, false, true}},
    };
    QString shown;
    for (const Row& row : rows) {
        if (!row.words.contains(word))
            continue;
        // Leaving an open channel (1) for БА (2) shortens an exit countdown above kExitSoon to
        // kExitSoon.
        if (row.state == 2 && m_status.ChannelState == 1 && m_status.exitCountdown > kExitSoon)
            m_status.exitCountdown = kExitSoon;
        m_status.ChannelState = row.state;
        shown = row.shown;
        m_window.setSignalButtons(row.buttons);
        break;
    }
    if (shown != m_shownState) {
        m_shownState = shown;
        m_window.setChannelStateText(shown);
        info(QStringLiteral("СОСТОЯНИЕ: ") + shown);
    }
}

} // namespace vorlink
