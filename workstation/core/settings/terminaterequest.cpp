#include "workstation/core/settings/terminaterequest.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace workstation {

void requestApplicationTerminate()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace workstation
