// The data sheet driven as a user drives it: clicks, arrows, typing and Enter on the
// grid, then the row read back from the server.
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmblob.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

using namespace quarim;
using namespace mysqlaccess;
using testsupport::typeText;

namespace {

void mouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class DataSheetEditingTest : public mysqlaccess::test::ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        exec(QStringLiteral("create table k (id int not null primary key, amount decimal(30,10), big bigint unsigned, "
                            "ratio double, born date, seen datetime(6), at time, yr year, name varchar(20))"));
        exec(QStringLiteral("insert into k (id, name) values (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four'), (5, 'five')"));
        exec(QStringLiteral("set session sql_mode = ''"));
        m_table = std::make_unique<quarim::test::TableSheet>(m_ui, m_server, QStringLiteral("k"));
    }
    int column(const char* name) const
    {
        for (int c = 0; c < m_table->sheet.Grid()->model()->columnCount(); ++c)
            if (m_table->sheet.TableModel()->headerData(c, Qt::Horizontal).toString() == QLatin1String(name))
                return c;
        return -1;
    }
    void clickCell(int row, int col)
    {
        QTableView* grid = m_table->sheet.Grid();
        quarim::test::click(grid->viewport(), grid->visualRect(grid->model()->index(row, col)).center());
    }
    // Typing starts the in-place editor on the current cell; Enter writes the value.
    void typeIntoCurrentCell(const QString& text, bool startWithF2 = false)
    {
        QTableView* grid = m_table->sheet.Grid();
        if (startWithF2) {
            quarim::test::key(grid, Qt::Key_F2);
            QWidget* editor = QApplication::focusWidget();
            ASSERT_NE(editor, grid) << "F2 opened no editor";
            quarim::test::key(editor, Qt::Key_A, Qt::ControlModifier);
            quarim::test::type(editor, text);
            quarim::test::key(editor, Qt::Key_Return);
            QApplication::processEvents(); // the delegate commits on a queued call
            return;
        }
        quarim::test::type(grid, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid) << "typing opened no editor";
        quarim::test::type(editor, text.mid(1));
        quarim::test::key(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    QString stored(const char* columnName, int id)
    {
        TMySQLDataset check;
        check.SetServer(&m_server);
        check.SetSQL(QStringLiteral("select cast(%1 as char) from k where id = %2").arg(QLatin1String(columnName)).arg(id));
        check.Open();
        return check.Fields(0)->IsNull() ? QStringLiteral("NULL") : check.Fields(0)->AsString();
    }

    testsupport::ScriptedUi m_ui;
    std::unique_ptr<quarim::test::TableSheet> m_table;
};

} // namespace

TEST_F(DataSheetEditingTest, ArrowsMoveOneRowAtATimeWithoutResettingTheGrid)
{
    int resets = 0;
    // The counter lives on this stack; the fixture's teardown resets the model later.
    const QObject counting;
    QObject::connect(m_table->sheet.TableModel(), &QAbstractItemModel::modelReset, &counting, [&resets] { ++resets; });
    clickCell(0, column("name"));
    QList<int> rows;
    for (int i = 0; i < 3; ++i) {
        quarim::test::key(m_table->sheet.Grid(), Qt::Key_Down);
        rows << m_table->sheet.Grid()->currentIndex().row();
        EXPECT_EQ(m_table->ds.RecNo(), rows.last());
    }
    EXPECT_EQ(rows, QList<int>({1, 2, 3}));
    EXPECT_EQ(m_table->sheet.Grid()->currentIndex().column(), column("name"));
    EXPECT_EQ(resets, 0);
}

TEST_F(DataSheetEditingTest, DraggedWidthAndLeftColumnStayThroughMoves)
{
    QHeaderView* header = m_table->sheet.Grid()->horizontalHeader();
    const int col = column("amount");
    const int edge = header->sectionViewportPosition(col) + header->sectionSize(col) - 1;
    const int y = header->height() / 2;
    const int draggedWidth = header->sectionSize(col) + 70;
    mouse(header->viewport(), QEvent::MouseButtonPress, QPoint(edge, y), Qt::LeftButton);
    mouse(header->viewport(), QEvent::MouseMove, QPoint(edge + 35, y), Qt::LeftButton);
    mouse(header->viewport(), QEvent::MouseMove, QPoint(edge + 70, y), Qt::LeftButton);
    mouse(header->viewport(), QEvent::MouseButtonRelease, QPoint(edge + 70, y), Qt::NoButton);
    ASSERT_EQ(header->sectionSize(col), draggedWidth);

    clickCell(1, col);
    quarim::test::key(m_table->sheet.Grid(), Qt::Key_Down);
    quarim::test::key(m_table->sheet.Grid(), Qt::Key_Up);
    clickCell(4, column("name"));
    EXPECT_EQ(header->sectionSize(col), draggedWidth);
    EXPECT_EQ(m_table->sheet.Grid()->currentIndex().row(), 4);
    EXPECT_EQ(m_table->ds.RecNo(), 4);

    // A narrow window scrolled to the right keeps its left column through moves.
    m_table->sheet.resize(300, 300);
    QApplication::processEvents();
    QScrollBar* across = m_table->sheet.Grid()->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0);
    across->setValue(across->maximum());
    clickCell(2, column("name"));
    const int left = across->value();
    ASSERT_GT(left, 0);
    quarim::test::key(m_table->sheet.Grid(), Qt::Key_Up);
    quarim::test::key(m_table->sheet.Grid(), Qt::Key_Up);
    EXPECT_EQ(m_table->ds.RecNo(), 0);
    EXPECT_EQ(across->value(), left);
    EXPECT_EQ(m_table->sheet.Grid()->currentIndex().column(), column("name"));
}

// Copy (Shift+Ctrl+C) from one sheet and paste (Shift+Ctrl+V) into a sheet over an
// empty copy of the table, every column selected (Ctrl+Y): the rows arrive unchanged.
TEST_F(DataSheetEditingTest, CopyAndPasteThroughTheClipboardKeepEveryValue)
{
    exec(QStringLiteral("update k set amount = 12345678901234567890.0123456789, big = 18446744073709551615, "
                        "ratio = -2.2250738585072014e-308, born = '0000-00-00', seen = '2026-03-07 14:05:09.123456', "
                        "at = '-838:59:59', yr = 0, name = 'tab\\there \"q\" \\\\N' where id = 1"));
    exec(QStringLiteral("update k set name = '' where id = 2"));
    exec(QStringLiteral("create table k2 like k"));
    m_table->ds.Close();
    m_table->ds.Open();
    m_table->sheet.Grid()->setFocus();
    quarim::test::key(m_table->sheet.Grid(), Qt::Key_C, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("id\t")));

    quarim::test::TableSheet target(m_ui, m_server, QStringLiteral("k2"));
    TDataSheet& sheet = target.sheet;
    quarim::test::key(sheet.Grid(), Qt::Key_Y, Qt::ControlModifier);
    m_ui.buttons.push_back(platform::MsgYes);
    quarim::test::key(sheet.Grid(), Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier);

    TMySQLDataset check;
    check.SetServer(&m_server);
    check.SetSQL(QStringLiteral("select (select count(*) from k) = 5 and (select count(*) from k2) = 5 and "
                                "(select count(*) from k join k2 using (id) where k.amount <=> k2.amount and k.big <=> k2.big "
                                "and k.ratio <=> k2.ratio and k.born <=> k2.born and k.seen <=> k2.seen and k.at <=> k2.at "
                                "and k.yr <=> k2.yr and k.name <=> k2.name) = 5"));
    check.Open();
    EXPECT_EQ(check.Fields(0)->AsString(), QStringLiteral("1")) << m_ui.lines.join(QLatin1Char('\n')).toStdString() << "\n"
                                                                << QApplication::clipboard()->text().toStdString();
}

TEST_F(DataSheetEditingTest, TypedValuesAreStoredAndShownExactly)
{
    // The cell shows the value as stored, read back after the write.
    const struct {
        const char* column;
        int row;
        const char* typed;
        const char* stored;
        bool f2;
    } cases[] = {
        {"amount", 1, "1.5", "1.5000000000", false},
        {"amount", 2, "2,5", "2.5000000000", true},
        {"amount", 3, "12345678901234567890.0123456789", "12345678901234567890.0123456789", false},
        {"amount", 4, "-0,0000000001", "-0.0000000001", false},
        {"big", 0, "18446744073709551615", "18446744073709551615", false},
        {"ratio", 1, "1.7976931348623157e308", "1.7976931348623157e308", false},
        {"born", 2, "0000-00-00", "0000-00-00", false},
        {"seen", 3, "2026-03-07 14:05:09.123456", "2026-03-07 14:05:09.123456", true},
        {"seen", 4, "0000-00-00 00:00:00", "0000-00-00 00:00:00.000000", false},
        {"at", 0, "-838:59:59", "-838:59:59", false},
        {"yr", 1, "0000", "0000", false},
        {"name", 2, "Привет", "Привет", false},
    };
    for (const auto& c : cases) {
        const int col = column(c.column);
        clickCell(c.row, col);
        ASSERT_EQ(m_table->sheet.Grid()->currentIndex().row(), c.row) << c.typed;
        typeIntoCurrentCell(QString::fromUtf8(c.typed), c.f2);
        const int id = c.row + 1;
        EXPECT_EQ(stored(c.column, id), QString::fromUtf8(c.stored)) << c.column << " " << c.typed;
        EXPECT_EQ(m_table->sheet.Grid()->model()->index(c.row, col).data().toString(), QString::fromUtf8(c.stored))
            << c.column << " " << c.typed;
    }
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(QLatin1Char('\n')).toStdString();
}

// A text pasted into a cell's editor is stored whole, past the 32,767 characters a
// line editor takes by default: 1 MiB and 16 MiB by the keys into a LONGTEXT, and
// 100,000 characters by the editor's own paste (its context menu's).
TEST_F(DataSheetEditingTest, APastedTextIsStoredWhole)
{
    exec(QStringLiteral("alter table k add column body longtext"));
    m_table = std::make_unique<quarim::test::TableSheet>(m_ui, m_server, QStringLiteral("k"));
    const struct {
        qsizetype size;
        bool byKeys;
        int row;
    } cases[] = {{qsizetype(1) << 20, true, 1}, {qsizetype(16) << 20, true, 2}, {100000, false, 3}};
    for (const auto& c : cases) {
        // Characters of two and three bytes, so a cut at any count of either shows.
        QString text;
        text.reserve(c.size);
        while (text.size() < c.size)
            text += QStringLiteral("Жx€ ");
        text.truncate(c.size);
        clickCell(c.row, column("body"));
        QTableView* grid = m_table->sheet.Grid();
        quarim::test::key(grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "F2 opened no line editor";
        QApplication::clipboard()->setText(text);
        quarim::test::key(editor, Qt::Key_A, Qt::ControlModifier);
        if (c.byKeys) {
            quarim::test::key(editor, Qt::Key_V, Qt::ControlModifier);
        } else {
            editor->paste();
            quarim::test::key(editor, Qt::Key_Return);
        }
        QApplication::processEvents();
        ASSERT_TRUE(m_table->sheet.TableModel()->LeaveRecord()) << qPrintable(m_ui.lines.join(u'\n'));
        EXPECT_EQ(stored("char_length(body)", c.row + 1), QString::number(c.size)) << qPrintable(m_ui.lines.join(u'\n'));
        EXPECT_EQ(stored("md5(body)", c.row + 1),
                  QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex()));
    }
    // A cell holding more than a line editor takes opens its own editor of the
    // column (the BLOB window for a TEXT) with the whole text, not a line editor.
    clickCell(2, column("body"));
    quarim::test::key(m_table->sheet.Grid(), Qt::Key_F2);
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    TfrmBlob* window = m_table->sheet.FindBlobWindow(QStringLiteral("body"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Content().size(), (qsizetype(16) << 20) / 4 * 7); // Ж 2 bytes, x 1, € 3, blank 1
    delete window;
}

// A latin1 connection shows a Cyrillic key as '???': a value typed into its row
// reaches that row, named by the bytes the table holds, not the row whose key is
// '???'; beside such a row the two cannot be told apart and neither is written.
TEST_F(DataSheetEditingTest, AKeyShownWithQuestionMarksWritesOnlyItsOwnRow)
{
    exec(QStringLiteral("create table ku (k varchar(5) character set utf8mb4 primary key, v int)"));
    exec(QStringLiteral("insert into ku values (_utf8mb4 X'D0B0D0B1D0B2', 1), ('abc', 2)"));
    testsupport::TestAccess access{m_ui};
    TMySQLServer latin1{access};
    mysqlaccess::test::configure(latin1, db());
    latin1.SetDatabaseName(databaseName());
    latin1.SetCharacterSet(QStringLiteral("latin1"));
    latin1.Open();
    const auto rows = [&] { return quarim::test::QueryRows(m_server, QStringLiteral("select hex(k), v from ku order by v")); };
    for (const bool alike : {false, true}) {
        SCOPED_TRACE(alike ? "beside the row holding 3F3F3F" : "alone");
        if (alike)
            exec(QStringLiteral("insert into ku values (X'3F3F3F', 3)"));
        const QStringList before = rows();
        quarim::test::TableSheet sheet(m_ui, latin1, QStringLiteral("ku"), [](TMySQLDataset& ds) {
            ds.SetSQL(QStringLiteral("select [$FIELDS] from [$TABLENAME] order by v"));
        });
        QTableView* grid = sheet.sheet.Grid();
        ASSERT_EQ(grid->model()->index(0, 0).data().toString(), QString(3, QLatin1Char('?')));
        quarim::test::click(grid->viewport(), grid->visualRect(grid->model()->index(0, 1)).center());
        m_ui.lines.clear();
        quarim::test::type(grid, QStringLiteral("1"));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid);
        quarim::test::type(editor, QStringLiteral("00"));
        quarim::test::key(editor, Qt::Key_Return);
        // The view commits, and the sheet reports, on queued calls.
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
        if (!alike) {
            EXPECT_EQ(rows(), QStringList({"616263|2", "D0B0D0B1D0B2|100"}));
            EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_EQ(rows(), before);
            EXPECT_TRUE(m_ui.lines.join(QLatin1Char('\n')).contains(QStringLiteral("2 rows of ku match")))
                << m_ui.lines.join(QLatin1Char('\n')).toStdString();
        }
        exec(QStringLiteral("update ku set v = 1 where v = 100"));
    }
}

// A latin1 connection shows a Cyrillic name as '???': typing a new id into its row
// (the key alone) writes the row back, and the name keeps its stored bytes.
TEST_F(DataSheetEditingTest, TypingANewKeyKeepsANameShownWithQuestionMarks)
{
    exec(QStringLiteral("create table kn (id int not null primary key, name varchar(9) character set utf8mb4)"));
    exec(QStringLiteral("insert into kn values (1, _utf8mb4 X'D0B0D0B1D0B2')"));
    testsupport::TestAccess access{m_ui};
    TMySQLServer latin1{access};
    mysqlaccess::test::configure(latin1, db());
    latin1.SetDatabaseName(databaseName());
    latin1.SetCharacterSet(QStringLiteral("latin1"));
    latin1.Open();
    quarim::test::TableSheet sheet(m_ui, latin1, QStringLiteral("kn"));
    QTableView* grid = sheet.sheet.Grid();
    ASSERT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("???"));
    quarim::test::click(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
    quarim::test::type(grid, QStringLiteral("7"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    quarim::test::key(editor, Qt::Key_Return);
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    const QStringList after = quarim::test::QueryRows(m_server, QStringLiteral("select id, hex(name) from kn"));
    EXPECT_TRUE(after == QStringList{"7|D0B0D0B1D0B2"} || after == QStringList{"1|D0B0D0B1D0B2"})
        << qPrintable(after.join(',')) << "\n"
        << qPrintable(m_ui.lines.join('\n'));
}

// A join shows one stored row once for each row it meets. A value typed into one grid
// row shows in the others; a key typed later into another writes the key alone, so
// the value typed first stays; a row another user changed meanwhile is not written
// from the values the grid showed; and a deleted row leaves every grid row showing it.
TEST_F(DataSheetEditingTest, AJoinedRowIsWrittenOnlyWhereTypedAndNeverFromStaleValues)
{
    exec(QStringLiteral("create table base (id int not null primary key, v int, cat varchar(5))"));
    exec(QStringLiteral("create table child (id int not null primary key, base_id int, foreign key (base_id) "
                        "references base (id) on update cascade on delete cascade)"));
    exec(QStringLiteral("insert into base values (1, 5, 'x'), (2, 6, 'y')"));
    exec(QStringLiteral("insert into child values (10, 1), (11, 1), (12, 2)"));
    const auto stored = [&] { return quarim::test::QueryRows(m_server, QStringLiteral("select * from base order by id")); };
    quarim::test::TableSheet sheet(m_ui, m_server, QStringLiteral("base"), [](TMySQLDataset& ds) {
        ds.SetSQL(QStringLiteral("select b.* from base b join child c on c.base_id = b.id order by c.id"));
    });
    QTableView* grid = sheet.sheet.Grid();
    const auto cell = [&](int row, int col) { return grid->model()->index(row, col).data().toString(); };
    const auto typeInto = [&](int row, int col, const QString& text) {
        quarim::test::click(grid->viewport(), grid->visualRect(grid->model()->index(row, col)).center());
        ASSERT_EQ(grid->currentIndex().row(), row);
        quarim::test::type(grid, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid) << "typing opened no editor";
        quarim::test::type(editor, text.mid(1));
        quarim::test::key(editor, Qt::Key_Return);
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
    };
    ASSERT_EQ(cell(0, 0), QStringLiteral("1"));
    ASSERT_EQ(cell(1, 0), QStringLiteral("1"));

    typeInto(0, 1, QStringLiteral("8"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("8")); // the other grid row of base row 1
    typeInto(1, 0, QStringLiteral("3"));
    EXPECT_EQ(sheet.ds.LastSQL(), QStringLiteral("update base set id=3 where (id=1)"));
    EXPECT_EQ(stored(), QStringList({"2|6|y", "3|8|x"}));
    EXPECT_EQ(cell(0, 0), QStringLiteral("3"));
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(QLatin1Char('\n')).toStdString();

    // Another user changes the row: a value typed over what the grid shows is refused.
    testsupport::TestAccess otherAccess;
    TMySQLServer other{otherAccess};
    mysqlaccess::test::configure(other, db());
    other.SetDatabaseName(databaseName());
    other.Open();
    other.ExecSQL(QStringLiteral("update base set cat = 'z' where id = 3"));
    m_ui.lines.clear();
    typeInto(0, 1, QStringLiteral("9"));
    if (QWidget* editor = QApplication::focusWidget(); editor && editor != grid)
        quarim::test::key(editor, Qt::Key_Escape);
    quarim::test::key(grid, Qt::Key_Escape);
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    EXPECT_EQ(stored(), QStringList({"2|6|y", "3|8|z"}));
    EXPECT_TRUE(m_ui.lines.join(QLatin1Char('\n')).contains(QStringLiteral("changed since it was read (cat")))
        << m_ui.lines.join(QLatin1Char('\n')).toStdString();

    // Read again, the row is deleted once, and both grid rows showing it go.
    sheet.ds.Refresh();
    ASSERT_EQ(grid->model()->rowCount(), 3);
    quarim::test::click(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
    sheet.ds.Delete();
    QApplication::processEvents();
    EXPECT_EQ(stored(), QStringList({"2|6|y"}));
    EXPECT_EQ(sheet.ds.RecordCount(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("2"));
}
