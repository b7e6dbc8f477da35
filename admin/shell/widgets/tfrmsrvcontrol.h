#pragma once

#include "admin/shell/monitor/servermonitor.h"
#include "admin/shell/widgets/tmdichild.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

class TCPDataSheet;

// The server monitor: the connections to check on the left, the merged process
// list, variables or status of the checked ones on the right.
class TfrmSrvControl : public QWidget, public TMdiChild {
    Q_OBJECT
public:
    using ConnectionList = std::function<std::vector<mysqlaccess::TAdmServer*>()>;

    // currentConnections tells which of the connections still exist (a connection
    // removed from the main window leaves the list); none: all stay.
    TfrmSrvControl(platform::UiService& ui, std::vector<mysqlaccess::TAdmServer*> connections,
                   const mysqlaccess::AccessServices& access, QWidget* parent = nullptr, ConnectionList currentConnections = {});
    ~TfrmSrvControl() override;

    TChildKind ChildKind() const override { return TChildKind::Monitor; }
    bool RunAction(const QString& name) override;

    TServerMonitor& Monitor() { return m_monitor; }
    QListWidget* lstServers() const { return m_servers; }
    QToolButton* cmdProcesslist() const { return m_processList; }
    QToolButton* cmdVariables() const { return m_variables; }
    QToolButton* cmdStatus() const { return m_status; }
    QWidget* pnlProcessList() const { return m_processPanel; }
    QCheckBox* chkRefresh() const { return m_refresh; }
    QLineEdit* txtSeconds() const { return m_seconds; }
    QTimer* tmrProcessList() const { return m_timer; }
    // The listing's copy-and-paste frame and its grid.
    TCPDataSheet* fraInfo() const { return m_frame; }
    QTableView* Grid() const;

    void OnGetInfo(QToolButton* sender);
    void tmrProcessListTimer();
    void chkRefreshClick();

private:
    void showMonitorError(const QString& text);
    // Handlers, reached only through the field and the button.
    void txtSecondsExit();
    void cmdEndProcessClick();

    void lstServersCheckStateChanged(QListWidgetItem* item);
    void forgetRemovedConnections();
    bool refreshProcesses();
    void listWithoutEnded(const TMonitorProcess& ended);
    void restartTimer();
    void fitNewColumns();

    platform::UiService& m_ui;
    TServerMonitor m_monitor;
    ConnectionList m_currentConnections;
    QListWidget* m_servers = nullptr;
    QToolButton* m_processList = nullptr;
    QToolButton* m_variables = nullptr;
    QToolButton* m_status = nullptr;
    QWidget* m_processPanel = nullptr;
    QPushButton* m_endProcess = nullptr;
    QCheckBox* m_refresh = nullptr;
    QLineEdit* m_seconds = nullptr;
    QTimer* m_timer = nullptr;
    TCPDataSheet* m_frame = nullptr;
    bool m_refreshing = false;
    // Columns already fitted once: later listings keep the width they have, the
    // user's own included.
    QSet<QString> m_fittedColumns;
};

} // namespace quarim
