/*
 * Tests the security window TfrmSecurityMain against a live server, and at the end the external
 * tools dialog TfrmExTools. SecurityTest supplies the connection, the SQL helpers and the grant
 * checks. The window shows accounts as "user@host" items in the tree tvSec. Selecting an item
 * switches the Panels stack to the privilege panel for that level, and the Grants tab lists the
 * account's grants. Each test creates accounts and grants with SQL, builds and loads a window,
 * then clicks the tree and the privilege boxes. It checks the result both in the widgets and on
 * the server through grants(), query() or row(). Loading must succeed before the tree holds
 * anything, and a database node exists only after its account is expanded.
 */
#include "admin/grid/tests/guievents.h"
#include "admin/shell/security/grantsql.h"
#include "admin/shell/security/tests/securityfixture.h"
#include "admin/shell/settingsstore.h"
#include "admin/shell/widgets/tfrmextools.h"
#include "admin/shell/widgets/tfrmsecuritymain.h"
#include "admin/shell/widgets/tfrmuserdetails.h"
#include "admin/shell/widgets/tvxdbcheckbox.h"
#include "testsupport/itemtexts.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

using quarim::TfrmSecurityMain;
using quarim::TGrantLevel;
using quarim::TSetBoxState;
using quarimtest::SecurityTest;

const QString kHost = QStringLiteral("127.0.0.1");

class SecurityWindowTest : public SecurityTest {
protected:
    // Searches every level of the tree for an item with exactly this text and returns the first
    // match, or nullptr if there is none.
    QTreeWidgetItem* item(const QString& text) const
    {
        const auto found = m_window->tvSec()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // The object name of the panel on top of the stack tells which privilege level the window
    // shows.
    QString panel() const { return m_window->Panels()->currentWidget()->objectName(); }
    // The window loaded, with the account and then the scratch database under it expanded.
    bool openScratchDatabaseOf(const QString& account)
    {
        // Each call builds a new window and replaces any earlier one, so a loop starts each pass
        // from a fresh load.
        m_window = std::make_unique<TfrmSecurityMain>(m_ui, m_adm);
        if (!m_window->LoadSecurity())
            return false;
        m_window->show();
        // The account must be expanded first because its database nodes appear only under it.
        return expand(account + QLatin1Char('@') + kHost) && expand(dbName());
    }
    // A double click on the item of that text, which lists what is under it.
    bool expand(const QString& text)
    {
        QTreeWidgetItem* found = item(text);
        if (!found)
            return false;
        testsupport::doubleClickItem(*m_window->tvSec(), found);
        // The tree is built again under the new rows.
        found = item(text);
        // The expansion counts only if the item found again is the current item and is open.
        return found && m_window->tvSec()->currentItem() == found && found->isExpanded();
    }
    void selectItem(const QString& text)
    {
        QTreeWidgetItem* found = item(text);
        // An ASSERT in this helper returns only from the helper. The calling test carries on after
        // recording the failure.
        ASSERT_NE(found, nullptr) << qPrintable(text);
        testsupport::clickItem(*m_window->tvSec(), found);
        ASSERT_EQ(m_window->tvSec()->currentItem(), found) << qPrintable(text);
    }

    std::unique_ptr<TfrmSecurityMain> m_window;
};

TEST_F(SecurityWindowTest, LoadsWithItsTextsAndAGlobalBoxClickGrants)
{
    const QString clerk = user("win");
    exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(clerk, kHost));
    m_window = std::make_unique<TfrmSecurityMain>(m_ui, m_adm);
    ASSERT_TRUE(m_window->LoadSecurity());
    m_window->show();
    // The title carries the server name given by the fixture.
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("[Security Settings] Srv: Sec"));
    EXPECT_EQ(m_window->minimumSize(), QSize(474, 396));
    ASSERT_EQ(m_window->PageControl()->count(), 2); // no host table on this server
    EXPECT_EQ(m_window->PageControl()->tabText(0), QStringLiteral("User Privileges"));
    EXPECT_EQ(m_window->PageControl()->tabText(1), QStringLiteral("Grants"));
    // A fresh window starts on the global privilege panel.
    EXPECT_EQ(panel(), QStringLiteral("panGlobalPriv"));
    const std::pair<const char*, const char*> actions[]
        = {{"actNewUser", "&New User"}, {"actSetPriv", "Set Privileges"}, {"actFlushTables", "Flush &Tables"}};
    for (const auto& [name, caption] : actions)
        EXPECT_EQ(m_window->action(QLatin1String(name))->text(), QLatin1String(caption));
    // Clear Privileges is checked by its tooltip rather than its caption.
    EXPECT_EQ(m_window->action(QStringLiteral("actClearPriv"))->toolTip(), QStringLiteral("Clear Current Privileges"));

    selectItem(clerk + QLatin1Char('@') + kHost);
    quarim::TVXDBCheckBox* select = m_window->PrivBox(TGrantLevel::Global, QStringLiteral("Select"));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->State(), TSetBoxState::Unchecked);
    // One click sends the GRANT to the server straight away, and the box then shows the new state.
    select->click();
    EXPECT_TRUE(grants(clerk, kHost).contains(QStringLiteral("GRANT SELECT ON *.*")));
    EXPECT_EQ(select->State(), TSetBoxState::Checked);

    // Expanding the user, then its scratch database, shows the node without a row.
    ASSERT_TRUE(expand(clerk + QLatin1Char('@') + kHost));
    selectItem(dbName());
    EXPECT_EQ(panel(), QStringLiteral("panNoPriv"));
    // The note names the lock button by the tip it shows and the menu item by its caption.
    QAction* setPriv = m_window->action(QStringLiteral("actSetPriv"));
    // The note is the plain text shown in the panel for a database that has no privilege row.
    const QString note = m_window->findChild<QWidget*>(QStringLiteral("panNoPriv"))->findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(note.contains(QLatin1Char('"') + setPriv->toolTip() + QLatin1Char('"'))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("File, ") + setPriv->text())) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("grant all privileges"))) << note.toStdString();
    // Set Privileges creates the database's row. The panel switches to database privileges, and
    // Insert shows checked.
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSetPriv")));
    EXPECT_EQ(panel(), QStringLiteral("panDBPriv"));
    EXPECT_EQ(m_window->PrivBox(TGrantLevel::Database, QStringLiteral("Insert"))->State(), TSetBoxState::Checked);

    // The clip check runs at the smallest size allowed, where captions are most likely to be cut.
    m_window->resize(m_window->minimumSize());
    EXPECT_EQ(testsupport::checkWindow(*m_window, QStringLiteral("security")), QStringList());

    ASSERT_TRUE(testsupport::clickTab(*m_window->PageControl(), QStringLiteral("Grants")));
    // After the global grant the list holds at least two grants, with the global one first.
    ASSERT_GE(m_window->lstGrants()->count(), 2);
    EXPECT_TRUE(m_window->lstGrants()->item(0)->text().startsWith(QStringLiteral("GRANT SELECT ON *.*")));
    ASSERT_TRUE(testsupport::clickTab(*m_window->PageControl(), QStringLiteral("User Privileges")));
    // Leaving the Grants tab empties the list.
    EXPECT_EQ(m_window->lstGrants()->count(), 0);
}

// A table named with a line break: the tree's node and the grant naming it are one row each.
TEST_F(SecurityWindowTest, ATableNameWithALineBreakIsOneRow)
{
    const QString clerk = user("nl");
    // The table's name carries two line breaks, and the grant below names it too.
    exec(QStringLiteral("create table `%1`.`evil\ndrop table canary;\n#` (a int)").arg(dbName()));
    exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(clerk, kHost));
    exec(QStringLiteral("GRANT SELECT ON `%1`.`evil\ndrop table canary;\n#` TO '%2'@'%3'").arg(dbName(), clerk, kHost));
    ASSERT_TRUE(openScratchDatabaseOf(clerk));
    // Each line break is shown as a backslash followed by 'n', so the name stays on one row.
    const QString shown = QStringLiteral("evil\\ndrop table canary;\\n#");
    const QStringList tree = testsupport::shownItemTexts(*m_window->tvSec());
    EXPECT_TRUE(tree.contains(shown)) << qPrintable(tree.join(u'|'));
    ASSERT_TRUE(testsupport::clickTab(*m_window->PageControl(), QStringLiteral("Grants")));
    const QStringList grants = testsupport::shownItemTexts(*m_window->lstGrants());
    EXPECT_TRUE(std::any_of(grants.begin(), grants.end(), [&](const QString& g) { return g.contains(shown); }))
        << qPrintable(grants.join(u'|'));
    // No text in the tree or the grant list may contain a real line break.
    for (const QString& text : tree + grants)
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << qPrintable(text);
}

// New User asks through the user details dialog, which shows its texts whole and a
// workstation's full host name in its box.
TEST_F(SecurityWindowTest, UserDetailsDialogShowsItsTextsWhole)
{
    m_window = std::make_unique<TfrmSecurityMain>(m_ui, m_adm);
    ASSERT_TRUE(m_window->LoadSecurity());
    m_window->show();
    bool shown = false;
    QStringList cut;
    // The menu item opens a modal dialog, and chooseMenuItem returns only once that dialog closes.
    // A zero-delay timer therefore does the checks from inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        shown = dialog->windowTitle() == QLatin1String("User Details");
        if (auto* details = dynamic_cast<quarim::TfrmUserDetails*>(dialog)) {
            // A window that cannot be resized gets no resize handle under its buttons.
            EXPECT_EQ(details->minimumSize(), details->maximumSize());
            QLineEdit* host = details->edtHost();
            host->setText(QStringLiteral("workstation-07.shop.example.com"));
            // The host box must fit the whole name plus about two average characters of room.
            EXPECT_GE(host->width(),
                      host->fontMetrics().horizontalAdvance(host->text()) + 2 * host->fontMetrics().averageCharWidth());
        }
        cut = testsupport::checkOpenDialogs(QStringLiteral("user-details"));
        // Closing ends the modal loop, so chooseMenuItem can return.
        dialog->close();
    });
    EXPECT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actNewUser")));
    EXPECT_TRUE(shown);
    EXPECT_EQ(cut, QStringList());
}

TEST_F(SecurityWindowTest, TableColumnBoxesOfTheTablePanelAreReadOnly)
{
    const QString clerk = user("col");
    exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(clerk, kHost));
    // A column privilege on column a of table t, which the table panel's "Col. Select" box
    // reflects.
    exec(QStringLiteral("GRANT SELECT (a) ON `%1`.t TO '%2'@'%3'").arg(dbName(), clerk, kHost));
    ASSERT_TRUE(openScratchDatabaseOf(clerk));
    selectItem(QStringLiteral("t"));
    EXPECT_EQ(panel(), QStringLiteral("panTablePriv"));
    quarim::TVXDBCheckBox* colSelect = m_window->PrivBox(TGrantLevel::Table, QStringLiteral("Col. Select"));
    ASSERT_NE(colSelect, nullptr);
    EXPECT_EQ(colSelect->State(), TSetBoxState::Checked);
    const QString before = grants(clerk, kHost);
    // The click is ignored: the server's grants and the box's state stay the same.
    colSelect->click();
    EXPECT_EQ(grants(clerk, kHost), before);
    EXPECT_EQ(colSelect->State(), TSetBoxState::Checked);
}

// Revoke All takes every privilege the server holds at the level, boxed or not, and
// the panel names those beyond its boxes; Grant All gives every one of them.
TEST_F(SecurityWindowTest, RevokeAndGrantAllActOnEveryPrivilegeAndTheOthersAreNamed)
{
    const QString clerk = user("all");
    exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(clerk, kHost));
    // SELECT has a box at the global level, while LOCK TABLES and SHOW VIEW do not, so the panel
    // names these two under "also".
    exec(QStringLiteral("GRANT SELECT, LOCK TABLES, SHOW VIEW ON *.* TO '%1'@'%2' WITH GRANT OPTION").arg(clerk, kHost));
    // The database name is written with its wildcards escaped, so the grant names this database
    // alone.
    exec(QStringLiteral("GRANT INSERT, CREATE VIEW ON `%1`.* TO '%2'@'%3'")
             .arg(quarim::EscapeGrantWildcards(dbName()), clerk, kHost));
    m_window = std::make_unique<TfrmSecurityMain>(m_ui, m_adm);
    ASSERT_TRUE(m_window->LoadSecurity());
    m_window->show();
    selectItem(clerk + QLatin1Char('@') + kHost);
    auto* also = m_window->Panels()->currentWidget()->findChild<QLabel*>(QStringLiteral("lblOtherPrivileges"));
    ASSERT_NE(also, nullptr);
    EXPECT_TRUE(also->isVisible());
    EXPECT_EQ(also->text(), QStringLiteral("also: LOCK TABLES, SHOW VIEW"));

    auto* revoke = m_window->Panels()->currentWidget()->findChild<QPushButton*>(QStringLiteral("btnRevokeAll"));
    // Pending layout work is done first so that the recorded position is the settled one.
    QApplication::processEvents();
    const QPoint revokeAt = revoke->pos();
    quarim::test::click(revoke);
    // After Revoke All the first grant line is the bare USAGE line.
    EXPECT_EQ(grants(clerk, kHost).section(u'\n', 0, 0), QStringLiteral("GRANT USAGE ON *.* TO `%1`@`%2`").arg(clerk, kHost));
    EXPECT_FALSE(also->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(revoke->pos(), revokeAt); // the line going never moves the buttons under the pointer
    EXPECT_EQ(m_window->PrivBox(TGrantLevel::Global, QStringLiteral("Select"))->State(), TSetBoxState::Unchecked);

    // The database level the same way, its row gone with its last privilege.
    ASSERT_TRUE(expand(clerk + QLatin1Char('@') + kHost));
    selectItem(dbName());
    EXPECT_EQ(panel(), QStringLiteral("panDBPriv"));
    also = m_window->Panels()->currentWidget()->findChild<QLabel*>(QStringLiteral("lblOtherPrivileges"));
    EXPECT_EQ(also->text(), QStringLiteral("also: CREATE VIEW"));
    quarim::test::click(m_window->Panels()->currentWidget()->findChild<QPushButton*>(QStringLiteral("btnRevokeAll")));
    // No line break means a single grant line is left, the global USAGE, so the database row is
    // gone.
    EXPECT_EQ(grants(clerk, kHost).count(u'\n'), 0) << qPrintable(grants(clerk, kHost));

    selectItem(clerk + QLatin1Char('@') + kHost);
    // Grant All at the global level gives every privilege, including the grant option.
    quarim::test::click(m_window->Panels()->currentWidget()->findChild<QPushButton*>(QStringLiteral("btnGrantAll")));
    EXPECT_TRUE(grants(clerk, kHost)
                    .startsWith(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO `%1`@`%2` WITH GRANT OPTION").arg(clerk, kHost)))
        << qPrintable(grants(clerk, kHost));
}

// Another administrator drops the account the window shows: a tick is refused, the
// tree is read again, and the server has no account of that name afterwards.
TEST_F(SecurityWindowTest, ATickForADroppedAccountIsRefusedAndCreatesNothing)
{
    const QString clerk = user("gone");
    const QString account = clerk + QLatin1Char('@') + kHost;
    struct Case {
        const char* item;
        TGrantLevel level;
        const char* box;
    };
    // An empty item name means the account item itself, whose panel is global. "t" selects the
    // table under the scratch database.
    for (const Case& c : {Case{"", TGrantLevel::Global, "Select"}, Case{"t", TGrantLevel::Table, "Insert"}}) {
        SCOPED_TRACE(c.box);
        // The account is created again on each pass because the pass before it dropped the
        // account.
        exec(QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY 'pw'").arg(clerk, kHost));
        exec(QStringLiteral("GRANT SELECT ON `%1`.t TO '%2'@'%3'").arg(dbName(), clerk, kHost));
        ASSERT_TRUE(openScratchDatabaseOf(clerk));
        selectItem(*c.item ? QLatin1String(c.item) : account);
        quarim::TVXDBCheckBox* box = m_window->PrivBox(c.level, QLatin1String(c.box));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        // The drop comes after the window has loaded, so the tree and the box still show the
        // account.
        exec(QStringLiteral("DROP USER '%1'@'%2'").arg(clerk, kHost));
        m_ui.lines.clear();
        box->click();
        // The click gives exactly one message, the refusal.
        ASSERT_EQ(m_ui.lines.size(), 1);
        EXPECT_TRUE(m_ui.lines.first().contains(account + QStringLiteral(": the account no longer exists")))
            << qPrintable(m_ui.lines.first());
        // grants() reports "<no account>": the refused click did not recreate the account through
        // a GRANT.
        EXPECT_EQ(grants(clerk, kHost), QStringLiteral("<no account>"));
        // No global or table privilege row is left under the name either.
        EXPECT_TRUE(query(QStringLiteral("select 1 from mysql.global_priv where User = '%1'").arg(clerk)).empty());
        EXPECT_TRUE(query(QStringLiteral("select 1 from mysql.tables_priv where User = '%1'").arg(clerk)).empty());
        EXPECT_EQ(item(account), nullptr); // read again without it
    }
}

// A database row is named as the server stores it: a grant given with the
// underscores bare (a pattern row) or escaped is changed in that same row.
TEST_F(SecurityWindowTest, ADatabaseRowIsChangedUnderTheNameItIsStoredBy)
{
    // The name must contain '_' so that the escaped form differs from the bare one.
    ASSERT_TRUE(dbName().contains(QLatin1Char('_')));
    // First pass: the grant names the database bare, giving a pattern row. Second pass: the name
    // is escaped.
    for (const QString& stored : {dbName(), quarim::EscapeGrantWildcards(dbName())}) {
        SCOPED_TRACE(qPrintable(stored));
        // A different account on each pass, so the first pass's rows do not mix with the second's.
        const QString clerk = user(stored == dbName() ? "pat" : "esc");
        exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(clerk, kHost));
        exec(QStringLiteral("GRANT SELECT, INSERT ON `%1`.* TO '%2'@'%3'").arg(stored, clerk, kHost));
        ASSERT_TRUE(openScratchDatabaseOf(clerk));
        selectItem(dbName());
        // Either stored form is shown under the plain database name.
        ASSERT_EQ(panel(), QStringLiteral("panDBPriv"));
        const auto rows = [&] {
            return query(
                QStringLiteral("select Db, Select_priv, Insert_priv, Delete_priv from mysql.db where User = '%1'").arg(clerk));
        };
        // Insert was granted, so this click revokes it. The row keeps the name exactly as it was
        // stored.
        m_window->PrivBox(TGrantLevel::Database, QStringLiteral("Insert"))->click();
        // Rows are compared as Db, Select_priv, Insert_priv, Delete_priv.
        EXPECT_EQ(rows(), (std::vector<QStringList>{{stored, QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("N")}}));
        m_window->PrivBox(TGrantLevel::Database, QStringLiteral("Delete"))->click();
        EXPECT_EQ(rows(), (std::vector<QStringList>{{stored, QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("Y")}}));
        EXPECT_EQ(m_window->PrivBox(TGrantLevel::Database, QStringLiteral("Delete"))->State(), TSetBoxState::Checked);
        EXPECT_EQ(m_window->PrivBox(TGrantLevel::Database, QStringLiteral("Insert"))->State(), TSetBoxState::Unchecked);
        EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    }
}

// Grant tables of the old layout: the host page edits its rows, the boxes write rows.
TEST_F(SecurityWindowTest, OldLayoutHostPageAndRowWritingBoxes)
{
    m_window = std::make_unique<TfrmSecurityMain>(m_ui, m_adm);
    // Switched to the old table layout before LoadSecurity, so the window reads and writes rows
    // directly.
    useOldGrantTables(m_window->Editor());
    const QString clerk = user("old");
    // grantExec writes to the fixture's own grant tables rather than to the server's.
    grantExec(QStringLiteral("insert into user (Host, User) values ('%1', '%2')").arg(kHost, clerk));
    grantExec(QStringLiteral("insert into tables_priv (Host, Db, User, Table_name, Table_priv, Column_priv) values "
                             "('%1', '%2', '%3', 't', 'Select', 'Select')")
                  .arg(kHost, dbName(), clerk));
    // A row in the host table gives the window its third page, Host Privileges.
    grantExec(QStringLiteral("insert into host (Host, Db) values ('%', 'x')"));
    ASSERT_TRUE(m_window->LoadSecurity());
    m_window->show();
    ASSERT_EQ(m_window->PageControl()->count(), 3);
    EXPECT_EQ(m_window->PageControl()->tabText(1), QStringLiteral("Host Privileges"));
    // These privileges have no column in the old user table, so their global boxes are disabled.
    for (const char* missing : {"References", "Index", "Alter"})
        EXPECT_FALSE(m_window->PrivBox(TGrantLevel::Global, QLatin1String(missing))->isEnabled()) << missing;
    EXPECT_TRUE(m_window->PrivBox(TGrantLevel::Global, QStringLiteral("Grant"))->isEnabled());
    m_window->resize(m_window->minimumSize());
    EXPECT_EQ(testsupport::checkWindow(*m_window, QStringLiteral("security-old")), QStringList());

    // The grid: key columns, then the database-level privileges by caption, each at
    // least its designed width and as wide as its title (the check above).
    ASSERT_TRUE(testsupport::clickTab(*m_window->PageControl(), QStringLiteral("Host Privileges")));
    QTableView* grid = m_window->grdHost();
    QAbstractItemModel* model = grid->model();
    QStringList shown;
    for (int column = 0; column < model->columnCount(); ++column)
        if (!grid->isColumnHidden(column)) {
            const QString title = model->headerData(column, Qt::Horizontal).toString();
            shown << title;
            // The designed widths: 80 for each of the two key columns, 60 for References and 40
            // for every other privilege.
            const int designed = column < 2 ? 80 : title == QLatin1String("References") ? 60 : 40;
            EXPECT_GE(grid->columnWidth(column), designed) << qPrintable(title);
        }
    EXPECT_EQ(shown.join(QLatin1Char(' ')),
              QStringLiteral("HOST DB Select Insert Update Delete Create Drop Grant References Index Alter"));
    // The DB cell of the first row. Its delegate's editor is a combo box that lists the databases.
    const QModelIndex db = model->index(0, 1);
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(grid->itemDelegateForIndex(db)->createEditor(grid->viewport(), option, db));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_NE(combo->findText(dbName()), -1);
    combo->setCurrentText(dbName());
    // setModelData writes the chosen name into the model as the delegate would when an edit ends.
    grid->itemDelegateForIndex(db)->setModelData(combo, model, db);
    grid->setCurrentIndex(model->index(0, 0));
    // Grant All acts on the grid's current row, so the first row is made current first.
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("mnuGrantAllHostPriv")));
    EXPECT_EQ(query(QStringLiteral("select Db, Select_priv, Alter_priv from `%1`.host").arg(m_grantDb->name())).front(),
              (QStringList{dbName(), QStringLiteral("Y"), QStringLiteral("Y")}));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("nbInsert")));
    // Insert adds a row whose Host and Db are both empty.
    EXPECT_EQ(query(QStringLiteral("select 1 from `%1`.host where Host='' and Db=''").arg(m_grantDb->name())).size(), 1u);
    EXPECT_EQ(model->rowCount(), 2);

    // A "Col. …" box of the table panel writes the table row's Column_priv.
    ASSERT_TRUE(testsupport::clickTab(*m_window->PageControl(), QStringLiteral("User Privileges")));
    ASSERT_TRUE(expand(clerk + QLatin1Char('@') + kHost));
    ASSERT_TRUE(expand(dbName()));
    selectItem(QStringLiteral("t"));
    EXPECT_EQ(panel(), QStringLiteral("panTablePriv"));
    // Column privileges go into Column_priv and table privileges into Table_priv of the same
    // tables_priv row.
    m_window->PrivBox(TGrantLevel::Table, QStringLiteral("Col. Update"))->click();
    m_window->PrivBox(TGrantLevel::Table, QStringLiteral("Insert"))->click();
    // row() joins the two columns with '|'.
    EXPECT_EQ(row(QStringLiteral("tables_priv"), QStringLiteral("Table_priv, Column_priv"), clerk),
              QStringLiteral("Select,Insert|Select,Update"));
    EXPECT_EQ(m_window->PrivBox(TGrantLevel::Table, QStringLiteral("Col. Update"))->State(), TSetBoxState::Checked);
    EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));

    // The account's row removed by another administrator: its grant rows stay as they are.
    grantExec(QStringLiteral("delete from user where User = '%1'").arg(clerk));
    // Any box click is now refused, because the account's user row no longer exists.
    m_window->PrivBox(TGrantLevel::Table, QStringLiteral("Select"))->click();
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines.first().contains(QStringLiteral(": the account no longer exists"))) << qPrintable(m_ui.lines.first());
    EXPECT_EQ(row(QStringLiteral("tables_priv"), QStringLiteral("Table_priv, Column_priv"), clerk),
              QStringLiteral("Select,Insert|Select,Update"));
}

TEST(TfrmExTools, ControlsDriveTheListAndBrowseAsksThePlatform)
{
    testsupport::ScriptedUi ui;
    QTemporaryDir dir;
    quarim::SettingsStore store(dir.path() + QStringLiteral("/quarim.settings"));
    quarim::TExTools tools(store);
    quarim::TfrmExTools dialog(ui, tools);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("External Tools"));
    EXPECT_EQ(testsupport::checkWindow(dialog, QStringLiteral("extools")), QStringList());
    dialog.edtTitle()->setText(QStringLiteral("Pager"));
    // The scripted file answers are used in order: first for the program path, then for the
    // working directory.
    ui.files.push_back(QStringLiteral("/usr/bin/less"));
    ASSERT_TRUE(testsupport::press(dialog, QStringLiteral("btnExecPath")));
    ui.files.push_back(QStringLiteral("/tmp"));
    ASSERT_TRUE(testsupport::press(dialog, QStringLiteral("btnWorkPath")));
    // Add stores a tool built from the values currently in the boxes.
    ASSERT_TRUE(testsupport::press(dialog, QStringLiteral("cmdAdd")));
    ASSERT_EQ(tools.Count(), 1);
    EXPECT_EQ(tools.GetItem(0)->ExecPath, QStringLiteral("/usr/bin/less"));
    EXPECT_EQ(tools.GetItem(0)->WorkPath, QStringLiteral("/tmp"));
    EXPECT_EQ(dialog.lstTools()->currentRow(), 0);
    // The last prompt was the directory chooser, shown under its "Select Directory" title.
    EXPECT_TRUE(ui.lines.last().contains(QStringLiteral("Select Directory")));

    dialog.edtTitle()->setText(QStringLiteral("Text"));
    // A file pattern typed as the program path is stored as it stands.
    dialog.edtExecPath()->setText(QStringLiteral("*.txt"));
    ASSERT_TRUE(testsupport::press(dialog, QStringLiteral("cmdAdd")));
    QListWidget* list = dialog.lstTools();
    // Clicking the first row loads that tool's fields back into the boxes.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(dialog.edtTitle()->text(), QStringLiteral("Pager"));
    dialog.edtWorkPath()->setText(QStringLiteral("/var"));
    // An edit to the selected tool is stored when the dialog closes.
    ASSERT_TRUE(testsupport::press(dialog, QStringLiteral("cmdClose")));
    EXPECT_EQ(tools.GetItem(0)->WorkPath, QStringLiteral("/var"));
    EXPECT_EQ(tools.GetItem(1)->ExecPath, QStringLiteral("*.txt"));
}

} // namespace

// A level named as the server stores it shows every privilege held beyond its boxes,
// though SHOW GRANTS writes the name backquoted and the row holds it bare: a
// database row given as a pattern (its name's '_' unescaped) and a table's row.
TEST_F(SecurityWindowTest, PrivilegesBeyondTheBoxesShowOnAnOrdinaryName)
{
    const QString clerk = user("ord");
    exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(clerk, kHost));
    // The database is named bare here, so the row is a pattern row. SHOW VIEW and TRIGGER have no
    // boxes.
    exec(QStringLiteral("GRANT SELECT, SHOW VIEW, TRIGGER ON `%1`.* TO '%2'@'%3'").arg(dbName(), clerk, kHost));
    exec(QStringLiteral("GRANT SELECT, TRIGGER ON `%1`.t TO '%2'@'%3'").arg(dbName(), clerk, kHost));
    // Confirms that SHOW GRANTS writes this grant with the database name backquoted.
    ASSERT_TRUE(grants(clerk, kHost).contains(QStringLiteral("ON `%1`.* TO").arg(dbName()))) << qPrintable(grants(clerk, kHost));
    ASSERT_TRUE(openScratchDatabaseOf(clerk));
    struct Case {
        QString item;
        QString panel;
        QString also;
    } const cases[] = {
        {dbName(), QStringLiteral("panDBPriv"), QStringLiteral("also: SHOW VIEW, TRIGGER")},
        {QStringLiteral("t"), QStringLiteral("panTablePriv"), QStringLiteral("also: TRIGGER")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel.toStdString());
        selectItem(c.item);
        EXPECT_EQ(panel(), c.panel);
        auto* also = m_window->Panels()->currentWidget()->findChild<QLabel*>(QStringLiteral("lblOtherPrivileges"));
        ASSERT_NE(also, nullptr);
        EXPECT_TRUE(also->isVisible());
        EXPECT_EQ(also->text(), c.also);
    }
}

// With both a pattern row and an escaped row for the database, the node is the row
// that names this database alone, the escaped one: a box changes that row and the
// pattern row, which covers other databases too, stays as it was.
TEST_F(SecurityWindowTest, WithAPatternRowBesideTheEscapedOneTheEscapedRowIsChanged)
{
    const QString clerk = user("two");
    const QString escaped = quarim::EscapeGrantWildcards(dbName());
    exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(clerk, kHost));
    // A pattern row under the bare name holding SELECT, and an escaped row holding INSERT.
    exec(QStringLiteral("GRANT SELECT ON `%1`.* TO '%2'@'%3'").arg(dbName(), clerk, kHost));
    exec(QStringLiteral("GRANT INSERT ON `%1`.* TO '%2'@'%3'").arg(escaped, clerk, kHost));
    ASSERT_TRUE(openScratchDatabaseOf(clerk));
    selectItem(dbName());
    ASSERT_EQ(panel(), QStringLiteral("panDBPriv"));
    // The boxes show the escaped row alone: Insert is checked and Select is not.
    EXPECT_EQ(m_window->PrivBox(TGrantLevel::Database, QStringLiteral("Insert"))->State(), TSetBoxState::Checked);
    EXPECT_EQ(m_window->PrivBox(TGrantLevel::Database, QStringLiteral("Select"))->State(), TSetBoxState::Unchecked);
    m_window->PrivBox(TGrantLevel::Database, QStringLiteral("Delete"))->click();
    // Delete lands in the escaped row only, and the pattern row still holds SELECT alone.
    EXPECT_EQ(query(QStringLiteral("select Db, Select_priv, Insert_priv, Delete_priv from mysql.db where User = '%1' order by Db")
                        .arg(clerk)),
              (std::vector<QStringList>{{escaped, QStringLiteral("N"), QStringLiteral("Y"), QStringLiteral("Y")},
                                        {dbName(), QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("N")}}));
    EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
}
