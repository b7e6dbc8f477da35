#pragma once

#include "admin/tools/sqlview.h"
#include "admin/tools/widgets/sqleditorwindow.h"

#include <memory>

class QSplitter;

namespace mysqlaccess {
class TAdmDatabase;
} // namespace mysqlaccess

namespace quarim {

class TMultiLineComboBox;

// The SQL window of one database: free SQL in the editor, run into the data sheet,
// every run kept in the history above the editor.
class TfrmSQL : public SqlEditorWindow {
    Q_OBJECT
public:
    TfrmSQL(SettingsStore& store, const TAdminSettings& settings, platform::UiService& ui,
            std::shared_ptr<TableViewHost> host = {}, QWidget* parent = nullptr);

    mysqlaccess::TAdmDatabase* Database() const { return m_database; }
    void SetDatabase(mysqlaccess::TAdmDatabase* database) { m_database = database; }
    const QString& FileName() const { return m_fileName; }
    const sqlview::SQLHistory& History() const { return m_history; }

    TChildKind ChildKind() const override { return TChildKind::SQL; }
    mysqlaccess::TAdmDatabase* ChildDatabase() const override { return m_database; }
    void SetupWindow() override;

    bool CheckSaveChanges() override;
    [[nodiscard]] bool SaveSQL(bool saveAs);
    void RunShowCommand(const QString& statement);
    void Rerun();

    TMultiLineComboBox* cmbHistory() const { return m_historyBox; }
    mysqlaccess::TMySQLDataset& qryView() { return m_result; }
    QSplitter* splitter() const { return m_splitter; }

protected:
    // F5 runs the last statement again.
    bool handleKey(QKeyEvent* event) override;
    void formClosing() override;

private:
    // Handlers, reached through the menus and the history list.
    void OnExecuteQuery();
    void actSaveExecute();
    void actSaveAsExecute();
    void actOpenExecute();
    void actNewExecute();
    void actCloseExecute();
    void cmbHistoryClick(int index);
    void buildActions();
    void buildMenus();
    // Yes / No / Cancel about unsaved text; false stops the caller.
    bool askSaveCurrent();
    void editCommand(const char* editorSlot);
    void setFileCaption();

    mysqlaccess::TAdmDatabase* m_database = nullptr;
    sqlview::SQLHistory m_history;
    QString m_fileName;
    // The file goes back to disk as it came: a new one as UTF-8.
    sqlview::TextFileForm m_fileForm;
    QString m_folder;
    TMultiLineComboBox* m_historyBox = nullptr;
    QSplitter* m_splitter = nullptr;
};

} // namespace quarim
