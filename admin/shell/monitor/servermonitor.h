#pragma once

#include "admin/shell/monitor/memtable.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace mysqlaccess {
class TAdmServer;
} // namespace mysqlaccess

namespace quarim {

inline const QString kNoVariablesFrom = QStringLiteral("Could not retrieve variables from server ");
inline const QString kNoStatusFrom = QStringLiteral("Could not retrieve status from server ");

// The process in a process listing's current row.
struct TMonitorProcess {
    QString server;
    QString id;
};

// The server monitor without its window: the checked connections in the order they
// were checked, one connection pointed at each of them in turn, and the merged
// process list, variables or status in one table.
class TServerMonitor {
public:
    explicit TServerMonitor(const mysqlaccess::AccessServices& access);
    ~TServerMonitor();

    static constexpr quint32 kFullProcessListVersion = 32307;
    static constexpr quint32 kVariablesVersion = 32122;
    static constexpr quint32 kStatusVersion = 32210;

    // The connections of the check list, which End Process finds by name.
    void SetConnections(std::vector<mysqlaccess::TAdmServer*> connections) { m_all = std::move(connections); }
    // Checking appends, unchecking removes; nothing is refreshed.
    void SetChecked(mysqlaccess::TAdmServer* connection, bool checked);
    const std::vector<mysqlaccess::TAdmServer*>& CheckedServers() const { return m_checked; }
    // A connection removed from the program: it is neither listed nor visited again.
    void Forget(const mysqlaccess::TAdmServer* connection);

    TMemTable& Info() { return m_info; }
    const TMemTable& Info() const { return m_info; }
    mysqlaccess::TMySQLServer& srvInfo() { return m_srvInfo; }

    void BuildProcessListFields();
    void BuildVariablesFields();
    void BuildStatusFields();
    // Releasing the down listing: no rows, kind Empty.
    void ClearInfo() { m_info.Clear(); }

    // A connection that cannot be opened raises and stops the refresh; a listing that
    // cannot be read skips its server. The current row stays on its Server and Id.
    void RefreshProcessList();
    // A listing that cannot be read is reported through ShowError; the next server follows.
    void RefreshVariables();
    void RefreshStatus();

    // The current row of a process listing; nothing for another kind or no rows.
    std::optional<TMonitorProcess> CurrentProcess() const;
    // The checked-list connection of that name; nullptr when none.
    mysqlaccess::TAdmServer* ConnectionNamed(const QString& name) const;
    // Points the connection's settings at the process's server and runs "kill <id>";
    // an id that is not an unsigned integer is refused. Raises on errors.
    void KillProcess(mysqlaccess::TAdmServer& connection, const QString& id);

    // The error box of a failed variables or status listing.
    std::function<void(const QString&)> ShowError;
    // Around the filling of the table (the window detaches its grid).
    std::function<void()> BeforeFill;
    std::function<void()> AfterFill;

private:
    void pointAt(mysqlaccess::TAdmServer& connection);
    QString ownThreadId();
    void refreshValues(TInfoKind kind, const QString& statement, quint32 minVersion, const QString& failText);
    void buildValueFields(TInfoKind kind);

    std::vector<mysqlaccess::TAdmServer*> m_checked;
    std::vector<mysqlaccess::TAdmServer*> m_all;
    mysqlaccess::TMySQLServer m_srvInfo;
    mysqlaccess::TMySQLDataset m_dtsInfo;
    TMemTable m_info;
};

// An unsigned integer id, as the kill statement takes it; nothing otherwise.
std::optional<quint64> ProcessIdOf(const QString& text);

} // namespace quarim
