/*
 * Runs one modal wait for a module's answer. Run shows the view and starts a single-shot tick
 * timer, and each Tick advances the bar and restarts that timer. The wait ends through Finish on
 * the success or failure code, at the time-out, by the close box or by Abort; Finish ends the
 * view, and Run returns the first result that was set.
 */
#include "workstation/core/modulescripts/accessprogress.h"

namespace workstation {

namespace {
// The bar counts one step per tick: 100 ticks for each unit of the time-out.
constexpr std::int64_t kTicksPerUnit = 100;
} // namespace

// Example: a timeout of 30 gives 3000 ticks, 300 s at 100 ms each; a timeout of 0 or less gives a
// maximum of 0, so the first tick already times out.
AccessProgressWait::AccessProgressWait(int timeout, int successCode, int failureCode, QString errorText, int tickMs)
    : m_timeout(timeout)
    , m_successCode(successCode)
    , m_failureCode(failureCode)
    , m_errorText(std::move(errorText))
    , m_maximum(std::max<std::int64_t>(0, kTicksPerUnit * timeout))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &AccessProgressWait::Tick);
}

AccessProgressWait::~AccessProgressWait() = default;

AccessResult AccessProgressWait::Run(std::unique_ptr<AccessProgressView> view)
{
    m_view = std::move(view);
    m_view->SetProgress(m_position, m_maximum);
    if (!Finished())
        m_timer.start();
    m_view->RunModal();
    m_timer.stop();
    return m_result;
}

void AccessProgressWait::Tick()
{
    if (Finished())
        return;
    m_timer.stop();
    ++m_position;
    if (m_view)
        m_view->SetProgress(m_position, m_maximum);
    if (m_position < m_maximum)
        m_timer.start();
    else
        Finish(AccessResult::Cancel);
}

bool AccessProgressWait::Answer(int command)
{
    if (Finished())
        return false;
    if (command == m_successCode)
        Finish(AccessResult::Ok);
    else if (command == m_failureCode)
        Finish(AccessResult::Cancel);
    else
        return false;
    return true;
}

void AccessProgressWait::Finish(AccessResult result)
{
    // Only the first result counts, and None never ends a wait.
    if (Finished() || result == AccessResult::None)
        return;
    m_result = result;
    m_timer.stop();
    if (m_view)
        m_view->End();
}

} // namespace workstation
