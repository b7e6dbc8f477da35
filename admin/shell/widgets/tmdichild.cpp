/*
 * Closes an MDI child through its sub-window frame when it has one, otherwise the widget itself.
 */
#include "admin/shell/widgets/tmdichild.h"

#include <QMdiSubWindow>

namespace quarim {

void CloseChildWindow(QWidget& child)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(child.parentWidget()))
        frame->close();
    else
        child.close();
}

} // namespace quarim
