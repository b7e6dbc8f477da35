/*
 * Shows the wait cursor through Qt's override cursor stack; each show must be paired with one
 * restore to bring the previous cursor back.
 */
#include "workstation/core/db/widgets/sqlwaitcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace workstation {

void OverrideSqlWaitCursor::show()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void OverrideSqlWaitCursor::restore()
{
    QGuiApplication::restoreOverrideCursor();
}

} // namespace workstation
