#include "workstation/core/db/widgets/sqlwaitcursor.h"

#include <QCursor>
#include <QGuiApplication>

void OverrideSqlWaitCursor::show()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void OverrideSqlWaitCursor::restore()
{
    QGuiApplication::restoreOverrideCursor();
}
