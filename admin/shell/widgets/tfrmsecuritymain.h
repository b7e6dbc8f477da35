#pragma once

#include "admin/shell/security/securityeditor.h"
#include "admin/shell/widgets/tmdichild.h"

#include <QWidget>

#include <map>
#include <set>
#include <vector>

class QAction;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace quarim {

class TVXDBCheckBox;

// The users and privileges of one connection: the users tree beside the panel of
// the selected level's privileges, the host grid and the server's own grants.
class TfrmSecurityMain : public QWidget, public TMdiChild {
public:
    TfrmSecurityMain(platform::UiService& ui, mysqlaccess::TAdmServer& connection, QWidget* parent = nullptr);
    ~TfrmSecurityMain() override;

    TChildKind ChildKind() const override { return TChildKind::Security; }
    mysqlaccess::TAdmServer* ChildServer() const override { return m_editor.AdmServer; }
    bool LoadSecurity() override;
    bool RunAction(const QString& name) override;
    std::vector<std::pair<int, QMenu*>> MergedMenus() const override;

    TSecurityEditor& Editor() { return m_editor; }
    QTreeWidget* tvSec() const { return m_tree; }
    QTabWidget* PageControl() const { return m_pages; }
    QStackedWidget* Panels() const { return m_panels; }
    QListWidget* lstGrants() const { return m_grants; }
    QTableView* grdHost() const { return m_hostGrid; }
    QMenu* HostPopup() const { return m_hostMenu; }
    QAction* action(const QString& name) const;
    // The panel's check box for a column or member ("Col. …" boxes by caption).
    TVXDBCheckBox* PrivBox(TGrantLevel level, const QString& caption) const;
    QTreeWidgetItem* ItemOf(const TSecNode* node) const;

private:
    // Handlers, reached through the tree, the tabs, the host grid's pop-up and navigator.
    void tvSecClick();
    void tvSecDblClick();
    void PageControlChange();
    void mnuGrantAllHostPrivClick();
    void mnuRevokeAllHostPrivClick();
    // The host grid's navigator: a new empty row to type into, the current row deleted.
    void HostInsertClick();
    void HostDeleteClick();
    void createActions();
    QWidget* createPanel(TSecPanel panel, const QString& title, const QString& note);
    void addBoxes(TSecPanel panel, TGrantLevel level, const QString& setColumn, mysqlaccess::TDataSource* source);
    void BindGlobalPrivBoxes();
    void BindDBPrivBoxes();
    void rebuildTree();
    void addItem(QTreeWidgetItem* parentItem, TSecNode& node, const std::set<const TSecNode*>& expanded);
    void boxClicked(TVXDBCheckBox* box, const QString& columnOrMember, const QString& setColumn);
    void showPanel(TSecPanel panel);
    void runAction(const std::function<void()>& action);
    void createHostPage();
    int hostRow() const;

    platform::UiService& m_ui;
    TSecurityEditor m_editor;
    QTabWidget* m_pages;
    QTreeWidget* m_tree;
    QStackedWidget* m_panels;
    QListWidget* m_grants;
    QTableView* m_hostGrid = nullptr;
    QWidget* m_hostPage = nullptr;
    QMenu* m_hostMenu = nullptr;
    QToolBar* m_toolBar;
    QMenu* m_fileMenu;
    QMenu* m_flushMenu;
    QMenu* m_treeMenu;
    std::map<QString, QAction*> m_actions;
    std::map<TSecPanel, QWidget*> m_panelWidgets;
    std::map<TGrantLevel, std::vector<std::pair<TVXDBCheckBox*, QString>>> m_boxes;
    std::map<const TSecNode*, QTreeWidgetItem*> m_items;
    bool m_rebuilding = false;
};

} // namespace quarim
