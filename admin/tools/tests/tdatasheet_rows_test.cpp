// The grid's row, its edit state and what reaches the server are one: driven with
// clicks, keys, the pop-up editors and the navigator, then read back from the server.
#include "admin/grid/widgets/tdbnavigator.h"
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tcalform.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace quarim;
using namespace mysqlaccess;

namespace {

class DataSheetRowsTest : public mysqlaccess::test::ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        exec(QStringLiteral("create table colours (id int not null primary key, name varchar(20) not null, "
                            "made date, price decimal(10,2), f float, b bit(8), pic blob)"));
        exec(QStringLiteral("insert into colours (id, name, made, price) values (1, 'red', '2026-03-07', 1.50), "
                            "(2, 'green', null, null), (3, 'blue', null, 3.00), (4, 'white', null, null)"));
        exec(QStringLiteral("set session sql_mode = 'STRICT_ALL_TABLES'"));
        m_table
            = std::make_unique<quarim::test::TableSheet>(*m_ui, m_server, QStringLiteral("colours"), [this](TMySQLDataset& ds) {
                  ds.OnExecSQL = [this](TMySQLDatasetBase&, QString& sql, bool&) {
                      if (!sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive))
                          m_sent << sql;
                  };
              });
    }
    QTableView* grid() const { return m_table->sheet.Grid(); }
    int column(const char* name) const
    {
        for (int c = 0; c < grid()->model()->columnCount(); ++c)
            if (m_table->sheet.TableModel()->headerData(c, Qt::Horizontal).toString() == QLatin1String(name))
                return c;
        return -1;
    }
    QPoint cellCentre(int row, const char* name) const
    {
        return grid()->visualRect(grid()->model()->index(row, column(name))).center();
    }
    void clickCell(int row, const char* name) { quarim::test::click(grid()->viewport(), cellCentre(row, name)); }
    void doubleClickCell(int row, const char* name)
    {
        clickCell(row, name);
        const QPoint at = cellCentre(row, name);
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(at), QPointF(grid()->viewport()->mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid()->viewport(), &event);
    }
    // Typing on the grid opens the cell's editor with the first key.
    QWidget* typeIntoGrid(const QString& text)
    {
        quarim::test::type(grid(), text.left(1));
        QWidget* editor = QApplication::focusWidget();
        if (!editor || editor == grid())
            return nullptr;
        quarim::test::type(editor, text.mid(1));
        return editor;
    }
    void keyOn(QWidget* widget, int code, Qt::KeyboardModifiers mods = {})
    {
        quarim::test::key(widget, code, mods);
        // The view commits, and the sheet reports and reopens, on queued calls.
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
    }
    QStringList rows(const QString& sql) { return quarim::test::QueryRows(m_server, sql); }
    QString shown(int row, const char* name) const { return grid()->model()->index(row, column(name)).data().toString(); }
    QToolButton* navButton(TDBNavigator::Button button) const { return m_table->sheet.DbNav()->ButtonAt(button); }

    testsupport::ScopedScriptedUi m_ui;
    QStringList m_sent;
    std::unique_ptr<quarim::test::TableSheet> m_table;
};

} // namespace

// The pop-up memo's text belongs to the row it was opened on; the row is stored when
// the cursor leaves it, and what is typed next goes to the row the cursor is on.
TEST_F(DataSheetRowsTest, PopUpEditsLandInTheRowTheyWereTypedIn)
{
    doubleClickCell(0, "name");
    QPlainTextEdit* memo = m_table->sheet.MemField();
    ASSERT_TRUE(memo->isVisible());
    memo->selectAll();
    quarim::test::type(memo, QStringLiteral("pink"));
    keyOn(memo, Qt::Key_Escape);
    keyOn(grid(), Qt::Key_Down);
    keyOn(grid(), Qt::Key_Down);
    ASSERT_EQ(grid()->currentIndex().row(), 2);
    QWidget* editor = typeIntoGrid(QStringLiteral("black"));
    ASSERT_NE(editor, nullptr);
    keyOn(editor, Qt::Key_Return);
    EXPECT_EQ(rows(QStringLiteral("select id, name from colours order by id")),
              QStringList({"1|pink", "2|green", "3|black", "4|white"}));

    // The calendar alike: a day picked on row 1, two rows down, a date typed there.
    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TCalForm*>(window); form && form->isVisible()) {
                quarim::test::key(form, Qt::Key_Down);
                quarim::test::key(form, Qt::Key_Return);
            }
    });
    doubleClickCell(0, "made");
    QApplication::setActiveWindow(&m_table->sheet); // what the window manager does once the calendar is gone
    keyOn(grid(), Qt::Key_Down);
    keyOn(grid(), Qt::Key_Down);
    editor = typeIntoGrid(QStringLiteral("2024-02-29"));
    ASSERT_NE(editor, nullptr);
    keyOn(editor, Qt::Key_Return);
    EXPECT_EQ(rows(QStringLiteral("select id, made from colours order by id")),
              QStringList({"1|2026-03-14", "2|NULL", "3|2024-02-29", "4|NULL"}));
    EXPECT_TRUE(m_ui->lines.isEmpty()) << qPrintable(m_ui->lines.join(u'\n'));
}

// After a delete, "+" shows a blank row with the cursor and the keys on it; Tab goes
// to the next column and the row is stored once, as a whole, when Enter leaves it. A
// new row left untouched is dropped.
TEST_F(DataSheetRowsTest, TabMovesAlongANewRowThatIsStoredOnce)
{
    clickCell(2, "name");
    m_ui->buttons.push_back(platform::MsgYes);
    quarim::test::click(navButton(TDBNavigator::nbDelete));
    ASSERT_EQ(grid()->model()->rowCount(), 3);
    m_ui->lines.clear();                   // the delete's question
    m_table->sheet.LimitNav()->setFocus(); // where the keys may have been before
    quarim::test::click(navButton(TDBNavigator::nbInsert));
    ASSERT_EQ(grid()->model()->rowCount(), 4);
    const int fresh = grid()->currentIndex().row();
    EXPECT_EQ(m_table->sheet.TableModel()->InsertRow(), fresh);
    EXPECT_EQ(shown(fresh, "name"), QString());
    EXPECT_TRUE(grid()->hasFocus());
    EXPECT_EQ(m_table->sheet.RecordsLabel()->text(), QStringLiteral("New Record"));

    clickCell(fresh, "id");
    QWidget* editor = typeIntoGrid(QStringLiteral("9"));
    ASSERT_NE(editor, nullptr);
    keyOn(editor, Qt::Key_Tab);
    EXPECT_TRUE(m_sent.filter(QStringLiteral("insert"), Qt::CaseInsensitive).isEmpty()) << qPrintable(m_sent.join(u'\n'));
    EXPECT_EQ(grid()->currentIndex(), grid()->model()->index(fresh, column("name")));
    editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid());
    quarim::test::type(editor, QStringLiteral("violet"));
    keyOn(editor, Qt::Key_Return);
    EXPECT_EQ(m_sent.filter(QStringLiteral("insert"), Qt::CaseInsensitive).size(), 1) << qPrintable(m_sent.join(u'\n'));
    EXPECT_EQ(rows(QStringLiteral("select id, name from colours order by id")),
              QStringList({"1|red", "2|green", "4|white", "9|violet"}));

    // Untouched, tabbed through and left: nothing stored, the blank row gone.
    quarim::test::click(navButton(TDBNavigator::nbInsert));
    const int blank = grid()->currentIndex().row();
    keyOn(grid(), Qt::Key_Tab);
    keyOn(grid(), Qt::Key_Down);
    EXPECT_EQ(grid()->model()->rowCount(), 4);
    EXPECT_EQ(m_table->ds.State(), dsBrowse);
    EXPECT_EQ(grid()->currentIndex().row(), blank); // the row below, moved up into its place
    EXPECT_EQ(m_sent.filter(QStringLiteral("insert"), Qt::CaseInsensitive).size(), 1);

    // Typed into, then Esc twice: the open cell, then the whole new row, dropped.
    quarim::test::click(navButton(TDBNavigator::nbInsert));
    clickCell(grid()->currentIndex().row(), "id");
    QWidget* typed = typeIntoGrid(QStringLiteral("10"));
    ASSERT_NE(typed, nullptr);
    keyOn(typed, Qt::Key_Tab);
    keyOn(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(m_table->ds.State(), dsInsert);
    keyOn(grid(), Qt::Key_Escape);
    EXPECT_EQ(m_table->ds.State(), dsBrowse);
    EXPECT_EQ(grid()->model()->rowCount(), 4);
    EXPECT_EQ(m_sent.filter(QStringLiteral("insert"), Qt::CaseInsensitive).size(), 1);
    EXPECT_TRUE(m_ui->lines.isEmpty()) << qPrintable(m_ui->lines.join(u'\n'));
}

// An emptied entry in a nullable column that holds no text stores NULL; a text
// column keeps the empty text.
TEST_F(DataSheetRowsTest, EmptyingANullableCellStoresNull)
{
    exec(QStringLiteral("update colours set f = 2.5, b = b'1' where id = 1"));
    m_table->ds.Close();
    m_table->ds.Open();
    for (const char* name : {"price", "made", "f", "b", "name"}) {
        clickCell(0, name);
        keyOn(grid(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid()) << name;
        keyOn(editor, Qt::Key_A, Qt::ControlModifier);
        keyOn(editor, Qt::Key_Backspace);
        keyOn(editor, Qt::Key_Return);
    }
    EXPECT_EQ(rows(QStringLiteral("select price, made, f, b, name from colours where id = 1")),
              QStringList({"NULL|NULL|NULL|NULL|"}));
    EXPECT_TRUE(m_ui->lines.isEmpty()) << qPrintable(m_ui->lines.join(u'\n'));
}

// A value the server or the field refuses leaves its cell open with the typed text:
// corrected and entered, it is stored.
TEST_F(DataSheetRowsTest, ARefusedValueStaysOpenForCorrection)
{
    const struct {
        const char* name;
        const char* typed;
        const char* corrected;
        const char* stored;
    } cases[] = {
        {"made", "2025-02-30", "2025-02-28", "2025-02-28"}, // refused by the server (1292)
        {"price", "abc", "12.5", "12.50"},                  // by the field, before the server
        {"id", "2", "7", "7"},                              // a duplicate key
    };
    // The box comes before the editor opens again: one opened under it would lose
    // its focus to the box. A real box runs the queued work meanwhile.
    bool editorUnderBox = false;
    m_ui->whileBoxShown = [&](const QString&) {
        QEventLoop box;
        QTimer::singleShot(20, &box, &QEventLoop::quit);
        box.exec();
        for (const QLineEdit* editor : grid()->viewport()->findChildren<QLineEdit*>())
            editorUnderBox = editorUnderBox || editor->isVisible();
    };
    for (const auto& c : cases) {
        m_ui->lines.clear();
        clickCell(3, c.name);
        QWidget* editor = typeIntoGrid(QString::fromLatin1(c.typed));
        ASSERT_NE(editor, nullptr) << c.name;
        keyOn(editor, Qt::Key_Return);
        ASSERT_EQ(m_ui->lines.size(), 1) << c.name;
        EXPECT_TRUE(m_ui->lines[0].startsWith(QLatin1String("error"))) << qPrintable(m_ui->lines[0]);
        editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid()) << c.name;
        EXPECT_EQ(grid()->currentIndex(), grid()->model()->index(3, column(c.name)));
        EXPECT_EQ(editor->property("text").toString(), QString::fromLatin1(c.typed)) << c.name;
        keyOn(editor, Qt::Key_A, Qt::ControlModifier);
        quarim::test::type(editor, QString::fromLatin1(c.corrected));
        keyOn(editor, Qt::Key_Return);
        EXPECT_EQ(m_ui->lines.size(), 1) << qPrintable(m_ui->lines.join(u'\n'));
    }
    EXPECT_EQ(rows(QStringLiteral("select id, made, price from colours where name = 'white'")),
              QStringList({"7|2025-02-28|12.50"}));
    EXPECT_FALSE(editorUnderBox);

    // Moving off a row that cannot be stored keeps the cursor on it.
    clickCell(0, "id");
    QWidget* editor = typeIntoGrid(QStringLiteral("3"));
    ASSERT_NE(editor, nullptr);
    keyOn(editor, Qt::Key_Down);
    EXPECT_EQ(grid()->currentIndex().row(), 0);
    EXPECT_EQ(m_table->ds.State(), dsEdit);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from colours where id = 1")), QStringList({"1"}));
}

// A FLOAT shows, edits and finds its row (a table without a key compares every
// column) with the shortest text of its value, not the server's six digits. Bytes
// show as a marker or in hex, never as characters.
TEST_F(DataSheetRowsTest, FloatsKeepTheirValueAndBytesShowAsHex)
{
    exec(QStringLiteral("create table nokey (f float, g float(10,2), b bit(8), v varbinary(8), pic blob)"));
    exec(QStringLiteral("insert into nokey values (16777216, 1.5, b'10101010', 0x00ff0a, 0x89504e470d0a), "
                        "(0.1, null, null, '', ''), (3.4028234663852886e38, 2.5, null, 0x6d, null)"));
    m_table->ds.Close();
    m_table->ds.SetTableName(QStringLiteral("nokey"));
    m_table->sheet.SetupFields();
    EXPECT_EQ(shown(0, "f"), QStringLiteral("16777216"));
    EXPECT_EQ(shown(1, "f"), QStringLiteral("0.1"));
    EXPECT_EQ(shown(0, "g"), QStringLiteral("1.50")); // with its decimals the server's text is exact
    EXPECT_EQ(shown(0, "b"), QStringLiteral("0xaa"));
    EXPECT_EQ(shown(0, "v"), QStringLiteral("0x00ff0a"));
    EXPECT_EQ(shown(1, "v"), QStringLiteral("0x"));
    EXPECT_EQ(shown(0, "pic"), QStringLiteral("(BLOB)"));
    EXPECT_EQ(shown(1, "pic"), QStringLiteral("(blob)"));

    clickCell(1, "v");
    QWidget* editor = typeIntoGrid(QStringLiteral("0x4142"));
    ASSERT_NE(editor, nullptr);
    keyOn(editor, Qt::Key_Tab);
    clickCell(1, "f");
    editor = typeIntoGrid(QStringLiteral("0.3"));
    ASSERT_NE(editor, nullptr);
    keyOn(editor, Qt::Key_Return);
    EXPECT_EQ(rows(QStringLiteral("select f = cast(0.3 as float), hex(v) from nokey where g is null")), QStringList({"1|4142"}));
    EXPECT_EQ(shown(1, "f"), QStringLiteral("0.3"));

    // The largest FLOAT shows as a text the server takes back (its float text,
    // 3.4028235e+38, reads above the range), typed back and found as the row's key.
    EXPECT_EQ(shown(2, "f"), QStringLiteral("3.4028234663852886e+38"));
    clickCell(2, "f");
    editor = typeIntoGrid(shown(2, "f"));
    ASSERT_NE(editor, nullptr);
    keyOn(editor, Qt::Key_Tab);
    clickCell(2, "v");
    editor = typeIntoGrid(QStringLiteral("0x4d"));
    ASSERT_NE(editor, nullptr);
    keyOn(editor, Qt::Key_Return);
    EXPECT_EQ(rows(QStringLiteral("select f = 3.4028234663852886e38, hex(v) from nokey where g = 2.5")), QStringList({"1|4D"}));
    EXPECT_TRUE(m_ui->lines.isEmpty()) << qPrintable(m_ui->lines.join(u'\n'));
}

// With a date format chosen, the grid shows dates in it and still edits the
// server's text.
TEST_F(DataSheetRowsTest, DatesFollowTheChosenFormat)
{
    exec(QStringLiteral("update colours set made = '0000-00-00' where id = 3"));
    m_table->ds.Close();
    m_table->sheet.Core().DateFormat = QStringLiteral("dd/mm/yyyy");
    m_table->sheet.Core().Moments.DateSeparator = QLatin1Char('.');
    m_table->sheet.SetupFields();
    EXPECT_EQ(shown(0, "made"), QStringLiteral("07.03.2026"));
    EXPECT_EQ(grid()->model()->index(0, column("made")).data(Qt::EditRole).toString(), QStringLiteral("2026-03-07"));
    EXPECT_EQ(shown(1, "made"), QString());
    EXPECT_EQ(shown(2, "made"), QStringLiteral("0000-00-00")); // no day to format
}

// Another order or page reads the rows again: the row being edited is stored first.
TEST_F(DataSheetRowsTest, ResortingStoresTheRowBeingEdited)
{
    clickCell(1, "name");
    QWidget* editor = typeIntoGrid(QStringLiteral("olive"));
    ASSERT_NE(editor, nullptr);
    keyOn(editor, Qt::Key_Tab); // in the record, not stored yet
    EXPECT_TRUE(m_sent.isEmpty());
    QHeaderView* titles = grid()->horizontalHeader();
    quarim::test::click(titles->viewport(), QPoint(titles->sectionViewportPosition(column("name")) + 5, titles->height() / 2));
    EXPECT_EQ(rows(QStringLiteral("select name from colours where id = 2")), QStringList({"olive"}));
    EXPECT_EQ(m_table->ds.State(), dsBrowse);
    EXPECT_TRUE(m_table->ds.LastSQL().contains(QLatin1String("ORDER BY"))) << qPrintable(m_table->ds.LastSQL());
}
