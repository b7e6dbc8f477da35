#include "workstation/core/forms/widgets/mdichild.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace workstation {

QMdiArea* MdiAreaOf(QWidget* mainWindow)
{
    if (mainWindow)
        return mainWindow->findChild<QMdiArea*>();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* area = top->findChild<QMdiArea*>())
            return area;
    }
    return nullptr;
}

void RaiseMdiChild(QWidget& form)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form.parentWidget()))
        sub->mdiArea()->setActiveSubWindow(sub);
    form.show();
}

QMdiSubWindow* ShowMdiChild(QMdiArea& area, QWidget& form)
{
    // Asked before the sub-window takes the form in.
    const bool maximized = form.isMaximized();
    QMdiSubWindow* sub = area.addSubWindow(&form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (maximized)
        sub->showMaximized();
    else
        sub->show();
    return sub;
}

} // namespace workstation
