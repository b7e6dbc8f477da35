// The monitor's copy-and-paste frame over the monitor's memory table: no server needed.
#include "admin/grid/tests/guievents.h"
#include "admin/grid/widgets/tcpdatasheet.h"
#include "admin/shell/monitor/memtable.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QProgressBar>
#include <QTableView>

using namespace quarim;

namespace {

// Each test gets a new three-row process list (Server, Id, Info) shown in a frame, with the first
// row current.
class TCPDataSheetTest : public testing::Test {
protected:
    TCPDataSheetTest()
    {
        m_table.Define(TInfoKind::ProcessList,
                       {{QStringLiteral("Server"), 20}, {QStringLiteral("Id"), 20}, {QStringLiteral("Info"), 250}});
        add({QStringLiteral("one"), QStringLiteral("1"), QStringLiteral("x")});
        add({QStringLiteral("two"), QStringLiteral("2"), QStringLiteral("y")});
        add({QStringLiteral("three"), QStringLiteral("3"), QStringLiteral("z")});
        m_table.SetCurrent(0);
        m_frame.resize(600, 300);
        // The frame is given the table once it is filled, and is shown so that key presses reach
        // its grid.
        m_frame.SetDataSet(&m_table);
        m_frame.show();
    }
    void add(const QStringList& values)
    {
        // AppendRow returns the new row's index, and SetValue then fills that row by field name.
        const int row = m_table.AppendRow();
        for (int i = 0; i < values.size(); ++i)
            m_table.SetValue(row, m_table.Fields()[size_t(i)].name, values[i]);
    }
    QStringList rows() const
    {
        QStringList out;
        // Each row is flattened to its values joined by '|', for example "one|1|x", so whole
        // tables can be compared as lists.
        for (int row = 0; row < m_table.RowCount(); ++row)
            out << m_table.Row(row).join(QLatin1Char('|'));
        return out;
    }
    // The frame's own keys, pressed in its grid.
    ::testing::AssertionResult press(const char* keys)
    {
        return testsupport::pressKeys(*m_frame.Grid(), QKeySequence(QString::fromLatin1(keys)));
    }
    QString copied()
    {
        // Clearing first means an empty result shows nothing was copied, not text left over from
        // before.
        QGuiApplication::clipboard()->clear();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(press("Shift+Ctrl+C"));
        return QGuiApplication::clipboard()->text();
    }

    // Not installed for the process: what is shown reaches the test only through the
    // service the window was built with.
    testsupport::ScriptedUi m_ui;
    testsupport::TempFolder m_folder;
    TMemTable m_table;
    // Declared after the table, so the frame is destroyed before the table it shows.
    TCPDataSheet m_frame{m_ui};
};

TEST_F(TCPDataSheetTest, CopyTakesEveryRowOrTheSelectedRowsAndColumnsInRecordOrder)
{
    // With nothing selected, every row is copied: a header of field names, then one line per row,
    // with values separated by tabs and each line ending in CRLF.
    EXPECT_EQ(copied(), QStringLiteral("Server\tId\tInfo\r\none\t1\tx\r\ntwo\t2\ty\r\nthree\t3\tz\r\n"));
    EXPECT_TRUE(m_frame.SelectedRows().empty()) << "the rows selected for the copy are unselected again";
    EXPECT_TRUE(m_frame.ProgressBar()->isHidden());

    // Ctrl+R marks the current record. Rows 2 and 0 are marked in that order, yet the copy lists
    // them in record order.
    for (int row : {2, 0}) {
        m_table.SetCurrent(row);
        ASSERT_TRUE(press("Ctrl+R"));
    }
    // The columns are selected as Info then Server but come out in grid order, with Server first.
    m_frame.SelectColumn(true, QStringLiteral("Info"));
    m_frame.SelectColumn(true, QStringLiteral("Server"));
    EXPECT_EQ(copied(), QStringLiteral("Server\tInfo\r\none\tx\r\nthree\tz\r\n"));
    EXPECT_EQ(m_table.Current(), 0) << "the copy goes back to the record it started on";
}

TEST_F(TCPDataSheetTest, ExportWritesCsvWhateverTheTypeAndImportAppendsItBack)
{
    // A value holding quotes, a comma and a line break checks the CSV quoting: each quote is
    // doubled and the whole value is quoted.
    m_table.SetValue(1, QStringLiteral("Info"), QStringLiteral("a \"q\", b\r\nnext"));
    const QString file = m_folder.filePath(QStringLiteral("listing.txt"));
    // The scripted file dialog answers with this path and filter index 2.
    m_ui.files.push_back({file, 2}); // "Text files"
    ASSERT_TRUE(press("Ctrl+O"));
    EXPECT_EQ(m_folder.read(QStringLiteral("listing.txt")),
              QByteArray("\"Server\",\"Id\",\"Info\"\r\n\"one\",\"1\",\"x\"\r\n\"two\",\"2\",\"a \"\"q\"\", b\r\nnext\"\r\n"
                         "\"three\",\"3\",\"z\"\r\n"));

    const QStringList before = rows();
    // After the rows are emptied, importing the file into all three selected columns must bring
    // back the same rows.
    m_table.EmptyRows();
    for (const char* name : {"Server", "Id", "Info"})
        m_frame.SelectColumn(true, QString::fromLatin1(name));
    m_ui.files.push_back({file, 2});
    // Answers Yes to the append prompt, which the last check expects to have been shown exactly
    // once.
    m_ui.buttons.push_back(platform::MsgYes);
    ASSERT_TRUE(press("Ctrl+I"));
    EXPECT_EQ(rows(), before) << "the header line is skipped and quoted values come back whole";
    EXPECT_EQ(m_ui.lines.filter(QStringLiteral("Append data into selected columns.")).size(), 1);
}

TEST_F(TCPDataSheetTest, ImportWithTheDialogCancelledChangesNothing)
{
    const QStringList before = rows();
    m_frame.SelectColumn(true, QStringLiteral("Info"));
    // An empty file name answers the open-file dialog as cancelled.
    m_ui.files.push_back(QString());
    ASSERT_TRUE(press("Ctrl+I"));
    EXPECT_EQ(rows(), before);
    // The open-file request is the only message; no append prompt follows it.
    ASSERT_EQ(m_ui.lines.size(), 1) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("open-file\t"))) << qPrintable(m_ui.lines[0]);
}

TEST_F(TCPDataSheetTest, ColumnLayoutOutlivesARebuildAndNewColumnsStart80Wide)
{
    // Column 1 is widened and column 2 hidden, and both are saved before the table is redefined
    // with a fourth column.
    m_frame.Grid()->setColumnWidth(1, 150);
    m_frame.Grid()->setColumnHidden(2, true);
    m_frame.SaveColumnProps();
    m_frame.SetDataSet(nullptr);
    m_table.Define(TInfoKind::ProcessList,
                   {{QStringLiteral("Server"), 20},
                    {QStringLiteral("Id"), 20},
                    {QStringLiteral("Info"), 250},
                    {QStringLiteral("Extra"), 20}});
    m_frame.SetDataSet(&m_table);
    EXPECT_EQ(m_frame.Grid()->columnWidth(1), 150);
    EXPECT_TRUE(m_frame.Grid()->isColumnHidden(2));
    // Id keeps its width of 150, Info stays hidden, and the new Extra column gets the default
    // width for new columns.
    EXPECT_EQ(m_frame.Grid()->columnWidth(3), ColumnMemory::kNewColumnWidth);
    EXPECT_EQ(copied(), QStringLiteral("Server\tId\tExtra\r\n")) << "a hidden column is not copied";
}

TEST_F(TCPDataSheetTest, TitleClickSelectsAColumnOnlyWithControlHeld)
{
    QHeaderView* header = m_frame.Grid()->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(1) + 5, header->height() / 2);
    // A plain click on the Id title neither sorts nor selects.
    quarim::test::click(header->viewport(), title);
    EXPECT_TRUE(m_frame.SelectedColumns().isEmpty()) << "no sorting, no selection";

    // Pressing Ctrl itself: the event reports the modifier as held after the press.
    QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(m_frame.Grid(), &control);
    // With Ctrl now reported as held, the same click selects the Id column.
    quarim::test::click(header->viewport(), title);
    EXPECT_EQ(m_frame.SelectedColumns(), QStringList{QStringLiteral("Id")});

    // Any change of the dataset's state drops the selections.
    m_table.Edit();
    m_table.Cancel();
    EXPECT_TRUE(m_frame.SelectedColumns().isEmpty());
}

} // namespace
