#include "workstation/core/db/statementwait.h"

#include "platform/termination.h"

#include <QCoreApplication>

namespace workstation {

EndBoundedWait::EndBoundedWait()
{
    // Known from the loop's end on, also to a wait first asked past it.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &m_context, [this] { m_ending = true; });
}

bool EndBoundedWait::GiveUpAtOnce() const
{
    return m_ending || platform::terminationSignalPending();
}

} // namespace workstation
