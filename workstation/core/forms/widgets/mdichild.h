#pragma once

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace workstation {

// The MDI area of the main window; without one, that of the first top-level
// window holding an area (the main window as the menu code sees it).
QMdiArea* MdiAreaOf(QWidget* mainWindow);

// Brings a form shown before to the front: its sub-window becomes the active one.
void RaiseMdiChild(QWidget& form);

// Puts a new form into the area as a sub-window that is deleted when closed,
// maximised when the form's restored placement was.
QMdiSubWindow* ShowMdiChild(QMdiArea& area, QWidget& form);

} // namespace workstation
