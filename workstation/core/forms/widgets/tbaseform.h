#pragma once

#include "workstation/core/forms/formservices.h"

#include <QString>

class QWidget;

namespace workstation {

// Common base of the workstation's windows, mixed into the window class after its Qt
// base (class TMainForm : public QMainWindow, public TBaseForm): it registers the
// window, gives it the shared font, and reads and writes its placement in the form
// settings file under the window's class name. The program's forms outlive it.
class TBaseForm : public FormRegistry::Member {
public:
    TBaseForm(QWidget* form, FormServices& forms);
    ~TBaseForm() override;
    TBaseForm(const TBaseForm&) = delete;
    TBaseForm& operator=(const TBaseForm&) = delete;

    // Gives the window the shared font name, size and colour.
    void ApplyFont();

    QWidget* formWidget() const { return m_form; }
    // The program's forms, handed on to the windows this one opens.
    FormServices& Forms() const { return m_forms; }
    // What the window asks the user through: the program's UI service.
    platform::UiService& Ui() const { return m_forms.ui; }
    // The form settings file; null while it is not open.
    TExtIniFile* SettingsFile() const { return m_forms.settings.File(); }
    // The window's section in "Dovrant.set": its class name.
    QString SettingsSection() const;

    // Reads the placement (design values as defaults) and applies it; nothing when the
    // form settings file is not open.
    void RestorePlacement(const WindowPlacement& defaults);
    // Writes the window's placement; nothing when the file is not open.
    void SavePlacement();

    // The placement the window has now (its normal geometry when maximised).
    WindowPlacement CurrentPlacement() const;

private:
    void applySharedFont(const SharedFont& font) override;

    QWidget* m_form;
    FormServices& m_forms;
};

} // namespace workstation
