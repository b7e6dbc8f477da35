#pragma once

class QWidget;

namespace workstation {

class ModuleCommandPort;

// A line edit (plain, masked or currency), a date edit or a combo box exchanges its
// text with the script variable of its object name in upper case; any other
// control, a subclass included, is left alone.
void ControlToVariable(const QWidget* control, ModuleCommandPort& scripts);
void VariableToControl(QWidget* control, const ModuleCommandPort& scripts);

} // namespace workstation
