/*
 * Checks the payment-type list window against a table of three types whose significance runs 3, 2,
 * 1 by code. Each window gets a dialog runner that records the editor's title and rejects it, so
 * opening a type shows which mode and row the editor got without running it. The tests cover
 * view-only buttons outside administrator mode, reordering by significance, local sorting by a
 * column title, delete confirmation through queued answers, a server that refuses moves, and the
 * row remembered between openings.
 */
#include "workstation/config/paytypes/widgets/tview_paytypes_f.h"

#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"
#include "workstation/config/paytypes/tests/paytypefixture.h"
#include "workstation/config/paytypes/widgets/querygrid.h"
#include "workstation/config/paytypes/widgets/tcfgptype_f.h"
#include "workstation/core/settings/adminmode.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace workstation;

namespace {

// Accepts any password, so switching administrator mode on needs no input.
struct ListYesPrompt : AdminPasswordPrompt {
    bool enterPassword(const QString&) override { return true; }
};

class PaytypeListWindowTest : public test::PaytypeDbTest {
protected:
    void SetUp() override
    {
        test::PaytypeDbTest::SetUp();
        if (IsSkipped())
            return;
        // Type 1 has the highest significance and comes first; its receive, phone length, check
        // type and vendor give the filled cells checked in the first test.
        run(QStringLiteral("insert into paytypes (code, name, significance, receive, refund, phone_length, check_type, "
                           "vendor_code) values (1, 'Б', 3, 1, 2, 10, 1, 1), (2, 'А', 2, 0, 1, 0, 0, NULL), "
                           "(3, 'В', 1, 0, 0, 0, 0, NULL)"));
    }

    // Replaces any earlier window; its runner records each dialog's title and rejects the dialog,
    // so no editor actually runs.
    Tview_paytypes_f* window()
    {
        m_window = std::make_unique<Tview_paytypes_f>(
            m_forms, nullptr, PaytypeListServices{m_connection, m_journal, m_admin, nullptr, [this](QDialog& dialog) {
                                                      m_opened << dialog.windowTitle();
                                                      return int(QDialog::Rejected);
                                                  }});
        return m_window.get();
    }
    // Reads the shown text of a grid cell from the current window's model.
    QString cell(int row, int column) const
    {
        const QAbstractItemModel* model = m_window->Grid()->model();
        return model->data(model->index(row, column)).toString();
    }

    testsupport::ScopedScriptedUi m_ui;
    FormServices m_forms{*m_ui};
    AdminMode m_admin;
    QStringList m_opened;
    std::unique_ptr<Tview_paytypes_f> m_window;
};

TEST_F(PaytypeListWindowTest, OutsideAdministratorModeOnlyViewsButStillReorders)
{
    Tview_paytypes_f* form = window();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Типы платежей"));
    EXPECT_EQ(testsupport::checkWindow(*form, QStringLiteral("dovrant-paytype-list")), QStringList{});
    EXPECT_FALSE(form->AddButton()->isEnabled());
    EXPECT_FALSE(form->DeleteButton()->isEnabled());
    EXPECT_EQ(form->EditButton()->text(), QStringLiteral("Просмотр"));
    const QAbstractItemModel* model = form->Grid()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->headerData(9, Qt::Horizontal).toString(), QStringLiteral("ВТ"));
    // Row 0 is type 1, the one with the highest significance.
    EXPECT_EQ(QStringList({cell(0, 0), cell(0, 2), cell(0, 4), cell(0, 5), cell(0, 9), cell(0, 10), cell(0, 13)}),
              (QStringList{"1", "V", "Кассовый чек", "10", "V", "", "ОАО \"Сибирская связь\""}));

    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("Button2")));
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("Просмотр: №1  'Б'")});

    // Record 3 is type 3, the one with the lowest significance.
    form->List().Main().setRecNo(3);
    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("Button4"))); // MAX
    // Moving type 3 to the top gives the order 3, 1, 2, and the cursor follows it to row 0.
    EXPECT_EQ(column(QStringLiteral("select code from paytypes order by significance desc")), (QStringList{"3", "1", "2"}));
    EXPECT_EQ(form->Grid()->currentIndex().row(), 0);

    // Switching administrator mode on: the buttons follow.
    ListYesPrompt yes;
    m_admin.Switch(*m_ui, yes, nullptr);
    // The window picks up the new mode only when FormActivate runs.
    form->FormActivate();
    EXPECT_TRUE(form->AddButton()->isEnabled());
    EXPECT_EQ(form->EditButton()->text(), QStringLiteral("Править"));
    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("Button2")));
    // The cursor is still on type 3, and the title has no view prefix in edit mode.
    EXPECT_EQ(m_opened.last(), QStringLiteral("№3  'В'"));
}

TEST_F(PaytypeListWindowTest, TitleClickSortsLocallyAndTheCursorStaysOnItsType)
{
    Tview_paytypes_f* form = window();
    testsupport::clickColumnTitle(*form->Grid()->horizontalHeader(), 1); // by name
    // Sorting happens in the grid only; the rows come back in name order.
    EXPECT_EQ(QStringList({cell(0, 1), cell(1, 1), cell(2, 1)}), (QStringList{"А", "Б", "В"}));
    form->Grid()->setCurrentIndex(form->Grid()->model()->index(0, 0));
    // Row 0 of the sorted grid is type 2, and the list cursor follows it.
    EXPECT_EQ(form->List().Main().value(QStringLiteral("code")), QStringLiteral("2"));

    ListYesPrompt yes;
    m_admin.Switch(*m_ui, yes, nullptr);
    form->FormActivate(); // as the switch of the mode tells the open window
    m_ui->lines.clear();
    // Queued as the answer to the confirmation box the delete asks.
    m_ui->buttons.push_back(platform::MsgOk);
    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("Button3")));
    EXPECT_EQ(m_ui->lines, QStringList{QStringLiteral("message\tУдалить запись ?\tКод № 2   Наимен= 'А'")});
    EXPECT_EQ(column(QStringLiteral("select code from paytypes order by code")), (QStringList{"1", "3"}));
}

// The server refuses the move: the operator is told why, and the order stays.
TEST_F(PaytypeListWindowTest, AMoveTheServerRefusesIsToldAndLeavesTheOrder)
{
    Tview_paytypes_f* form = window();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QTableView* grid = form->Grid();
    const QModelIndex second = grid->model()->index(1, 0);
    // Selects type 2, the middle row, so every move button has somewhere to go.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(second).center());
    ASSERT_EQ(form->List().Main().value(QStringLiteral("code")), QStringLiteral("2"));

    // The trigger fails every update on paytypes with its own message.
    run(QStringLiteral("create trigger paytypes_locked before update on paytypes for each row "
                       "signal sqlstate '45000' set message_text = 'paytypes are locked'"));
    // The deleter drops the trigger when the test ends, even if an ASSERT returns early.
    const std::shared_ptr<void> dropTrigger(nullptr,
                                            [this](void*) { run(QStringLiteral("drop trigger if exists paytypes_locked")); });
    m_ui->lines.clear();
    for (const char* button : {"BPayTypeUp", "BPayTypeDown", "Button4", "Button5"}) {
        SCOPED_TRACE(button);
        m_ui->lines.clear();
        QTest::mouseClick(form->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
        ASSERT_EQ(m_ui->lines.size(), 1);
        EXPECT_TRUE(m_ui->lines[0].startsWith(
            QStringLiteral("error\tОшибка\tПорядок типов платежей не изменен:\\nОшибка 'paytypes are locked'")))
            << m_ui->lines[0].toStdString();
        // Significance is unchanged after each refused move.
        EXPECT_EQ(column(QStringLiteral("select concat(code, ':', significance) from paytypes order by code")),
                  (QStringList{"1:3", "2:2", "3:1"}));
    }
}

TEST_F(PaytypeListWindowTest, OpenedAgainTheListComesBackToTheRowItWasLeftAt)
{
    // Shared by both windows opened below, so the second can start where the first was left.
    auto remembered = std::make_shared<PaytypesRememberedRow>();
    auto open = [&] {
        return std::make_unique<Tview_paytypes_f>(m_forms, nullptr,
                                                  PaytypeListServices{m_connection, m_journal, m_admin, nullptr,
                                                                      [](QDialog&) { return int(QDialog::Rejected); },
                                                                      remembered});
    };
    {
        auto first = open();
        first->Grid()->setCurrentIndex(first->Grid()->model()->index(2, 0));
    }
    // The new window opens on row 2, where the destroyed one was left.
    EXPECT_EQ(open()->Grid()->currentIndex().row(), 2);
    // A list that keeps a row of its own starts at the first one.
    EXPECT_EQ(window()->Grid()->currentIndex().row(), 0);
}

} // namespace
