/*
 * Tests TFormProtocol end to end against a temporary database that holds two modules, two coloured
 * record types and one day table with a single row. Each test gets a fresh form over a
 * JournalViewer and a ScriptedUi whose button answers are set in advance and whose shown messages
 * are recorded in m_ui.lines. The tests cover grid contents and colours, upload, the auto-refresh
 * timer, the search and tools widgets, a day table dropped while in use, and a long search that
 * asks whether to go on.
 */
#include "workstation/maintenance/widgets/tformprotocol.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/maintenance/widgets/journalgridmodel.h"

#include "testsupport/scriptedui.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/typing.h"
#include "testsupport/wait.h"

#include <QBrush>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// The tick interval handed to the form, kept short so the auto-refresh tests wait only briefly for
// a reread.
constexpr std::chrono::milliseconds kRefresh(50);

class TFormProtocolTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        ASSERT_TRUE(exec("create table modules (id int, name varchar(64), run int) default charset=cp1251"));
        ASSERT_TRUE(exec("insert into modules values (1, 'Dovrant', 0), (2, 'Касса', 1)"));
        ASSERT_TRUE(exec("create table protocol_record_types (id int, name varchar(64), color int)"));
        ASSERT_TRUE(exec("insert into protocol_record_types values (4, 'Ошибка', 255), (6, 'Фон', 16777215)"));
        ASSERT_TRUE(exec("create table protocol_20260305 (id int not null auto_increment, grinv_time timestamp not null,"
                         " grinv_mil_seconds char(4) not null default '0', moscow_time timestamp not null,"
                         " moscow_mil_seconds char(4) not null default '0', module_id int not null,"
                         " record_type int not null, content char(255) not null, primary key (id))"));
        addRow(4, "first");
        // The viewer and the form below are both built over m_connection, so the connection is set
        // up before them.
        workstation::test::pointAtPrivateDb(m_connection, db(), databaseName());
        m_viewer = std::make_unique<JournalViewer>(m_connection, databaseName(), databaseName());
        // The save hook counts its calls and inserts a row of type 3, which has no row in
        // protocol_record_types, so the upload test can check both the rebuilt view and an
        // uncoloured row.
        m_form = std::make_unique<TFormProtocol>(
            m_ui, *m_viewer,
            [this] {
                ++m_saves;
                addRow(3, "uploaded");
            },
            nullptr, kRefresh);
        m_form->show();
    }

    // A click on a day of the list, as the operator picks it.
    void clickDay(int row)
    {
        // The form rebuilds only on itemClicked, so the click goes through the viewport;
        // setCurrentRow alone would not build the view.
        QListWidget& days = *m_form->DayList();
        QTest::mouseClick(days.viewport(), Qt::LeftButton, {}, days.visualItemRect(days.item(row)).center());
    }

    void addRow(int type, const char* content)
    {
        ASSERT_TRUE(exec(QByteArray("insert into protocol_20260305 (grinv_time, moscow_time, module_id, record_type,"
                                    " content) values (now(), now(), 2, ")
                         + QByteArray::number(type) + ", '" + content + "')"));
    }

    // The grid model's row count is the view's recordCount.
    int rows() const { return m_form->Grid()->model()->rowCount(); }

    testsupport::ScriptedUi m_ui;
    DbConnection m_connection;
    std::unique_ptr<JournalViewer> m_viewer;
    std::unique_ptr<TFormProtocol> m_form;
    int m_saves = 0;
};

} // namespace

TEST_F(TFormProtocolTest, BuildsBoxesAndDaysAndDrawsInTheTypesColours)
{
    // One check box per module row, in table order, so index 1 is the second module.
    ASSERT_EQ(2u, m_form->ModuleBoxes().size());
    EXPECT_EQ(QString("Касса"), m_form->ModuleBoxes()[1]->text());
    ASSERT_EQ(1, m_form->DayList()->count());
    // fillDays marks the viewer's current day, but the constructor builds no view, so the grid is
    // still empty.
    EXPECT_EQ(0, m_form->DayList()->currentRow());
    EXPECT_EQ(0, rows()) << "no day chosen yet";
    clickDay(0);
    ASSERT_EQ(1, rows());
    const QAbstractItemModel* model = m_form->Grid()->model();
    EXPECT_EQ(QString("Тип сообщения"), model->headerData(1, Qt::Horizontal).toString());
    EXPECT_EQ(QString("Касса"), model->index(0, 0).data().toString());
    // Type 4 is stored with colour 255 and is expected to draw as QColor(255, 0, 0).
    EXPECT_EQ(QColor(255, 0, 0), model->index(0, 4).data(Qt::ForegroundRole).value<QBrush>().color());
    // Every cell carries the same background brush, expected here as white.
    EXPECT_EQ(QColor(255, 255, 255), model->index(0, 4).data(Qt::BackgroundRole).value<QBrush>().color());
}

TEST_F(TFormProtocolTest, UploadSavesTheJournalsAndBuildsTheViewAgain)
{
    clickDay(0);
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("B_Upload")));
    EXPECT_EQ(1, m_saves);
    // UploadClick calls the hook, which adds a row, and then BuildView, so the grid shows both
    // rows.
    EXPECT_EQ(2, rows());
    // The uploaded row's type has no colour row: it keeps the normal text colour.
    const QAbstractItemModel* model = m_form->Grid()->model();
    int coloured = 0;
    for (int row = 0; row < 2; ++row)
        coloured += model->index(row, 4).data(Qt::ForegroundRole).isValid() ? 1 : 0;
    EXPECT_EQ(1, coloured);
}

TEST_F(TFormProtocolTest, AutoRefreshRereadsOnEachTickUntilUnchecked)
{
    clickDay(0);
    ASSERT_EQ(1, rows());
    // The timer starts only when the check box is turned on.
    EXPECT_FALSE(m_form->RefreshTimer().isActive());
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("CB_AutoRefresh")));
    EXPECT_TRUE(m_form->RefreshTimer().isActive());
    addRow(4, "second");
    EXPECT_TRUE(testsupport::waitUntil([&] { return rows() == 2; }));
    // Each tick stops the timer and starts it again while the box stays checked.
    EXPECT_TRUE(m_form->RefreshTimer().isActive());

    // Unchecking calls SetAutoRefresh(false), which leaves the timer running.
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("CB_AutoRefresh")));
    addRow(4, "third");
    // The next tick finds the box unchecked: it stops without reading.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !m_form->RefreshTimer().isActive(); }));
    // The "third" row was never read, because the last tick returned before Refresh.
    EXPECT_EQ(2, rows());
}

TEST_F(TFormProtocolTest, SearchButtonFollowsTheTextAndToolsToggle)
{
    auto* pages = m_form->findChild<QTabWidget*>();
    ASSERT_NE(nullptr, pages);
    // The search widgets sit on this tab, so it is made current before typing into them.
    ASSERT_TRUE(testsupport::clickTab(*pages, QStringLiteral("Содержимое")));
    // The search button stays disabled while the search text is empty.
    EXPECT_FALSE(m_form->SearchButton()->isEnabled());
    testsupport::typeText(m_form->SearchText(), QStringLiteral("x"));
    EXPECT_TRUE(m_form->SearchButton()->isEnabled());
    // Each text change resets the search, so the caption goes back to JournalViewer::kFind.
    EXPECT_EQ(QString("Найти"), m_form->SearchButton()->text());
    auto* bar = m_form->findChild<QWidget*>(QStringLiteral("ToolsBar"));
    ASSERT_NE(nullptr, bar);
    QTest::mouseDClick(bar, Qt::LeftButton);
    // ToggleTools swaps the panel's fixed width between 0 and kToolsWidth.
    EXPECT_EQ(0, m_form->ToolsPanel()->width());
    QTest::mouseDClick(bar, Qt::LeftButton);
    EXPECT_EQ(250, m_form->ToolsPanel()->width());
}

// The day table dropped while it is viewed: the next tick tells why, lists the days
// anew and empties the grid; "Отобрать" over a day that is gone tells it too.
TEST_F(TFormProtocolTest, ADroppedDayIsToldAndLeavesTheList)
{
    clickDay(0);
    ASSERT_EQ(1, rows());
    // A second day table is created before the viewed one is dropped, so the relisted day list
    // still holds exactly one day.
    ASSERT_TRUE(exec("create table protocol_20260306 like protocol_20260305"));
    ASSERT_TRUE(exec("drop table protocol_20260305"));
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("CB_AutoRefresh")));
    // The failed tick relists the days without the dropped table, and the grid ends up empty.
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_form->DayList()->count() == 1 && rows() == 0; }))
        << m_form->DayList()->count() << " days, " << rows() << " rows";
    // The status label carries the viewer's LastError, which is expected to name the missing
    // table.
    EXPECT_TRUE(m_form->Status()->text().contains(QStringLiteral("protocol_20260305"))) << m_form->Status()->text().toStdString();
    ASSERT_TRUE(testsupport::press(*m_form, QStringLiteral("CB_AutoRefresh")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !m_form->RefreshTimer().isActive(); }));

    // Picked while the list still names it.
    ASSERT_TRUE(exec("drop table protocol_20260306"));
    // BuildView fails, so the form sets the status and shows exactly one warning box.
    clickDay(0);
    EXPECT_TRUE(m_form->Status()->text().contains(QStringLiteral("protocol_20260306"))) << m_form->Status()->text().toStdString();
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines.front().contains(QStringLiteral("Протокол не отобран"))) << m_ui.lines.front().toStdString();
}

// A search that has looked at its share of rows without a find asks whether to go
// on, saying how far it came: Cancel leaves the current row where it was, OK finds
// the row further on.
TEST_F(TFormProtocolTest, ALongSearchAsksWhetherToGoOn)
{
    addRow(3, "a");
    addRow(3, "needle");
    clickDay(0);
    // Rows in insert order: "first", "a", "needle".
    ASSERT_EQ(3, rows());
    // Clicking grid row 0 moves the view to recNo 1 through the selection model.
    QTest::mouseClick(m_form->Grid()->viewport(), Qt::LeftButton, {},
                      m_form->Grid()->visualRect(m_form->Grid()->model()->index(0, 0)).center());
    ASSERT_EQ(1, m_viewer->View().recNo());
    // With one row per ask, the viewer asks after every row it looks at without a match.
    m_viewer->SetSearchRowsPerAsk(1);
    testsupport::typeText(m_form->SearchText(), QStringLiteral("needle"));
    m_ui.lines.clear();
    // ScriptedUi answers the next message box with these buttons in turn.
    m_ui.buttons = {platform::MsgCancel};
    QTest::mouseClick(m_form->SearchButton(), Qt::LeftButton);
    ASSERT_EQ(1, m_ui.lines.size());
    // After one row the search has reached row 2 of 3.
    EXPECT_TRUE(m_ui.lines.front().contains(QStringLiteral("Текст не найден до строки 2 из 3. Искать дальше?")))
        << m_ui.lines.front().toStdString();
    EXPECT_EQ(1, m_viewer->View().recNo());
    EXPECT_EQ(QString("Найти"), m_form->SearchButton()->text());

    m_ui.buttons = {platform::MsgOk};
    QTest::mouseClick(m_form->SearchButton(), Qt::LeftButton);
    // OK goes on, and row 3 holds "needle".
    EXPECT_EQ(3, m_viewer->View().recNo());
    EXPECT_EQ(QString("needle"), m_viewer->View().value("content"));
    // After a find the caption becomes the viewer's "go on" caption.
    EXPECT_EQ(QString("Далее"), m_form->SearchButton()->text());
}
