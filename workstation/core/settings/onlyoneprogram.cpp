/*
 * Takes the computer-wide lock and ends this process at once with code 0 unless it holds the lock
 * first.
 */
#include "workstation/core/settings/onlyoneprogram.h"

#include <cstdlib>

TOnlyOneProgram::TOnlyOneProgram()
    : m_lock(lockName())
{
    if (!m_lock.isFirst())
        std::_Exit(0);
}
