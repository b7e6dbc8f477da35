/*
 * Tests the ODBC import plug-in's wizard as the host drives it: each test loads the shared
 * library, calls its import entry with a host widget and a server, and works the modal wizard from
 * a script that a zero-delay timer starts once the dialog's event loop runs. SetUp rebuilds the
 * SQLite data source and a scratch target database for each test. The script clicks through the
 * source list, the table choice, the summary and Finish, and checks widget texts, progress and
 * sizes. m_ui.buttons queues the answers to the message boxes the wizard shows, and m_ui.lines
 * records those boxes. Some tests then read back the rows written to the target.
 */
#include "odbcfixture.h"

#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/plugin/importplugincontract.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/itemtexts.h"
#include "testsupport/qtprinters.h"
#include "testsupport/scriptedui.h"
#include "testsupport/testaccess.h"
#include "testsupport/widgetclipcheck.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using namespace ilquent::testing;
using namespace mysqlaccess::plugin;

// Converts to std::string so that gtest prints the text itself when a comparison fails.
std::string str(const QString& text)
{
    return text.toStdString();
}

// The plug-in as the host loads it: once per import.
struct Library {
    // RTLD_NOW resolves every symbol at load, so a missing symbol fails here and not mid-import.
    // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace. The handle is null on
    // failure, which runImport reports with dlerror.
    void* handle = dlopen(ILQUENT_PATH, RTLD_NOW | RTLD_LOCAL);
    // Closes the library only if it was opened. Each runImport holds its own Library, so the
    // handle is released when that import's scope ends.
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    // Looks the entry point up on every call, by the contract's symbol name, and casts it to the
    // contract's function type.
    ImportFunction import() const { return reinterpret_cast<ImportFunction>(dlsym(handle, kImportSymbol)); }
};

template<typename T>
T* child(QWidget* window, const char* name)
{
    // findChild searches all descendants by objectName.
    T* found = window->findChild<T*>(QLatin1String(name));
    // A non-fatal check, so the test goes on. The streamed name tells which widget was not found.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The items' raw texts in row order, not what the list displays; shownItemTexts gives the
// displayed form.
QStringList texts(const QListWidget* list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result.append(list->item(i)->text());
    return result;
}

int rowOf(const QListWidget* list, const char* text)
{
    // Exact match; -1 when no item has the text, as QStringList::indexOf returns.
    return texts(list).indexOf(QLatin1String(text));
}

// As a mouse click on the item: it becomes current and is clicked.
void clickSource(QListWidget* sources, const char* name)
{
    // ASSERT in a void helper returns only from this helper, so the caller's script goes on after
    // a missing source.
    const int row = rowOf(sources, name);
    ASSERT_GE(row, 0) << name;
    // The row is made current before the click signal, so a slot that reads currentRow sees the
    // clicked source, as it would after a mouse click.
    sources->setCurrentRow(row);
    emit sources->itemClicked(sources->item(row));
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_config = OdbcConfig::instance();
        // Without the private server configuration, every test of this suite is skipped rather
        // than failed.
        if (!m_config)
            GTEST_SKIP() << "private MariaDB server not configured (run through tools/test)";
        m_target = std::make_unique<testsupport::TempDatabase>(m_config->db(), QStringLiteral("ilqw"));
        // Points the plug-in's state folder into this test's temporary directory, where the error
        // log is written under quarim/odbc2mysql.log.
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
        // The server object is configured for the scratch database, so the wizard's transfer
        // writes there and the tests read the rows back from it.
        configure(m_server, m_config->db(), m_target->name());
        // Two tables. The unique index shows in the summary as "1 indexes", the doubled quote
        // checks quoting, and the Cyrillic name checks that UTF-8 survives the round trip.
        m_config->resetSqlite({
            QStringLiteral("create table customers (id integer not null, name varchar(40))"),
            QStringLiteral("create unique index customers_id on customers(id)"),
            QStringLiteral("insert into customers values (1, 'O''Brien')"),
            QString::fromUtf8("insert into customers values (2, 'Сергей')"),
            QStringLiteral("create table orders (id integer, customer integer)"),
        });
    }
    // Unset so that no later test inherits a path into this fixture's temporary folder, which is
    // removed with it.
    void TearDown() override { qunsetenv("XDG_STATE_HOME"); }

    // Runs Import with the script acting on the wizard once it shows.
    void runImport(const std::function<void(QWidget*)>& script)
    {
        Library library;
        ASSERT_NE(library.handle, nullptr) << dlerror();
        QWidget host;
        // Shows that the script ran at all, since a wizard that never opened would otherwise let
        // the import return unchecked.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QWidget* wizard = QApplication::activeModalWidget();
            ASSERT_NE(wizard, nullptr);
            ran = true;
            script(wizard);
        });
        // The plug-in is handed the host widget and this fixture's server, and must return the
        // contract's expected result.
        EXPECT_EQ(library.import()(&host, &m_server), kEntryResult);
        EXPECT_TRUE(ran);
    }

    OdbcConfig* m_config = nullptr;
    std::unique_ptr<testsupport::TempDatabase> m_target;
    QTemporaryDir m_state;
    testsupport::ScriptedUi m_ui;
    // Built on m_ui so that the message boxes go to the script. The declaration order matters:
    // m_ui, then m_access, then m_server, each built from the one before it.
    testsupport::TestAccess m_access{m_ui};
    mysqlaccess::TMySQLServer m_server{m_access};
};

TEST_F(WizardTest, ImportsTheChosenTablesThroughTheWizard)
{
    // The server connects only during the transfer, which the check after the run confirms.
    ASSERT_FALSE(m_server.Connected());
    runImport([&](QWidget* wizard) {
        EXPECT_EQ(str(wizard->windowTitle()), "ODBC -> MySQL");
        EXPECT_EQ(wizard->size(), QSize(436, 360));
        auto* sources = child<QListWidget>(wizard, "DSListBox");
        auto* memo = child<QPlainTextEdit>(wizard, "mmoSourceInfo");
        auto* next = child<QPushButton>(wizard, "cmdNext");
        auto* finish = child<QPushButton>(wizard, "cmdFinish");
        auto* hint = child<QLabel>(wizard, "lblHint");
        EXPECT_EQ(str(hint->text()), "Select your ODBC data source from where you would like to import data");
        // The first source is highlighted as the wizard opens, so Next is available before any
        // click.
        EXPECT_EQ(sources->currentRow(), 0);
        EXPECT_TRUE(next->isEnabled()) << "the highlighted source is chosen";

        // A data source without its login data fails quietly.
        clickSource(sources, OdbcConfig::kNoLoginDsn);
        // The failed connection leaves the information empty and Next disabled, with no message
        // box, which the empty m_ui.lines at the end confirms.
        EXPECT_TRUE(memo->toPlainText().isEmpty());
        EXPECT_FALSE(next->isEnabled());

        clickSource(sources, OdbcConfig::kSqliteDsn);
        const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
        // Thirteen lines of data source and DBMS information. Only the fixed labels are compared,
        // because the values vary with the installation.
        ASSERT_EQ(lines.size(), 13);
        EXPECT_EQ(str(lines[0]), "[DataSouce Information]");
        EXPECT_EQ(str(lines[1]), "DataSource:  Test SQLite");
        EXPECT_EQ(str(lines[6]), "[Database Management System Information]");
        EXPECT_EQ(str(lines[7]), "Database Management System:  SQLite");
        // Only the major version prefix is checked, because the driver manager's full version
        // depends on the system.
        EXPECT_TRUE(lines[12].startsWith(QLatin1String("ODBC Driver Manager Version:  03."))) << str(lines[12]);
        ASSERT_TRUE(next->isEnabled());

        next->click();
        EXPECT_EQ(str(hint->text()), "Indicate which tables you want to import");
        auto* tables = child<QListWidget>(wizard, "lstTables");
        auto* selected = child<QListWidget>(wizard, "lstSelTables");
        EXPECT_EQ(texts(tables), QStringList({"customers", "orders"}));
        // Next stays disabled until at least one table is in the selected list.
        EXPECT_FALSE(next->isEnabled());
        // Keys on the data source list are swallowed off the first page.
        const int row = sources->currentRow();
        // The key is sent straight to the list widget, so only the wizard's own handling can keep
        // the current row unchanged.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(sources, &down);
        EXPECT_EQ(sources->currentRow(), row);

        child<QPushButton>(wizard, "cmdSelAllTables")->click();
        // Select-all moves every table across and leaves the source list empty.
        EXPECT_TRUE(tables->count() == 0 && selected->count() == 2);
        selected->item(rowOf(selected, "orders"))->setSelected(true);
        // Remove moves only the selected items back to the available list.
        child<QPushButton>(wizard, "cmdRemTable")->click();
        EXPECT_EQ(texts(selected), QStringList({"customers"}));
        EXPECT_EQ(texts(tables), QStringList({"orders"}));
        EXPECT_TRUE(next->isEnabled());

        next->click();
        auto* grid = child<QTableWidget>(wizard, "grdSummary");
        // A heading row plus one row for the single selected table. customers has two columns and
        // one unique index.
        ASSERT_EQ(grid->rowCount(), 2);
        const QStringList cells = {grid->item(0, 0)->text(), grid->item(0, 1)->text(), grid->item(0, 2)->text(),
                                   grid->item(1, 0)->text(), grid->item(1, 1)->text(), grid->item(1, 2)->text()};
        EXPECT_EQ(cells, QStringList({"Tables", "Field comments", "Index comments", "customers", "2 fields", "1 indexes"}));
        EXPECT_TRUE(finish->isEnabled());

        // The transfer runs within this click, since the results are read right after it returns.
        finish->click();
        // SQLite's integer column is created as bigint, which the log names.
        EXPECT_TRUE(child<QLabel>(wizard, "lblOverAllProgress")
                        ->text()
                        .startsWith(QStringLiteral("Finished; changed column types are named in ")))
            << str(child<QLabel>(wizard, "lblOverAllProgress")->text());
        EXPECT_EQ(str(child<QLabel>(wizard, "lblTableProgress")->text()), "Transfer finished");
        EXPECT_EQ(child<QProgressBar>(wizard, "mtrOverAll")->value(), 100);
        EXPECT_FALSE(finish->isEnabled());
        EXPECT_FALSE(child<QPushButton>(wizard, "cmdStop")->isEnabled());
        auto* cancel = child<QPushButton>(wizard, "cmdCancel");
        // After the transfer, Cancel becomes Exit and closes the wizard without the confirmation
        // box.
        EXPECT_EQ(str(cancel->text()), "&Exit");
        cancel->click();
    });
    // No message box was shown in the whole run. The joined lines explain a failure.
    EXPECT_TRUE(m_ui.lines.isEmpty()) << str(m_ui.lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(m_server.Connected());
    // Read through a separate connection to the scratch database. The second row's name is
    // compared as raw UTF-8 bytes.
    const QList<Row> rows = query(m_config->db(), "select id, name from customers order by id", m_target->name().toUtf8());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][1].value_or(QByteArray()), QByteArray("Сергей"));
}

// A source table named with a line break is one row in the table lists and the summary.
TEST_F(WizardTest, ASourceNameWithALineBreakIsOneRow)
{
    // The SQL string literal's \n puts real line breaks into the table's name. The shown form has
    // a backslash and an n in their place.
    m_config->resetSqlite({QStringLiteral("create table \"evil\ndrop table canary;\n#\" (id integer)")});
    const QString shown = QStringLiteral("evil\\ndrop table canary;\\n#");
    runImport([&](QWidget* wizard) {
        auto* sources = child<QListWidget>(wizard, "DSListBox");
        clickSource(sources, OdbcConfig::kSqliteDsn);
        child<QPushButton>(wizard, "cmdNext")->click();
        auto* tables = child<QListWidget>(wizard, "lstTables");
        EXPECT_EQ(testsupport::shownItemTexts(*tables), QStringList{shown});
        // The item keeps the real name for the transfer, while only its displayed text is escaped.
        EXPECT_EQ(texts(tables), QStringList{QStringLiteral("evil\ndrop table canary;\n#")});
        child<QPushButton>(wizard, "cmdSelAllTables")->click();
        EXPECT_EQ(testsupport::shownItemTexts(*child<QListWidget>(wizard, "lstSelTables")), QStringList{shown});
        child<QPushButton>(wizard, "cmdNext")->click();
        const QStringList summary = testsupport::shownItemTexts(*child<QTableWidget>(wizard, "grdSummary"));
        EXPECT_TRUE(summary.contains(shown)) << str(summary.join(u'|'));
        // Covers the source list as well as the summary, so that no displayed text anywhere holds
        // a raw line break.
        for (const QString& text : testsupport::shownItemTexts(*sources) + summary)
            EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << str(text);
        child<QPushButton>(wizard, "cmdCancel")->click();
    });
}

// The error log's name holding what is no file of its own (a link, a pipe, a
// device, a folder): Finish copies nothing without its log, says beside the
// progress why, and leaves the name, and whatever it leads to, as it was.
TEST_F(WizardTest, ALogNameThatHoldsNoFileIsToldAndLeftAsItWas)
{
    // The same folder and file name the plug-in uses for its log under XDG_STATE_HOME.
    const QString folder = m_state.filePath(QStringLiteral("quarim"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString log = QDir(folder).filePath(QStringLiteral("odbc2mysql.log"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        const QString refused = testsupport::hostileFileRefusal(kind);
        // An empty refusal marks a kind that the transfer overwrites, so it is not tested here.
        if (refused.isEmpty())
            continue; // a log is written anew at every transfer, over any file of its name
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        // Puts the hostile entry at the log's path for this iteration only. It is undone when the
        // loop iteration ends.
        const testsupport::HostileEntry file(log, kind);
        ASSERT_TRUE(file.made());
        runImport([&](QWidget* wizard) {
            clickSource(child<QListWidget>(wizard, "DSListBox"), OdbcConfig::kSqliteDsn);
            child<QPushButton>(wizard, "cmdNext")->click();
            child<QPushButton>(wizard, "cmdSelAllTables")->click();
            child<QPushButton>(wizard, "cmdNext")->click();
            child<QPushButton>(wizard, "cmdFinish")->click();
            // The report names both the log's path and the reason it was refused, and counts this
            // as the one error.
            EXPECT_EQ(child<QLabel>(wizard, "lblOverAllProgress")->text(),
                      QStringLiteral("Finished with 1 error (the log %1 cannot be written: %2)").arg(log, refused));
            const QStringList cut = testsupport::checkWindow(*wizard, QStringLiteral("ilquent-log-refused"));
            EXPECT_TRUE(cut.isEmpty()) << str(cut.join(QLatin1Char('\n')));
            child<QPushButton>(wizard, "cmdCancel")->click();
        });
        // An empty result means the entry, and what it leads to, was left as it was after the
        // wizard closed.
        EXPECT_EQ(file.changes(), QString());
    }
}

TEST_F(WizardTest, EachImportStartsAFreshWizard)
{
    // Two imports in a row. The second must open on an empty information box, not on the first
    // run's state.
    for (int run = 0; run < 2; ++run) {
        runImport([&](QWidget* wizard) {
            auto* sources = child<QListWidget>(wizard, "DSListBox");
            EXPECT_TRUE(child<QPlainTextEdit>(wizard, "mmoSourceInfo")->toPlainText().isEmpty());
            clickSource(sources, OdbcConfig::kSqliteDsn);
            EXPECT_TRUE(child<QPushButton>(wizard, "cmdNext")->isEnabled());
            // Queued before the click, so that the confirmation box is answered Yes and the wizard
            // closes.
            m_ui.buttons.push_back(platform::MsgYes);
            child<QPushButton>(wizard, "cmdCancel")->click();
        });
    }
    // One confirmation per run, so exactly two boxes.
    ASSERT_EQ(m_ui.lines.size(), 2);
    EXPECT_TRUE(m_ui.lines[0].contains(QLatin1String("Are you sure you want to cancel the import?")));
}

TEST_F(WizardTest, NoCaptionOfAnyStepIsCut)
{
    runImport([&](QWidget* wizard) {
        clickSource(child<QListWidget>(wizard, "DSListBox"), OdbcConfig::kSqliteDsn);
        const QStringList cut = testsupport::checkWindow(*wizard, QStringLiteral("ilquent-wizard"));
        EXPECT_TRUE(cut.isEmpty()) << str(cut.join(QLatin1Char('\n')));
        m_ui.buttons.push_back(platform::MsgYes);
        child<QPushButton>(wizard, "cmdCancel")->click();
    });
}

// A table MySQL cannot name shows as one that cannot be imported, its text whole.
TEST_F(WizardTest, TheSummaryShowsEachTextWhole)
{
    // The driver's wide statements cannot carry a character beyond U+FFFF; SQLite's own client can.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {m_config->sqlitePath(), QString::fromUtf8("create table \"emo😀\" (a integer)")}),
              0);
    runImport([&](QWidget* wizard) {
        clickSource(child<QListWidget>(wizard, "DSListBox"), OdbcConfig::kSqliteDsn);
        child<QPushButton>(wizard, "cmdNext")->click();
        child<QPushButton>(wizard, "cmdSelAllTables")->click();
        child<QPushButton>(wizard, "cmdNext")->click();
        auto* summary = child<QTableWidget>(wizard, "grdSummary");
        // A heading row plus three tables: customers, orders and the one with the emoji name.
        ASSERT_EQ(summary->rowCount(), 4);
        EXPECT_EQ(str(summary->item(2, 1)->text()), "0 fields (cannot import)");
        for (int row = 0; row < summary->rowCount(); ++row)
            for (int column = 0; column < summary->columnCount(); ++column) {
                const QString text = summary->item(row, column)->text();
                // Each column must fit its widest text plus 6 pixels, so that nothing is elided.
                EXPECT_GE(summary->columnWidth(column), summary->fontMetrics().horizontalAdvance(text) + 6) << str(text);
            }
        m_ui.buttons.push_back(platform::MsgYes);
        child<QPushButton>(wizard, "cmdCancel")->click();
    });
}

TEST_F(WizardTest, StopAndCancelDuringATransferAskAndCloseAfterIt)
{
    runImport([&](QWidget* wizard) {
        auto* sources = child<QListWidget>(wizard, "DSListBox");
        clickSource(sources, OdbcConfig::kSqliteDsn);
        child<QPushButton>(wizard, "cmdNext")->click();
        child<QPushButton>(wizard, "cmdSelAllTables")->click();
        child<QPushButton>(wizard, "cmdNext")->click();
        // Answered while the engine lets events through at its first report.
        m_ui.buttons = {platform::MsgYes, platform::MsgYes};
        // Queued before Finish, so it runs only when the engine lets events through during the
        // transfer. Back is disabled by then.
        QTimer::singleShot(0, [wizard] {
            EXPECT_FALSE(wizard->findChild<QPushButton*>(QStringLiteral("cmdBack"))->isEnabled());
            wizard->findChild<QPushButton*>(QStringLiteral("cmdStop"))->click();
            wizard->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        });
        // Returns once the stopped transfer has ended, and the page then reports the stop.
        child<QPushButton>(wizard, "cmdFinish")->click();
        EXPECT_EQ(str(child<QLabel>(wizard, "lblOverAllProgress")->text()), "Stopped before completing");
    });
    // The boxes appear in click order: Stop's question first, then Cancel's.
    ASSERT_EQ(m_ui.lines.size(), 2);
    EXPECT_TRUE(m_ui.lines[0].contains(QLatin1String("Do you want to stop the import?")));
    EXPECT_TRUE(m_ui.lines[1].contains(QLatin1String("Are you sure you want to cancel the import?")));
}

// A transfer with errors names its log, whose path is wider than the window: the
// page shows it whole.
TEST_F(WizardTest, TheLastPageShowsTheLogsPathWhole)
{
    // SQLite's type affinity stores the text 'abc' in an integer column. The transfer reports it
    // as the one error, so the page names the log.
    m_config->resetSqlite(
        {QStringLiteral("create table numbers (n integer)"), QStringLiteral("insert into numbers values ('abc')")});
    runImport([&](QWidget* wizard) {
        clickSource(child<QListWidget>(wizard, "DSListBox"), OdbcConfig::kSqliteDsn);
        child<QPushButton>(wizard, "cmdNext")->click();
        child<QPushButton>(wizard, "cmdSelAllTables")->click();
        child<QPushButton>(wizard, "cmdNext")->click();
        child<QPushButton>(wizard, "cmdFinish")->click();
        auto* overall = child<QLabel>(wizard, "lblOverAllProgress");
        // The tooltip holds the whole report, including the log's path.
        ASSERT_TRUE(overall->toolTip().startsWith(QLatin1String("Finished with 1 error (see "))) << str(overall->toolTip());
        const QStringList cut = testsupport::checkWindow(*wizard, QStringLiteral("ilquent-wizard-finished"));
        EXPECT_TRUE(cut.isEmpty()) << str(cut.join(QLatin1Char('\n')));
        child<QPushButton>(wizard, "cmdCancel")->click();
    });
}

// The first source, highlighted as the wizard opens, is the one Next takes: it is
// connected then, and its tables are offered. Escape asks like Cancel.
TEST_F(WizardTest, NextTakesTheHighlightedSourceAndEscapeAsksToCancel)
{
    runImport([&](QWidget* wizard) {
        auto* sources = child<QListWidget>(wizard, "DSListBox");
        // The list opens with the SQLite source highlighted but not yet connected, so its
        // information box stays empty.
        ASSERT_EQ(str(sources->currentItem()->text()), OdbcConfig::kSqliteDsn);
        EXPECT_TRUE(child<QPlainTextEdit>(wizard, "mmoSourceInfo")->toPlainText().isEmpty()) << "not connected yet";
        child<QPushButton>(wizard, "cmdNext")->click();
        EXPECT_EQ(texts(child<QListWidget>(wizard, "lstTables")), QStringList({"customers", "orders"}));
        m_ui.buttons.push_back(platform::MsgYes);
        // Escape goes to the wizard itself and takes the same confirmation path as Cancel,
        // answered by the queued Yes.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(wizard, &escape);
    });
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines[0].contains(QLatin1String("Are you sure you want to cancel the import?")));
}

// What ends a transfer besides the errors of its rows is told once, in a box and on
// the page, never swallowed.
TEST_F(WizardTest, AFailureThatEndsTheTransferIsTold)
{
    // The host's own code runs inside the transfer when the first statement connects.
    // Not a std::exception: the statements' own handlers let it through.
    m_server.BeforeConnect = [](mysqlaccess::TCustomConnection&) { throw 42; };
    runImport([&](QWidget* wizard) {
        auto* sources = child<QListWidget>(wizard, "DSListBox");
        clickSource(sources, OdbcConfig::kSqliteDsn);
        child<QPushButton>(wizard, "cmdNext")->click();
        child<QPushButton>(wizard, "cmdSelAllTables")->click();
        child<QPushButton>(wizard, "cmdNext")->click();
        child<QPushButton>(wizard, "cmdFinish")->click();
        // The thrown int, which is not a std::exception, reaches the page as an unexpected error.
        EXPECT_EQ(str(child<QLabel>(wizard, "lblOverAllProgress")->text()), "Transfer failed: Unexpected error");
        auto* cancel = child<QPushButton>(wizard, "cmdCancel");
        EXPECT_EQ(str(cancel->text()), "&Exit");
        cancel->click();
    });
    // The hook threw before the connection was made, so the server stays disconnected.
    EXPECT_FALSE(m_server.Connected());
    // Exactly one box: kind, title and message separated by tabs, so the failure is told once.
    EXPECT_EQ(m_ui.lines, QStringList{QStringLiteral("error\tODBC -> MySQL\tThe transfer failed: Unexpected error")});
}

} // namespace
