/*
 * Tests the server monitor form against a private MariaDB server and, in one case, against a
 * scripted client. The fixture builds two admin connections, one to the configured server port and
 * one to port 1, and hands both to the form. Each test checks list entries and clicks the listing
 * buttons, then reads the grid's model. The scripted UI records every message shown and supplies
 * queued answers to questions. Several tests open extra connections of their own so the process
 * list has known rows to find, end or keep. Fixture tests skip when no private server is
 * configured.
 */
#include "admin/grid/tests/guievents.h"
#include "admin/shell/widgets/images.h"
#include "admin/shell/widgets/tfrmsrvcontrol.h"

#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "testsupport/files.h"
#include "testsupport/itemtexts.h"
#include "testsupport/privatedb.h"
#include "testsupport/scriptedmysqlclient.h"
#include "testsupport/scriptedui.h"
#include "testsupport/testaccess.h"
#include "testsupport/typing.h"
#include "testsupport/wait.h"
#include "testsupport/widgetclipcheck.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

namespace {

// A monitor over one connection to the private server and one to a port where
// nothing listens.
class SrvControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty result skips the test before any connection or form is built, so test bodies
        // may rely on m_db and m_form being set.
        m_db = testsupport::PrivateDb::fromEnvironment();
        if (!m_db)
            GTEST_SKIP() << "private MariaDB server not configured (run through tools/test)";
        m_good.ConnectionName = QStringLiteral("Good");
        configure(m_good.Server(), quint16(m_db->port));
        m_dead.ConnectionName = QStringLiteral("Dead");
        // Dead shares host and credentials with Good, and only its port differs, so its failures
        // come from the connection alone.
        configure(m_dead.Server(), 1);
        // The form gets the connections in this order, so list item 0 is Good and item 1 is Dead,
        // which every check() call relies on.
        m_form
            = std::make_unique<quarim::TfrmSrvControl>(m_ui, std::vector<mysqlaccess::TAdmServer*>{&m_good, &m_dead}, m_access);
    }
    void configure(mysqlaccess::TMySQLServer& server, quint16 port) const
    {
        server.SetHost(m_db->host);
        server.SetPort(port);
        server.SetUserName(m_db->user);
        server.SetPassword(m_db->password);
        // Turning the login prompt off keeps opening from asking the scripted UI for credentials.
        server.SetLoginPrompt(false);
    }
    // A checked item takes part in the next listing, and the index follows the order the form was
    // given.
    void check(int item) { m_form->lstServers()->item(item)->setCheckState(Qt::Checked); }
    void click(QToolButton* button) { button->click(); }
    int rows() const { return m_form->Grid()->model()->rowCount(); }
    // Matches whole display texts exactly, cell by cell, and returns false on an empty model.
    bool listed(const QString& text) const
    {
        const QAbstractItemModel* model = m_form->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                if (model->index(row, column).data().toString() == text)
                    return true;
        return false;
    }

    std::optional<testsupport::PrivateDb> m_db;
    testsupport::ScriptedUi m_ui;
    // Declared after m_ui, which it is built from, and before the two connections, which are built
    // from it.
    testsupport::TestAccess m_access{m_ui};
    mysqlaccess::TAdmServer m_good{m_access};
    mysqlaccess::TAdmServer m_dead{m_access};
    // Declared last so the form is destroyed first, while the connections it points at still
    // exist.
    std::unique_ptr<quarim::TfrmSrvControl> m_form;
};

TEST_F(SrvControlTest, ListingButtonsAreExclusiveAndReleasingEmptiesTheGrid)
{
    click(m_form->cmdVariables());
    // With nothing checked, the click does not leave the button down and no rows appear.
    EXPECT_FALSE(m_form->cmdVariables()->isChecked()) << "no connection checked";
    EXPECT_EQ(rows(), 0);

    check(0);
    click(m_form->cmdVariables());
    EXPECT_TRUE(m_form->cmdVariables()->isChecked());
    EXPECT_GT(rows(), 0);
    EXPECT_TRUE(m_form->pnlProcessList()->isHidden());

    click(m_form->cmdProcesslist());
    EXPECT_FALSE(m_form->cmdVariables()->isChecked());
    EXPECT_FALSE(m_form->pnlProcessList()->isHidden());
    // In the process list, the first column names the connection each row came from.
    EXPECT_EQ(m_form->Grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Server"));

    click(m_form->cmdProcesslist());
    EXPECT_EQ(rows(), 0);
    // Releasing the button leaves a model with no columns as well as no rows.
    EXPECT_EQ(m_form->Grid()->model()->columnCount(), 0);
    EXPECT_TRUE(m_form->pnlProcessList()->isHidden());
    // No step of the sequence may show a message, and any that did is printed on failure.
    EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
}

// Each listing, with its column titles and the process list's own panel, shows whole,
// and every column is as wide as its values or, for long ones, 40 characters at least.
TEST_F(SrvControlTest, EveryListingShowsItsTextsWhole)
{
    // The process list leaves the monitor's own connection out: one more to list,
    // whatever else the server is doing.
    mysqlaccess::TMySQLServer other(m_access);
    // The extra connection holds the lock and must stay open for the whole test.
    configure(other, quint16(m_db->port));
    other.Open();
    // And a statement with line breaks running while it is listed: one row, one line.
    // It waits for a lock the test holds until the listings are done, however long
    // they take.
    const QString statement = QStringLiteral("select get_lock('srvcontrol_test', 600),\n  'second line'");
    // Taking the lock with no wait makes the statement on busy block until Release gives it back.
    other.ExecSQL(QStringLiteral("select get_lock('srvcontrol_test', 0)"));
    mysqlaccess::TMySQLServer busy(m_access);
    configure(busy, quint16(m_db->port));
    busy.Open();
    // ExecSQL blocks until the lock is free, so the statement runs on its own thread.
    std::thread running([&busy, &statement] { busy.ExecSQL(statement); });
    // The destructor runs on every way out, including a failed ASSERT. It releases the lock before
    // joining, otherwise the join would wait for the statement's full timeout.
    struct Release {
        mysqlaccess::TMySQLServer& holder;
        std::thread& thread;
        ~Release()
        {
            holder.ExecSQL(QStringLiteral("select release_lock('srvcontrol_test')"));
            thread.join();
        }
    } release{other, running};
    // Polls until the server lists the blocked statement. The counting query's own text also
    // contains 'second line', so its own connection id is excluded, leaving exactly one.
    ASSERT_TRUE(testsupport::waitUntil([&other] {
        mysqlaccess::TMySQLDataset count;
        count.SetServer(&other);
        count.SetSQL(QStringLiteral("select count(*) from information_schema.processlist where info like '%second line%'"
                                    " and id <> connection_id()"));
        count.Open();
        return count.Fields(0)->AsString() == QStringLiteral("1");
    }));
    check(0);
    // Each button is paired with a name that labels the trace and the window snapshot.
    const std::pair<QToolButton*, const char*> listings[]
        = {{m_form->cmdVariables(), "variables"}, {m_form->cmdStatus(), "status"}, {m_form->cmdProcesslist(), "processes"}};
    for (const auto& [button, name] : listings) {
        SCOPED_TRACE(name);
        click(button);
        ASSERT_GT(rows(), 0);
        if (button == m_form->cmdProcesslist()) {
            // The model keeps the statement whole, line break included, while the shown text below
            // must not contain one.
            EXPECT_TRUE(listed(statement));
        }
        // An empty list means the window check found nothing to report for this listing.
        EXPECT_EQ(testsupport::checkWindow(*m_form, QStringLiteral("server-monitor-") + QLatin1String(name)), QStringList());
        QTableView* grid = m_form->Grid();
        // With an average character width of 7 pixels this is 280, so a column whose widest text
        // is 500 pixels needs only 280, and one whose widest is 90 needs 90.
        const int longValue = 40 * grid->fontMetrics().averageCharWidth();
        const QAbstractItemModel* model = grid->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            int widest = 0;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString shown = testsupport::shownItemText(*grid, model->index(row, column));
                EXPECT_FALSE(shown.contains(QLatin1Char('\n'))) << qPrintable(shown);
                widest = std::max(widest, grid->fontMetrics().horizontalAdvance(shown));
            }
            EXPECT_GE(grid->columnWidth(column), std::min(widest, longValue))
                << qPrintable(model->headerData(column, Qt::Horizontal).toString());
        }
    }
}

TEST_F(SrvControlTest, TimerRunsAgainAfterAFailedRefresh)
{
    m_form->txtSeconds()->selectAll();
    // A non-numeric entry leaves the timer at 5000 ms once the field is left.
    testsupport::typeText(m_form->txtSeconds(), QStringLiteral("x"));
    testsupport::leaveField(m_form->txtSeconds());
    EXPECT_EQ(m_form->tmrProcessList()->interval(), 5000);
    m_form->txtSeconds()->selectAll();
    // The field holds seconds: 2 becomes an interval of 2000 ms.
    testsupport::typeText(m_form->txtSeconds(), QStringLiteral("2"));
    testsupport::leaveField(m_form->txtSeconds());
    EXPECT_EQ(m_form->tmrProcessList()->interval(), 2000);

    // The monitor leaves its own connection out, so this one gives the process list a row to show.
    mysqlaccess::TMySQLServer watched(m_access);
    configure(watched, quint16(m_db->port));
    watched.Open();
    check(0);
    // Dead is checked too, so each refresh reaches port 1 and fails there.
    check(1);
    // Automatic refresh is switched on before the listing starts.
    m_form->chkRefresh()->click();
    click(m_form->cmdProcesslist());
    // Exactly one message is expected, and it is the error from Dead.
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("error\t"))) << qPrintable(m_ui.lines[0]);
    EXPECT_GT(rows(), 0) << "the rows read before the failing connection stay";
    // The failed refresh does not stop the timer.
    EXPECT_TRUE(m_form->tmrProcessList()->isActive());

    m_form->chkRefresh()->click();
    EXPECT_FALSE(m_form->tmrProcessList()->isActive());
}

TEST_F(SrvControlTest, EndProcessAsksFirstAndCopiesTheListing)
{
    mysqlaccess::TMySQLServer watched(m_access);
    configure(watched, quint16(m_db->port));
    watched.Open();
    check(0);
    click(m_form->cmdProcesslist());
    ASSERT_GT(rows(), 0);
    m_form->Grid()->selectRow(0);
    // Setting the monitor's current record to row 0 matches the grid selection, so the process
    // read is the one End process will name.
    const std::optional<quarim::TMonitorProcess> process = [this] {
        m_form->Monitor().Info().SetCurrent(0);
        return m_form->Monitor().CurrentProcess();
    }();
    ASSERT_TRUE(process);
    // No is queued as the answer, so the question is asked and nothing is ended.
    m_ui.buttons.push_back(platform::MsgNo);
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("cmdEndProcess")));
    ASSERT_EQ(m_ui.lines.size(), 1);
    // The question names the process id and the connection name.
    EXPECT_TRUE(m_ui.lines[0].endsWith(QStringLiteral("End process # ") + process->id + QStringLiteral(" on server Good")))
        << qPrintable(m_ui.lines[0]);

    // The listing copies with the frame's keys. It is the server's, not the user's:
    // text pasted or imported into it with every column selected (and the append
    // agreed to) leaves it as it was.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(testsupport::pressKeys(*m_form->Grid(), QKeySequence(QStringLiteral("Shift+Ctrl+C"))));
    const QString text = QGuiApplication::clipboard()->text();
    // This snapshot of the shown texts is compared after each attempt to change the listing.
    const QStringList listed = testsupport::shownItemTexts(*m_form->Grid());
    ASSERT_TRUE(testsupport::pressKeys(*m_form->Grid(), QKeySequence(QStringLiteral("Ctrl+Y"))));
    testsupport::TempFolder folder;
    // A file with one Info column and one value, offered to the import.
    ASSERT_TRUE(folder.write(QStringLiteral("rows.csv"), "\"Info\"\r\n\"imported\"\r\n"));
    // Cleared so that only messages raised by the paste and import attempts remain.
    m_ui.lines.clear();
    // Each key combination gets clipboard text, a queued file and a Yes answer, so whatever it
    // might ask for is ready.
    for (const char* keys : {"Shift+Ctrl+V", "Ctrl+I"}) {
        SCOPED_TRACE(keys);
        QGuiApplication::clipboard()->setText(QStringLiteral("Info\r\npasted\r\n"));
        m_ui.files.push_back({folder.filePath(QStringLiteral("rows.csv")), 1});
        m_ui.buttons.push_back(platform::MsgYes);
        ASSERT_TRUE(testsupport::pressKeys(*m_form->Grid(), QKeySequence(QString::fromLatin1(keys))));
        EXPECT_EQ(testsupport::shownItemTexts(*m_form->Grid()), listed);
    }
    // Neither attempt asked a question or showed a message.
    EXPECT_EQ(m_ui.lines, QStringList()) << "nothing asked";
    // The main window's transfer buttons forward through the window's own interface.
    EXPECT_FALSE(m_form->RunAction(QStringLiteral("acDataPaste")));
    // The copy starts with tab-separated column titles ending in CR LF, followed by rows that
    // begin with the connection name.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Server\tId\tUser\tHost\tdb\tCommand\tTime\tState\tInfo\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Good\t") + process->id + QLatin1Char('\t')));
}

TEST_F(SrvControlTest, AnEndedProcessLeavesTheListingAtOnce)
{
    mysqlaccess::TMySQLServer watched(m_access);
    configure(watched, quint16(m_db->port));
    watched.Open();
    mysqlaccess::TMySQLDataset id;
    id.SetServer(&watched);
    id.SetSQL(QStringLiteral("select connection_id()"));
    id.Open();
    // The id of the connection that will be ended.
    const QString victim = id.Fields(0)->AsString();
    id.Close();
    mysqlaccess::TMySQLServer bystander(m_access);
    configure(bystander, quint16(m_db->port));
    // A second connection that must survive the ending of the first.
    bystander.Open();
    id.SetServer(&bystander);
    id.Open();
    const QString other = id.Fields(0)->AsString();
    id.Close();
    check(0);
    click(m_form->cmdProcesslist());
    // Finds a process by its Id in column 1, returning -1 when it is absent.
    const auto rowOf = [this](const QString& process) {
        const QAbstractItemModel* model = m_form->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 1).data().toString() == process)
                return row;
        return -1;
    };
    const int row = rowOf(victim);
    ASSERT_GE(row, 0);
    m_form->Grid()->selectRow(row);
    // The monitor's current record is moved to the same row so that the end acts on it, and Yes
    // then confirms.
    m_form->Monitor().Info().SetCurrent(row);
    m_ui.buttons.push_back(platform::MsgYes);
    quarim::test::click(m_form->findChild<QPushButton*>(QStringLiteral("cmdEndProcess")));
    // The row is gone right after the click, with no separate refresh. The messages are printed on
    // failure.
    EXPECT_EQ(rowOf(victim), -1) << qPrintable(m_ui.lines.join(u'\n'));
    EXPECT_GE(rowOf(other), 0) << qPrintable(m_ui.lines.join(u'\n'));
}

TEST_F(SrvControlTest, AConnectionRemovedMeanwhileIsDroppedBeforeTheNextListing)
{
    bool deadRemoved = false;
    // Yields the connections the form should see, dropping Dead once the flag is set.
    auto current = [this, &deadRemoved] {
        std::vector<mysqlaccess::TAdmServer*> list{&m_good};
        if (!deadRemoved)
            list.push_back(&m_dead);
        return list;
    };
    // The form is rebuilt with the callback as its source of current connections.
    m_form = std::make_unique<quarim::TfrmSrvControl>(m_ui, current(), m_access, nullptr, current);
    check(0);
    check(1);
    // Dead is removed after both connections are checked.
    deadRemoved = true;
    click(m_form->cmdVariables());
    ASSERT_EQ(m_form->lstServers()->count(), 1);
    EXPECT_EQ(m_form->lstServers()->item(0)->text(), QStringLiteral("Good"));
    // With only Good left, the variables listing has two columns, and the second is titled with
    // the connection's name.
    ASSERT_EQ(m_form->Grid()->model()->columnCount(), 2);
    EXPECT_EQ(m_form->Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Good"));
    // The removed connection is dropped silently rather than reported.
    EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
}

TEST(SrvControl, AListingTheServerRefusesIsReportedByConnectionName)
{
    testsupport::ScriptedUi ui;
    // A scripted client replaces the server. Only the status query gets an error reply, with error
    // number 1227.
    testsupport::ScriptedMySqlClient client;
    testsupport::ScriptedMySqlClient::Reply denied;
    denied.errNo = 1227;
    denied.error = "Access denied";
    client.replies.insert("show status", denied);
    testsupport::TestAccess access(client, ui);
    mysqlaccess::TAdmServer old(access);
    old.ConnectionName = QStringLiteral("Old");
    old.Server().SetLoginPrompt(false);
    quarim::TfrmSrvControl form(ui, {&old}, access);
    form.lstServers()->item(0)->setCheckState(Qt::Checked);
    form.cmdStatus()->click();
    // The refusal appears as one error message that names the connection, not the host.
    ASSERT_EQ(ui.lines.size(), 1);
    EXPECT_TRUE(ui.lines[0].startsWith(QStringLiteral("error\t")));
    EXPECT_TRUE(ui.lines[0].endsWith(QStringLiteral("Could not retrieve status from server Old"))) << qPrintable(ui.lines[0]);
}

} // namespace

// Each connection's picture tells whether it is connected as the monitor opens.
TEST_F(SrvControlTest, AConnectedConnectionShowsAsConnected)
{
    // Good is marked active before the form is built, since the pictures are set as the monitor
    // opens.
    m_good.SetActive(true);
    quarim::TfrmSrvControl form(m_ui, std::vector<mysqlaccess::TAdmServer*>{&m_good, &m_dead}, m_access);
    // Icons become 16x16 images so they can be compared by pixels.
    const auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    const QImage open = image(quarim::picture(quarim::kPicConnectionOpen));
    const QImage closed = image(quarim::picture(quarim::kPicConnectionClosed));
    // The two pictures must differ, or the checks below would prove nothing.
    ASSERT_NE(open, closed);
    EXPECT_EQ(image(form.lstServers()->item(0)->icon()), open);
    EXPECT_EQ(image(form.lstServers()->item(1)->icon()), closed);
}
