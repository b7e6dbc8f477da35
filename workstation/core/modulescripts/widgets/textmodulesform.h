#pragma once

#include "workstation/core/forms/widgets/tbaseform.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace workstation {

class CachedTableModel;
class DbConnection;

// "Настройка межмодульного взаимодействия": the tables `scripts` and `commands` in
// two grids with a memo each. Changes are kept in the window until "Сохранить";
// outside administrator mode both tables are read-only and only "Закрыть" is left.
class TExtModulesForm : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    TExtModulesForm(FormServices& forms, QWidget* owner, DbConnection& connection, bool administrator);
    ~TExtModulesForm() override;

    QTabWidget* Pages() const { return m_pages; }
    CachedTableModel* Z_scripts() const { return m_scripts; }
    CachedTableModel* Z_commands() const { return m_commands; }
    QTableView* ScriptsGrid() const { return m_scriptsGrid; }
    QTableView* CommandsGrid() const { return m_commandsGrid; }
    QPlainTextEdit* ScriptMemo() const { return m_scriptMemo; }
    QPlainTextEdit* CommandMemo() const { return m_commandMemo; }
    QPushButton* AddScriptButton() const { return m_addScript; }
    QPushButton* DeleteScriptButton() const { return m_deleteScript; }
    QPushButton* AddCommandButton() const { return m_addCommand; }
    QPushButton* DeleteCommandButton() const { return m_deleteCommand; }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    // The buttons' handlers, reached only through the buttons.
    void AddScriptClick();
    void DeleteScriptClick();
    void AddCommandClick();
    void DeleteCommandClick();
    // Applies the scripts' changes, then the commands'; a failure shows the server's
    // error and keeps the window open with what is still pending.
    void SaveClick();
    void CancelClick();

    QWidget* buildScriptsPage();
    QWidget* buildCommandsPage();
    void bindMemo(QTableView* grid, CachedTableModel* model, QPlainTextEdit* memo, const QString& field);
    void openTable(CachedTableModel* model);
    void addRow(QTableView* grid, CachedTableModel* model);
    void deleteRow(QTableView* grid, CachedTableModel* model, const QString& question, const QString& keyField,
                   const QString& textField);

    bool m_administrator;
    CachedTableModel* m_scripts;
    CachedTableModel* m_commands;
    QTabWidget* m_pages;
    QTableView* m_scriptsGrid = nullptr;
    QTableView* m_commandsGrid = nullptr;
    QPlainTextEdit* m_scriptMemo = nullptr;
    QPlainTextEdit* m_commandMemo = nullptr;
    QPushButton* m_addScript = nullptr;
    QPushButton* m_deleteScript = nullptr;
    QPushButton* m_addCommand = nullptr;
    QPushButton* m_deleteCommand = nullptr;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace workstation
