#pragma once

#include "admin/shell/widgets/tmdichild.h"
#include "admin/tools/tableviewhost.h"
#include "mysqlaccess/mysqldataset.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTableView;

namespace mysqlaccess {
class DataSetTableModel;
class TAdmDatabase;
struct TAdmQuery;
} // namespace mysqlaccess

namespace quarim {

class SettingsStore;
class TAdminSettings;
class TDataSheet;
class TSQLMemo;

// The designer of one saved query of a database: its text, the rows it gives and
// the server's explanation of it.
class TfrmSQLDesign : public QWidget, public TMdiChild {
    Q_OBJECT
public:
    // queryAdded: a new query file was written (the database window lists it).
    TfrmSQLDesign(SettingsStore& store, const TAdminSettings& settings, std::shared_ptr<TableViewHost> host,
                  std::function<void(mysqlaccess::TAdmQuery*)> queryAdded = {}, QWidget* parent = nullptr);
    ~TfrmSQLDesign() override;

    mysqlaccess::TAdmQuery* Query() const { return m_query; }
    void SetQuery(mysqlaccess::TAdmQuery* query) { m_query = query; }

    TChildKind ChildKind() const override { return TChildKind::SQLDesign; }
    mysqlaccess::TAdmDatabase* ChildDatabase() const override;
    void SetupWindow() override { SetupWindow(0); }
    // mode 2 opens on the result (running the query), 3 on the explanation, any
    // other on the text.
    void SetupWindow(int mode);
    bool CanClose() override { return CheckSaveChanges(); }
    bool RunAction(const QString& name) override;
    ChildBarState BarState() const override;
    bool RawData() const override;
    void SetShowRawData(bool value) override;
    std::vector<std::pair<int, QMenu*>> MergedMenus() const override;

    bool CheckSaveChanges();
    bool SaveQuery(bool saveAs);
    void UpdateQueryPages();
    void PagesChange();
    void OnQueryClick();
    void OnRunQuery();
    void OnViewResult();
    void OnExplainSelect();
    void OnSave();
    void OnSaveAs();
    void OnImport();

    TSQLMemo* mmoSQL() const { return m_editor; }
    TDataSheet& fraData() const { return *m_sheet; }
    QTableView* grdExplain() const { return m_explainGrid; }
    // The page shown, and whether its tab is offered (a hidden tab's page can still show).
    int ActivePage() const;
    bool TabVisible(int page) const;
    QTabBar* Tabs() const { return m_tabs; }
    mysqlaccess::TMySQLDataset& qryResult() { return m_qryResult; }
    mysqlaccess::TMySQLDataset& qryExplain() { return m_qryExplain; }
    QAction* action(const QString& name) const;
    QMenu* QueryMenu() const { return m_queryMenu; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    QAction* addAction(const char* name, const QString& caption, const QString& hint, int picture, const QString& keys,
                       std::function<void()> run);
    // Shows a page without the tab change running PagesChange a second time.
    void setPage(int page);
    void showResultPage();
    void showExplainPage();
    void setEditable(bool editable, const QString& table);
    void replaceText(const QStringList& lines);
    void updateEditActions();
    void errorBox(const QString& text);
    bool askNewName(QString& name);
    bool FormClose();
    QString connectionName() const;

    SettingsStore& m_store;
    const TAdminSettings& m_settings;
    std::shared_ptr<TableViewHost> m_host;
    std::function<void(mysqlaccess::TAdmQuery*)> m_queryAdded;
    mysqlaccess::TAdmQuery* m_query = nullptr;
    mysqlaccess::TMySQLDataset m_qryResult;
    mysqlaccess::TMySQLDataset m_qryExplain;
    std::unique_ptr<mysqlaccess::DataSetTableModel> m_explainModel;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    TSQLMemo* m_editor = nullptr;
    TDataSheet* m_sheet = nullptr;
    QTableView* m_explainGrid = nullptr;
    std::map<QString, QAction*> m_actions;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_queryMenu = nullptr;
    QString m_section;
    bool m_closed = false;
};

} // namespace quarim
