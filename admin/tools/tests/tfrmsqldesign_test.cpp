/*
 * Drives the query design window against the fixture's server. Each test writes a query file into
 * the database's save folder, reloads the query list, opens a TfrmSQLDesign on the query it finds,
 * and triggers the window's named actions. The scripted UI answers dialogs from its queues
 * (inputs, buttons, files) and records every box it shows as a line, so most checks read the last
 * line. RecordingHost takes the place of the surrounding windows and records what the designer
 * asks of them. Windows are held in QPointer, and each test closes every window it opens.
 */
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/settingsstore.h"
#include "admin/tools/querydesign.h"
#include "admin/tools/tests/sqlwindowfixture.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmsqldesign.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/model/admmodel.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTableView>

using namespace quarim;
using namespace mysqlaccess;

namespace {

// Counts what the designer asks of the windows around it.
class RecordingHost : public TableViewHost {
public:
    // Keeps the name of each database the designer asks to show; the F11 check expects exactly one
    // entry.
    void ShowDatabaseWindow(TAdmDatabase& database) override { shown << database.Name; }
    // Only counted; the first test checks that at least one call happened across all its windows.
    void ArrangeToolbars(QWidget*) override { ++arranged; }
    QStringList shown;
    int arranged = 0;
};

class TfrmSQLDesignTest : public quarim::test::SqlWindowTest {
protected:
    // Query files go under a "queries" folder inside the fixture's own folder.
    QString querySavePath() const override { return m_folder.filePath(QStringLiteral("queries")); }
    // A saved query of the database with that text.
    TAdmQuery* saved(const QString& name, const QString& text)
    {
        // The folder may be missing, for example after the save test removes it; mkpath also
        // succeeds when it already exists.
        QDir().mkpath(m_database->SaveFolder());
        QFile file(m_database->SaveFolder() + QLatin1Char('/') + name + QStringLiteral(".sql"));
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        // The list is emptied and then reloaded from the folder, so FindQuery sees the file just
        // written, even when the same name is written again, as in the loop of the first test.
        m_database->Queries.Clear();
        m_database->LoadQueries();
        // Whatever FindQuery returns, null included, is passed straight to open.
        return m_database->FindQuery(name);
    }
    TfrmSQLDesign* open(TAdmQuery* query, int mode)
    {
        // The callback collects every query the window adds to the database; the save test
        // compares this list after the first save.
        auto* window = new TfrmSQLDesign(m_store, *m_settings, m_ui, m_host, [this](TAdmQuery* added) { m_added << added; });
        // The query is set before SetupWindow. The mode picks the start page: 0 and 1 give the SQL
        // page, 2 the result page, and 3 runs the explain.
        window->SetQuery(query);
        window->SetupWindow(mode);
        window->show();
        return window;
    }
    // Closes without the save question.
    void discard(TfrmSQLDesign* window)
    {
        // With the flag cleared, close does not ask the save question, which would otherwise
        // consume a queued button answer.
        window->mmoSQL()->SetModified(false);
        window->close();
    }
    int countOf(const QString& sql)
    {
        // Uses a separate dataset on the same server and reads the first field of the first row,
        // so it shows what actually reached the database.
        TMySQLDataset ds;
        ds.SetServer(&m_database->Server());
        ds.SetSQL(sql);
        ds.Open();
        return ds.Fields(0)->AsInteger();
    }
    // Gives an empty string when no box has been shown, so the contains and startsWith checks fail
    // instead of indexing an empty list.
    QString lastLine() const { return m_ui.lines.isEmpty() ? QString() : m_ui.lines.last(); }

    // Held by the test as well as the window, so the counts can still be read after the windows
    // close.
    std::shared_ptr<RecordingHost> m_host = std::make_shared<RecordingHost>();
    QList<TAdmQuery*> m_added;
};

} // namespace

TEST_F(TfrmSQLDesignTest, PagesAndCommandsFollowTheKindOfTheSavedText)
{
    // Each case gives the saved text, the start mode, the expected page, and whether the result
    // and explain tabs, and the actions tied to them, are available.
    struct Case {
        const char* text;
        int mode;
        int page;
        bool resultTab, explainTab;
    } const cases[] = {
        {"select * from t", 2, querydesign::pgResult, true, true},
        {"select * from t", 1, querydesign::pgSQL, true, true},
        {"select * from t;\r\nselect * from nokey;", 0, querydesign::pgSQL, true, false},
        {"show tables", 0, querydesign::pgSQL, false, false},
        {"update t set name = name", 0, querydesign::pgSQL, false, false},
    };
    for (const Case& c : cases) {
        // Every round reuses the name "q", so saved rewrites q.sql before the window opens.
        QPointer<TfrmSQLDesign> window = open(saved(QStringLiteral("q"), QString::fromLatin1(c.text)), c.mode);
        // The title combines the server "local", the fixture's database and the query name.
        EXPECT_EQ(window->windowTitle(),
                  QStringLiteral("[Query Design] Srv: local Db: ") + databaseName() + QStringLiteral(" Query: q"));
        EXPECT_EQ(window->ActivePage(), c.page) << c.text;
        EXPECT_EQ(window->TabVisible(querydesign::pgResult), c.resultTab) << c.text;
        EXPECT_EQ(window->TabVisible(querydesign::pgExplain), c.explainTab) << c.text;
        EXPECT_EQ(window->action(QStringLiteral("actViewResult"))->isEnabled(), c.resultTab) << c.text;
        EXPECT_EQ(window->action(QStringLiteral("actExplain"))->isEnabled(), c.explainTab) << c.text;
        // The result dataset is open only when the window starts on the result page.
        EXPECT_EQ(window->qryResult().Active(), c.page == querydesign::pgResult) << c.text;
        // Loading the saved text must not mark the memo as modified, so the close below asks no
        // question.
        EXPECT_FALSE(window->mmoSQL()->Modified()) << c.text;
        window->close();
    }
    EXPECT_GT(m_host->arranged, 0);
}

TEST_F(TfrmSQLDesignTest, RunExecutesOtherKindsAndReportsAffectedRows)
{
    // "show tables" has no result tab, so Run executes it directly and reports the affected row
    // count in a box.
    QPointer<TfrmSQLDesign> window = open(saved(QStringLiteral("list"), QStringLiteral("show tables")), 0);
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actRun")));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("Affected rows: "))) << qPrintable(lastLine());
    EXPECT_EQ(window->ActivePage(), querydesign::pgSQL);
    window->close();

    // A SELECT changed into an UPDATE runs as one, unsaved, and loses its result tab.
    const QString file = m_database->SaveFolder() + QStringLiteral("/pick.sql");
    window = open(saved(QStringLiteral("pick"), QStringLiteral("select * from t")), 2);
    // Mode 2 has already run the select; table t holds two rows here, the same count checked at
    // the end of the next test.
    EXPECT_EQ(window->qryResult().RecordCount(), 2);
    window->mmoSQL()->selectAll();
    window->mmoSQL()->insertPlainText(QStringLiteral("update t set name = 'z' where id < 3"));
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actRun")));
    // Both rows of t have an id below 3, so the update reports 2.
    EXPECT_TRUE(lastLine().endsWith(QStringLiteral("Affected rows: 2"))) << qPrintable(lastLine());
    EXPECT_EQ(countOf(QStringLiteral("select count(*) from t where name = 'z'")), 2);
    EXPECT_FALSE(window->TabVisible(querydesign::pgResult));
    EXPECT_FALSE(window->qryResult().Active());
    // The file still holds the original select, which shows that running the edited text did not
    // save it.
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), QByteArray("select * from t"));

    // A failing statement: the server's message in an error box.
    window->mmoSQL()->selectAll();
    window->mmoSQL()->insertPlainText(QStringLiteral("delete from missing_table"));
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actRun")));
    // The server's error message, which names the table, becomes the last line shown.
    EXPECT_TRUE(lastLine().contains(QStringLiteral("missing_table"))) << qPrintable(lastLine());
    discard(window);
}

TEST_F(TfrmSQLDesignTest, ScriptShowsItsResultOnlyThroughRunAndExplainsAsAWhole)
{
    QPointer<TfrmSQLDesign> window
        = open(saved(QStringLiteral("two"), QStringLiteral("select * from t;\r\nselect * from nokey;")), 0);
    // For a two-statement script, View Result stays on the SQL page; only Run opens the result.
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actViewResult")));
    EXPECT_EQ(window->ActivePage(), querydesign::pgSQL);
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actRun")));
    EXPECT_EQ(window->ActivePage(), querydesign::pgResult);
    EXPECT_TRUE(window->qryResult().Active());

    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actExplain")));
    EXPECT_EQ(window->ActivePage(), querydesign::pgExplain);
    // The explain page becomes active even though its tab stays hidden for a script, and opening
    // it closes the result.
    EXPECT_FALSE(window->TabVisible(querydesign::pgExplain));
    EXPECT_FALSE(window->qryResult().Active());
    // Each SELECT of the script explained on its own.
    EXPECT_EQ(window->qryExplain().SQL().join(QLatin1Char('\n')),
              QStringLiteral("EXPLAIN select * from t;\nEXPLAIN select * from nokey;"));

    // A statement EXPLAIN would not take stops everything before it is sent: the
    // SELECT before it is not explained, the UPDATE never runs.
    const int before = countOf(QStringLiteral("select count(*) from t where name = 'X'"));
    // The third script hides a semicolon inside a comment, and the delete after it must still be
    // recognised as a statement that is not a SELECT.
    for (const QString& script :
         {QStringLiteral("select * from t; update t set name='X' where id=1"), QStringLiteral("update t set name='X'"),
          QStringLiteral("(select 1); # a comment ; \n delete from t")}) {
        // Closed before each attempt, so an inactive dataset shows that this attempt did not open
        // it.
        window->qryExplain().Close();
        window->mmoSQL()->setPlainText(script);
        EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actExplain")));
        EXPECT_TRUE(lastLine().contains(QStringLiteral("Only SELECT statements can be explained"))) << qPrintable(lastLine());
        EXPECT_FALSE(window->qryExplain().Active()) << qPrintable(script);
    }
    // An unchanged count of 'X' names shows that no update ran, and two rows in t show that the
    // delete never ran.
    EXPECT_EQ(countOf(QStringLiteral("select count(*) from t where name = 'X'")), before);
    EXPECT_EQ(countOf(QStringLiteral("select count(*) from t")), 2);

    // The server's refusal: an error box, and the page stays.
    window->mmoSQL()->setPlainText(QStringLiteral("select * from missing_table"));
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actExplain")));
    // Error boxes are logged as "error", a tab, and then the message.
    EXPECT_TRUE(lastLine().startsWith(QStringLiteral("error\t"))) << qPrintable(lastLine());
    EXPECT_TRUE(lastLine().contains(QStringLiteral("missing_table"))) << qPrintable(lastLine());
    // A failed explain leaves the window on the explain page.
    EXPECT_EQ(window->ActivePage(), querydesign::pgExplain);
    discard(window);
}

TEST_F(TfrmSQLDesignTest, ResultEditabilityAndTheQuotedTableOfItsStatements)
{
    // Only a single-table select on t or `odd name` gives editable rows; results from nokey or
    // from a join stay read-only.
    struct Case {
        const char* text;
        bool editable;
    } const cases[] = {
        {"select * from t", true},
        {"select * from `odd name`", true},
        {"select * from nokey", false},
        {"select t.id, n.v from t join `odd name` n on n.id = t.id", false},
    };
    // Starts on the SQL page with placeholder text; each case replaces the text and runs it again.
    QPointer<TfrmSQLDesign> window = open(saved(QStringLiteral("rows"), QStringLiteral("select 1")), 1);
    for (const Case& c : cases) {
        window->mmoSQL()->setPlainText(QString::fromLatin1(c.text));
        EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actRun")));
        ASSERT_TRUE(window->qryResult().Active()) << c.text << qPrintable(lastLine());
        EXPECT_EQ(!window->qryResult().ReadOnly(), c.editable) << c.text;
        // The grid's edit triggers follow the dataset's ReadOnly flag.
        EXPECT_EQ(window->fraData().Grid()->editTriggers() != QAbstractItemView::NoEditTriggers, c.editable) << c.text;
    }
    // An edited row of a table whose name needs quotes reaches the server.
    window->mmoSQL()->setPlainText(QStringLiteral("select * from `odd name`"));
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actRun")));
    // The TABLENAME macro holds the server-quoted database name, a dot and the backquoted table,
    // so edits target the correct table.
    EXPECT_EQ(window->qryResult().MacroByName(QStringLiteral("TABLENAME")).Value,
              m_server.QuoteName(databaseName()) + QStringLiteral(".`odd name`"));
    window->qryResult().Edit();
    window->qryResult().FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("11"));
    // Post sends the edited row to the server; countOf then reads v back for id 1.
    window->qryResult().Post();
    EXPECT_EQ(countOf(QStringLiteral("select v from `odd name` where id = 1")), 11);
    discard(window);
}

TEST_F(TfrmSQLDesignTest, ExplainGivesTheKnownColumnsTheirWidths)
{
    // Mode 3 runs EXPLAIN as soon as the window opens.
    QPointer<TfrmSQLDesign> window = open(saved(QStringLiteral("sel"), QStringLiteral("select * from t where id = 1")), 3);
    ASSERT_TRUE(window->qryExplain().Active()) << qPrintable(lastLine());
    const int charWidth = window->grdExplain()->fontMetrics().averageCharWidth();
    const QFontMetrics titles = window->grdExplain()->horizontalHeader()->fontMetrics();
    for (int column = 0; column < window->qryExplain().FieldCount(); ++column) {
        const QString name = window->qryExplain().Fields(column)->FieldName();
        // ExplainWidth gives a character count only for known columns; all other columns are
        // skipped.
        if (const auto width = querydesign::ExplainWidth(name)) {
            // Its characters, or its whole title ("key_len" in three characters) where that is wider.
            const int shown = window->grdExplain()->columnWidth(column);
            // The minimum is characters times the average character width plus 8 pixels; for
            // example, 4 characters at 7 pixels give 36.
            EXPECT_GE(shown, *width * charWidth + 8) << qPrintable(name);
            EXPECT_GT(shown, titles.horizontalAdvance(name)) << qPrintable(name);
            // The width is either exactly that, or widened to fit the title but by less than 40
            // pixels beyond the title's advance.
            EXPECT_TRUE(shown == *width * charWidth + 8 || shown < titles.horizontalAdvance(name) + 40) << qPrintable(name);
        }
    }
    const int typeColumn = 3; // id, select_type, table, type
    ASSERT_EQ(window->qryExplain().Fields(typeColumn)->FieldName(), QStringLiteral("type"));
    EXPECT_GE(window->grdExplain()->columnWidth(typeColumn), 4 * charWidth + 8);

    // Back on the text page both results are closed.
    window->Tabs()->setCurrentIndex(querydesign::pgSQL);
    EXPECT_FALSE(window->qryExplain().Active());
    window->close();
}

TEST_F(TfrmSQLDesignTest, SavingANewQueryAsksForAFreeNameAndListsIt)
{
    // An existing "Sales" query means that "SALES" counts as taken even though its case differs.
    saved(QStringLiteral("Sales"), QStringLiteral("select * from t"));
    // A new query with no file behind it; the window titles it "New Query".
    TAdmQuery* fresh = m_database->Queries.AddItem(m_database);
    QPointer<TfrmSQLDesign> window = open(fresh, 0);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" Query: New Query")));
    window->mmoSQL()->insertPlainText(QStringLiteral("select id from t"));

    // A cancelled first box saves nothing.
    m_ui.inputs.push_back(std::nullopt);
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSave")));
    EXPECT_TRUE(window->mmoSQL()->Modified());
    EXPECT_EQ(window->Query(), fresh);

    // Taken (in another case) and path-like names ask again; No keeps the text unsaved.
    m_ui.inputs.push_back(QStringLiteral("SALES"));
    m_ui.inputs.push_back(QStringLiteral("../out"));
    m_ui.buttons.push_back(platform::MsgYes);
    m_ui.buttons.push_back(platform::MsgNo);
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveAs")));
    EXPECT_EQ(lastLine(),
              platform::uiLogLine(QStringLiteral("question"), QStringLiteral("Confirm"),
                                  QStringLiteral("The query name is either invalid or already exists in the "
                                                 "database.\n\rWould you like to enter a new one?")));
    EXPECT_EQ(m_ui.lines.filter(QStringLiteral("Enter new query name")).size(), 3);
    EXPECT_EQ(window->mmoSQL()->toPlainText(), QStringLiteral("select id from t"));
    EXPECT_TRUE(window->mmoSQL()->Modified());
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("queries/out.sql"))));

    // The first save writes the file and the window works on the new query.
    QDir(m_database->SaveFolder()).removeRecursively();
    m_ui.inputs.push_back(QStringLiteral("ids"));
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSave")));
    TAdmQuery* ids = m_database->FindQuery(QStringLiteral("ids"));
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(window->Query(), ids);
    // The callback fired exactly once, with the newly named query.
    EXPECT_EQ(m_added, QList<TAdmQuery*>{ids});
    // The query type is taken from the saved text, here a select.
    EXPECT_EQ(ids->QueryType, qtSelect);
    EXPECT_FALSE(window->mmoSQL()->Modified());
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" Query: ids")));
    EXPECT_TRUE(QFile::exists(m_database->SaveFolder() + QStringLiteral("/ids.sql")));
    bool freshKept = false;
    // The placeholder query stays in the list next to ids.
    for (int i = 0; i < m_database->Queries.Count(); ++i)
        freshKept = freshKept || m_database->Queries.GetItem(i) == fresh;
    EXPECT_TRUE(freshKept);

    // A plain save writes the named query's file.
    window->mmoSQL()->selectAll();
    window->mmoSQL()->insertPlainText(QStringLiteral("select name from t"));
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSave")));
    QFile file(ids->FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A plain save writes the memo text ending with CRLF.
    EXPECT_EQ(file.readAll(), QByteArray("select name from t\r\n"));
    window->close();

    // Its placement is kept under the query's own name.
    EXPECT_TRUE(
        m_store
            .readString(RegKeyServers + QStringLiteral("/local/") + databaseName() + QStringLiteral("/SQLDesign_Form_Pos/ids"),
                        QStringLiteral("Placement"))
            .has_value());
}

TEST_F(TfrmSQLDesignTest, CloseQuestionImportAndF11)
{
    TAdmQuery* fresh = m_database->Queries.AddItem(m_database);
    QPointer<TfrmSQLDesign> window = open(fresh, 0);
    window->mmoSQL()->setPlainText(QStringLiteral("-- head\nselect 1"));
    QTextCursor caret = window->mmoSQL()->textCursor();
    // Position 8 is just after "-- head\n".
    caret.setPosition(8); // the start of the second line
    window->mmoSQL()->setTextCursor(caret);
    const QString file = m_folder.filePath(QStringLiteral("part.sql"));
    QFile part(file);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write("select 2;\r\nselect 3;\r\n");
    part.close();
    // The queued path answers the open-file dialog shown by Import.
    m_ui.files.push_back(file);
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actImport")));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("Select sql file to import")));
    // The file text is inserted at the caret with its CRLF turned into newlines, and its trailing
    // newline keeps "select 1" on its own line.
    EXPECT_EQ(window->mmoSQL()->toPlainText(), QStringLiteral("-- head\nselect 2;\nselect 3;\nselect 1"));
    // One undo removes the whole insert.
    window->mmoSQL()->undo();
    EXPECT_EQ(window->mmoSQL()->toPlainText(), QStringLiteral("-- head\nselect 1"));

    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    // F11 on the memo asks the host to show the query's database window.
    QCoreApplication::sendEvent(window->mmoSQL(), &f11);
    EXPECT_EQ(m_host->shown, QStringList{databaseName()});

    window->mmoSQL()->SetModified(true);
    // Cancel on the save question refuses the close.
    m_ui.buttons.push_back(platform::MsgCancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(lastLine().contains(QStringLiteral("Do you want to save your changes to the query \"New Query\"?")));
    // Yes with the name box cancelled saves nothing and keeps the window.
    m_ui.buttons.push_back(platform::MsgYes);
    m_ui.inputs.push_back(std::nullopt);
    EXPECT_FALSE(window->close());
    // No closes the window without saving.
    m_ui.buttons.push_back(platform::MsgNo);
    EXPECT_TRUE(window->close());
}
