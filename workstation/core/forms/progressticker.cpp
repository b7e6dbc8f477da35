/*
 * Advances the wait counter by one tick and reports when it reaches the limit.
 */
#include "workstation/core/forms/progressticker.h"

namespace workstation {

ProgressTicker::Step ProgressTicker::tick()
{
    m_position = m_counter;
    ++m_counter;
    return m_counter < m_limit ? Step::Continue : Step::TimedOut;
}

} // namespace workstation
