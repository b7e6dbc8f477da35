/*
 * Handles cash-register answers that arrive after their request's wait has expired, and settles a
 * Z-report whose outcome is in doubt. Late answers to shift opening and the report are handed to
 * the open and close objects. The outcome is journalled, shown, and passed on through
 * ShiftChanged. Doubt is settled by a single-shot timer: it is armed from ShiftCloseInDoubt,
 * ModulesChanged and start-up, and re-armed every second while the register is busy.
 */
#include "workstation/cash/shift/lateshiftanswers.h"

#include "common/hubframe/modulepacket.h"
#include "platform/uiservice.h"
#include "workstation/cash/framework/cashrequests.h"
#include "workstation/cash/register/cashregister.h"
#include "workstation/cash/shift/worksmena.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/cashmenuhooks.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/workjournal.h"

namespace workstation {

namespace {
const QString kCaption = QStringLiteral("Поздний ответ кассы");
// A settlement the register is busy for (another request at it) is tried again.
constexpr int kSettleRetryMs = 1000;
} // namespace

LateShiftAnswers::LateShiftAnswers(const CashContext& context, CWorksmenaOpen3& open, CWorksmenaClose3& close, ICash& cash,
                                   CashMenuHooks& hooks)
    : m_context(context)
    , m_open(open)
    , m_close(close)
    , m_cash(cash)
    , m_hooks(hooks)
{
    // Paired with ForgetLateAnswers in the destructor, so the turn does not keep a pointer to a
    // destroyed object.
    m_context.turn.SetLateAnswers(this);
    // Each start gives one settleZ call. Retries re-arm the timer explicitly.
    m_settle.setSingleShot(true);
    QObject::connect(&m_settle, &QTimer::timeout, [this] { settleZ(); });
}

LateShiftAnswers::~LateShiftAnswers()
{
    m_context.turn.ForgetLateAnswers(this);
}

// Every message is both journalled and shown. failure selects the error record and the warning
// icon.
void LateShiftAnswers::tell(const QString& text, bool failure)
{
    m_context.journal.Record(failure ? kRecordError : kRecordMessage, text);
    m_context.ui.messageBox(kCaption, text, failure ? platform::MsgIcon::Warning : platform::MsgIcon::Information,
                            platform::MsgOk);
}

void LateShiftAnswers::LateAnswer(int command, int code, const QString& text)
{
    // Only kRefused counts as a refusal. Any other code is journalled as executed.
    const bool refused = code == RegisterTurn::kRefused;
    m_context.journal.Record(refused ? kRecordError : kRecordMessage,
                             QStringLiteral("Поздний ответ кассы на запрос %1, время ожидания которого истекло: %2")
                                 .arg(QString::number(command), refused ? text : QStringLiteral("запрос выполнен")));
    const bool shiftOpening = command == cashcmd::kSmenaOpen;
    // Answers to other commands are only reported. They are flagged as a failure only when
    // refused.
    if (!shiftOpening && command != cashcmd::kReport) {
        tell(QStringLiteral("Касса ответила на запрос %1 после истечения ожидания: ответ не использован, запрос уже "
                            "завершен как неотвеченный.")
                 .arg(command),
             refused);
        return;
    }
    const LateOutcome outcome = shiftOpening ? m_open.LateAnswer(code, text) : m_close.LateAnswer(code, text);
    const QString what = shiftOpening ? QStringLiteral("открытие смены") : QStringLiteral("Z-отчет");
    // NothingAwaited and Refused return before ShiftChanged. Only Recorded and NotRecorded show
    // the new shift state, passing true for an opening and false for a close.
    switch (outcome) {
    case LateOutcome::NothingAwaited:
        tell(QStringLiteral("Касса ответила на запрос «%1» после истечения ожидания, но он уже не ожидался: проверьте "
                            "чековую ленту кассы.")
                 .arg(what),
             true);
        return;
    case LateOutcome::Refused:
        tell(QStringLiteral("Касса отказала в запросе «%1» после истечения ожидания: %2\n\nСмена не изменилась.").arg(what, text),
             true);
        return;
    case LateOutcome::Recorded:
        m_cash.ShowShiftChanged(shiftOpening);
        tell(shiftOpening ? QStringLiteral("Касса открыла смену после истечения ожидания. Смена открыта и в базе.")
                          : QStringLiteral("Касса напечатала Z-отчет после истечения ожидания. Смена закрыта и в базе."),
             false);
        break;
    case LateOutcome::NotRecorded:
        m_cash.ShowShiftChanged(shiftOpening);
        tell(shiftOpening ? QStringLiteral("Касса открыла смену после истечения ожидания, но в базе смена не открыта: "
                                           "см. сообщение выше и журнал.")
                          : QStringLiteral("Касса напечатала Z-отчет после истечения ожидания, но в базе смена закрыта "
                                           "не полностью: см. журнал."),
             true);
        break;
    }
    m_hooks.ShiftChanged();
}

// Only shift opening and the report have an object to tell. Other commands are ignored.
void LateShiftAnswers::LateRequestGone(int command)
{
    if (command == cashcmd::kSmenaOpen)
        m_open.LateAnswerGone();
    else if (command == cashcmd::kReport)
        m_close.LateAnswerGone();
}

// Unknown returns true without the timer. A doubt kept only in the row also returns true and arms
// a retry if the module is connected and none is pending.
bool LateShiftAnswers::ShiftCloseInDoubt() const
{
    if (m_close.Doubt() == InDoubt::Unknown)
        return true;
    if (!m_close.RowKeepsDoubt())
        return false;
    // Kept in the row but not restored (the register was not identified at start):
    // settled once the register can be asked.
    if (!m_settle.isActive() && m_context.sender.IsModuleConnected(common::hubmodule::kCash))
        m_settle.start(kSettleRetryMs);
    return true;
}

// start(0) settles on the next event-loop turn and replaces any pending retry.
void LateShiftAnswers::ModulesChanged()
{
    if (m_context.sender.IsModuleConnected(common::hubmodule::kCash)
        && (m_close.Doubt() == InDoubt::Unknown || m_close.RowKeepsDoubt()))
        m_settle.start(0);
}

void LateShiftAnswers::settleZ()
{
    if (!m_context.sender.IsModuleConnected(common::hubmodule::kCash))
        return;
    // A zero doubt state is restored from the row first. The result is ignored because the state
    // is checked right after.
    if (!m_close.Doubt())
        (void)m_close.RestoreDoubt();
    if (m_close.Doubt() != InDoubt::Unknown)
        return;
    // A request at the register now (the Z asked again settles the doubt itself, an X
    // report its own): its answer must not be taken for the shift number's.
    if (m_context.turn.RequestAtRegister()
        || m_context.turn.Busy(RegisterTurn::Asker::CashRequest).kind != RegisterTurn::Blocker::Kind::None) {
        m_settle.start(kSettleRetryMs);
        return;
    }
    // A doubt kept from the last run is told as the restart's, one of this run as the register's going.
    const QString before = m_atStart ? QStringLiteral("смены до перезапуска программы") : QStringLiteral("до отключения");
    // NothingAwaited is silent. Refused means the shift stayed open, so true is shown. The other
    // outcomes show it closed.
    switch (m_close.SettleDoubt()) {
    case LateOutcome::NothingAwaited:
        return;
    case LateOutcome::Refused:
        m_cash.ShowShiftChanged(true);
        tell(QStringLiteral("Касса не напечатала Z-отчет %1. Смена остается открытой.").arg(before), false);
        break;
    case LateOutcome::Recorded:
        m_cash.ShowShiftChanged(false);
        tell(QStringLiteral("Касса напечатала Z-отчет %1. Смена закрыта и в базе.").arg(before), false);
        break;
    case LateOutcome::NotRecorded:
        m_cash.ShowShiftChanged(false);
        tell(QStringLiteral("Касса напечатала Z-отчет %1, но в базе смена закрыта не полностью: см. журнал.").arg(before), true);
        break;
    }
    m_hooks.ShiftChanged();
}

// m_atStart is set only around this call, so the messages from this settleZ call say the shift was
// before the restart.
void LateShiftAnswers::SettleAtStart()
{
    // A Z whose outcome the last run never heard is in doubt again: receipts wait,
    // and it is settled as soon as the register can be asked.
    if (m_close.RestoreDoubt() || m_close.RowKeepsDoubt()) {
        m_atStart = true;
        settleZ();
        m_atStart = false;
        return;
    }
    // With no doubt, a Z printed before the restart is checked. Nothing is told when there is none
    // or when it was refused.
    switch (m_close.SettlePrintedBefore()) {
    case LateOutcome::NothingAwaited:
    case LateOutcome::Refused:
        return;
    case LateOutcome::Recorded:
        m_cash.ShowShiftChanged(false);
        tell(QStringLiteral("Касса напечатала Z-отчет смены до перезапуска программы. Смена закрыта и в базе."), false);
        break;
    case LateOutcome::NotRecorded:
        m_cash.ShowShiftChanged(false);
        tell(QStringLiteral("Касса напечатала Z-отчет смены до перезапуска программы, но в базе смена закрыта не "
                            "полностью: см. журнал."),
             true);
        break;
    }
    m_hooks.ShiftChanged();
}

} // namespace workstation
