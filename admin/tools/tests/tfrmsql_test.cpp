#include "admin/grid/tests/guievents.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/settingsstore.h"
#include "admin/tools/sqlview.h"
#include "admin/tools/tests/sqlwindowfixture.h"
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmsql.h"
#include "admin/tools/widgets/tmultilinecombobox.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "platform/textencoding.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/qtprinters.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace quarim;
using namespace mysqlaccess;

namespace {

class TfrmSQLTest : public quarim::test::SqlWindowTest {
protected:
    TfrmSQL* open()
    {
        auto* window = new TfrmSQL(m_store, *m_settings, m_ui);
        window->SetDatabase(m_database);
        window->SetupWindow();
        window->show();
        return window;
    }
    void run(TfrmSQL* window, const QString& text)
    {
        window->mmoSQL()->setPlainText(text);
        EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actExecuteQuery"))) << qPrintable(text);
    }
    bool editable(TfrmSQL* window)
    {
        return !window->qryView().ReadOnly() && window->fraData().Grid()->editTriggers() != QAbstractItemView::NoEditTriggers
            && window->fraData().Action(QStringLiteral("acDataPaste"))->isEnabled();
    }
};

} // namespace

TEST(SqlView, HistoryHeightsEditabilityAndFiles)
{
    sqlview::SQLHistory history;
    history.Add({QStringLiteral("select 1")});
    history.Add({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
    history.Add({QStringLiteral("select 1")});
    ASSERT_EQ(history.Count(), 3);
    const std::pair<int, int> heights[] = {{-1, 15}, {0, 15}, {1, 60}, {2, 15}, {3, 0}};
    for (const auto& [index, height] : heights)
        EXPECT_EQ(history.MeasureItem(index), height) << index;

    testsupport::TempFolder folder;
    const QString file = folder.filePath(QStringLiteral("q.sql"));
    ASSERT_TRUE(sqlview::WriteLines(file, {QStringLiteral("select 1"), QStringLiteral("from dual")}));
    EXPECT_EQ(folder.read(QStringLiteral("q.sql")), QByteArray("select 1\r\nfrom dual\r\n"));
    testsupport::ScriptedUi ui;
    EXPECT_EQ(sqlview::ReadLines(ui, file).lines, (QStringList{QStringLiteral("select 1"), QStringLiteral("from dual")}));
}

// The file that keeps the SQL of windows closed unsaved by a logout is appended to
// only when it is a regular file of its own: anything else under its name is not
// read or written, and the reason goes to the user's box.
TEST(SqlView, UnsavedSqlIsKeptOnlyInARegularFile)
{
    testsupport::TempFolder folder;
    const QString settings = folder.filePath(QStringLiteral("quarim.settings"));
    const QString kept = sqlview::RecoveryFilePath(settings);
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        const QString refused = testsupport::hostileFileRefusal(kind);
        if (refused.isEmpty())
            continue;
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const testsupport::HostileEntry file(kept, kind);
        ASSERT_TRUE(file.made());
        testsupport::ScriptedUi ui;
        EXPECT_FALSE(sqlview::KeepRecoveredSql(ui, settings, QStringLiteral("SQL 1"), QStringLiteral("select 1")));
        EXPECT_EQ(ui.lines,
                  QStringList{QStringLiteral("error\tError\tThe unsaved SQL of \"SQL 1\" is lost: it cannot be kept "
                                             "in \"%1\": %2")
                                  .arg(kept, refused)});
        EXPECT_EQ(file.changes(), QString());
    }
}

TEST_F(TfrmSQLTest, RunsKeepHistoryAndDecideEditability)
{
    QPointer<TfrmSQL> window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("[SQL View] Srv: local Db: ") + databaseName());
    run(window, QStringLiteral("select * from t"));
    EXPECT_EQ(window->qryView().RecordCount(), 2);
    EXPECT_TRUE(editable(window));
    run(window, QStringLiteral("select * from t"));
    EXPECT_EQ(window->History().Count(), 2);
    EXPECT_EQ(window->cmbHistory()->count(), 2);

    run(window, QStringLiteral("select * from `odd name`"));
    EXPECT_TRUE(editable(window));
    EXPECT_EQ(window->qryView().MacroByName(QStringLiteral("TABLENAME")).Value,
              m_server.QuoteName(databaseName()) + QStringLiteral(".`odd name`"));
    window->qryView().Edit();
    window->qryView().FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("11"));
    window->qryView().Post();
    run(window, QStringLiteral("select v from `odd name`"));
    EXPECT_EQ(window->qryView().Fields(0)->AsInteger(), 11);

    for (const char* readOnly : {"select * from nokey", "select t.id, n.v from t join `odd name` n on n.id = t.id"}) {
        run(window, QString::fromLatin1(readOnly));
        EXPECT_FALSE(editable(window)) << readOnly;
    }

    // Picking an entry brings its text back without running it.
    window->mmoSQL()->SetModified(false);
    const int runs = window->History().Count();
    ASSERT_TRUE(testsupport::chooseListEntry(*window->cmbHistory(), runs - 1));
    EXPECT_EQ(window->mmoSQL()->toPlainText(), QStringLiteral("select * from t"));
    EXPECT_EQ(window->History().Count(), runs);

    // A listing is read-only whatever ran before.
    run(window, QStringLiteral("select * from t"));
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actShowTables")));
    EXPECT_TRUE(window->qryView().ReadOnly());
    EXPECT_EQ(window->qryView().RecordCount(), 3);
    window->close();
}

// A cell typed into is written to the row its table's whole key names, under the
// columns' own names; a result without that key is read-only and says why.
TEST_F(TfrmSQLTest, ACellIsWrittenToTheRowItsWholeKeyNames)
{
    exec(QStringLiteral("create table cp (a int, b int, c varchar(3), primary key (a, b))"));
    exec(QStringLiteral("insert into cp values (1, 1, 'x'), (1, 2, 'y')"));
    exec(QStringLiteral("create table sw (k varchar(3) primary key, v varchar(3))"));
    exec(QStringLiteral("insert into sw values ('a', 'b'), ('b', 'a')"));
    const auto hexRows = [this](const QString& sql) {
        TMySQLDataset check;
        check.SetServer(&m_server);
        check.SetSQL(sql);
        check.Open();
        QStringList out;
        for (; !check.Eof(); check.Next())
            out << check.Fields(0)->AsString();
        return out;
    };
    QPointer<TfrmSQL> window = open();
    QLabel* readOnly = window->fraData().ReadOnlyLine();
    run(window, QStringLiteral("select a, c from cp order by b"));
    EXPECT_FALSE(editable(window));
    EXPECT_FALSE(readOnly->isHidden());
    EXPECT_EQ(readOnly->text(),
              QStringLiteral("Read-only: The result does not hold the whole key of cp (a, b), and a row "
                             "cannot be named without it, so the rows cannot be written back."));

    run(window, QStringLiteral("select v as k, k as v from sw order by sw.k"));
    ASSERT_TRUE(editable(window));
    EXPECT_TRUE(readOnly->isHidden());
    QTableView* grid = window->fraData().Grid();
    quarim::test::click(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
    quarim::test::type(grid, QStringLiteral("z"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid) << "typing opened no editor";
    quarim::test::key(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits on a queued call
    ASSERT_TRUE(window->fraData().PostPendingEdit());
    EXPECT_EQ(hexRows(QStringLiteral("select concat_ws('|', hex(k), hex(v)) from sw order by k")),
              QStringList({"61|7A", "62|61"}));
    window->close();
}

// A quoted value typed over two lines reaches the table with the line feed typed
// (the lines were once joined with CR LF on their way to the server).
TEST_F(TfrmSQLTest, AValueTypedOverTwoLinesIsStoredAsTyped)
{
    TfrmSQL* window = open();
    quarim::test::click(window->mmoSQL()->viewport());
    quarim::test::type(window->mmoSQL(), QStringLiteral("insert into t values (3, 'one"));
    quarim::test::key(window->mmoSQL(), Qt::Key_Return);
    quarim::test::type(window->mmoSQL(), QStringLiteral("two')"));
    // Ctrl+E, as the Execute entry of the window's menu says.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->mmoSQL(), Qt::Key_E, Qt::ControlModifier);

    mysqlaccess::TMySQLDataset stored;
    stored.SetServer(&m_server);
    stored.SetSQL(QStringLiteral("select hex(name) from t where id = 3"));
    stored.Open();
    ASSERT_FALSE(stored.Eof()) << "nothing stored";
    EXPECT_EQ(stored.Fields(0)->AsString(), QStringLiteral("6F6E650A74776F")); // one LF two
}

TEST_F(TfrmSQLTest, F5RerunsTheExpandedStatementReadOnly)
{
    QPointer<TfrmSQL> window = open();
    run(window, QStringLiteral("select [$FIELDS] from t"));
    ASSERT_EQ(window->qryView().LastSQL(), QStringLiteral("select * from t"));
    window->mmoSQL()->setPlainText(QStringLiteral("select 1"));
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(window->mmoSQL(), &f5);
    EXPECT_EQ(window->qryView().LastSQL(), QStringLiteral("select * from t"));
    EXPECT_EQ(window->qryView().RecordCount(), 2);
    EXPECT_TRUE(window->qryView().ReadOnly());
    window->mmoSQL()->SetModified(false);
    window->close();
}

TEST_F(TfrmSQLTest, SaveAsCancelledStillAsksAtCloseAndSaveWritesTheFile)
{
    QPointer<TfrmSQL> window = open();
    window->mmoSQL()->insertPlainText(QStringLiteral("select 2"));
    ASSERT_TRUE(window->mmoSQL()->Modified());
    m_ui.files.push_back(QString()); // the dialog cancelled
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveAs")));
    EXPECT_TRUE(window->mmoSQL()->Modified());

    m_ui.buttons.push_back(platform::MsgCancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(m_ui.lines.last().contains(sqlview::kSaveChanges));

    const QString file = m_folder.filePath(QStringLiteral("saved"));
    m_ui.buttons.push_back(platform::MsgYes);
    m_ui.files.push_back(file);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(m_folder.read(QStringLiteral("saved.sql")), QByteArray("select 2\r\n"));
}

// File > Open and File > Save As on a name that holds no file of its own (a link
// to a file outside or to a device, a pipe, a device, a folder, or a script larger
// than an SQL text can be): each is refused in a box naming the file and why, the
// window keeps its text and file, and the name, with what it leads to, stays as it
// was. An empty file opens as an empty script.
TEST_F(TfrmSQLTest, OpenAndSaveAsRefuseWhatIsNoFileAndLeaveItAsItWas)
{
    QPointer<TfrmSQL> window = open();
    const QString name = m_folder.filePath(QStringLiteral("script.sql"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        const QString refused = testsupport::hostileFileRefusal(kind);
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const testsupport::HostileEntry file(name, kind);
        ASSERT_TRUE(file.made());
        window->mmoSQL()->setPlainText(QStringLiteral("select 1"));
        window->mmoSQL()->SetModified(false);
        m_ui.lines.clear();
        m_ui.files.push_back(name);
        ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpen")));
        const QString reason
            = kind == testsupport::HostileFile::Huge ? testsupport::hostileSizeRefusal(qint64(256) << 20) : refused;
        const auto boxes = [&] { return m_ui.lines.filter(QRegularExpression(QStringLiteral("^error\t"))).join(u'\n'); };
        if (reason.isEmpty()) {
            EXPECT_EQ(boxes(), QString());
            EXPECT_EQ(window->mmoSQL()->toPlainText(), QString());
            EXPECT_EQ(window->FileName(), name);
            continue;
        }
        EXPECT_EQ(boxes(), QStringLiteral("error\tQuarim\tCannot open file \"%1\": %2").arg(name, reason));
        EXPECT_EQ(window->mmoSQL()->toPlainText(), QStringLiteral("select 1"));
        EXPECT_NE(window->FileName(), name);

        if (!refused.isEmpty()) { // a large file the user chose to replace is replaced
            m_ui.lines.clear();
            m_ui.files.push_back(name);
            ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveAs")));
            EXPECT_EQ(boxes(), QStringLiteral("error\tQuarim\tCannot create file \"%1\": %2").arg(name, refused));
        }
        EXPECT_EQ(file.changes(), QString());
    }
    window->mmoSQL()->SetModified(false);
    window->close();
}

// A script opened in the SQL window shows its letters in whatever encoding it was
// saved in (its mark declares it, or the user names it for bytes that are no
// UTF-8), runs as that text, and an edit undone and saved leaves the file byte for
// byte as it was: encoding, mark, line breaks and the last line's break. Bytes that
// are no text of the encoding named open nothing and leave the file alone.
TEST_F(TfrmSQLTest, AScriptGoesBackToDiskInTheFormItCameIn)
{
    using platform::TextEncoding;
    const QString script = QStringLiteral("select 'Привет, мир' as t,%1  'ёж' as u%2");
    const struct {
        const char* name;
        TextEncoding encoding;
        bool bom;
        const char* lineBreak;
        bool finalBreak;
        const char* answer; // the encoding named when asked; nullptr: not asked
    } cases[] = {
        {"UTF-8", TextEncoding::Utf8, false, "\r\n", true, nullptr},
        {"UTF-8 marked, LF", TextEncoding::Utf8, true, "\n", false, nullptr},
        {"1251", TextEncoding::Cp1251, false, "\r\n", true, "Windows-1251"},
        {"KOI8-R, LF", TextEncoding::Koi8r, false, "\n", true, "KOI8-R"},
        {"866, CR", TextEncoding::Cp866, false, "\r", false, "cp866"},
        {"UTF-16LE marked", TextEncoding::Utf16LE, true, "\r\n", true, nullptr},
        {"UTF-16BE unmarked", TextEncoding::Utf16BE, false, "\n", true, "UTF-16BE"},
    };
    // The boxes shown, the file dialogs left out.
    const auto boxes = [&] { return m_ui.lines.filter(QRegularExpression(QStringLiteral("^(?!open-file)"))); };
    QPointer<TfrmSQL> window = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString lineBreak = QLatin1String(c.lineBreak);
        const QByteArray bytes
            = platform::encodeText(script.arg(lineBreak, c.finalBreak ? lineBreak : QString()), c.encoding, c.bom).bytes;
        ASSERT_TRUE(m_folder.write(QStringLiteral("s.sql"), bytes));
        m_ui.lines.clear();
        m_ui.files.push_back(m_folder.filePath(QStringLiteral("s.sql")));
        if (c.answer)
            m_ui.inputs.push_back(QString::fromLatin1(c.answer));
        ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpen")));
        EXPECT_EQ(boxes().size(), c.answer ? 1 : 0) << qPrintable(m_ui.lines.join(u'\n'));
        EXPECT_EQ(window->mmoSQL()->toPlainText(), script.arg(QStringLiteral("\n"), QString()));

        EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actExecuteQuery")));
        ASSERT_TRUE(window->qryView().Active()) << qPrintable(m_ui.lines.join(u'\n'));
        EXPECT_EQ(window->qryView().FieldByName(QStringLiteral("t"))->AsString(), QStringLiteral("Привет, мир"));
        EXPECT_EQ(window->qryView().FieldByName(QStringLiteral("u"))->AsString(), QStringLiteral("ёж"));

        window->mmoSQL()->setFocus();
        QTest::keyClick(window->mmoSQL(), Qt::Key_Space);
        QTest::keyClick(window->mmoSQL(), Qt::Key_Backspace);
        ASSERT_TRUE(window->mmoSQL()->Modified());
        ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSave")));
        EXPECT_FALSE(window->mmoSQL()->Modified());
        EXPECT_EQ(m_folder.read(QStringLiteral("s.sql")).toHex(), bytes.toHex());
    }

    // Bytes that are no text of the encoding named: nothing opens, nothing is written.
    const QByteArray broken = QByteArray("select 1;\r\nselect '\xCF\xCF\x98';\r\n");
    ASSERT_TRUE(m_folder.write(QStringLiteral("broken.sql"), broken));
    window->mmoSQL()->setPlainText(QStringLiteral("select 3"));
    window->mmoSQL()->SetModified(false);
    m_ui.lines.clear();
    m_ui.files.push_back(m_folder.filePath(QStringLiteral("broken.sql")));
    m_ui.inputs.push_back(QStringLiteral("Windows-1251"));
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpen")));
    ASSERT_EQ(boxes().size(), 2) << qPrintable(m_ui.lines.join(u'\n'));
    EXPECT_TRUE(boxes()[0].contains(QStringLiteral("byte 0xCF at line 2, byte offset 19 is no UTF-8 text")))
        << qPrintable(boxes()[0]);
    EXPECT_EQ(boxes()[1],
              QStringLiteral("error\tQuarim\t\"%1\" is not read: byte 0x98 at line 2, byte offset 21 is no "
                             "Windows-1251 text.")
                  .arg(m_folder.filePath(QStringLiteral("broken.sql"))));
    EXPECT_EQ(window->mmoSQL()->toPlainText(), QStringLiteral("select 3"));
    EXPECT_EQ(m_folder.read(QStringLiteral("broken.sql")), broken);
    window->close();
}

// A statement typed in the window that the server carries out with warnings (a value
// cut out of strict mode) says so, named by its place in the script, also when a
// later statement fails, which is named by its place too; a clean one says nothing.
TEST_F(TfrmSQLTest, AStatementsWarningsAreTold)
{
    QPointer<TfrmSQL> window = open();
    m_ui.lines.clear();
    run(window, QStringLiteral("set session sql_mode = '';\ninsert into t values (9, 'abcdefghijklmnopqrstuvwxyz')"));
    const QString cut = QStringLiteral("left a warning. The first: 1265 - Data truncated for column 'name' at row 1");
    EXPECT_EQ(m_ui.lines, QStringList{QStringLiteral("warning\tQuarim\tStatement 2 of 2 ") + cut});
    m_ui.lines.clear();
    run(window,
        QStringLiteral("insert into t values (11, 'abcdefghijklmnopqrstuvwxyz');\n"
                       "update t set id = 12 where id = 11;\n"
                       "update t set name = repeat('x', 30) where id = 12;\n"
                       "insert into t values (12, 'same key')"));
    ASSERT_EQ(m_ui.lines.size(), 1);
    const QString told = m_ui.lines[0];
    EXPECT_TRUE(told.startsWith(QStringLiteral("error\tQuarim\tStatement 4 of 4 failed: "))
                && told.contains(QStringLiteral("Duplicate entry '12'")))
        << qPrintable(told);
    // A SELECT's rows that fail after the next statement was sent are still its own.
    m_ui.lines.clear();
    run(window, QStringLiteral("select 1;\nselect * from missing_table;\nselect 2"));
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("error\tQuarim\tStatement 2 of 3 failed: 1146 - ")))
        << qPrintable(m_ui.lines[0]);
    m_ui.lines.clear();
    run(window, QStringLiteral("select n, (select 1 union select 2) from (select 1 as n) r;\nselect 2"));
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("error\tQuarim\tStatement 1 of 2 failed: 1242 - ")))
        << qPrintable(m_ui.lines[0]);
    // The box's text as the scripted screen writes it, line breaks as "\n".
    EXPECT_TRUE(told.endsWith(QStringLiteral("\\n\\nStatement 1 of 4 ") + cut + QStringLiteral("\\nStatement 3 of 4 ") + cut))
        << qPrintable(told);
    m_ui.lines.clear();
    run(window, QStringLiteral("insert into t values (10, 'ok')"));
    run(window, QStringLiteral("select * from t"));
    EXPECT_EQ(m_ui.lines, QStringList());
    window->close();
}

// A write that gives rows back (RETURNING) is told its warnings as one without rows
// is, and the grid shows the row as it was stored.
TEST_F(TfrmSQLTest, AWriteThatReturnsRowsTellsItsWarnings)
{
    QPointer<TfrmSQL> window = open();
    m_ui.lines.clear();
    run(window, QStringLiteral("set session sql_mode = '';\ninsert into t values (13, repeat('x', 50)) returning id, name"));
    EXPECT_EQ(m_ui.lines,
              QStringList{QStringLiteral("warning\tQuarim\tStatement 2 of 2 left a warning. The first: 1265 - "
                                         "Data truncated for column 'name' at row 1")});
    TMySQLDataset stored;
    stored.SetServer(&m_server);
    stored.SetSQL(QStringLiteral("select length(name) < 50 from t where id = 13"));
    stored.Open();
    EXPECT_EQ(stored.Fields(0)->AsString(), QStringLiteral("1"));
    window->close();
}

// A script whose lines end in different ways keeps each line's own break: an edit
// undone leaves the file byte for byte as it was, and an edited line is the only
// one that changes; a line typed anew takes the file's first break.
TEST_F(TfrmSQLTest, EachLineKeepsItsOwnLineBreak)
{
    const QByteArray mixed("select 1,\r\n  2,\n  3\n from dual\r\n");
    ASSERT_TRUE(m_folder.write(QStringLiteral("m.sql"), mixed));
    QPointer<TfrmSQL> window = open();
    m_ui.files.push_back(m_folder.filePath(QStringLiteral("m.sql")));
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpen")));
    TSQLMemo* editor = window->mmoSQL();
    editor->setFocus();
    const auto save = [&] {
        ASSERT_TRUE(editor->Modified());
        ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSave")));
        EXPECT_FALSE(editor->Modified());
    };

    QTest::keyClick(editor, Qt::Key_Space);
    QTest::keyClick(editor, Qt::Key_Backspace);
    save();
    EXPECT_EQ(m_folder.read(QStringLiteral("m.sql")), mixed);

    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_0);
    save();
    EXPECT_EQ(m_folder.read(QStringLiteral("m.sql")), QByteArray("select 1,\r\n  2,0\n  3\n from dual\r\n"));

    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_4);
    save();
    EXPECT_EQ(m_folder.read(QStringLiteral("m.sql")), QByteArray("select 1,\r\n  2,0\n  3\n4\r\n from dual\r\n"));
    window->close();
}

// A character the file's encoding cannot hold: the file is saved as UTF-8 only when
// the user says so; otherwise it stays as it was and the text stays unsaved.
TEST_F(TfrmSQLTest, AScriptGoesToAnotherEncodingOnlyWhenTheUserSaysSo)
{
    const QByteArray koi8r = platform::encodeText(QStringLiteral("select 'мир'\n"), platform::TextEncoding::Koi8r, false).bytes;
    ASSERT_TRUE(m_folder.write(QStringLiteral("k.sql"), koi8r));
    QPointer<TfrmSQL> window = open();
    m_ui.files.push_back(m_folder.filePath(QStringLiteral("k.sql")));
    m_ui.inputs.push_back(QStringLiteral("KOI8-R"));
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpen")));
    window->mmoSQL()->moveCursor(QTextCursor::End);
    window->mmoSQL()->insertPlainText(QStringLiteral(" -- €"));
    m_ui.lines.clear();
    m_ui.buttons.push_back(platform::MsgNo);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSave")));
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Line 1 holds a character that KOI8-R, the encoding of the file, "
                                                      "cannot hold.")))
        << qPrintable(m_ui.lines[0]);
    EXPECT_EQ(m_folder.read(QStringLiteral("k.sql")), koi8r);
    EXPECT_TRUE(window->mmoSQL()->Modified());

    m_ui.buttons.push_back(platform::MsgYes);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSave")));
    EXPECT_EQ(QString::fromUtf8(m_folder.read(QStringLiteral("k.sql"))), QStringLiteral("select 'мир' -- €\n"));
    EXPECT_FALSE(window->mmoSQL()->Modified());
    window->close();
}

TEST_F(TfrmSQLTest, NewKeepsTheFileCaptionAndTheEditorExpandsTemplates)
{
    m_settings->CodeTemplates.Items.push_back({QStringLiteral("sf"), QStringLiteral("select"), QStringLiteral("select * from ")});
    QPointer<TfrmSQL> window = open();
    window->mmoSQL()->ApplySettings(*m_settings);
    window->mmoSQL()->setPlainText(QStringLiteral("sf"));
    window->mmoSQL()->moveCursor(QTextCursor::End);
    QKeyEvent ctrlJ(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier);
    QCoreApplication::sendEvent(window->mmoSQL(), &ctrlJ);
    EXPECT_EQ(window->mmoSQL()->toPlainText(), QStringLiteral("select * from "));
    window->mmoSQL()->undo();
    EXPECT_EQ(window->mmoSQL()->toPlainText(), QStringLiteral("sf"));

    const QString file = m_folder.filePath(QStringLiteral("one.sql"));
    m_ui.files.push_back(file);
    window->mmoSQL()->SetModified(true);
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSave")));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" File: one.sql")));
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actNew")));
    EXPECT_TRUE(window->FileName().isEmpty());
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" File: one.sql")));
    window->close();
}

// A select of more rows than the window keeps in memory asks before it reads on:
// No shows the first rows and says that they are the first, Yes reads them all.
TEST_F(TfrmSQLTest, ALargeResultAsksBeforeItIsReadWhole)
{
    QPointer<TfrmSQL> window = open();
    for (const bool readOn : {false, true}) {
        m_ui.lines.clear();
        m_ui.buttons.push_back(readOn ? platform::MsgYes : platform::MsgNo);
        run(window, QStringLiteral("select seq, 'some text' as t from seq_1_to_150000"));
        ASSERT_EQ(m_ui.lines.size(), 1) << qPrintable(m_ui.lines.join(u'\n'));
        EXPECT_TRUE(m_ui.lines.first().startsWith(
            QLatin1String("question\tLarge result\tThe result has more than 100000 rows.\\n\\nRead all of it?")))
            << qPrintable(m_ui.lines.first());
        EXPECT_EQ(window->fraData().Grid()->model()->rowCount(), readOn ? 150000 : 100000);
        EXPECT_EQ(window->fraData().RecordsLabel()->text(),
                  readOn ? QStringLiteral("Record 1 of 150000") : QStringLiteral("Record 1 of the first 100000"));
    }
    // A result within the budget asks nothing.
    m_ui.lines.clear();
    run(window, QStringLiteral("select seq from seq_1_to_1000"));
    EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(u'\n'));
    EXPECT_EQ(window->fraData().Grid()->model()->rowCount(), 1000);
    window->close();
}

// A procedure that gives rows back: its warnings are told as any statement's, and
// the window's connection still runs the next statement.
TEST_F(TfrmSQLTest, ACallThatGivesRowsTellsItsWarningsAndTheNextStatementRuns)
{
    QPointer<TfrmSQL> window = open();
    run(window, QStringLiteral("set session sql_mode = ''"));
    run(window, QStringLiteral("create procedure quiet_rows() select 1 as n"));
    run(window, QStringLiteral("create procedure warning_rows() select cast('abc' as signed) as n"));
    exec(QStringLiteral("create procedure three_results() begin select 1 as n; select 2 as m; select 3 as k; end"));
    const struct {
        const char* call;
        const char* told; // empty: nothing
    } cases[] = {
        {"call quiet_rows()", ""},
        {"call warning_rows()", "1292 - Truncated incorrect INTEGER value: 'abc'"},
        {"call three_results()", "The statement gave 2 more results than the grid shows: it shows the first one only."},
        // A script's grid shows its last statement's result: an earlier CALL's are no more of it.
        {"call three_results();\nselect 4 as last", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        m_ui.lines.clear();
        run(window, QString::fromUtf8(c.call));
        if (*c.told) {
            EXPECT_TRUE(m_ui.lines.join('\n').contains(QString::fromUtf8(c.told))) << qPrintable(m_ui.lines.join('\n'));
        } else {
            EXPECT_EQ(m_ui.lines, QStringList());
        }
        for (const char* next : {"select 1", "insert into t values (40, 'after')"}) {
            SCOPED_TRACE(next);
            m_ui.lines.clear();
            run(window, QString::fromUtf8(next));
            EXPECT_EQ(m_ui.lines, QStringList());
            run(window, QString::fromUtf8(c.call));
        }
        exec(QStringLiteral("delete from t where id = 40"));
    }
    window->close();
}

// A session setting typed in the window changes the set its statements are read in
// (not the set the rows come in): a value edited in the grid is then stored as the
// characters typed, or the grid refuses it with the reason, never as other bytes.
TEST_F(TfrmSQLTest, AnEditAfterASessionSetChangeStoresTheCharactersTypedOrIsRefused)
{
    exec(QStringLiteral("alter table t modify name varchar(20) character set utf8mb4"));
    for (const char* setting : {"set character_set_client = latin1", "set character_set_client = cp1251",
                                "set character_set_connection = latin1", "set character_set_results = NULL"}) {
        SCOPED_TRACE(setting);
        QPointer<TfrmSQL> window = open();
        run(window, QStringLiteral("set names utf8mb4"));
        run(window, QString::fromUtf8(setting));
        run(window, QStringLiteral("select * from t where id = 1"));
        try {
            window->qryView().Edit();
            window->qryView().FieldByName(QStringLiteral("name"))->SetAsString(QString::fromUtf8("\xD0\xB6\xC3\xA9")); // жé
            window->qryView().Post();
        } catch (const Exception&) {
            window->qryView().Cancel(); // refused: the row stays as it was
        }
        const QStringList stored = quarim::test::QueryRows(m_server, QStringLiteral("select hex(name) from t where id = 1"));
        EXPECT_TRUE(stored == QStringList{"D0B6C3A9"} || stored == QStringList{"61"}) << qPrintable(stored.join(','));
        exec(QStringLiteral("update t set name = 'a' where id = 1"));
        run(window, QStringLiteral("set names utf8mb4"));
        window->close();
        delete window;
    }
}
