#include "workstation/core/settings/terminaterequest.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace workstation {

void requestApplicationTerminate()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        // exit, not quit: quit asks every window to close first and is given up when
        // one refuses (the wait for a server, a module's dialog), which would leave
        // the program running without its main window.
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace workstation
