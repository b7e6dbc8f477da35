/*
 * Collects process lists, variables and status from the checked connections into one TMemTable.
 * One private server connection, m_srvInfo, is repointed at each checked connection in turn, and
 * m_dtsInfo runs the show statements on it, so the dataset is closed before the server is
 * repointed. Each refresh calls BeforeFill, detaches the table's controls and fills the table;
 * then, even when an exception leaves, it reattaches the controls and calls AfterFill. The order
 * of the checked list sets the order of the process rows and of the value columns.
 */
#include "admin/shell/monitor/servermonitor.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/readonlyquery.h"

#include <algorithm>

namespace quarim {

namespace {

constexpr int kNameSize = 20;
constexpr int kDbSize = 64;
constexpr int kInfoSize = 250;
constexpr int kVariableSize = 50;
constexpr int kValueSize = 255;

const QString kServerField = QStringLiteral("Server");
const QString kIdField = QStringLiteral("Id");
const QString kVariableField = QStringLiteral("Variable");

// The result columns copied into a process row, after Server.
const char* const kProcessColumns[] = {"Id", "User", "Host", "db", "Command", "Time", "State", "Info"};

QString twoWords(const QString& a, const QString& b)
{
    return QStringLiteral("%1 %2").arg(a, b);
}

} // namespace

std::optional<quint64> ProcessIdOf(const QString& text)
{
    // Digits only, so signs, spaces, letters and the empty string are refused before parsing; an
    // all-digit text too large for 64 bits clears toULongLong's ok flag.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const quint64 id = text.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

TServerMonitor::TServerMonitor(const mysqlaccess::AccessServices& access)
    : m_srvInfo(access)
{
    mysqlaccess::SetUpReadOnlyQuery(m_dtsInfo);
    m_dtsInfo.SetServer(&m_srvInfo);
}

TServerMonitor::~TServerMonitor()
{
    m_dtsInfo.Close();
    m_srvInfo.Close();
}

void TServerMonitor::SetChecked(mysqlaccess::TAdmServer* connection, bool checked)
{
    // A connection is listed at most once; unchecking one that is not listed does nothing.
    const auto at = std::find(m_checked.begin(), m_checked.end(), connection);
    if (checked && at == m_checked.end())
        m_checked.push_back(connection);
    else if (!checked && at != m_checked.end())
        m_checked.erase(at);
}

void TServerMonitor::Forget(const mysqlaccess::TAdmServer* connection)
{
    std::erase(m_checked, connection);
    std::erase(m_all, connection);
}

void TServerMonitor::BuildProcessListFields()
{
    // The names after Server match kProcessColumns, so each copied result column finds its field.
    std::vector<TMemField> fields{{kServerField, kNameSize},           {kIdField, kNameSize},
                                  {QStringLiteral("User"), kNameSize}, {QStringLiteral("Host"), kNameSize},
                                  {QStringLiteral("db"), kDbSize},     {QStringLiteral("Command"), kNameSize},
                                  {QStringLiteral("Time"), kNameSize}, {QStringLiteral("State"), kNameSize},
                                  {QStringLiteral("Info"), kInfoSize}};
    m_info.Define(TInfoKind::ProcessList, std::move(fields));
}

void TServerMonitor::buildValueFields(TInfoKind kind)
{
    // One value column per checked connection, named after it, follows Variable; with First and
    // Second checked there are three fields.
    std::vector<TMemField> fields{{kVariableField, kVariableSize}};
    for (mysqlaccess::TAdmServer* connection : m_checked)
        fields.push_back({connection->ConnectionName, kValueSize});
    m_info.Define(kind, std::move(fields));
}

void TServerMonitor::BuildVariablesFields()
{
    buildValueFields(TInfoKind::Variables);
}

void TServerMonitor::BuildStatusFields()
{
    buildValueFields(TInfoKind::Status);
}

void TServerMonitor::pointAt(mysqlaccess::TAdmServer& connection)
{
    // The dataset runs on m_srvInfo, so it closes first; Open can raise, and the refreshes let
    // that through.
    m_dtsInfo.Close();
    m_srvInfo.Close();
    mysqlaccess::CopyServerSettings(connection.Server(), m_srvInfo);
    m_srvInfo.Open();
}

QString TServerMonitor::ownThreadId()
{
    // The listing runs on this same connection, so its id is the one to leave out.
    m_dtsInfo.SetSQL(QStringLiteral("select connection_id()"));
    try {
        m_dtsInfo.Open();
    } catch (const std::exception&) {
        // An empty id turns the own-session filter off rather than stopping the listing.
        return {};
    }
    const QString id = m_dtsInfo.FieldCount() > 0 && !m_dtsInfo.Eof() ? m_dtsInfo.Fields(0)->AsString() : QString();
    m_dtsInfo.Close();
    return id;
}

void TServerMonitor::RefreshProcessList()
{
    std::optional<TMonitorProcess> remembered;
    // Only a refresh of a listing already shown keeps its fields and remembers the current Server
    // and Id.
    const bool again = m_info.Kind() == TInfoKind::ProcessList;
    if (again)
        remembered = CurrentProcess();
    if (BeforeFill)
        BeforeFill();
    // Declared after BeforeFill, so its destructor runs on every exit from here on, including an
    // exception from pointAt.
    struct Reattach {
        TServerMonitor& monitor;
        ~Reattach()
        {
            monitor.m_info.EnableControls();
            monitor.m_dtsInfo.Close();
            if (monitor.AfterFill)
                monitor.AfterFill();
        }
    } reattach{*this};
    m_info.DisableControls();
    if (again)
        m_info.EmptyRows();
    else
        BuildProcessListFields();

    for (mysqlaccess::TAdmServer* connection : m_checked) {
        pointAt(*connection);
        const QString list = QStringLiteral("processlist");
        const QString ownThread = ownThreadId();
        // Servers below kFullProcessListVersion get "show processlist"; the others get "show full
        // processlist".
        m_dtsInfo.SetSQL(m_srvInfo.IntVer() < kFullProcessListVersion
                             ? twoWords(QStringLiteral("show"), list)
                             : QStringLiteral("%1 %2 %3").arg(QStringLiteral("show"), QStringLiteral("full"), list));
        try {
            m_dtsInfo.Open();
        } catch (const std::exception&) {
            // An unreadable listing skips its server without a report.
            m_srvInfo.Close();
            continue;
        }
        for (m_dtsInfo.First(); !m_dtsInfo.Eof(); m_dtsInfo.Next()) {
            mysqlaccess::TField* id = m_dtsInfo.FindField(kIdField);
            // Leaves out the row of the session that runs this listing.
            if (id && !ownThread.isEmpty() && id->AsString() == ownThread)
                continue;
            const int row = m_info.AppendRow();
            m_info.SetValue(row, kServerField, connection->ConnectionName);
            for (const char* column : kProcessColumns) {
                const QString name = QString::fromLatin1(column);
                if (mysqlaccess::TField* field = m_dtsInfo.FindField(name))
                    m_info.SetValue(row, name, field->AsString());
            }
        }
    }
    // A remembered process that is gone gives -1, which SetCurrent turns into the first row; a
    // first listing starts on row 0.
    m_info.SetCurrent(remembered ? m_info.FindRow({kServerField, kIdField}, {remembered->server, remembered->id}) : 0);
}

void TServerMonitor::RefreshVariables()
{
    refreshValues(TInfoKind::Variables, twoWords(QStringLiteral("show"), QStringLiteral("variables")), kVariablesVersion,
                  kNoVariablesFrom);
}

void TServerMonitor::RefreshStatus()
{
    refreshValues(TInfoKind::Status, twoWords(QStringLiteral("show"), QStringLiteral("status")), kStatusVersion, kNoStatusFrom);
}

void TServerMonitor::refreshValues(TInfoKind kind, const QString& statement, quint32 minVersion, const QString& failText)
{
    if (BeforeFill)
        BeforeFill();
    // SetCurrent(0) before SortBy makes the current row follow the first filled row: with rows
    // version and Autocommit, the sort puts Autocommit first and leaves row 1 current.
    struct Reattach {
        TServerMonitor& monitor;
        ~Reattach()
        {
            monitor.m_info.SetCurrent(0);
            monitor.m_info.SortBy(kVariableField);
            monitor.m_info.EnableControls();
            monitor.m_dtsInfo.Close();
            if (monitor.AfterFill)
                monitor.AfterFill();
        }
    } reattach{*this};
    m_info.DisableControls();
    // The columns are always rebuilt, so an unchecked connection's column goes at this refresh.
    buildValueFields(kind);

    for (mysqlaccess::TAdmServer* connection : m_checked) {
        pointAt(*connection);
        // A server too old for the statement is skipped without a report.
        if (m_srvInfo.IntVer() < minVersion)
            continue;
        m_dtsInfo.SetSQL(statement);
        try {
            m_dtsInfo.Open();
        } catch (const std::exception&) {
            if (ShowError)
                ShowError(failText + connection->ConnectionName);
            continue;
        }
        mysqlaccess::TField* name = m_dtsInfo.FindField(QStringLiteral("Variable_name"));
        mysqlaccess::TField* value = m_dtsInfo.FindField(QStringLiteral("Value"));
        if (!name || !value)
            continue;
        for (m_dtsInfo.First(); !m_dtsInfo.Eof(); m_dtsInfo.Next()) {
            const QString variable = name->AsString();
            // The first server that lists a variable appends its row; later servers fill their own
            // column in that row, matched without case.
            int row = m_info.FindRow({kVariableField}, {variable});
            if (row < 0) {
                row = m_info.AppendRow();
                m_info.SetValue(row, kVariableField, variable);
            }
            m_info.SetValue(row, connection->ConnectionName, value->AsString());
        }
    }
}

std::optional<TMonitorProcess> TServerMonitor::CurrentProcess() const
{
    if (m_info.Kind() != TInfoKind::ProcessList || m_info.RowCount() == 0 || m_info.Current() < 0)
        return std::nullopt;
    return TMonitorProcess{m_info.Value(m_info.Current(), kServerField), m_info.Value(m_info.Current(), kIdField)};
}

mysqlaccess::TAdmServer* TServerMonitor::ConnectionNamed(const QString& name) const
{
    // Searches every connection given to SetConnections, not only the checked ones, and compares
    // names with case.
    for (mysqlaccess::TAdmServer* connection : m_all)
        if (connection->ConnectionName == name)
            return connection;
    return nullptr;
}

void TServerMonitor::KillProcess(mysqlaccess::TAdmServer& connection, const QString& id)
{
    const std::optional<quint64> thread = ProcessIdOf(id);
    // Refused before any connection is touched, so nothing reaches the server.
    if (!thread)
        throw mysqlaccess::EDatabaseError(QStringLiteral("'%1' is not a process id").arg(id));
    m_dtsInfo.Close();
    m_srvInfo.Close();
    mysqlaccess::CopyServerSettings(connection.Server(), m_srvInfo);
    m_srvInfo.Open();
    // The statement carries the parsed number formatted again, so it holds digits only: "17" gives
    // "kill 17".
    m_srvInfo.ExecSQL(twoWords(QStringLiteral("kill"), QString::number(*thread)));
}

} // namespace quarim
