/*
 * Drives receipt and X-report requests to the cash register and tracks the ones it has not
 * answered. SendCheck and SendXReport check that the register is free, mark receipts as awaited in
 * the database, send the packet and add an Outstanding entry with a deadline on m_clock. OnAnswer
 * removes entries when the register answers done, error or offer. The first done of a turn reads
 * the answered check numbers at once and starts m_turnEnd; later dones wait for settleDones.
 * m_receiptWait gives up overdue receipts, and m_countdownTick shows the seconds left.
 */
#include "workstation/payments/tcash.h"

#include "platform/outcome.h"
#include "platform/uiservice.h"
#include "workstation/core/forms/progressticker.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/paymentslisthook.h"

#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <limits>
#include <utility>

namespace workstation {

namespace {
const QString kCashModuleCaption = QStringLiteral("Модуль управления кассой");
const QString kCashErrorCaption = QStringLiteral("Ошибка");
const QString kXReportCaption = QStringLiteral("Печать Х - отчета");
const QString kReceiptCaption = QStringLiteral("Печать чека");
const QString kXReportDoneText = QStringLiteral("Х-отчет напечатан кассой");
const QString kXReportWaited = QStringLiteral("ответа кассы на Х-отчет");
const QString kReceiptWaited = QStringLiteral("ответа кассы на чек");
// The countdown shows whole seconds, so it is refreshed once a second.
constexpr int kCountdownTickMs = 1000;
} // namespace

TCash::TCash(const Services& services)
    : m_services(services)
{
    // Deadlines are kept as elapsed milliseconds on this clock, so it must run before any request
    // is sent.
    m_clock.start();
    m_receiptWait.setSingleShot(true);
    QObject::connect(&m_receiptWait, &QTimer::timeout, [this] { receiptWaitOver(); });
    m_turnEnd.setSingleShot(true);
    // With a zero interval, turnEnded runs once control is back in the event loop, after the
    // current answer has been handled.
    m_turnEnd.setInterval(0);
    QObject::connect(&m_turnEnd, &QTimer::timeout, [this] { turnEnded(); });
    m_countdownTick.setInterval(kCountdownTickMs);
    QObject::connect(&m_countdownTick, &QTimer::timeout, [this] { followCountdown(); });
    // Registers with the shared register turn; the destructor takes the registration back.
    turn().SetReceipts(this);
}

void TCash::followCountdown()
{
    if (!m_services.countdown)
        return;
    // Earliest deadline among requests not given up. A request with no deadline (the max value)
    // never wins and is not counted down.
    qint64 deadline = std::numeric_limits<qint64>::max();
    const QString* what = nullptr;
    for (const Outstanding& request : m_outstanding) {
        if (request.givenUp || request.deadlineMs >= deadline)
            continue;
        deadline = request.deadlineMs;
        what = request.xReport ? &kXReportWaited : &kReceiptWaited;
    }
    // Nothing left to count: the tick stops, and Over is sent only if a countdown was being shown.
    if (!what) {
        m_countdownTick.stop();
        if (std::exchange(m_countingDown, false))
            m_services.countdown->Over();
        return;
    }
    constexpr qint64 kMsPerSecond = 1000;
    const qint64 left = std::max<qint64>(0, deadline - m_clock.elapsed());
    // Seconds are rounded up: 1500 ms left shows 2, 1 ms shows 1, and an overdue deadline shows 0.
    m_services.countdown->Left(*what, int(std::min<qint64>((left + kMsPerSecond - 1) / kMsPerSecond, INT_MAX)));
    m_countingDown = true;
    if (!m_countdownTick.isActive())
        m_countdownTick.start();
}

TCash::~TCash()
{
    turn().ForgetReceipts(this);
}

void TCash::log(const QString& text) const
{
    if (m_services.logger)
        m_services.logger->Log(text);
}

bool TCash::SendToCash(const common::ModulePacket& packet)
{
    // Its answers may come after a data answer the register owes from before.
    turn().RequestSent();
    // RequestSent has already been told by the time a failed send returns false here.
    if (m_services.modules.SendPacket(packet))
        return true;
    // The failure is shown here; callers only undo their own state.
    m_services.ui.messageBox(kCashErrorCaption, QStringLiteral("Ошибка отправки пакета кассе"), platform::MsgIcon::None,
                             platform::MsgOk);
    return false;
}

QList<int> TCash::AwaitedPayments() const
{
    // Given-up receipts are included, because they are still at the register and may yet be
    // printed; an X report adds no ids.
    QList<int> ids;
    for (const Outstanding& request : m_outstanding)
        ids << request.paymentIds;
    return ids;
}

bool TCash::XReportAwaited() const
{
    return std::any_of(m_outstanding.begin(), m_outstanding.end(), [](const Outstanding& r) { return r.xReport; });
}

QString TCash::registerBusy(bool xReport)
{
    using Kind = RegisterTurn::Blocker::Kind;
    const RegisterTurn::Blocker blocker = turn().Busy(xReport ? RegisterTurn::Asker::XReport : RegisterTurn::Asker::Receipt);
    switch (blocker.kind) {
    case Kind::LateRequest:
        return QStringLiteral("касса еще не ответила на запрос %1, время ожидания которого истекло").arg(blocker.lateCommand);
    case Kind::CashRequest:
        return QStringLiteral("касса выполняет другой запрос (отчет, показания счетчика или смену)");
    case Kind::Receipts:
        return QStringLiteral("касса еще не ответила на запрос чека: платеж № %1 ждет кассу")
            .arg(paymentNumbersText(blocker.payments));
    case Kind::XReport:
        return QStringLiteral("касса еще не ответила на запрос Х-отчета");
    case Kind::ShiftCloseInDoubt:
        return QStringLiteral("касса отключилась, не ответив на Z-отчет, и еще не выяснено, напечатан ли он: чек мог бы "
                              "попасть в смену, закрытую этим Z-отчетом");
    case Kind::None:
        break;
    }
    // Kind::None: the register is free, and callers go ahead on the empty text.
    return {};
}

int TCash::PendingReceipts() const
{
    // Counts receipt requests, given-up ones included.
    return int(std::count_if(m_outstanding.begin(), m_outstanding.end(), [](const Outstanding& r) { return !r.xReport; }));
}

int TCash::ReceiptsInWait() const
{
    // Counts only receipt requests whose wait has not run out.
    return int(
        std::count_if(m_outstanding.begin(), m_outstanding.end(), [](const Outstanding& r) { return !r.xReport && !r.givenUp; }));
}

bool TCash::confirmReprint(const QList<int>& ids)
{
    const std::optional<QMap<int, int>> numbers = marks().CheckNumbers(ids);
    // If the marks cannot be read, the receipt goes without asking.
    if (!numbers)
        return true;
    QList<int> asked;
    // Ids missing from the map count as kToPrint. Only ids marked kAwaited are asked about.
    for (const int id : ids)
        if (numbers->value(id, receiptmark::kToPrint) == receiptmark::kAwaited)
            asked << id;
    if (asked.isEmpty())
        return true;
    const QString which = paymentNumbersText(asked);
    // The default button is No, so a reprint needs an explicit Yes.
    const auto answer = m_services.ui.messageBox(
        kReceiptCaption,
        QStringLiteral("Чек платежа № %1 уже был запрошен у кассы, но ответа не было: касса или программа с тех пор "
                       "перезапускалась.\n\nКасса могла напечатать этот чек. Проверьте чековую ленту кассы: если чек "
                       "напечатан, не печатайте его снова.\n\nНапечатать чек платежа № %1?")
            .arg(which),
        platform::MsgIcon::Warning, platform::MsgYes | platform::MsgNo, platform::MsgNo);
    if (answer != platform::MsgYes) {
        m_services.journal.Record(kRecordMessage, QStringLiteral("Повторная печать чека не подтверждена, платежи ") + which);
        return false;
    }
    m_services.journal.Record(kRecordMessage, QStringLiteral("Повторная печать чека подтверждена, платежи ") + which);
    return true;
}

bool TCash::SendCheck(const QString& caption, int wait, int size, const CHECK_REQUEST& request)
{
    // The outcome comes later as an answer; the caption and the wait are not used.
    (void)caption;
    (void)wait;
    (void)size;
    log(QStringLiteral("TCash::SendCheck"));
    // Waiting dones are read first, so receipts already printed no longer count as busy or as
    // duplicates.
    settleDones();
    if (const QString busy = registerBusy(false); !busy.isEmpty()) {
        // Its done or refusal would be taken for the other request's.
        m_services.journal.Record(kRecordError, QStringLiteral("Чек не запрошен: ") + busy);
        m_services.ui.messageBox(kReceiptCaption,
                                 QStringLiteral("Чек не запрошен: %1.\n\nНапечатайте чек из списка платежей, когда касса "
                                                "ответит.")
                                     .arg(busy),
                                 platform::MsgIcon::Warning, platform::MsgOk);
        return false;
    }
    Outstanding pending;
    // Ids beyond count or kMaxIds are ignored.
    for (int i = 0; i < request.count && i < CHECK_REQUEST::kMaxIds; ++i)
        pending.paymentIds << request.ids[size_t(i)];
    QList<int> atRegister;
    // Given-up receipts are in this list too. A timed-out receipt cannot be requested again until
    // the register answers or the module disconnects.
    const QList<int> awaited = AwaitedPayments();
    for (const int id : pending.paymentIds)
        if (awaited.contains(id))
            atRegister << id;
    if (!atRegister.isEmpty()) {
        // A second request would be printed as a second receipt once the register
        // works through its queue.
        const QString which = paymentNumbersText(atRegister);
        m_services.journal.Record(kRecordError, QStringLiteral("Чек не запрошен повторно: запрос еще у кассы, платежи ") + which);
        m_services.ui.messageBox(kReceiptCaption,
                                 QStringLiteral("Чек платежа № %1 не напечатан повторно: запрос этого чека еще у кассы "
                                                "(«ждет кассу»), и касса может напечатать его, когда ответит.\n\n"
                                                "Дождитесь ответа кассы.")
                                     .arg(which),
                                 platform::MsgIcon::Warning, platform::MsgOk);
        return false;
    }
    // The steps run in order: reprint question, awaited mark, send. Each failure stops before the
    // next step.
    if (!confirmReprint(pending.paymentIds))
        return false;
    // Marked before it goes: a restart right after the send still knows the
    // register may print it. Unmarked, it does not go at all.
    if (const platform::Outcome marked = marks().MarkAwaited(pending.paymentIds); !marked) {
        const QString which = paymentNumbersText(pending.paymentIds);
        m_services.journal.Record(kRecordError,
                                  QStringLiteral("Чек не запрошен: отметка «ждет кассу» не сохранена, платежи ") + which
                                      + QStringLiteral(": ") + marked.reason());
        m_services.ui.messageBox(kReceiptCaption,
                                 QStringLiteral("Чек платежа № %1 не запрошен у кассы: в базе данных не сохранилась "
                                                "отметка «ждет кассу» (%2).\n\nБез нее после перезапуска не было бы видно, "
                                                "что касса могла напечатать этот чек. Напечатайте чек, когда база данных "
                                                "снова будет доступна.")
                                     .arg(which, marked.reason()),
                                 platform::MsgIcon::Warning, platform::MsgOk);
        return false;
    }
    if (!SendToCash(request.toPacket())) {
        // The packet did not go, so the mark set above is taken back.
        unmark(pending.paymentIds);
        return false;
    }
    // The X report's wait: a receipt is printed in the same time or not at all.
    const qint64 waitMs = qint64(m_services.settings.Settings().xReportWait) * m_services.progress.TickMs();
    pending.deadlineMs = waitMs > 0 ? m_clock.elapsed() + waitMs : std::numeric_limits<qint64>::max();
    m_outstanding.push_back(pending);
    // The entry is added before the timer and the countdown are recomputed, since both scan
    // m_outstanding.
    armReceiptWait();
    followCountdown();
    return true;
}

void TCash::armReceiptWait()
{
    // Only receipts not given up set this timer; X-report deadlines are left out here.
    qint64 deadline = std::numeric_limits<qint64>::max();
    for (const Outstanding& request : m_outstanding)
        if (!request.xReport && !request.givenUp)
            deadline = std::min(deadline, request.deadlineMs);
    if (deadline == std::numeric_limits<qint64>::max())
        m_receiptWait.stop();
    else
        m_receiptWait.start(int(std::clamp<qint64>(deadline - m_clock.elapsed(), 0, INT_MAX)));
}

void TCash::refreshLists()
{
    if (m_services.payments.IsOpen())
        m_services.payments.RefreshToLast();
}

void TCash::receiptWaitOver()
{
    // The guard refreshes the countdown on every return below.
    const auto follow = qScopeGuard([this] { followCountdown(); });
    // Printed receipts are read first, so they are not reported as timed out.
    settleDones();
    QList<int> unprinted;
    for (Outstanding& request : m_outstanding) {
        if (request.xReport || request.givenUp || request.deadlineMs > m_clock.elapsed())
            continue;
        // Given up but kept: the ids stay awaited, and a late done can still remove the entry.
        request.givenUp = true;
        unprinted << request.paymentIds;
    }
    armReceiptWait();
    if (unprinted.isEmpty())
        return;
    const QString which = paymentNumbersText(unprinted);
    m_services.journal.Record(kRecordError, kProgressTimeoutText + QStringLiteral(": чек не напечатан, платежи ") + which);
    SetError();
    // The rows show it: waiting for the register.
    refreshLists();
    m_services.ui.messageBox(kProgressTimeoutCaption,
                             kProgressTimeoutText
                                 + QStringLiteral(".\nЧек не напечатан: платеж № %1 ждет кассу.\n\n"
                                                  "Запрос чека остается у кассы, и касса может напечатать его, когда "
                                                  "ответит. Печать чека из списка платежей будет возможна, когда касса "
                                                  "ответит или отключится.")
                                       .arg(which),
                             platform::MsgIcon::Warning, platform::MsgOk);
}

void TCash::CashModuleChanged()
{
    const auto follow = qScopeGuard([this] { followCountdown(); });
    // Commands the register turn drops on a disconnect are only journaled here.
    if (!m_services.modules.IsModuleConnected(common::hubmodule::kCash))
        for (const int command : turn().RegisterGone())
            m_services.journal.Record(kRecordError,
                                      QStringLiteral("Модуль кассы отключился, не ответив на запрос ") + QString::number(command)
                                          + QStringLiteral(", время ожидания которого истекло"));
    // Only a disconnect with requests outstanding goes further.
    if (m_outstanding.empty() || m_services.modules.IsModuleConnected(common::hubmodule::kCash))
        return;
    // What it printed before it went is no unanswered request.
    settleDones();
    if (m_outstanding.empty())
        return;
    // Whatever the module held went with it; it may have printed before it went.
    QList<int> unanswered;
    bool xReport = false;
    for (const Outstanding& request : m_outstanding) {
        unanswered << request.paymentIds;
        // A given-up X report was reported when it timed out, so only a live one closes the window
        // and gets its own box.
        xReport = xReport || (request.xReport && !request.givenUp);
    }
    // Every entry goes, given-up ones too: the disconnected module can answer none of them.
    m_outstanding.clear();
    armReceiptWait();
    SetError();
    if (xReport)
        CloseProgress();
    const QString lead = QStringLiteral("Модуль кассы отключился, не ответив");
    // No ids means only an X report was outstanding.
    if (unanswered.isEmpty()) {
        m_services.journal.Record(kRecordError, lead);
        // Its window closed without a word; a report that timed out was told already.
        if (xReport)
            m_services.ui.messageBox(kXReportCaption,
                                     lead
                                         + QStringLiteral(" на запрос Х-отчета.\n\nКасса могла напечатать Х-отчет до "
                                                          "отключения: проверьте чековую ленту кассы."),
                                     platform::MsgIcon::Warning, platform::MsgOk);
        return;
    }
    const QString which = paymentNumbersText(unanswered);
    m_services.journal.Record(kRecordError, lead + QStringLiteral(": чек не подтвержден, платежи ") + which);
    refreshLists();
    m_services.ui.messageBox(kReceiptCaption,
                             lead
                                 + QStringLiteral(" на запрос чека: платеж № %1.\n\nКасса могла напечатать чек до "
                                                  "отключения. Перед повторной печатью проверьте чековую ленту кассы.")
                                       .arg(which),
                             platform::MsgIcon::Warning, platform::MsgOk);
}

bool TCash::SendXReport(int sourceId, const QString& text, int wait)
{
    (void)text; // the cash administrator password: the module does not ask for it
    // Settled first, so a done already received does not leave the register looking busy.
    settleDones();
    // Cleared before the busy check, so a refused request never reads as printed.
    m_xReportPrinted = false;
    if (const QString busy = registerBusy(true); !busy.isEmpty()) {
        m_services.journal.Record(kRecordError, QStringLiteral("Х-отчет не запрошен: ") + busy);
        m_services.ui.messageBox(kXReportCaption,
                                 QStringLiteral("Х-отчет не запрошен: %1.\n\nЗапросите Х-отчет, когда касса ответит.").arg(busy),
                                 platform::MsgIcon::Warning, platform::MsgOk);
        return false;
    }
    Outstanding report;
    report.xReport = true;
    // Counted down by the progress window's own steps.
    const qint64 waitMs = qint64(wait) * m_services.progress.TickMs();
    report.deadlineMs = waitMs > 0 ? m_clock.elapsed() + waitMs : std::numeric_limits<qint64>::max();
    // While a turn of dones is still open, the request is held with its source and sent by
    // turnEnded. Otherwise it goes now, and a failed send adds no entry.
    if (m_turnEnd.isActive())
        report.xReportSource = sourceId;
    else if (!SendToCash(XReportRequest(sourceId)))
        return false;
    m_outstanding.push_back(report);
    // The countdown starts before the progress window is shown.
    followCountdown();
    ShowProgress(kXReportCaption, wait);
    // Timed out: a late answer still ends it, in its turn.
    for (Outstanding& request : m_outstanding)
        if (request.xReport && IsError())
            request.givenUp = true;
    followCountdown();
    return true;
}

void TCash::ShowProgress(const QString& caption, int wait)
{
    // SetWaiting comes first; donePrinted and the refusal paths later set idle or error.
    SetWaiting();
    m_services.progress.Show(caption, wait, *this);
}

void TCash::CloseProgress()
{
    m_services.progress.Close();
}

void TCash::RefreshModules()
{
    // A failed send of these refreshes is not reported.
    m_services.modules.SendPacket(
        common::ModulePacket(common::hubmodule::kHub, common::hubmodule::kInternetCentre, common::hubcommand::kRefresh));
    m_services.modules.SendPacket(
        common::ModulePacket(common::hubmodule::kHub, common::hubmodule::kDbSync, common::hubcommand::kRefresh));
}

void TCash::unmark(const QList<int>& ids)
{
    // Left marked, the row shows "ждет кассу" and a reprint after a restart asks
    // first: the safe side, but the operator's journal says why.
    if (const platform::Outcome unmarked = marks().Unmark(ids); !unmarked)
        m_services.journal.Record(kRecordError,
                                  QStringLiteral("Отметка «ждет кассу» не снята, платежи ") + paymentNumbersText(ids)
                                      + QStringLiteral(": ") + unmarked.reason());
}

TCash::Ended TCash::takeRefused()
{
    // An error or an offer names no request. Only when one request is at the
    // register can it answer nothing else; else a refusal taken by order could
    // free a payment the register still holds and will print later.
    if (m_outstanding.size() != 1)
        return Ended::Nothing;
    // Copied before the pop; the single entry may be a receipt or the X report.
    const Outstanding only = m_outstanding.front();
    m_outstanding.pop_front();
    armReceiptWait();
    // The refused receipt loses its awaited mark, so it can be printed again from the list.
    unmark(only.paymentIds);
    return Ended::Request;
}

TCash::TurnReads::Done TCash::TurnReads::DoneCame()
{
    // Only the first done of a turn reads at once. Each later one leaves the stage Unsettled until
    // TakeUnsettled.
    if (m_stage == Stage::Fresh) {
        m_stage = Stage::Read;
        return Done::ReadsNow;
    }
    m_stage = Stage::Unsettled;
    return Done::Waits;
}

bool TCash::TurnReads::TakeUnsettled()
{
    // Returns true once per Unsettled stage and moves it back to Read.
    if (m_stage != Stage::Unsettled)
        return false;
    m_stage = Stage::Read;
    return true;
}

bool TCash::TurnReads::SettleBeforeAnswer()
{
    // Settles at most once while m_answerSettle is not Spent; later answers skip the read.
    if (m_answerSettle == AnswerSettle::Spent || !TakeUnsettled())
        return false;
    m_answerSettle = AnswerSettle::Spent;
    return true;
}

TCash::DoneAnswered TCash::takeDone()
{
    // The register writes the check numbers before it answers: the receipts that
    // have them are printed, whatever order the answers come in. Not read, nothing
    // tells which receipt is done, so none is. The later dones of the turn wait
    // for its settling.
    if (const QList<int> ids = AwaitedPayments(); !ids.isEmpty() && m_turn.DoneCame() == TurnReads::Done::ReadsNow) {
        // A running m_turnEnd tells SendXReport that the turn is still open.
        m_turnEnd.start();
        if (takePrinted(marks().AnsweredNumbers(ids)))
            return DoneAnswered::Receipts;
    }
    const auto report = std::find_if(m_outstanding.begin(), m_outstanding.end(), [](const Outstanding& r) { return r.xReport; });
    // A held X report has not reached the register, so no done can belong to it.
    if (report == m_outstanding.end() || report->xReportSource)
        return DoneAnswered::Nothing;
    m_outstanding.erase(report);
    return DoneAnswered::XReport;
}

bool TCash::takePrinted(const std::optional<QMap<int, int>>& numbers)
{
    if (!numbers)
        return false;
    // A receipt request counts as printed only when each of its ids has a number of 0 or more. Ids
    // missing from the map take kToPrint, and a request with no ids passes.
    const auto printed = [&numbers](const Outstanding& request) {
        return !request.xReport && std::all_of(request.paymentIds.begin(), request.paymentIds.end(), [&](int id) {
            return numbers->value(id, receiptmark::kToPrint) >= 0;
        });
    };
    const auto before = m_outstanding.size();
    // Given-up receipts are removed too once their numbers appear.
    m_outstanding.erase(std::remove_if(m_outstanding.begin(), m_outstanding.end(), printed), m_outstanding.end());
    if (m_outstanding.size() == before)
        return false;
    armReceiptWait();
    return true;
}

void TCash::settleDones()
{
    if (m_turn.TakeUnsettled())
        readUnsettledDones();
}

void TCash::readUnsettledDones()
{
    if (const QList<int> ids = AwaitedPayments(); !ids.isEmpty() && takePrinted(marks().AnsweredNumbers(ids)))
        donePrinted(DoneAnswered::Receipts);
}

void TCash::turnEnded()
{
    // Settled before End, so the dones of the ending turn are read within it; the held X report is
    // then sent into the next turn.
    settleDones();
    m_turn.End();
    sendHeldXReport();
}

void TCash::sendHeldXReport()
{
    const auto report = std::find_if(m_outstanding.begin(), m_outstanding.end(),
                                     [](const Outstanding& r) { return r.xReport && r.xReportSource; });
    if (report == m_outstanding.end())
        return;
    // The source is cleared before the send, so the entry is never sent twice. A failed send drops
    // the entry, sets the error and closes the window.
    if (SendToCash(XReportRequest(*std::exchange(report->xReportSource, std::nullopt))))
        return;
    m_outstanding.erase(report);
    SetError();
    CloseProgress();
}

void TCash::donePrinted(DoneAnswered what)
{
    const bool xReport = what == DoneAnswered::XReport;
    // Any done, receipt or X report, ends the waiting state and the progress window.
    SetIdle();
    CloseProgress();
    m_services.journal.Record(kRecordMessage, xReport ? kXReportDoneText : QStringLiteral("Чек успешно распечатан"));
    RefreshModules();
    refreshLists();
    m_services.telegrams.RefreshTlgList(0);
    if (xReport)
        m_xReportPrinted = true;
}

void TCash::answerLine(Ended ended, AnswerLine kind, const QString& text, PeerLines& lines)
{
    // An answer tied to a request goes straight to the journal; one tied to none goes through
    // lines, by kind.
    if (ended == Ended::Request)
        m_services.journal.Record(kRecordError, text);
    else
        lines.Record(int(kind), kRecordError, text);
}

std::optional<QString> TCash::keptAwaited(const QString& answer, PeerLines& lines)
{
    const QList<int> kept = AwaitedPayments();
    // With no receipts waiting, the suffix is empty. When lines declines the record, nullopt tells
    // the caller to show nothing.
    if (kept.isEmpty())
        return QString();
    const QString which = paymentNumbersText(kept);
    if (!lines.Record(int(AnswerLine::KeptAwaited), kRecordError,
                      QStringLiteral("Ответ кассы «") + answer
                          + QStringLiteral("» не назвал свой запрос: чеки остаются у кассы, платежи ") + which))
        return std::nullopt;
    return QStringLiteral("\n\nПо ответу не видно, к какому чеку он относится: платеж № %1 ждет кассу, пока касса не "
                          "напечатает его чек или не отключится.")
        .arg(which);
}

void TCash::refusalAnswered(int code, const QString& text, PeerLines& lines)
{
    const bool offer = code == receiptcmd::kOffer;
    // Read before takeRefused pops the only entry.
    const bool forRequest = !m_outstanding.empty();
    const Ended ended = takeRefused();
    answerLine(ended, offer ? AnswerLine::Offer : AnswerLine::Refusal, text, lines);
    // When a request ended there is no suffix; otherwise the message names the receipts still at
    // the register.
    const std::optional<QString> kept = ended == Ended::Request ? QString() : keptAwaited(text, lines);
    // Every refused receipt is told; only an answer for no request while the last
    // error is still shown stays in the journal alone.
    if (!kept || (IsError() && !forRequest))
        return;
    // An offer sets the state to idle; an error sets the error state.
    if (offer)
        SetIdle();
    else
        SetError();
    CloseProgress();
    refreshLists();
    if (offer)
        offerNoReceipts(text + *kept);
    else
        m_services.ui.messageBox(kCashModuleCaption, text + *kept, platform::MsgIcon::None, platform::MsgOk);
}

void TCash::offerNoReceipts(const QString& text)
{
    // OK is the default button.
    const auto answer = m_services.ui.messageBox(kCashModuleCaption,
                                                 QStringLiteral("%1\n\nПеревести в режим работы БЕЗ ПЕЧАТИ ЧЕКА?").arg(text),
                                                 platform::MsgIcon::None, platform::MsgOk | platform::MsgCancel, platform::MsgOk);
    if (answer != platform::MsgOk)
        return;
    // For this run only: the settings file keeps cash use on.
    m_services.settings.SetUseCash(false);
    m_services.window.EnableCashMenus();
    m_services.ui.messageBox(QStringLiteral("Модуль приема платежей"),
                             QStringLiteral("Вы работаете в режиме БЕЗ ПЕЧАТИ ЧЕКА.\n\nДля восстановления работы "
                                            "подключите необходимую кассу и перезапустите программу"),
                             platform::MsgIcon::None, platform::MsgOk);
}

void TCash::OnAnswer(int code, const QString& text, PeerLines& lines)
{
    const auto follow = qScopeGuard([this] { followCountdown(); });
    // An error or an offer is taken by how many requests are at the register.
    if (code != receiptcmd::kDone && m_turn.SettleBeforeAnswer())
        readUnsettledDones();
    switch (code) {
    case receiptcmd::kDone:
        if (const DoneAnswered what = takeDone(); what != DoneAnswered::Nothing)
            donePrinted(what);
        else
            lines.Record(int(AnswerLine::UnawaitedDone), kRecordTrace,
                         QStringLiteral("TCash::OnAnswer: ответ 301 без ожидающего чека или X-отчета"));
        return;
    case receiptcmd::kError:
    case receiptcmd::kOffer:
        refusalAnswered(code, text, lines);
        return;
    default: {
        const QString message = QStringLiteral("От кассы принята неизвестная команда: ") + QString::number(code);
        // Told with its line: a register sending unknown commands by the thousand
        // stacks no box per command.
        if (!lines.Record(int(AnswerLine::UnknownCommand), kRecordTrace, message))
            return;
        m_services.ui.messageBox(kCashErrorCaption, message, platform::MsgIcon::None, platform::MsgOk);
        return;
    }
    }
}

} // namespace workstation
