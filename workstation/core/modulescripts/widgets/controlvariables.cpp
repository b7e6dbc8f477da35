/*
 * Copies text between a form's controls and script variables, in either direction through a
 * ModuleCommandPort. Each direction picks the control kind by exact dynamic type.
 */
#include "workstation/core/modulescripts/widgets/controlvariables.h"

#include "workstation/core/ports/modulecommandport.h"

#include "platform/widgets/numericedits.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

#include <typeinfo>

namespace workstation {

namespace {

// Null, or any other dynamic type including a subclass of Control, yields nullptr.
template<typename Control>
Control* exactly(QWidget* control)
{
    // The dynamic type, not the meta-object: a subclass without Q_OBJECT shares its base's.
    return control && typeid(*control) == typeid(Control) ? static_cast<Control*>(control) : nullptr;
}

// The programs' date boxes are the platform's; a plain one counts the same.
QDateEdit* dateBox(QWidget* control)
{
    // The platform class is tried first because the exact QDateEdit check would reject it.
    if (auto* date = exactly<platform::DateEdit>(control))
        return date;
    return exactly<QDateEdit>(control);
}

} // namespace

void ControlToVariable(const QWidget* control, ModuleCommandPort& scripts)
{
    // The const is cast away only to share the lookups; this direction only reads the control.
    auto* widget = const_cast<QWidget*>(control);
    QString text;
    if (auto* edit = exactly<QLineEdit>(widget))
        text = edit->text();
    else if (auto* date = dateBox(widget))
        text = date->text();
    else if (auto* combo = exactly<QComboBox>(widget))
        text = combo->currentText();
    else
        return;
    scripts.SetVariable(control->objectName().toUpper(), text);
}

void VariableToControl(QWidget* control, const ModuleCommandPort& scripts)
{
    if (!control)
        return;
    const QString text = scripts.Variable(control->objectName().toUpper());
    if (auto* edit = exactly<QLineEdit>(control)) {
        edit->setText(text);
    } else if (auto* date = dateBox(control)) {
        // Text that does not match the box's own display format gives an invalid date.
        date->setDate(QDate::fromString(text, date->displayFormat()));
    } else if (auto* combo = exactly<QComboBox>(control)) {
        // A read-only combo selects the matching item; findText gives -1 for a missing text, which
        // clears the selection.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    }
}

} // namespace workstation
