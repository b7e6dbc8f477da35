/*
 * Drives the dictionaries editor form against the demo database and checks what each page shows,
 * accepts, refuses and writes back. Before each test the fixture copies five reference tables into
 * kept_ copies, and afterwards it restores them, so tests may save rows freely. Each test opens a
 * form through open(), which wires the file stencil page to m_stencil through a getter and a
 * setter. Tests change cells either straight through a page's model (edit) or by real mouse and
 * key events on its grid (typeInto). Results are read back through column() or with SQL against
 * the tables.
 */
#include "workstation/telegrams/widgets/tdictioneriesform.h"

#include "workstation/telegrams/tests/tlgexchangefixture.h"

#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace workstation::test {
namespace {

using Page = TDictioneriesForm::Page;
// Reference tables that tests write to: SetUp copies each one to kept_<name> and TearDown copies
// it back, so this list must name every table a test saves into.
const char* const kKeptTables[] = {"tarif", "mtarif", "hub_ind", "town_ind", "prds_ind"};

// The editor over the demo reference tables, which each test gets back as it found them.
class TDictioneriesFormTest : public TlgExchangeTest {
protected:
    // Form services built on the recording UI, whose lines and buttons let a test read the
    // messages shown and script the answers to questions.
    FormServices m_forms{*m_ui};

    void SetUp() override
    {
        TlgExchangeTest::SetUp();
        // When the test is skipped, no copies are made.
        if (IsSkipped())
            return;
        // CREATE OR REPLACE lets a kept_ copy left by an interrupted run be overwritten instead of
        // failing the setup.
        for (const char* table : kKeptTables)
            ASSERT_TRUE(s_db->exec(
                QStringLiteral("CREATE OR REPLACE TABLE kept_%1 AS SELECT * FROM %1").arg(QLatin1String(table)).toUtf8(),
                "tlgdb"));
    }
    void TearDown() override
    {
        // Without a connection SetUp made no copies, so there is nothing to restore.
        if (!s_db)
            return;
        for (const char* table : kKeptTables) {
            const QString t = QLatin1String(table);
            // Restore in this order: empty the live table, refill it from the copy, then drop the
            // copy. The insert keeps the original ids, so later tests see the rows the demo data
            // started with.
            s_db->exec(QStringLiteral("DELETE FROM %1").arg(t).toUtf8(), "tlgdb");
            s_db->exec(QStringLiteral("INSERT INTO %1 SELECT * FROM kept_%1").arg(t).toUtf8(), "tlgdb");
            s_db->exec(QStringLiteral("DROP TABLE kept_%1").arg(t).toUtf8(), "tlgdb");
        }
    }

    std::unique_ptr<TDictioneriesForm> open(bool admin)
    {
        // The admin flag decides whether the pages are editable. The stencil is read from and
        // saved to m_stencil, so a test can check what the stencil page stored.
        DictionariesServices s{m_tlg, admin, [this] { return m_stencil; }, [this](const QString& t) { m_stencil = t; }, {}};
        return std::make_unique<TDictioneriesForm>(m_forms, std::move(s), nullptr);
    }

    static void edit(TDictioneriesForm& form, Page page, int row, int column, const QString& text)
    {
        // Writes through the model without the grid, so no editor, refusal message or focus is
        // involved. setData must accept the text, or the test stops.
        CachedTableModel* model = form.Model(page);
        ASSERT_TRUE(model->setData(model->index(row, column), text));
    }

    // Types into a cell as the administrator does: a double click, the text, Enter.
    static void typeInto(TDictioneriesForm& form, Page page, int row, int column, const QString& text)
    {
        QTableView* grid = form.Grid(page);
        const QModelIndex cell = grid->model()->index(row, column);
        grid->scrollTo(cell);
        // The single click makes the cell current and the double click opens its line editor. That
        // editor then has focus and is found through QApplication::focusWidget.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(nullptr, editor) << "no cell editor";
        // Selecting everything first makes the typed text replace the cell's content instead of
        // being added to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The grid commits through a queued call, and a refusal is told queued after it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Reads one column's display text for every model row, in the model's current order, so
    // sorting can be checked by comparing lists.
    static QStringList column(TDictioneriesForm& form, Page page, int column)
    {
        QStringList values;
        CachedTableModel* model = form.Model(page);
        for (int r = 0; r < model->rowCount(); ++r)
            values << model->data(model->index(r, column)).toString();
        return values;
    }

    // Stencil text held by the test: the form reads its starting stencil from here and the stencil
    // page saves into it.
    QString m_stencil = QStringLiteral("%headline");
};

TEST_F(TDictioneriesFormTest, TariffCellsStoreKopecksInTheChosenColumns)
{
    auto form = open(true);
    EXPECT_EQ(QStringLiteral("Словари"), form->windowTitle());
    // Eight pages, the last being the telegram file stencil; the form opens on the first.
    ASSERT_EQ(8, form->PageControl()->count());
    EXPECT_EQ(QStringLiteral("Файл телеграммы"), form->PageControl()->tabText(7));
    EXPECT_EQ(0, form->PageControl()->currentIndex());
    // checkWindow lists the widgets whose contents are clipped; an empty list means every label
    // and control fits.
    const QStringList clipped = testsupport::checkWindow(*form, QStringLiteral("tdictioneriesform"));
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
    form->PageControl()->setCurrentIndex(0);
    // Three client kinds in the tariff page's client box. Picking the second client and the third
    // region decides which tariff columns the grid shows.
    EXPECT_EQ(3, form->ClientBox()->count());
    form->ClientBox()->setCurrentIndex(1); // Организации
    form->RegionBox()->setCurrentIndex(2); // Центр
    // Changing these boxes loads rows but leaves nothing unsaved, so Save stays off.
    EXPECT_FALSE(form->SaveButton(Page::Tariffs)->isEnabled());
    // Cells show amounts with two decimals, here "2.52" in the first row's column 1.
    EXPECT_EQ(QStringLiteral("2.52"), form->Model(Page::Tariffs)->data(form->Model(Page::Tariffs)->index(0, 1)).toString());
    // Real typing needs a shown, active window whose widgets can take focus.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The one rule of every amount: ',' or '.', two decimals at most; a text it
    // refuses leaves the cell as it was and says why, never stores 0.
    typeInto(*form, Page::Tariffs, 0, 1, QStringLiteral("12,5"));
    // "12,5" is saved below as 1250 kopecks and "12.3" as 1230; the cell then reads "12.30".
    typeInto(*form, Page::Tariffs, 0, 2, QStringLiteral("12.3"));
    // Refused texts: three decimals, letters, an exponent and a minus sign. Each must leave
    // "12.30" in the cell and put exactly one message containing "Срочная: " on the UI.
    for (const char* refused : {"12.345", "abc", "1e5", "-3"}) {
        m_ui->lines.clear();
        typeInto(*form, Page::Tariffs, 0, 2, QString::fromLatin1(refused));
        EXPECT_EQ(QStringLiteral("12.30"), form->Model(Page::Tariffs)->data(form->Model(Page::Tariffs)->index(0, 2)).toString())
            << refused;
        EXPECT_EQ(1, m_ui->lines.size()) << refused;
        EXPECT_TRUE(m_ui->lines.join('\n').contains(QStringLiteral("Срочная: "))) << m_ui->lines.join('\n').toStdString();
    }
    m_ui->lines.clear();
    EXPECT_TRUE(form->SaveButton(Page::Tariffs)->isEnabled());
    // Saving clears the pending rows and turns Save off. Row id 1 then holds the typed amounts in
    // V231 and V232, while V233 and V111, not typed into, read 126 and 150.
    ASSERT_TRUE(testsupport::press(*form, form->SaveButton(Page::Tariffs)->objectName()));
    EXPECT_FALSE(form->SaveButton(Page::Tariffs)->isEnabled());
    EXPECT_EQ(QStringLiteral("1250 1230 126 150"),
              value(QStringLiteral("select concat_ws(' ', V231, V232, V233, V111) from tarif "
                                   "where id = 1")));

    // A new component takes the next id: the table counts none itself.
    ASSERT_TRUE(testsupport::press(*form, form->AddButton(Page::Tariffs)->objectName()));
    // The added row lands at index 6, after the six existing rows. Its name mixes quotes, a
    // semicolon and a backslash, so the saved text shows the insert keeps such characters.
    edit(*form, Page::Tariffs, 6, 0, QStringLiteral("Доставка 'на дом'; \\"));
    // "5" in this amount column is saved as 500 kopecks.
    edit(*form, Page::Tariffs, 6, 3, QStringLiteral("5"));
    ASSERT_TRUE(testsupport::press(*form, form->SaveButton(Page::Tariffs)->objectName()));
    EXPECT_EQ(QStringLiteral("7 Доставка 'на дом'; \\ 500"),
              value(QStringLiteral("select concat_ws(' ', id, MENU, V233) from tarif where id = 7")));
    // No message means neither the add nor the save met a refusal.
    EXPECT_TRUE(m_ui->lines.isEmpty()) << m_ui->lines.join('\n').toStdString();
}

TEST_F(TDictioneriesFormTest, UnsavedEditsAreAskedAboutBeforeTheyGo)
{
    auto form = open(true);
    // Leaves the tariff model with a pending update that is not saved.
    edit(*form, Page::Tariffs, 0, 1, QStringLiteral("9.99"));
    // Queues Cancel as the answer to the next question, which changing the client box raises.
    m_ui->buttons.push_back(platform::MsgCancel);
    form->ClientBox()->setCurrentIndex(2);
    // Exactly one question is asked, recorded as a tab-separated line ending in "Сохранить
    // изменения?". After Cancel the edit is dropped: the table keeps 150 and the model has no
    // pending rows.
    ASSERT_EQ(1, m_ui->lines.size());
    EXPECT_TRUE(m_ui->lines.first().endsWith(QStringLiteral("\tСохранить изменения?")));
    EXPECT_EQ(QStringLiteral("150"), value(QStringLiteral("select V111 from tarif where id = 1")));
    EXPECT_FALSE(form->Model(Page::Tariffs)->HasPendingUpdates());

    // Closing the window asks for each page with unsaved rows.
    form->PageControl()->setCurrentIndex(Page::Towns);
    edit(*form, Page::Towns, 0, 0, QStringLiteral("ТОМСК-1"));
    m_ui->lines.clear();
    // Ok to the question asked on closing saves the towns page, so the edited name is then found
    // in town_ind.
    m_ui->buttons.push_back(platform::MsgOk);
    form->accept();
    EXPECT_EQ(1, m_ui->lines.size());
    EXPECT_EQ(QStringLiteral("1"), value(QStringLiteral("select count(*) from town_ind where TOWN = 'ТОМСК-1'")));
}

TEST_F(TDictioneriesFormTest, OutsideAdministratorModeNothingChanges)
{
    auto form = open(false);
    // Every page that has rows to save. Without administrator mode each page's model is read-only
    // and its Add, Delete and Save buttons are off.
    for (Page page : {Page::Tariffs, Page::MTariffs, Page::Hubs, Page::Provinces, Page::Towns}) {
        EXPECT_FALSE(form->Model(page)->Editable()) << page;
        for (QPushButton* b : {form->AddButton(page), form->DeleteButton(page), form->SaveButton(page)})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    form->PageControl()->setCurrentIndex(Page::Hubs);
    // Opening the first country of the first region still loads its hubs, for reading only.
    testsupport::clickItem(*form->RegionTree(), form->RegionTree()->topLevelItem(0)->child(0));
    EXPECT_EQ(2, form->Model(Page::Hubs)->rowCount());
    EXPECT_FALSE(form->AddButton(Page::Hubs)->isEnabled());
    EXPECT_FALSE(form->SaveButton(Page::Hubs)->isEnabled());
    // The model itself refuses the write, not just the grid.
    EXPECT_FALSE(form->Model(Page::Hubs)->setData(form->Model(Page::Hubs)->index(0, 1), QStringLiteral("X")));
    // press returns false for a disabled button, so neither Add nor the stencil page's Save can be
    // triggered.
    EXPECT_FALSE(testsupport::press(*form, form->AddButton(Page::Hubs)->objectName()));
    form->PageControl()->setCurrentIndex(Page::FileStencil);
    EXPECT_FALSE(testsupport::press(*form, form->SaveButton(Page::FileStencil)->objectName()));
}

TEST_F(TDictioneriesFormTest, ANewHubBelongsToTheSelectedCountry)
{
    auto form = open(true);
    form->PageControl()->setCurrentIndex(Page::Hubs);
    QTreeWidget* tree = form->RegionTree();
    // Seven regions at the top level, each with its countries as children.
    ASSERT_EQ(7, tree->topLevelItemCount());
    EXPECT_EQ(QStringLiteral("Сибирь"), tree->topLevelItem(1)->text(0));
    QTreeWidgetItem* novosibirsk = tree->topLevelItem(1)->child(0);
    EXPECT_EQ(QStringLiteral("НОВОСИБИРСКАЯ ОБЛ."), novosibirsk->text(0));
    testsupport::clickItem(*tree, novosibirsk);
    // The hub indexes of the chosen country, from the first column.
    EXPECT_EQ((QStringList{QStringLiteral("630"), QStringLiteral("633")}), column(*form, Page::Hubs, 0));
    ASSERT_TRUE(testsupport::press(*form, form->AddButton(Page::Hubs)->objectName()));
    // The added row follows the two existing hubs, at index 2.
    edit(*form, Page::Hubs, 2, 0, QStringLiteral("632"));
    edit(*form, Page::Hubs, 2, 1, QStringLiteral("ОБЬ"));
    ASSERT_TRUE(testsupport::press(*form, form->SaveButton(Page::Hubs)->objectName()));
    EXPECT_TRUE(form->SaveButton(Page::Hubs)->isEnabled());
    // The saved hub carries country 2, the id of the selected tree node, though the test never
    // typed a country.
    EXPECT_EQ(QStringLiteral("ОБЬ 2"),
              value(QStringLiteral("select concat_ws(' ', town, country) from hub_ind where hub_index = '632'")));

    // A region node closes the hubs; saving stays on.
    testsupport::clickItem(*tree, tree->topLevelItem(0));
    EXPECT_EQ(0, form->Model(Page::Hubs)->rowCount());
    EXPECT_FALSE(form->AddButton(Page::Hubs)->isEnabled());
    EXPECT_TRUE(form->SaveButton(Page::Hubs)->isEnabled());
}

TEST_F(TDictioneriesFormTest, TitlesSortAndSearchFindsTheFirstMatchInNameOrder)
{
    auto form = open(true);
    form->PageControl()->setCurrentIndex(Page::Towns);
    // A first click on a title sorts that column ascending, a second click on the same title sorts
    // it descending. The expected lists come from sorting what was read.
    testsupport::clickColumnTitle(*form->Grid(Page::Towns)->horizontalHeader(), 0);
    QStringList towns = column(*form, Page::Towns, 0);
    QStringList sorted = towns;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, towns);
    testsupport::clickColumnTitle(*form->Grid(Page::Towns)->horizontalHeader(), 0);
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, column(*form, Page::Towns, 0));

    // The search sorts by name ascending again and selects the matching town in that order.
    testsupport::typeText(form->TownSearchText(), QStringLiteral("с"));
    ASSERT_TRUE(testsupport::press(*form, QStringLiteral("BitBtnFindTown")));
    EXPECT_EQ(QStringLiteral("ИСКИТИМ"), column(*form, Page::Towns, 0).at(1)); // ascending again
    const int current = form->Grid(Page::Towns)->selectionModel()->selectedRows().first().row();
    EXPECT_EQ(QStringLiteral("СЕВЕРСК"), column(*form, Page::Towns, 0).at(current));

    form->PageControl()->setCurrentIndex(Page::Provinces);
    // The second search field searches the second column, which is the one read back here.
    form->ProvinceSearchField()->setCurrentIndex(1);
    testsupport::typeText(form->ProvinceSearchText(), QStringLiteral("ко"));
    ASSERT_TRUE(testsupport::press(*form, QStringLiteral("BitBtnFindProv")));
    EXPECT_EQ(QStringLiteral("КОЛПАШЕВСКИЙ"),
              column(*form, Page::Provinces, 1).at(form->Grid(Page::Provinces)->selectionModel()->selectedRows().first().row()));

    form->PageControl()->setCurrentIndex(Page::Types);
    testsupport::clickColumnTitle(*form->Grid(Page::Types)->horizontalHeader(), 0);
    QStringList types = column(*form, Page::Types, 0);
    // Types sort ascending as well; std::is_sorted compares the QStrings by code units.
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    // No page saves these rows, so not even the administrator edits them.
    EXPECT_FALSE(form->Model(Page::Types)->Editable());
    EXPECT_TRUE(types.contains(QStringLiteral("Бесплатная")));
}

TEST_F(TDictioneriesFormTest, TheFileStencilPageSavesThroughTheWorkplace)
{
    auto form = open(true);
    form->PageControl()->setCurrentIndex(Page::FileStencil);
    EXPECT_EQ(QStringLiteral("%headline"), form->StencilMemo()->toPlainText());
    // The memo gets Windows line ends; the saved stencil has "\r\n" turned into "\n".
    form->StencilMemo()->setPlainText(QStringLiteral("%headline\r\n%text"));
    ASSERT_TRUE(testsupport::press(*form, form->SaveButton(Page::FileStencil)->objectName()));
    EXPECT_EQ(QStringLiteral("%headline\n%text"), m_stencil);
}

} // namespace
} // namespace workstation::test
