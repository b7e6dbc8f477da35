#include "link/channel/bytetext.h"
#include "link/channel/exchangejournal.h"
#include "link/channel/lineprotocol.h"
#include "link/channel/linetext.h"
#include "link/channel/scantext.h"
#include "link/channel/telegramfiles.h"
#include "link/core/ports/engineservices.h"
#include "link/core/ports/vumowindow.h"
#include "platform/crashpoint.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace vorlink {
namespace {

const QByteArray kStart = ToOemText(QStringLiteral("ЗЦЗЦ "));
const QByteArray kEnd = ToOemText(QStringLiteral("НННН  "));
const QByteArray kEndWithTime = ToOemText(QStringLiteral("НННН  #"));
const QByteArray kReceiptWord = ToOemText(QStringLiteral("РАСПИСКА"));
const QByteArray kSpacedReceiptWord = ToOemText(QStringLiteral("Р А С П И С К А"));
const QByteArray kReceiptEndMarked = ToOemText(QStringLiteral(".....|МИН"));
const QByteArray kReceiptEnd = ToOemText(QStringLiteral(".....МИН"));
const QByteArray kDashes(13, '-');
const QByteArray kLetterP = ToOemText(QStringLiteral("П"));
const QByteArray kLetterB = ToOemText(QStringLiteral("Б"));
const QByteArray kLetterK = ToOemText(QStringLiteral("К"));

// Fewer characters than this after the end marker: the receipt may still come.
constexpr qsizetype kMinTrailerWait = 17;
constexpr qsizetype kTrailerIrregularLength = 7;
constexpr qsizetype kReceiptWordSkip = 13;
constexpr int kClockMinDifference = 3;
constexpr int kClockMaxDifference = 120;
constexpr int kMinutesPerHour = 60;
constexpr int kHoursPerDay = 24;

bool isLineDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool digitsInLine(const QByteArray& text, qsizetype at, qsizetype count)
{
    if (at + count > text.size())
        return false;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!isLineDigit(text[i]))
            return false;
    }
    return true;
}

struct HeaderName {
    QByteArray letters;     // the category group after the channel number
    QByteArray name;        // the file name after the working day
    bool recognised = true; // the header had one of the known forms
    bool numbersDiffer = false;
};

// The received file's name from the header after the channel number: only digit
// fields and the letters u and q make it. The forms are tried in this order.
HeaderName receivedFileName(const QByteArray& rest, int channelNumber, bool ccm1)
{
    HeaderName h;
    const QByteArray suffix = '.' + FormatNumber3(channelNumber);
    const auto kind = [&h] { return h.letters.startsWith(kLetterP) || h.letters.startsWith(kLetterB) ? 'u' : 'q'; };
    QByteArray group1, group2, six;
    int n1 = 0, n2 = 0;
    if (ScanText("%.3A%d %06D %d", rest, {&h.letters, &n1, &six, &n2}) == 4) {
        h.name = kind() + six.right(3) + suffix;
        return h;
    }
    h.letters.clear();
    if (ScanText("%.3A%03D %03D %d", rest, {&h.letters, &group1, &group2, &n1}) == 4) {
        h.name = kind() + group2 + suffix;
        return h;
    }
    h.letters.clear();
    group1.clear();
    group2.clear();
    six.clear();
    const int fields = ScanText("%.3A%03D=%03D %d %06D %d", rest, {&h.letters, &group1, &group2, &n1, &six, &n2});
    if (fields >= 4) {
        h.name = kind() + (fields == 6 ? six.right(3) : QByteArray("000")) + suffix;
        // The number written twice for checking: a difference stops the centre, the telegram is still filed.
        h.numbersDiffer = group1 != group2;
        return h;
    }
    int a = 0, b = 0, c = 0;
    h.name = "u" + suffix;
    h.recognised = ccm1 && ScanText("%08d %06d/%06d", rest, {&a, &b, &c}) == 3;
    return h;
}

// A centre's text saved by a Unicode editor carries its byte order mark (UTF-8)
// before the header or after the channel number: no text of the line, it would
// keep the header from being read (and the telegram from its name). Dropped
// there; the raw copy keeps what came.
QByteArray withoutByteOrderMark(QByteArray body)
{
    static const QByteArray kByteOrderMark("\xEF\xBB\xBF");
    if (body.startsWith(kByteOrderMark))
        body.remove(0, kByteOrderMark.size());
    const qsizetype numberAt = body.startsWith(kFiguresMarker) ? 1 : 0;
    const qsizetype afterNumber = numberAt + 4;
    if (digitsInLine(body, numberAt, 3) && body.size() > afterNumber && body[afterNumber - 1] == ' '
        && body.mid(afterNumber, kByteOrderMark.size()) == kByteOrderMark)
        body.remove(afterNumber, kByteOrderMark.size());
    return body;
}

} // namespace

void LineProtocol::OnLineReceive(const QByteArray& received)
{
    m_receiveBuffer += received;
    if (received.contains(kEnq) && m_status.AnswerBackArmed && !m_config.textAA.isEmpty())
        m_services.channel->Send(ToOemText(m_config.textAA));
    if (m_status.RouteActive) {
        if (m_status.RouteTarget == 1)
            SendToLine(received);
        else if (m_status.RouteTarget == 2)
            m_status.RouteFileBuffer += received;
        else if (m_status.RouteTarget == 3)
            m_services.perforator->Send(received);
    }
    m_status.RxBytes += int(received.size());
    m_window.showLineActivity(false);
    if (m_journal.View())
        m_journal.AddOem(received, kJournalReceived);
    m_window.showStatusTail(OemToWide(m_receiveBuffer.right(kStatusTailLength), true));
    ++m_status.activityCount;
    // Every message that is complete is taken now (or at the next turns of the
    // event loop): the next piece may never come.
    fileReceived(true);
}

void LineProtocol::fileReceived(bool sliced)
{
    if (m_backgroundSync) {
        // No telegram is filed while the batch before it is on its way to the
        // disk: the counters stored after that batch are younger than every
        // later file, which the start-up settling counts on from.
        if (sliced) {
            m_fileAfterSync = true;
            return;
        }
        waitForBackgroundSync();
    }
    QElapsedTimer slice;
    slice.start();
    m_receiving = true;
    bool more = false;
    while (parsePass() == PassResult::Again) {
        if (sliced && m_filingSliceMs > 0 && slice.elapsed() >= m_filingSliceMs) {
            more = true;
            break;
        }
    }
    m_receiving = false;
    if (!sliced || m_syncBatchMs <= 0) {
        flushFiled();
    } else if (!m_flushScheduled) {
        m_flushScheduled = true;
        QTimer::singleShot(m_syncBatchMs, &m_filingContext, [this] {
            m_flushScheduled = false;
            flushFiledInBackground();
        });
    }
    if (more && !m_filingScheduled) {
        m_filingScheduled = true;
        QTimer::singleShot(0, &m_filingContext, [this] {
            m_filingScheduled = false;
            fileReceived(true);
        });
    }
}

void LineProtocol::dropFront(qsizetype count)
{
    m_receiveBuffer.remove(0, count);
    m_endSearchedTo = 0;
}

QByteArray LineProtocol::trailer() const
{
    const QByteArray& b = m_receiveBuffer;
    if (!b.startsWith(kEnd))
        return {};
    if (b.size() > kTrailerIrregularLength && !isLineDigit(b[kTrailerIrregularLength]))
        return b.left(kTrailerIrregularLength);
    // The end marker and up to three number groups: "dddd", " dd.dd", " dddd".
    qsizetype end = kEnd.size();
    if (!digitsInLine(b, end, 4))
        return b.left(end);
    end += 4;
    if (end + 6 > b.size() || b[end] != ' ' || !digitsInLine(b, end + 1, 2) || b[end + 3] != '.' || !digitsInLine(b, end + 4, 2))
        return b.left(end);
    end += 6;
    if (end + 5 > b.size() || b[end] != ' ' || !digitsInLine(b, end + 1, 4))
        return b.left(end);
    return b.left(end + 5);
}

LineProtocol::ReceiptResult LineProtocol::receiptPass(qsizetype start)
{
    const QByteArray trail = trailer();
    // Kept in both modes: at the receipt-wait time-out the trailer is the receipt.
    m_trailerText = trail;
    if (!m_config.checkTlgNotes) {
        if (m_receiveBuffer.size() < kMinTrailerWait)
            return ReceiptResult::Stop;
        DeliverReceipt(trail);
        return ReceiptResult::Again;
    }
    QByteArray& b = m_receiveBuffer;
    if (m_config.CCM == 1 || m_config.CCM == 2) {
        const qsizetype r = b.indexOf(kReceiptWord);
        if (r >= 0 && (start < 0 || r < start)) {
            qsizetype e = b.indexOf(kReceiptEndMarked, r + kReceiptWordSkip);
            if (e < 0)
                e = b.indexOf(kReceiptEnd, r + kReceiptWordSkip);
            if (e >= 0) {
                if (start >= 0 && start < e) {
                    DeliverReceipt(trail);
                    dropFront(start);
                } else {
                    // The receipt ends one character after the marked end.
                    const qsizetype length = e + kReceiptEndMarked.size() + 1;
                    const QByteArray receipt = b.left(length);
                    dropFront(length);
                    DeliverReceipt(receipt);
                }
                return ReceiptResult::Again;
            }
        }
    } else {
        const qsizetype d = b.indexOf(kDashes);
        if (start >= 0 && (d < 0 || start < d)) {
            DeliverReceipt(trail);
            return ReceiptResult::Again;
        }
        const qsizetype r = b.indexOf(kSpacedReceiptWord);
        if (d >= 0 && r > d && (start < 0 || d < start)) {
            const qsizetype d2 = b.indexOf(kDashes, d + kDashes.size());
            if (d2 >= 0 && start >= 0 && start < d2) {
                info(QStringLiteral("РАСПИСКА НЕ РАСПОЗНАНА"));
                DeliverReceipt(trail);
                dropFront(start);
                return ReceiptResult::Again;
            }
            if (d2 >= 0) {
                const qsizetype length = d2 + kDashes.size() + 1;
                const QByteArray receipt = b.left(length);
                dropFront(length);
                DeliverReceipt(receipt);
                return ReceiptResult::Again;
            }
        }
    }
    if (start >= 0) {
        DeliverReceipt(trail);
        return ReceiptResult::Again;
    }
    return ReceiptResult::Undecided;
}

LineProtocol::PassResult LineProtocol::parsePass()
{
    QByteArray& b = m_receiveBuffer;
    qsizetype start = b.indexOf(kStart);
    if (m_receiptWait > 0) {
        switch (receiptPass(start)) {
        case ReceiptResult::Again:
            return PassResult::Again;
        case ReceiptResult::Stop:
            return PassResult::Stop;
        case ReceiptResult::Undecided:
            start = b.indexOf(kStart);
            break;
        }
    }
    if (start < 0) {
        // Text without a start marker never grows past the bound.
        if (b.size() > kMaxTextWithoutStart)
            dropFront(b.size() - kMaxTextWithoutStart);
        return PassResult::Stop;
    }
    if (start > 0)
        dropFront(start);
    // Only what arrived since the last look is searched for the end marker.
    const qsizetype end = b.indexOf(kEnd, std::max(kStart.size(), m_endSearchedTo - kEnd.size() + 1));
    if (end < 0) {
        m_endSearchedTo = b.size();
        if (b.size() <= kMaxMessageLength)
            return PassResult::Stop;
        fileUnendedMessage();
        return PassResult::Again;
    }
    QByteArray body = b.mid(kStart.size(), end - kStart.size());
    dropFront(end);
    // The centre restarted the message: what came before the new start is dropped.
    for (qsizetype again = body.indexOf(kStart); again >= 0; again = body.indexOf(kStart))
        body.remove(0, again + kStart.size() + 1);
    body = withoutByteOrderMark(body);

    if (m_config.correctTime) {
        const qsizetype mark = b.indexOf(kEndWithTime);
        if (mark >= 0) {
            const qsizetype t = mark + kEndWithTime.size();
            if (m_config.CCM == 1) {
                if (digitsInLine(b, t, 2) && t + 2 < b.size() && b[t + 2] == '.' && digitsInLine(b, t + 3, 2))
                    CorrectClock(b.mid(t, 2).toInt(), b.mid(t + 3, 2).toInt());
            } else if (digitsInLine(b, t, 4)) {
                CorrectClock(b.mid(t, 2).toInt(), b.mid(t + 2, 2).toInt());
            }
        }
    }

    const qsizetype numberAt = body.startsWith(kFiguresMarker) ? 1 : 0;
    if (digitsInLine(body, numberAt, 3) && body.size() > numberAt + 3 && body[numberAt + 3] == ' ') {
        if (HandleNumberedTelegram(body))
            m_receiptWait = m_config.tlgTimeOut;
    } else {
        HandleServiceMessage(body);
        if (m_config.autoPrintMsg)
            m_services.printer->PrintMessageText(kStart + body + ' ' + b.left(11) + "\r\n");
    }
    return PassResult::Again;
}

void LineProtocol::fileUnendedMessage()
{
    QByteArray& b = m_receiveBuffer;
    // The centre started again: what came before the new start is dropped, as
    // it would be once the end marker came.
    if (const qsizetype again = b.lastIndexOf(kStart); again > 0) {
        dropFront(again);
        return;
    }
    // Longer than any received file holds and still without its end: kept as a
    // damaged telegram, and the centre is stopped.
    const QByteArray body = withoutByteOrderMark(b.mid(kStart.size(), TelegramFiles::kMaxStoredText - kStart.size()));
    dropFront(b.size());
    QByteArray header;
    CopyWithoutShiftMarkers(header, body, kHeaderCopyCapacity);
    QByteArray name = "u";
    if (digitsInLine(header, 0, 3) && header.size() > 3 && header[3] == ' ')
        name = receivedFileName(header.mid(4), header.left(3).toInt(), m_config.CCM == 1).name;
    const QString day = m_status.workingDay;
    const QString path
        = TelegramFiles::MakeUniqueName(receivedFolder() + day + u'/' + day + QString::fromLatin1(name) + QStringLiteral(".brk"));
    QString failure;
    if (!m_files.WriteReceived(path, body, false, failure)) {
        saveFailed(path, failure);
        return;
    }
    error(QStringLiteral("ТЛГ БЕЗ ОКОНЧАНИЯ СОХРАНЕНА КАК ИСКАЖЕННАЯ ") + path);
    noteFiled(path);
    SendServiceSignal(kSignalStop);
}

bool LineProtocol::HandleNumberedTelegram(const QByteArray& body)
{
    QByteArray header;
    CopyWithoutShiftMarkers(header, body, kHeaderCopyCapacity);
    if (body.size() <= 5 || !digitsInLine(header, 0, 3) || header.size() < 4 || header[3] != ' ') {
        SendServiceSignal(kSignalStop);
        return false;
    }
    const int channelNumber = header.left(3).toInt();
    const HeaderName found = receivedFileName(header.mid(4), channelNumber, m_config.CCM == 1);
    if (found.numbersDiffer)
        SendServiceSignal(kSignalStop);
    const QByteArray& letters = found.letters;
    const QByteArray& name = found.name;
    const bool recognised = found.recognised || m_config.servicePlace;

    const QString day = m_status.workingDay;
    m_status.LastReceivedBase = m_files.ReceivedBase(receivedFolder() + day + u'/' + day + QString::fromLatin1(name));
    const QString path = m_status.LastReceivedBase + QStringLiteral(".rcv");
    const bool reformat = recognised && m_config.correctInputTlg && !letters.contains(kLetterK);
    // A telegram that could not be filed stopped the line with its failure.
    if (!SaveReceivedTelegram(path, body, reformat))
        return false;
    if (!recognised || counterDistance(m_status.NumberInput, channelNumber) != 1) {
        // The file stays stored; the counter does not move.
        SendServiceSignal(kSignalStop);
        return true;
    }
    // Filed before counted: a crash between the two is mended at the next start.
    platform::crashPoint("received-filed");
    m_status.NumberInput = counterAfter(m_status.NumberInput);
    // Stored with the batch, once its files are on the disk.
    m_countersUnsaved = true;
    ++m_countedReceived;
    m_status.CentreOutCount = channelNumber;
    if (m_config.reSendEnable)
        m_services.editor->FileWithoutConfirmation(m_config.reSendHeader + QStringLiteral("\r\n") + OemToWide(body, false));
    bool alert = false;
    for (const QByteArray& category : m_config.soundCategory) {
        if (!category.isEmpty() && letters.contains(category))
            alert = true;
    }
    if (alert) {
        m_services.dialogs->ShowCategoryAlert();
    } else if (m_config.soundOType == 1) {
        m_services.sound->Beep();
    } else if (m_config.soundOType == 2) {
        m_services.sound->PlayFile(m_config.soundOFile, false);
    }
    return true;
}

void LineProtocol::DeliverReceipt(const QByteArray& receipt)
{
    // One that cannot be joined stops the line with its failure.
    AttachReceipt(m_status.LastReceivedBase, receipt);
    m_receiptWait = 0;
    m_trailerText.clear();
    if (!m_receiving)
        flushFiled();
}

void LineProtocol::CorrectClock(int hours, int minutes)
{
    if (!m_config.correctTime || hours < 0 || hours >= kHoursPerDay || minutes < 0 || minutes >= kMinutesPerHour)
        return;
    const int hour = ((hours + m_config.correctTimeTZ) % kHoursPerDay + kHoursPerDay) % kHoursPerDay;
    const QTime now = m_services.clock->now().time();
    // Midnight is not wrapped: 23:59 against 00:01 is a difference of 1438 minutes.
    const int difference = std::abs(now.hour() * kMinutesPerHour + now.minute() - (hour * kMinutesPerHour + minutes));
    if (difference >= kClockMinDifference && difference < kClockMaxDifference) {
        QString refusal;
        if (m_services.clockSetter->SetLocalTime(QTime(hour, minutes, now.second(), now.msec()), refusal)) {
            m_host.UpdateClock();
            info(QStringLiteral("КОРРЕКТИРОВКА ВРЕМЕНИ"));
        } else {
            error(QStringLiteral("КОРРЕКТИРОВКА ВРЕМЕНИ: ") + refusal);
        }
    } else if (difference > kClockMaxDifference) {
        error(QStringLiteral("АВТОМАТИЧЕСКАЯ КОРРЕКТИРОВКА ВРЕМЕНИ"));
        error(QStringLiteral(" НА ИНТЕРВАЛ БОЛЕЕ 2 ЧАСОВ НЕ ВОЗМОЖНА"));
        error(QStringLiteral("УСТАНОВИТЕ ПРАВИЛЬНОЕ ВРЕМЯ"));
    }
}

} // namespace vorlink
