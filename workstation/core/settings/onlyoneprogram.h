#pragma once

#include "platform/singleinstance.h"

#include <QString>

#include <cstdlib>

namespace workstation {

// Keeps a second workstation from running on the computer: constructed first in
// the program's entry, it ends a second copy at once with exit code 0, before
// anything is shown. The lock is held until the first copy ends. A lock that
// cannot be taken for another reason (a link or a FIFO in its place) lets no copy
// run either: failure() tells why, for the program to show before it ends.
class TOnlyOneProgram {
public:
    // Every copy of the workstation on a computer must use this same name.
    static QString lockName() { return QStringLiteral("5B2E9C1A-7D4F-4E83-A6C0-3F91D8B27E45"); }

    TOnlyOneProgram()
        : m_lock(lockName())
    {
        if (m_lock.heldByAnother())
            std::_Exit(0);
    }

    // Why the lock was not taken; empty when it was.
    QString failure() const
    {
        if (m_lock.isFirst())
            return {};
        return QStringLiteral("Программа не запущена: не удалось проверить, что другая ее копия не работает (файл ")
            + m_lock.path() + QStringLiteral(": ") + m_lock.refusal().russianText() + u')';
    }

private:
    platform::SingleInstance m_lock;
};

} // namespace workstation
