/*
 * Builds the server monitor window. A checkable list of connections tells TServerMonitor which
 * servers to query, three toggle buttons (only one stays checked) choose whether it lists
 * processes, variables or status, and a TCPDataSheet shows the monitor's Info data set. The
 * monitor's BeforeFill and AfterFill hooks detach the frame from Info and reattach it around each
 * rebuild, so the frame never reads a table while it fills. Only the process listing refreshes by
 * timer, and m_refreshing keeps a tick, a second listing and a kill from overlapping. Before each
 * query, connections that have left the main window are forgotten, so none is queried after
 * removal.
 */
#include "admin/shell/widgets/tfrmsrvcontrol.h"

#include "admin/grid/widgets/tcpdatasheet.h"
#include "admin/shell/programcaption.h"
#include "admin/shell/widgets/images.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quarim {

namespace {

// The interval used until the seconds field is edited, and whenever the field holds no valid
// unsigned number.
constexpr int kDefaultSeconds = 5;
constexpr int kMillisecondsPerSecond = 1000;
// The cap on a column's first width, in average character widths.
constexpr int kWidestColumnChars = 48;
const QString kCaption = QStringLiteral("Server Monitor");

} // namespace

TfrmSrvControl::TfrmSrvControl(platform::UiService& ui, std::vector<mysqlaccess::TAdmServer*> connections,
                               const mysqlaccess::AccessServices& access, QWidget* parent, ConnectionList currentConnections)
    : QWidget(parent)
    , m_ui(ui)
    , m_monitor(access)
    , m_currentConnections(std::move(currentConnections))
{
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose);

    m_servers = new QListWidget(this);
    m_servers->setObjectName(QStringLiteral("lstServers"));
    for (mysqlaccess::TAdmServer* connection : connections) {
        // Each row keeps its connection's pointer as an integer in UserRole, which
        // lstServersCheckStateChanged and forgetRemovedConnections cast back; rows start
        // unchecked, so nothing is queried until the user checks one.
        auto* item = new QListWidgetItem(picture(connection->Active() ? kPicConnectionOpen : kPicConnectionClosed),
                                         connection->ConnectionName, m_servers);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(connection)));
    }
    m_monitor.SetConnections(std::move(connections));
    // Connected only after the rows are filled, so building the list makes no SetChecked calls.
    connect(m_servers, &QListWidget::itemChanged, this, &TfrmSrvControl::lstServersCheckStateChanged);

    auto makeButton = [this](const char* name, const QString& caption) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setCheckable(true);
        button->setAutoRaise(true);
        // Every button goes through OnGetInfo, which unchecks the other two and picks the query.
        connect(button, &QToolButton::clicked, this, [this, button] { OnGetInfo(button); });
        return button;
    };
    m_processList = makeButton("cmdProcesslist", QStringLiteral("Process List"));
    m_variables = makeButton("cmdVariables", QStringLiteral("Variables"));
    m_status = makeButton("cmdStatus", QStringLiteral("Status"));

    m_processPanel = new QWidget(this);
    m_processPanel->setObjectName(QStringLiteral("pnlProcessList"));
    m_endProcess = new QPushButton(QStringLiteral("End Process"), m_processPanel);
    m_endProcess->setObjectName(QStringLiteral("cmdEndProcess"));
    m_refresh = new QCheckBox(QStringLiteral("Auto Refresh every"), m_processPanel);
    m_refresh->setObjectName(QStringLiteral("chkRefresh"));
    m_seconds = new QLineEdit(QString::number(kDefaultSeconds), m_processPanel);
    m_seconds->setObjectName(QStringLiteral("txtSeconds"));
    m_seconds->setMaximumWidth(48);
    auto* processLayout = new QHBoxLayout(m_processPanel);
    processLayout->setContentsMargins(0, 0, 0, 0);
    processLayout->addWidget(m_endProcess);
    processLayout->addWidget(m_refresh);
    processLayout->addWidget(m_seconds);
    processLayout->addWidget(new QLabel(QStringLiteral("seconds"), m_processPanel));
    processLayout->addStretch();
    m_processPanel->hide();
    connect(m_endProcess, &QPushButton::clicked, this, &TfrmSrvControl::cmdEndProcessClick);
    connect(m_refresh, &QCheckBox::clicked, this, &TfrmSrvControl::chkRefreshClick);
    connect(m_seconds, &QLineEdit::editingFinished, this, &TfrmSrvControl::txtSecondsExit);

    m_timer = new QTimer(this);
    // 5 × 1000 = 5000 ms, which matches the text the seconds field starts with.
    m_timer->setInterval(kDefaultSeconds * kMillisecondsPerSecond);
    connect(m_timer, &QTimer::timeout, this, &TfrmSrvControl::tmrProcessListTimer);

    m_frame = new TCPDataSheet(m_ui, this);
    // Other sessions' statements come with their line breaks: one process, one row.
    mysqlaccess::showOnOneLine(Grid());
    m_frame->SetDataSet(&m_monitor.Info());
    // The listing is the server's answer: the frame's own keys paste or import
    // nothing into it (a pasted row would stand as a process to end).
    for (const char* name : {"acDataPaste", "acDataImport"})
        m_frame->Action(QString::fromLatin1(name))->setEnabled(false);
    m_monitor.ShowError = [this](const QString& text) { showMonitorError(text); };
    // The frame keeps its column layout across the rebuilds and stays off the table
    // while it fills.
    m_monitor.BeforeFill = [this] {
        m_frame->SaveColumnProps();
        m_frame->SetDataSet(nullptr);
    };
    m_monitor.AfterFill = [this] {
        m_frame->SetDataSet(&m_monitor.Info());
        // Runs after the frame is reattached, so the column count and header names come from the
        // new listing.
        fitNewColumns();
    };

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_processList);
    buttons->addWidget(m_variables);
    buttons->addWidget(m_status);
    buttons->addStretch();
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(buttons);
    rightLayout->addWidget(m_processPanel);
    rightLayout->addWidget(m_frame, 1);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_servers);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 480});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);
    resize(660, 400);
}

void TfrmSrvControl::showMonitorError(const QString& text)
{
    platform::errorBox(m_ui, kProgramCaption, text);
}

// The timer and hooks are stopped first, so no tick or fill reaches the frame during teardown; the
// frame, a child widget that outlives the m_monitor member, is detached from Info before that
// member is destroyed.
TfrmSrvControl::~TfrmSrvControl()
{
    m_timer->stop();
    m_monitor.BeforeFill = nullptr;
    m_monitor.AfterFill = nullptr;
    m_frame->SetDataSet(nullptr);
}

QTableView* TfrmSrvControl::Grid() const
{
    return m_frame->Grid();
}

void TfrmSrvControl::lstServersCheckStateChanged(QListWidgetItem* item)
{
    // The pointer stored at construction is restored, and the monitor is told whether this
    // connection is now checked.
    auto* connection = static_cast<mysqlaccess::TAdmServer*>(reinterpret_cast<void*>(item->data(Qt::UserRole).value<quintptr>()));
    m_monitor.SetChecked(connection, item->checkState() == Qt::Checked);
}

void TfrmSrvControl::forgetRemovedConnections()
{
    // Without a callback, every connection stays listed.
    if (!m_currentConnections)
        return;
    const std::vector<mysqlaccess::TAdmServer*> current = m_currentConnections();
    // Walks backwards so that deleting a row does not shift the rows still to visit.
    for (int row = m_servers->count() - 1; row >= 0; --row) {
        QListWidgetItem* item = m_servers->item(row);
        const auto* connection
            = static_cast<const mysqlaccess::TAdmServer*>(reinterpret_cast<void*>(item->data(Qt::UserRole).value<quintptr>()));
        if (std::find(current.begin(), current.end(), connection) != current.end())
            continue;
        m_monitor.Forget(connection);
        // The list's signals stay blocked while its row is deleted, so no handler sees the row
        // mid-removal.
        const QSignalBlocker block(m_servers);
        delete item;
    }
}

void TfrmSrvControl::OnGetInfo(QToolButton* sender)
{
    forgetRemovedConnections();
    // With no server checked, the click is undone: the button springs back unchecked and the view
    // stays as it was.
    if (m_monitor.CheckedServers().empty()) {
        sender->setChecked(false);
        return;
    }
    // Checking one button unchecks the other two; unchecking the current one leaves none checked,
    // which falls through to ClearInfo below.
    if (sender->isChecked())
        for (QToolButton* other : {m_processList, m_variables, m_status})
            if (other != sender)
                other->setChecked(false);
    m_processPanel->setVisible(m_processList->isChecked());
    try {
        // refreshProcesses restarts the timer itself; the other views stop it, since its ticks
        // only list processes.
        if (m_processList->isChecked()) {
            refreshProcesses();
            return;
        }
        m_timer->stop();
        if (m_variables->isChecked()) {
            m_monitor.RefreshVariables();
        } else if (m_status->isChecked()) {
            m_monitor.RefreshStatus();
        } else {
            m_monitor.ClearInfo();
        }
    } catch (const std::exception& e) {
        showMonitorError(QString::fromUtf8(e.what()));
    }
}

bool TfrmSrvControl::refreshProcesses()
{
    // Reentry guard: a tick or nested call during a listing or kill returns false without
    // querying.
    if (m_refreshing)
        return false;
    m_refreshing = true;
    // The timer is paused for the query, so its interval counts from the end of this listing;
    // restartTimer resumes it only when auto refresh is on.
    m_timer->stop();
    forgetRemovedConnections();
    bool listed = false;
    try {
        m_monitor.RefreshProcessList();
        // Reached only if RefreshProcessList did not throw; listWithoutEnded stops polling on
        // false.
        listed = true;
    } catch (const std::exception& e) {
        showMonitorError(QString::fromUtf8(e.what()));
    }
    m_refreshing = false;
    restartTimer();
    return listed;
}

// The ended process leaves the listing at once, not at the next refresh. The server
// ends a killed session in its own time and lists it meanwhile (an idle one within
// milliseconds, longer on a busy machine), so the listing is taken again until the
// session is gone, for a second or two at most; one still ending then is listed as
// the server has it.
void TfrmSrvControl::listWithoutEnded(const TMonitorProcess& ended)
{
    // At most 2000 / 20 = 100 polls, and fewer because each listing itself takes time.
    constexpr int kPatienceMs = 2000;
    constexpr int kStepMs = 20;
    QElapsedTimer waited;
    waited.start();
    // The ended process is matched by server and id together, so equal ids on two servers are told
    // apart.
    const QStringList key{QStringLiteral("Server"), QStringLiteral("Id")};
    for (;;) {
        // Polling ends on a failed listing, once the row is gone, or after 2 s, whichever comes
        // first.
        if (!refreshProcesses() || m_monitor.Info().FindRow(key, {ended.server, ended.id}) < 0 || waited.elapsed() >= kPatienceMs)
            return;
        QThread::msleep(kStepMs);
    }
}

// A column seen for the first time takes the width of its title and values, so
// variable names, hosts and databases read whole; a long value (a statement, a
// path) is held to a width that leaves room for the others.
void TfrmSrvControl::fitNewColumns()
{
    QTableView* grid = Grid();
    const QAbstractItemModel* model = grid->model();
    if (!model)
        return;
    // For example, with a 7-pixel average character the cap is 7 × 48 = 336 pixels.
    const int widest = grid->fontMetrics().averageCharWidth() * kWidestColumnChars;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString name = model->headerData(column, Qt::Horizontal).toString();
        // Keyed by header text, not position, so a column that reappears at another index keeps
        // its width.
        if (m_fittedColumns.contains(name))
            continue;
        grid->resizeColumnToContents(column);
        grid->setColumnWidth(column, std::min(grid->columnWidth(column), widest));
        m_fittedColumns.insert(name);
    }
}

// Called after every listing, kill and auto-refresh change, so the timer's state always follows
// the check box.
void TfrmSrvControl::restartTimer()
{
    // A zero interval never ticks, as with the old timer.
    if (m_refresh->isChecked() && m_timer->interval() > 0)
        m_timer->start();
    else
        m_timer->stop();
}

void TfrmSrvControl::tmrProcessListTimer()
{
    // Ticks list processes only while that view is shown and no other listing or kill is under
    // way.
    if (m_processList->isChecked() && !m_refreshing)
        refreshProcesses();
}

void TfrmSrvControl::chkRefreshClick()
{
    restartTimer();
}

void TfrmSrvControl::txtSecondsExit()
{
    bool ok = false;
    // Empty, non-numeric or negative text fails toUInt and falls back to 5 s; "0" parses, giving a
    // zero interval that restartTimer will not start.
    const uint seconds = m_seconds->text().trimmed().toUInt(&ok);
    m_timer->setInterval(static_cast<int>((ok ? seconds : kDefaultSeconds) * kMillisecondsPerSecond));
    // A running timer restarts at the new interval; a stopped one waits for auto refresh.
    if (m_timer->isActive())
        restartTimer();
}

void TfrmSrvControl::cmdEndProcessClick()
{
    // Stopped so that no tick lists processes while the confirmation box is open; the restartTimer
    // at the end resumes it on every path.
    m_timer->stop();
    forgetRemovedConnections();
    // Nothing happens without a current row, or when its server name matches no connection.
    if (const std::optional<TMonitorProcess> process = m_monitor.CurrentProcess()) {
        if (mysqlaccess::TAdmServer* connection = m_monitor.ConnectionNamed(process->server)) {
            // The id text must parse as a process id before anything is sent to the server.
            if (!ProcessIdOf(process->id)) {
                showMonitorError(QStringLiteral("'%1' is not a process id").arg(process->id));
            } else if (m_ui.messageBox(QStringLiteral("Confirm"),
                                       QStringLiteral("End process # ") + process->id + QStringLiteral(" on server ")
                                           + process->server,
                                       platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo | platform::MsgCancel,
                                       platform::MsgYes)
                       == platform::MsgYes) {
                // Makes refreshProcesses return false while the kill runs.
                m_refreshing = true;
                bool killed = false;
                try {
                    m_monitor.KillProcess(*connection, process->id);
                    killed = true;
                } catch (const std::exception& e) {
                    showMonitorError(QString::fromUtf8(e.what()));
                }
                m_refreshing = false;
                // Relisted only if the kill succeeded and the process view is still shown.
                if (killed && m_processList->isChecked())
                    listWithoutEnded(*process);
            }
        }
    }
    restartTimer();
}

bool TfrmSrvControl::RunAction(const QString& name)
{
    // The main window's transfer buttons: only copy and export reach the listing.
    if (name != QLatin1String("acDataCopy") && name != QLatin1String("acDataExport"))
        return false;
    return m_frame->RunAction(name);
}

} // namespace quarim
