#pragma once

#include "admin/shell/widgets/tmdichild.h"
#include "admin/tools/sqlview.h"
#include "admin/tools/tableviewhost.h"
#include "mysqlaccess/mysqldataset.h"

#include <QWidget>

#include <map>
#include <memory>

class QAction;
class QMenu;
class QSplitter;

namespace mysqlaccess {
class TAdmDatabase;
} // namespace mysqlaccess

namespace quarim {

class SettingsStore;
class TAdminSettings;
class TDataSheet;
class TMultiLineComboBox;
class TSQLMemo;

// The SQL window of one database: free SQL in the editor, run into the data sheet,
// every run kept in the history above the editor.
class TfrmSQL : public QWidget, public TMdiChild {
    Q_OBJECT
public:
    TfrmSQL(SettingsStore& store, const TAdminSettings& settings, std::shared_ptr<TableViewHost> host = {},
            QWidget* parent = nullptr);
    ~TfrmSQL() override;

    mysqlaccess::TAdmDatabase* Database() const { return m_database; }
    void SetDatabase(mysqlaccess::TAdmDatabase* database) { m_database = database; }
    const QString& FileName() const { return m_fileName; }
    const sqlview::SQLHistory& History() const { return m_history; }

    TChildKind ChildKind() const override { return TChildKind::SQL; }
    mysqlaccess::TAdmDatabase* ChildDatabase() const override { return m_database; }
    void SetupWindow() override;
    bool CanClose() override { return CheckSaveChanges(); }
    bool RunAction(const QString& name) override;
    bool RawData() const override;
    void SetShowRawData(bool value) override;
    std::vector<std::pair<int, QMenu*>> MergedMenus() const override;

    bool CheckSaveChanges();
    bool SaveSQL(bool saveAs);
    void OnExecuteQuery();
    void RunShowCommand(const QString& statement);
    void Rerun();
    void actSaveExecute();
    void actSaveAsExecute();
    void actOpenExecute();
    void actNewExecute();
    void actCloseExecute();
    void cmbHistoryClick(int index);

    TSQLMemo* mmoSQL() const { return m_editor; }
    TMultiLineComboBox* cmbHistory() const { return m_historyBox; }
    TDataSheet& fraData() const { return *m_sheet; }
    mysqlaccess::TMySQLDataset& qryView() { return m_qryView; }
    QAction* action(const QString& name) const;
    QSplitter* splitter() const { return m_splitter; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    QAction* addAction(const char* name, const QString& caption, const QString& hint, int picture, const QString& keys,
                       std::function<void()> run);
    bool handleKey(QKeyEvent* event);
    // Yes / No / Cancel about unsaved text; false stops the caller.
    bool askSaveCurrent();
    void setEditable(bool editable, const QString& table);
    void editCommand(const char* editorSlot);
    void updateActions();
    void setFileCaption();
    bool FormClose();
    QString connectionName() const;

    SettingsStore& m_store;
    const TAdminSettings& m_settings;
    std::shared_ptr<TableViewHost> m_host;
    mysqlaccess::TAdmDatabase* m_database = nullptr;
    sqlview::SQLHistory m_history;
    QString m_fileName;
    QString m_folder;
    QString m_section;
    mysqlaccess::TMySQLDataset m_qryView;
    TMultiLineComboBox* m_historyBox = nullptr;
    TSQLMemo* m_editor = nullptr;
    QSplitter* m_splitter = nullptr;
    TDataSheet* m_sheet = nullptr;
    std::map<QString, QAction*> m_actions;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_sqlMenu = nullptr;
    bool m_closed = false;
};

} // namespace quarim
