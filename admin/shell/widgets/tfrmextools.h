#pragma once

#include "admin/shell/extoolseditor.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QListWidget;

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

// Edits the program's external tools list in place.
class TfrmExTools : public QDialog {
public:
    TfrmExTools(platform::UiService& ui, TExTools& tools, QWidget* parent = nullptr);

    TExToolsEditor& Editor() { return m_editor; }
    QListWidget* lstTools() const { return m_list; }
    QLineEdit* edtTitle() const { return m_title; }
    QLineEdit* edtExecPath() const { return m_execPath; }
    QLineEdit* edtWorkPath() const { return m_workPath; }

private:
    // Handlers, reached through the dialog's buttons and list.
    void lstToolsClick();
    void cmdAddClick();
    void cmdDeleteClick();
    void cmdCloseClick();
    void acMoveUpExecute();
    void acMoveDownExecute();
    void BrowseExecPath();
    void BrowseWorkPath();
    // Runs a step of the editor between taking the controls' texts and showing its state.
    void step(void (TExToolsEditor::*operation)());
    void showState();

    platform::UiService& m_ui;
    TExToolsEditor m_editor;
    QListWidget* m_list;
    QLineEdit* m_title;
    QLineEdit* m_execPath;
    QLineEdit* m_workPath;
    bool m_showing = false;
};

} // namespace quarim
