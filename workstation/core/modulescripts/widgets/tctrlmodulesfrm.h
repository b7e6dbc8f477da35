#pragma once

#include "workstation/core/forms/widgets/tmycheckbox.h"
#include "workstation/core/modulescripts/modulecontrol.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QWidget;

namespace workstation {

// A module's box in the module control window.
class TModuleCheckBox : public TmyCheckBox {
    Q_OBJECT
public:
    TModuleCheckBox(QWidget* parent, TmyCheckBox* previous, ControlledModule module);
    const ControlledModule& Module() const { return m_module; }

private:
    ControlledModule m_module;
};

// "Управление модулями": starts, stops, minimises and restores the checked module
// programs. Its boxes are the modules to run, read once when it is built.
class TCtrlModulesFrm : public QDialog {
    Q_OBJECT
public:
    TCtrlModulesFrm(QWidget* owner, const std::vector<ControlledModule>& modules, ModuleControl& control);
    ~TCtrlModulesFrm() override;

    TModuleCheckBox* FirstBox() const { return static_cast<TModuleCheckBox*>(m_first); }
    QGroupBox* Modules() const { return m_group; }
    QWidget* SelectPanel() const { return m_selectPanel; }

private:
    // The buttons' handlers, reached only through the buttons.
    void SelectAll(bool checked);
    void StartClick();
    void StopClick();
    void MinimiseClick();
    void RestoreClick();

    template<typename Action>
    void forChecked(Action action);

    ModuleControl& m_control;
    TmyCheckBox* m_first = nullptr;
    QGroupBox* m_group;
    QWidget* m_selectPanel;
};

} // namespace workstation
