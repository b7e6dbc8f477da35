// A table without a key edited through the data sheet as a user does it (typing in
// a cell, the navigator's delete, a paste and an import over a selected row, a file
// loaded in the BLOB window): exactly the row shown changes, read back as hex() and
// md5() of every row.
#include "admin/grid/widgets/tdbnavigator.h"
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmblob.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/files.h"
#include "testsupport/qtprinters.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QTableView>
#include <QToolButton>

using namespace quarim;
using namespace mysqlaccess;

namespace {

class KeylessSheetTest : public mysqlaccess::test::ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        // The rows: under a _ci, PAD SPACE collation all three are alike.
        exec(QStringLiteral("create table nokey (name varchar(20) collate utf8mb4_general_ci, v int)"));
        exec(QStringLiteral("insert into nokey values ('ABC', 1), ('abc', 1), ('abc ', 1)"));
    }
    QStringList hexRows(const QString& columns = QStringLiteral("hex(name), v"))
    {
        return quarim::test::QueryRows(m_server, QStringLiteral("select %1 from nokey").arg(columns));
    }
    static int column(quarim::test::TableSheet& table, const char* name)
    {
        for (int c = 0; c < table.sheet.Grid()->model()->columnCount(); ++c)
            if (table.sheet.TableModel()->headerData(c, Qt::Horizontal).toString() == QLatin1String(name))
                return c;
        return -1;
    }
    static void clickCell(quarim::test::TableSheet& table, int row, int col)
    {
        QTableView* grid = table.sheet.Grid();
        quarim::test::click(grid->viewport(), grid->visualRect(grid->model()->index(row, col)).center());
    }

    testsupport::ScriptedUi m_ui;
    testsupport::TempFolder m_folder;
};

TEST_F(KeylessSheetTest, TypingDeletingPastingAndImportingReachTheRowShown)
{
    quarim::test::TableSheet table(m_ui, m_server, QStringLiteral("nokey"));
    QTableView* grid = table.sheet.Grid();

    // The third row's v typed over: the server's 'abc ' = 'ABC' must not take it.
    clickCell(table, 2, column(table, "v"));
    quarim::test::type(grid, QStringLiteral("7"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid) << "typing opened no editor";
    quarim::test::key(editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(table.sheet.TableModel()->LeaveRecord()) << qPrintable(m_ui.lines.join(u'\n'));
    EXPECT_EQ(hexRows(), QStringList({"414243|1", "616263|1", "61626320|7"}));

    // The second row pasted over, then imported over, with its row selected.
    clickCell(table, 1, column(table, "v"));
    table.keys(Qt::Key_R, Qt::ControlModifier);
    QApplication::clipboard()->setText(QStringLiteral("v\r\n8\r\n"));
    m_ui.buttons.push_back(platform::MsgYes);
    table.keys(Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(hexRows(), QStringList({"414243|1", "616263|8", "61626320|7"})) << qPrintable(m_ui.lines.join(u'\n'));
    ASSERT_TRUE(m_folder.write(QStringLiteral("v.csv"), "\"v\"\r\n\"9\"\r\n"));
    clickCell(table, 1, column(table, "v"));
    table.keys(Qt::Key_R, Qt::ControlModifier);
    m_ui.buttons.push_back(platform::MsgYes);
    m_ui.files.push_back({m_folder.filePath(QStringLiteral("v.csv")), 1});
    table.keys(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(hexRows(), QStringList({"414243|1", "616263|9", "61626320|7"})) << qPrintable(m_ui.lines.join(u'\n'));

    // The second row deleted with the navigator's button.
    clickCell(table, 1, column(table, "name"));
    QToolButton* deleteButton = nullptr;
    for (QToolButton* button : table.sheet.DbNav()->findChildren<QToolButton*>())
        if (button->toolTip() == QLatin1String("Delete record"))
            deleteButton = button;
    ASSERT_NE(deleteButton, nullptr);
    m_ui.buttons.push_back(platform::MsgYes);
    quarim::test::click(deleteButton);
    EXPECT_EQ(hexRows(), QStringList({"414243|1", "61626320|7"})) << qPrintable(m_ui.lines.join(u'\n'));
    for (const QString& line : std::as_const(m_ui.lines))
        EXPECT_FALSE(line.startsWith(QLatin1String("error"))) << qPrintable(line);
}

// A file of more than half the server's packet limit (64 MB under the tests'
// server) loads through the BLOB window into the row shown, and another replaces
// it, the row found by the first file's bytes.
TEST_F(KeylessSheetTest, AFileOfFortyMegabytesLoadsThroughTheBlobWindow)
{
    exec(QStringLiteral("alter table nokey add body longblob"));
    const qint64 limit = quarim::test::QueryRows(m_server, QStringLiteral("select @@max_allowed_packet")).value(0).toLongLong();
    constexpr qsizetype kFileBytes = qsizetype(40) << 20;
    ASSERT_GT(limit, kFileBytes);
    ASSERT_LT(limit, 2 * kFileBytes) << "the file must not fit the limit as hex";
    quarim::test::TableSheet table(m_ui, m_server, QStringLiteral("nokey"));
    for (const char seed : {'a', 'b'}) {
        QByteArray bytes(kFileBytes, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + i / 4093 + seed);
        ASSERT_TRUE(m_folder.write(QStringLiteral("file.bin"), bytes));
        clickCell(table, 1, column(table, "body"));
        table.keys(Qt::Key_Return, Qt::ShiftModifier);
        TfrmBlob* window = table.sheet.FindBlobWindow(QStringLiteral("body"));
        ASSERT_NE(window, nullptr);
        m_ui.files.push_back(m_folder.filePath(QStringLiteral("file.bin")));
        ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("acLoadFromFile")));
        ASSERT_TRUE(table.sheet.TableModel()->LeaveRecord()) << qPrintable(m_ui.lines.join(u'\n'));
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        EXPECT_EQ(hexRows(QStringLiteral("hex(name), v, ifnull(md5(body), 'NULL')")),
                  QStringList({"414243|1|NULL", "616263|1|" + md5, "61626320|1|NULL"}))
            << seed << qPrintable(m_ui.lines.join(u'\n'));
        delete window;
    }
}

} // namespace
