#pragma once

#include "platform/singleinstance.h"

#include <QString>

#include <cstdlib>

namespace workstation {

// Keeps a second workstation from running on the computer: constructed first in
// the program's entry, it ends a second copy at once with exit code 0, before
// anything is shown. The lock is held until the first copy ends.
class TOnlyOneProgram {
public:
    // Every copy of the workstation on a computer must use this same name.
    static QString lockName() { return QStringLiteral("5B2E9C1A-7D4F-4E83-A6C0-3F91D8B27E45"); }

    TOnlyOneProgram()
        : m_lock(lockName())
    {
        if (!m_lock.isFirst())
            std::_Exit(0);
    }

private:
    platform::SingleInstance m_lock;
};

} // namespace workstation
