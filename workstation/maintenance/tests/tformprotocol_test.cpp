#include "workstation/maintenance/widgets/tformprotocol.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/maintenance/widgets/journalgridmodel.h"

#include "testsupport/scriptedui.h"
#include "testsupport/tempdatabasetest.h"

#include <QBrush>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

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
        workstation::test::pointAtPrivateDb(m_connection, db(), databaseName());
        m_viewer = std::make_unique<JournalViewer>(m_connection, databaseName(), databaseName());
        m_form = std::make_unique<TFormProtocol>(*m_viewer, [this] {
            ++m_saves;
            addRow(3, "uploaded");
        });
    }

    void addRow(int type, const char* content)
    {
        ASSERT_TRUE(exec(QByteArray("insert into protocol_20260305 (grinv_time, moscow_time, module_id, record_type,"
                                    " content) values (now(), now(), 2, ")
                         + QByteArray::number(type) + ", '" + content + "')"));
    }

    int rows() const { return m_form->Grid()->model()->rowCount(); }

    testsupport::ScopedScriptedUi m_ui;
    DbConnection m_connection;
    std::unique_ptr<JournalViewer> m_viewer;
    std::unique_ptr<TFormProtocol> m_form;
    int m_saves = 0;
};

} // namespace

TEST_F(TFormProtocolTest, BuildsBoxesAndDaysAndDrawsInTheTypesColours)
{
    ASSERT_EQ(2u, m_form->ModuleBoxes().size());
    EXPECT_EQ(QString("Касса"), m_form->ModuleBoxes()[1]->text());
    ASSERT_EQ(1, m_form->DayList()->count());
    EXPECT_EQ(0, m_form->DayList()->currentRow());
    m_form->DayList()->item(0)->setSelected(true);
    m_form->BuildView();
    ASSERT_EQ(1, rows());
    const QAbstractItemModel* model = m_form->Grid()->model();
    EXPECT_EQ(QString("Тип сообщения"), model->headerData(1, Qt::Horizontal).toString());
    EXPECT_EQ(QString("Касса"), model->index(0, 0).data().toString());
    EXPECT_EQ(QColor(255, 0, 0), model->index(0, 4).data(Qt::ForegroundRole).value<QBrush>().color());
    EXPECT_EQ(QColor(255, 255, 255), model->index(0, 4).data(Qt::BackgroundRole).value<QBrush>().color());
}

TEST_F(TFormProtocolTest, UploadSavesTheJournalsAndBuildsTheViewAgain)
{
    m_form->DayList()->item(0)->setSelected(true);
    m_form->BuildView();
    m_form->UploadClick();
    EXPECT_EQ(1, m_saves);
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
    m_form->DayList()->item(0)->setSelected(true);
    m_form->BuildView();
    EXPECT_FALSE(m_form->RefreshTimer().isActive());
    m_form->SetAutoRefresh(true);
    EXPECT_TRUE(m_form->RefreshTimer().isActive());
    addRow(4, "second");
    m_form->RefreshTimerTimer();
    EXPECT_EQ(2, rows());
    EXPECT_TRUE(m_form->RefreshTimer().isActive());
    m_form->SetAutoRefresh(false);
    m_form->RefreshTimerTimer();
    EXPECT_FALSE(m_form->RefreshTimer().isActive());
}

TEST_F(TFormProtocolTest, SearchButtonFollowsTheTextAndToolsToggle)
{
    EXPECT_FALSE(m_form->SearchButton()->isEnabled());
    m_form->SearchText()->setText("x");
    EXPECT_TRUE(m_form->SearchButton()->isEnabled());
    EXPECT_EQ(QString("Найти"), m_form->SearchButton()->text());
    m_form->ToggleTools();
    EXPECT_EQ(0, m_form->ToolsPanel()->width());
    m_form->ToggleTools();
    EXPECT_EQ(250, m_form->ToolsPanel()->width());
}
