/*
 * Builds the cash subsystem. Empty hooks are replaced by default objects first. The members are
 * then constructed in declaration order, each given references to members built before it. The
 * constructor body then sets the links that point forward to members built later, and registers
 * the two callbacks that reach the late shift answers.
 */
#include "workstation/cash/cashsubsystem.h"

#include "workstation/core/forms/formservices.h"

namespace workstation {

namespace {

// Keeps the given hook, or makes a default-constructed T in its place, so every hook can be
// dereferenced later.
template<typename T>
std::unique_ptr<T> orNull(std::unique_ptr<T> hook)
{
    return hook ? std::move(hook) : std::make_unique<T>();
}

CashHooks completed(CashHooks hooks)
{
    hooks.beginRemains = orNull(std::move(hooks.beginRemains));
    hooks.closeResults = orNull(std::move(hooks.closeResults));
    hooks.menu = orNull(std::move(hooks.menu));
    hooks.encashmentDialog = orNull(std::move(hooks.encashmentDialog));
    // An empty tick source gets an EventLoopTicks instead.
    if (!hooks.ticks)
        hooks.ticks = std::make_unique<EventLoopTicks>();
    return hooks;
}

} // namespace

// m_hooks is declared before the members that dereference its hooks, so it is completed first. The
// report text and the other-shift choice are the core's when it gives them, otherwise new ones
// owned here.
CashSubsystem::CashSubsystem(const CoreServices& core, CashHooks hooks)
    : m_turn(core.registerTurn)
    , m_hooks(completed(std::move(hooks)))
    , m_reportText(core.reportText ? core.reportText : std::make_shared<ReportText>())
    , m_otherShift(core.otherShift ? core.otherShift : std::make_shared<OtherShiftChoice>())
    , m_clock(core.clock)
    , m_exchange(*m_turn)
    , m_logger(core.journal)
    , m_status(core.window)
    , m_context{core.modules,
                m_exchange.Registry(),
                *m_hooks.ticks,
                core.window,
                core.launcher,
                core.settings,
                core.connections.Main(),
                &m_logger,
                core.journal,
                core.forms.ui,
                *m_turn,
                m_status}
    , m_record(core.connections.Main(), core.settings, core.admin, core.window, core.forms, m_status, &m_logger)
    , m_access(m_context)
    , m_workcash(0, &m_logger, &m_access2, m_context, m_status)
    , m_smenaInit(&m_logger, m_record, m_context)
    , m_smenaOpen(&m_logger)
    , m_smenaOpen2(&m_logger, m_context, *m_hooks.beginRemains)
    , m_smenaOpen3(&m_logger, m_context, *m_hooks.beginRemains)
    , m_smenaClose(&m_logger)
    , m_smenaClose2(&m_logger, *m_hooks.closeResults, m_shiftForResults)
    , m_smenaClose3(&m_logger, *m_hooks.closeResults, m_shiftForResults, m_context)
    , m_worksmena(&m_smenaInit, &m_smenaOpen3, &m_smenaClose3, &m_workcash, &m_logger)
    , m_initDovrant(&m_logger, m_context, m_workcash, m_worksmena)
    , m_actions(m_context, m_record, m_worksmena, m_workcash, *m_hooks.menu, *m_hooks.encashmentDialog)
    , m_lateAnswers(m_context, m_smenaOpen3, m_smenaClose3, m_workcash, *m_hooks.menu)
{
    m_access2.SetCash(&m_workcash);
    // The close strategies were built while this pointer was still null, because m_worksmena is
    // constructed after them. The record gets its shift only here too.
    m_shiftForResults = &m_worksmena;
    m_record.SetShiftKey(&m_worksmena);
    // Both callbacks capture this and reach m_lateAnswers, the last member built.
    m_exchange.SetShiftFollows([this] { m_lateAnswers.ModulesChanged(); });
    m_initDovrant.SetShiftInitialised([this] { m_lateAnswers.SettleAtStart(); });
}

int CashSubsystem::CheckOpenSmena()
{
    // Checks for an open shift using the current shift's cash id, department and number.
    return m_record.CheckOpenSmena(m_worksmena.CashId(), m_worksmena.Depart(), m_worksmena.Number());
}

} // namespace workstation
