#pragma once

#include "admin/shell/reports/reportdocs.h"
#include "admin/shell/widgets/tmdichild.h"
#include "admin/tools/dbconsole.h"
#include "admin/tools/tableviewhost.h"

#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace platform {
class UiService;
} // namespace platform

namespace mysqlaccess {
class TAdmDatabase;
class TAdmQuery;
class TAdmReport;
class TAdmTable;
} // namespace mysqlaccess

namespace quarim {

class ChildWindowsPort;
class MainWindowService;
class SettingsStore;
class TAdminSettings;
class TfrmTblView;
class TReportObjects;

// The window of one open database: its tables, saved queries and reports, and the
// start of every other window of that database.
class TfrmDB : public QWidget, public TMdiChild, public ReportWindowPort {
    Q_OBJECT
public:
    enum Page { pgTables = 0, pgQueries = 1, pgReports = 2 };

    // windows: the program's child windows (SQL windows); host: what table windows ask.
    TfrmDB(MainWindowService& main, SettingsStore& store, const TAdminSettings& settings, platform::UiService& ui,
           ChildWindowsPort& windows, std::shared_ptr<TableViewHost> host);
    ~TfrmDB() override;

    mysqlaccess::TAdmDatabase* Database() const { return m_database; }
    void SetDatabase(mysqlaccess::TAdmDatabase* database) { m_database = database; }

    TChildKind ChildKind() const override { return TChildKind::Database; }
    mysqlaccess::TAdmDatabase* ChildDatabase() const override { return m_database; }
    void SetupWindow() override;
    bool CanClose() override;
    std::vector<std::pair<int, QMenu*>> MergedMenus() const override;

    bool AddTableItem(mysqlaccess::TAdmTable* table);
    bool AddQueryItem(mysqlaccess::TAdmQuery* query);
    bool AddReportItem(mysqlaccess::TAdmReport* report) override;
    bool CanCloseChildWindows() { return QueryCloseChildWindows(); }
    bool QueryCloseChildWindows();
    void CloseChildWindows();

    TfrmTblView* FindTableView(const mysqlaccess::TAdmTable* table) const;
    QWidget* FindTableDesigner(const mysqlaccess::TAdmTable* table) const;
    QWidget* FindQueryDesigner(const mysqlaccess::TAdmQuery* query) const;
    static int FindItemByCaption(const QTreeWidget* list, const QString& text);

    QTreeWidget* lvTables() const { return m_lists[pgTables]; }
    QTreeWidget* lvQueries() const { return m_lists[pgQueries]; }
    QTreeWidget* lvReports() const { return m_lists[pgReports]; }
    QTabWidget* PageControl() const { return m_pages; }
    QAction* action(const QString& name) const;
    QMenu* Tools1() const { return m_toolsMenu; }
    QWidget* ButtonPanel(Page page) const { return m_panels[page]; }

    // A new table's designer (also for the table window's "New").
    void NewTable();
    // Points the main window's report designer objects at this database.
    void ConnectReportDesigner();
    void DisconnectReportDesigner();
    QString BuildTableList() const;
    void RunMaintenance(dbconsole::Maintenance command, int tag);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Handlers, reached only through the menus, the buttons, the tabs and the lists' editors.
    void OpenTable();
    void DesignTable();
    void DeleteTable();
    void DisplayProperties();
    void ImportTable();
    void OpenQuery();
    void DesignQuery();
    void NewQuery();
    void DeleteQuery();
    void OpenReport();
    void DesignReport();
    void NewReport();
    void DeleteReport();
    void actSQLViewExecute();
    void actNewExecute();
    void PageControlChange();
    void actTableRefreshExecute();
    void actClearTableExecute();
    void Tools1Click();
    // A caption typed over an item's.
    void lvTablesEdited(QTreeWidgetItem* item, const QString& text);
    void lvQueriesEdited(QTreeWidgetItem* item, const QString& text);
    void lvReportsEdited(QTreeWidgetItem* item, const QString& text);
    void buildActions();
    void buildPages();
    void buildMenus();
    QAction* addAction(const QString& name, const QString& category, const QString& caption, const QString& hint, int picture,
                       void (TfrmDB::*handler)());
    void FillTables();
    void FillQueries();
    void FillReports();
    void setTableItem(QTreeWidgetItem* item, mysqlaccess::TAdmTable* table, bool details);
    QTreeWidgetItem* selectedItem(Page page) const;
    mysqlaccess::TAdmTable* selectedTable() const;
    mysqlaccess::TAdmQuery* selectedQuery() const;
    mysqlaccess::TAdmReport* selectedReport() const;
    void startRename(Page page);
    void runOpen(Page page);
    void runDelete(Page page);
    void openQueryDesigner(mysqlaccess::TAdmQuery* query, int mode);
    QList<QWidget*> databaseChildren() const;
    void showChild(QWidget* window);
    void openTableView(mysqlaccess::TAdmTable* table);
    void openTableDesigner(mysqlaccess::TAdmTable* table);
    // Raises the table's window that is shown, or opens one with open, unless the
    // table is held by a window of the other kind, which the text then says.
    void showTableWindow(mysqlaccess::TAdmTable* table, QWidget* shown, QWidget* otherKind, const QString& otherKindText,
                         void (TfrmDB::*open)(mysqlaccess::TAdmTable*));
    // True, after saying so, when a window has the table open for the action.
    bool tableBusy(const mysqlaccess::TAdmTable& table, const QString& action) const;
    // The selected report, unless its file is gone (which is then said).
    mysqlaccess::TAdmReport* selectedReportWithFile();
    // Runs a job on the emptied report with the designer connected to this
    // database; a failure is shown.
    void runReportJob(const std::function<void(TReportObjects&)>& job);
    bool FormClose();
    void savePlacement();

    MainWindowService& m_main;
    SettingsStore& m_store;
    const TAdminSettings& m_settings;
    platform::UiService& m_ui;
    ChildWindowsPort& m_windows;
    std::shared_ptr<TableViewHost> m_host;
    mysqlaccess::TAdmDatabase* m_database = nullptr;
    QTabWidget* m_pages = nullptr;
    std::array<QTreeWidget*, 3> m_lists{};
    std::array<QWidget*, 3> m_panels{};
    std::map<QString, QAction*> m_actions;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_toolsMenu = nullptr;
    std::map<QString, QAction*> m_toolItems;
    QString m_section;
    bool m_closeAgreed = false;
    bool m_closed = false;
};

// What a table window asks of the windows around it, answered by the main window.
class DbTableViewHost : public TableViewHost {
public:
    DbTableViewHost(MainWindowService& main, TAdminSettings& settings)
        : m_main(main)
        , m_settings(settings)
    {
    }
    void ShowDatabaseWindow(mysqlaccess::TAdmDatabase& database) override;
    void NewTable(mysqlaccess::TAdmDatabase& database) override;
    void NewConnection() override;
    void ExitProgram() override;
    TExTools* ExternalTools() override;
    void SetupExternalTools() override;
    bool AddChildWindow(QWidget* window) override;
    void ArrangeToolbars(QWidget* form) override;

private:
    MainWindowService& m_main;
    TAdminSettings& m_settings;
};

} // namespace quarim
