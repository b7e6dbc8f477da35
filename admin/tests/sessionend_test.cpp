// A session that ends (a logout, SIGTERM) while a child window's question or dialog
// is open: the question stays unanswered, nothing it asked about is done, the
// windows close once the code that asked has returned, and nothing crashes.
#include "admin/grid/tests/guievents.h"
#include "admin/grid/widgets/tdbnavigator.h"
#include "admin/tests/toolswindowfixture.h"
#include "admin/tools/sqlview.h"
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/sqleditorwindow.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmtbldesign.h"
#include "admin/tools/widgets/tfrmtblview.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "mysqlaccess/widgets/statementwaitdialog.h"
#include "platform/termination.h"
#include "platform/widgets/qtuiservice.h"
#include "testsupport/secondserver.h"
#include "testsupport/wait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <vector>

using namespace quarim;

namespace {

// One handler for the process (signals are installed once); each test sets its own.
std::function<void()>& onSignal()
{
    static std::function<void()> handler;
    return handler;
}

// The program's UiService as the test gives it to the windows: the scripted one
// until the test lets real boxes show, from then on a ProgramUi over them, whose end
// of interaction is the program's answer to a signal.
class SessionUi final : public platform::ForwardingUi {
public:
    explicit SessionUi(platform::UiService& scripted)
        : m_current(&scripted)
    {
    }
    void showRealBoxes()
    {
        m_program.emplace(platform::makeQtUiService());
        m_current = &*m_program;
    }
    void endInteraction()
    {
        if (m_program)
            m_program->endInteraction();
    }

private:
    platform::UiService& target() override { return *m_current; }

    platform::UiService* m_current;
    std::optional<platform::ProgramUi> m_program;
};

class SessionEndTest : public quarimtest::ToolsWindowTest {
protected:
    void SetUpDatabase() override
    {
        MainWindowTest::SetUpDatabase();
        exec("create table colours (id int not null primary key, name varchar(20) not null) engine=InnoDB");
        exec("insert into colours values (1, 'red'), (2, 'green'), (3, 'blue')");
        exec("create table gen (id int primary key, c int check (c <> 13))");
        platform::onTerminationRequest([] {
            if (onSignal())
                onSignal()();
        });
    }
    void TearDown() override
    {
        onSignal() = nullptr;
        // The windows go before the UiService they were given.
        m_window.reset();
        ToolsWindowTest::TearDown();
    }
    QWidget* openChild(const QString& table, bool design)
    {
        TfrmDB* window = openDatabaseWindow(m_sessionUi);
        if (!window)
            return nullptr;
        QTreeWidget* list = window->lvTables();
        list->setCurrentItem(list->topLevelItem(TfrmDB::FindItemByCaption(list, table)));
        if (!choose(*window, design ? "actDesignTable" : "actOpenTable"))
            return nullptr;
        const mysqlaccess::TAdmTable* found = m_database->FindTable(table);
        QWidget* child = design ? window->FindTableDesigner(found) : window->FindTableView(found);
        if (child)
            m_window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(child->parentWidget()));
        QApplication::setActiveWindow(m_window.get());
        QCoreApplication::processEvents();
        return child;
    }
    // Real boxes from here on; once the next modal dialog is up, the session ends
    // the way the program ends it on SIGTERM.
    void endSessionUnderTheNextDialog()
    {
        m_sessionUi.showRealBoxes();
        onSignal() = [this] {
            m_sessionUi.endInteraction();
            m_window->EndSession([this] { m_ended = true; }, 0);
        };
        QTimer::singleShot(0, &m_posted, [this] {
            m_asked
                = QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : QString();
            ::raise(SIGTERM);
        });
    }
    void waitEnded()
    {
        // Events processed without a loop of its own: the test stands for the main loop.
        (void)QTest::qWaitFor([this] { return m_ended; }, testsupport::kDefaultWaitMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Read on a connection of the test's own, which the session's end does not close.
    QStringList rows(const QString& sql)
    {
        if (!m_check.Connected()) {
            mysqlaccess::test::configure(m_check, db());
            m_check.SetDatabaseName(databaseName());
            m_check.Open();
        }
        return quarim::test::QueryRows(m_check, sql);
    }

    SessionUi m_sessionUi{m_ui};
    mysqlaccess::TMySQLServer m_check{m_access};
    bool m_ended = false;
    QString m_asked;
    // Calls posted by the test end with it, never reaching the next test's fixture.
    QObject m_posted;
};

} // namespace

TEST_F(SessionEndTest, TheNavigatorsDeleteQuestionIsLeftUnansweredAndNothingIsDeleted)
{
    auto* view = qobject_cast<TfrmTblView*>(openChild(QStringLiteral("colours"), false));
    ASSERT_NE(view, nullptr);
    QToolButton* remove = nullptr;
    for (QToolButton* button : view->fraTable().DbNav()->findChildren<QToolButton*>())
        if (button->toolTip() == QLatin1String("Delete record"))
            remove = button;
    ASSERT_NE(remove, nullptr);
    const QPointer<TfrmTblView> guard(view);

    endSessionUnderTheNextDialog();
    QTest::mouseClick(remove, Qt::LeftButton);
    waitEnded();

    EXPECT_EQ(m_asked, QStringLiteral("QMessageBox"));
    EXPECT_TRUE(m_ended);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from colours")), QStringList{QStringLiteral("3")});
}

// The designer's statement preview is a dialog of its own, owned by the designer.
TEST_F(SessionEndTest, TheDesignersPreviewIsLeftUnansweredAndTheTableStaysAsItWas)
{
    const QStringList before = rows(QStringLiteral("show create table gen"));
    auto* designer = qobject_cast<TfrmTblDesign*>(openChild(QStringLiteral("gen"), true));
    ASSERT_NE(designer, nullptr);
    QTableWidget* fields = designer->grdTableDef();
    fields->setCurrentCell(fields->findItems(QStringLiteral("c"), Qt::MatchExactly).first()->row(), 0);
    auto* length = designer->findChild<QLineEdit*>(QStringLiteral("Length"));
    ASSERT_NE(length, nullptr);
    length->selectAll();
    quarim::test::type(length, QStringLiteral("12"));
    endSessionUnderTheNextDialog();
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSaveTable")));
    waitEnded();

    EXPECT_EQ(m_asked, QStringLiteral("quarim::TfrmSQLExecPreview"));
    EXPECT_TRUE(m_ended);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(rows(QStringLiteral("show create table gen")), before);
    // The change asked about is kept for the user, not run.
    QFile kept(sqlview::RecoveryFilePath(m_store->filePath()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("int(12)"));
}

// The unsaved SQL cannot be kept (here: the recovery file's name is taken by a
// folder; a full disk fails the same way): the loss is said, and the session ends.
TEST_F(SessionEndTest, SqlThatCannotBeKeptIsSaidAndTheSessionStillEnds)
{
    ASSERT_NE(openDatabaseWindow(m_sessionUi), nullptr);
    m_window->tvConns()->setCurrentItem(m_window->FindTreeNode(1, 3, nullptr, databaseName()));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSQLWindow")));
    auto* sql = dynamic_cast<SqlEditorWindow*>(m_window->FindSQLWindow(m_database));
    ASSERT_NE(sql, nullptr);
    sql->mmoSQL()->setFocus();
    quarim::test::type(sql->mmoSQL(), QStringLiteral("create user probe identified by 'S3cret-probe'"));
    ASSERT_TRUE(QDir().mkpath(sqlview::RecoveryFilePath(m_store->filePath())));

    m_window->EndSession([this] { m_ended = true; }, 0);
    waitEnded();

    EXPECT_TRUE(m_ended);
    EXPECT_FALSE(m_window->isVisible());
    ASSERT_EQ(m_ui.lines.size(), 1) << qPrintable(m_ui.lines.join(u'\n'));
    EXPECT_TRUE(m_ui.lines.first().startsWith(QLatin1String("error\t"))) << qPrintable(m_ui.lines.first());
    EXPECT_TRUE(m_ui.lines.first().contains(QLatin1String("is lost"))) << qPrintable(m_ui.lines.first());
    EXPECT_TRUE(m_ui.lines.first().contains(QLatin1String("it is a folder"))) << qPrintable(m_ui.lines.first());
}

// A statement that waits on its server when the session ends (here: on a table
// another connection holds locked): the wait is stopped, and the session ends.
TEST_F(SessionEndTest, AStatementThatWaitsIsStoppedAndTheSessionEnds)
{
    auto* view = qobject_cast<TfrmTblView*>(openChild(QStringLiteral("colours"), false));
    ASSERT_NE(view, nullptr);
    QToolButton* refresh = nullptr;
    for (QToolButton* button : view->fraTable().DbNav()->findChildren<QToolButton*>())
        if (button->toolTip() == QLatin1String("Refresh data"))
            refresh = button;
    ASSERT_NE(refresh, nullptr);
    m_statementWait->use = mysqlaccess::makeStatementWaitDialog();
    rows(QStringLiteral("select 1")); // the test's own connection, open
    m_check.ExecSQL(QStringLiteral("lock tables colours write"));

    onSignal() = [this] {
        m_sessionUi.endInteraction();
        m_window->EndSession([this] { m_ended = true; }, 0);
    };
    QTimer waitShown;
    QObject::connect(&waitShown, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && modal->objectName() == QLatin1String("frmStatementWait") && m_asked.isEmpty()) {
            m_asked = modal->objectName();
            ::raise(SIGTERM);
        }
    });
    waitShown.start(50);
    QTest::mouseClick(refresh, Qt::LeftButton);
    waitEnded();
    m_statementWait->use = nullptr;
    m_check.ExecSQL(QStringLiteral("unlock tables"));

    EXPECT_EQ(m_asked, QStringLiteral("frmStatementWait"));
    EXPECT_TRUE(m_ended);
    EXPECT_FALSE(m_window->isVisible());
}

// The SQL window reads rows from a server that stalls while it sends them (stopped,
// its connections open): the wait window says so, and a signal ends the session all
// the same, once or twice (Ctrl+C, then the terminal's SIGTERM): the read is
// stopped, its connection cut when the server takes no KILL, and the unsaved SQL kept.
TEST_F(SessionEndTest, RowsFromAStalledServerDoNotHoldTheSessionsEnd)
{
    testsupport::SecondServer second(db());
    ASSERT_TRUE(second.started());
    mysqlaccess::TMySQLServer other(m_access);
    mysqlaccess::test::configure(other, second.db());
    other.Open();
    other.ExecSQL(QStringLiteral("create database ") + databaseName());
    const QString key = quarim::ConnectionKey(QStringLiteral("T"));
    m_store->writeInteger(key, QStringLiteral("Port"), qint32(second.db().port));
    m_statementWait->use = mysqlaccess::makeStatementWaitDialog();

    for (const std::vector<int>& sent : std::vector<std::vector<int>>{{SIGTERM}, {SIGINT, SIGTERM}}) {
        m_ended = false;
        m_asked.clear();
        ASSERT_NE(openDatabaseWindow(m_sessionUi), nullptr);
        m_window->tvConns()->setCurrentItem(m_window->FindTreeNode(1, 3, nullptr, databaseName()));
        ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSQLWindow")));
        auto* sql = dynamic_cast<SqlEditorWindow*>(m_window->FindSQLWindow(m_database));
        ASSERT_NE(sql, nullptr);
        const QString statement = QStringLiteral("select seq, repeat('x', 4000) as pad, sleep(0.002) from seq_1_to_5000");
        sql->mmoSQL()->setPlainText(statement);
        sql->mmoSQL()->SetModified(true);

        onSignal() = [this] {
            m_sessionUi.endInteraction();
            m_window->EndSession([this] { m_ended = true; }, 0);
        };
        bool paused = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QLatin1String("frmStatementWait") || !m_asked.isEmpty())
                return;
            const QString text = modal->findChild<QLabel*>(QStringLiteral("lblWaitingFor"))->text();
            if (!paused && text.startsWith(QLatin1String("Reading rows from the server:")))
                paused = second.pause();
            if (paused && text.startsWith(QLatin1String("The server has sent no rows for"))) {
                m_asked = text;
                for (const int signal : sent)
                    ::raise(signal);
            }
        });
        watch.start(50);
        sql->RunAction(QStringLiteral("actExecuteQuery"));
        waitEnded();
        watch.stop();
        ASSERT_TRUE(paused);
        ASSERT_TRUE(second.resume());

        EXPECT_FALSE(m_asked.isEmpty());
        EXPECT_TRUE(m_ended) << sent.size();
        EXPECT_FALSE(m_window->isVisible());
        QFile kept(sqlview::RecoveryFilePath(m_store->filePath()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll().contains(statement.toUtf8()));
        ASSERT_TRUE(kept.remove());
    }
    m_statementWait->use = nullptr;
}
