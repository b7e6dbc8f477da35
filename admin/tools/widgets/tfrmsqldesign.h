#pragma once

#include "admin/tools/widgets/sqleditorwindow.h"

#include <functional>
#include <memory>

class QStackedWidget;
class QTabBar;
class QTableView;

namespace mysqlaccess {
class DataSetTableModel;
class TAdmDatabase;
struct TAdmQuery;
} // namespace mysqlaccess

namespace quarim {

// The designer of one saved query of a database: its text, the rows it gives and
// the server's explanation of it.
class TfrmSQLDesign : public SqlEditorWindow {
    Q_OBJECT
public:
    // queryAdded: a new query file was written (the database window lists it).
    TfrmSQLDesign(SettingsStore& store, const TAdminSettings& settings, platform::UiService& ui,
                  std::shared_ptr<TableViewHost> host, std::function<void(mysqlaccess::TAdmQuery*)> queryAdded = {},
                  QWidget* parent = nullptr);
    ~TfrmSQLDesign() override;

    mysqlaccess::TAdmQuery* Query() const { return m_query; }
    void SetQuery(mysqlaccess::TAdmQuery* query) { m_query = query; }

    TChildKind ChildKind() const override { return TChildKind::SQLDesign; }
    mysqlaccess::TAdmDatabase* ChildDatabase() const override;
    void SetupWindow() override { SetupWindow(0); }
    // mode 2 opens on the result (running the query), 3 on the explanation, any
    // other on the text.
    void SetupWindow(int mode);
    ChildBarState BarState() const override;

    bool CheckSaveChanges() override;
    [[nodiscard]] bool SaveQuery(bool saveAs);
    void UpdateQueryPages();

    QTableView* grdExplain() const { return m_explainGrid; }
    // The page shown, and whether its tab is offered (a hidden tab's page can still show).
    int ActivePage() const;
    bool TabVisible(int page) const;
    QTabBar* Tabs() const { return m_tabs; }
    mysqlaccess::TMySQLDataset& qryResult() { return m_result; }
    mysqlaccess::TMySQLDataset& qryExplain() { return m_qryExplain; }
    QMenu* QueryMenu() const { return m_runMenu; }

protected:
    void formClosing() override;

private:
    // Handlers, reached through the menus and the page tabs.
    void PagesChange();
    void OnQueryClick();
    void OnRunQuery();
    void OnViewResult();
    void OnExplainSelect();
    void OnSave();
    void OnSaveAs();
    void OnImport();
    void buildActions();
    void buildMenus();
    // Shows a page without the tab change running PagesChange a second time.
    void setPage(int page);
    void showResultPage();
    void showExplainPage();
    // The width the explain grid's title of a column needs.
    int titleWidth(int column) const;
    void replaceText(const QStringList& lines);
    bool askNewName(QString& name);

    std::function<void(mysqlaccess::TAdmQuery*)> m_queryAdded;
    mysqlaccess::TAdmQuery* m_query = nullptr;
    mysqlaccess::TMySQLDataset m_qryExplain;
    std::unique_ptr<mysqlaccess::DataSetTableModel> m_explainModel;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTableView* m_explainGrid = nullptr;
};

} // namespace quarim
