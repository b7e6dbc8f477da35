#include "workstation/core/settings/terminaterequest.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace workstation {

namespace {
bool g_requested = false;
}

void requestApplicationTerminate()
{
    g_requested = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool applicationTerminateRequested()
{
    return g_requested;
}

void resetApplicationTerminateRequest()
{
    g_requested = false;
}

} // namespace workstation
