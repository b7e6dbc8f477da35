/*
 * Tests the connection properties dialog for the fixture's connection "T", with settings written
 * to the store before the main window is built. A test either builds the dialog directly and loads
 * it from the connection, or opens it through the main window's menu. In the menu case a
 * zero-delay timer runs the steps on the active modal dialog once its event loop starts, and
 * cancels the dialog if the steps leave it open. The tests cover the password when the user is
 * always asked, advanced settings, the database list and its work list, renaming, cancelling, and
 * closing a new-connection dialog.
 */
#include "admin/shell/widgets/mainform/tests/mainwindowfixture.h"
#include "admin/shell/widgets/tfrmconnprops.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

using quarim::TfrmConnProps;
using quarimtest::MainWindowTest;

// The data role in which the database list items carry the mark that a double click toggles.
constexpr int kAutoOpenRole = Qt::UserRole + 2;

class TfrmConnPropsTest : public MainWindowTest {
protected:
    std::unique_ptr<TfrmConnProps> editDialog()
    {
        // Selects the connection's node, as a user would before opening its properties.
        m_window->tvConns()->setCurrentItem(connectionNode());
        auto dialog = std::make_unique<TfrmConnProps>(m_window.get(), m_folder.path(), m_access);
        dialog->Connection = connection();
        // Connection must be set before LoadFromConnection reads it into the controls.
        dialog->LoadFromConnection();
        return dialog;
    }
    // The properties of "T" opened from the main window's menu as a user opens
    // them; the steps run on the shown dialog and end it (a dialog they leave open
    // is cancelled, so that a failed step cannot hang the test).
    ::testing::AssertionResult throughMainWindow(const std::function<void(TfrmConnProps&)>& steps)
    {
        m_window->tvConns()->setCurrentItem(connectionNode());
        bool shown = false;
        // The menu command runs the dialog modally and returns only when it closes, so the steps
        // are queued to run from inside the dialog's event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfrmConnProps*>(QApplication::activeModalWidget());
            // With no modal dialog, shown stays false and the check below reports the failure.
            if (!dialog)
                return;
            shown = true;
            steps(*dialog);
            // A step that failed an ASSERT returns early and leaves the dialog open; rejecting it
            // lets the menu command return.
            if (dialog->isVisible())
                dialog->reject();
        });
        ::testing::AssertionResult chosen = testsupport::chooseMenuItem(*m_window, QStringLiteral("actConnectionProps"));
        if (!chosen)
            return chosen;
        // Reached when the menu command succeeded but no dialog appeared.
        return shown ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no properties dialog showed";
    }
    template<typename W>
    static W* control(QWidget& dialog, const char* name)
    {
        return dialog.findChild<W*>(QString::fromLatin1(name));
    }
    static QListWidgetItem* item(QWidget& dialog, const QString& caption)
    {
        // MatchFixedString compares the whole caption and ignores case.
        const auto found = control<QListWidget>(dialog, "clbDB")->findItems(caption, Qt::MatchFixedString);
        return found.isEmpty() ? nullptr : found.first();
    }
};

TEST_F(TfrmConnPropsTest, AlwaysAskShowsAnEmptyDisabledPasswordAndOkStoresIt)
{
    // Written before makeWindow so that the window loads the connection with asking turned on.
    m_store->writeString(quarim::ConnectionKey(QStringLiteral("T")), QStringLiteral("AskPassword"), QStringLiteral("true"));
    makeWindow();
    ASSERT_TRUE(throughMainWindow([](TfrmConnProps& dialog) {
        QLineEdit* password = control<QLineEdit>(dialog, "edtPassword");
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_FALSE(password->isEnabled());
        // Pressing OK with the field empty stores an empty password, both on the server object
        // and, encoded, in the store.
        ASSERT_TRUE(testsupport::press(dialog, QStringLiteral("cmdOK")));
    }));
    EXPECT_EQ(connection()->Server().Password(), QString());
    EXPECT_EQ(
        quarim::DecodePassword(m_store->readString(quarim::ConnectionKey(QStringLiteral("T")), QStringLiteral("Pwd")).value()),
        QString());
}

TEST_F(TfrmConnPropsTest, UncheckingAdvancedSettingsShowsAllAndKeepsTheEntries)
{
    const QString key = quarim::ConnectionKey(QStringLiteral("T"));
    m_store->writeString(key, QStringLiteral("UseAdvSettings"), QStringLiteral("true"));
    m_store->writeString(key, QStringLiteral("ShowAllDBs"), QStringLiteral("false"));
    // An advanced entry for database "shop" whose first value is the user name "clerk".
    m_store->writeString(key + QStringLiteral("/Adv_Srv_Settings"), QStringLiteral("shop"), QStringLiteral("clerk,,true,false"));
    makeWindow();
    auto dialog = editDialog();
    QCheckBox* showAll = control<QCheckBox>(*dialog, "chkShowAllDBs");
    EXPECT_FALSE(showAll->isChecked());
    // Turning advanced settings off checks Show all and disables both it and the Add button.
    control<QCheckBox>(*dialog, "chkUseAdv")->setChecked(false);
    EXPECT_TRUE(showAll->isChecked());
    EXPECT_FALSE(showAll->isEnabled());
    EXPECT_FALSE(control<QWidget>(*dialog, "cmdAddDB")->isEnabled());
    ASSERT_TRUE(testsupport::press(*dialog, QStringLiteral("cmdOK")));
    // After OK the setting is off, but the stored entry for "shop" is still in DbProps.
    EXPECT_FALSE(connection()->UseAdvSettings);
    ASSERT_EQ(connection()->DbProps.size(), 1u);
    EXPECT_EQ(connection()->DbProps[0].second->UserName, QStringLiteral("clerk"));
}

TEST_F(TfrmConnPropsTest, ListingKeepsAddedDatabasesAndEditsGoToTheWorkList)
{
    const QString key = quarim::ConnectionKey(QStringLiteral("T"));
    m_store->writeString(key, QStringLiteral("UseAdvSettings"), QStringLiteral("true"));
    m_store->writeString(key, QStringLiteral("ShowAllDBs"), QStringLiteral("false"));
    makeWindow();
    ASSERT_TRUE(throughMainWindow([this](TfrmConnProps& dialog) {
        // Switching to the second page lists the databases from the server; if the listing failed,
        // the page would switch back and the check prints the messages shown.
        control<QTabWidget>(dialog, "PageControl")->setCurrentIndex(1);
        ASSERT_EQ(control<QTabWidget>(dialog, "PageControl")->currentIndex(), 1)
            << m_ui.lines.join(QLatin1Char('\n')).toStdString();
        // The scripted input answers the Add prompt with "ghost", a name the server does not have.
        m_ui.inputs.push_back(QStringLiteral("ghost"));
        ASSERT_TRUE(testsupport::press(dialog, QStringLiteral("cmdAddDB")));
        QListWidgetItem* ghost = item(dialog, QStringLiteral("ghost"));
        ASSERT_TRUE(ghost);
        // An added database is checked, while the connection's own database, listed from the
        // server, is not.
        EXPECT_EQ(ghost->checkState(), Qt::Checked);
        EXPECT_FALSE(ghost->data(kAutoOpenRole).toBool());
        QListWidgetItem* own = item(dialog, databaseName());
        ASSERT_TRUE(own);
        EXPECT_EQ(own->checkState(), Qt::Unchecked);

        QListWidget* list = control<QListWidget>(dialog, "clbDB");
        const auto doubleClick = [list](QListWidgetItem* clicked) {
            const QPoint middle = list->visualItemRect(clicked).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, middle);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, middle);
        };
        list->setCurrentItem(own);
        doubleClick(own);
        // A double click sets the mark and shows the database in the work list, but leaves its
        // check box unchanged.
        EXPECT_TRUE(own->data(kAutoOpenRole).toBool());
        EXPECT_EQ(own->checkState(), Qt::Unchecked); // the mark waits for the next listing
        EXPECT_TRUE(dialog.WorkList().Find(databaseName())->Show);
        // A second double click clears the mark again.
        doubleClick(own);
        EXPECT_FALSE(own->data(kAutoOpenRole).toBool());

        list->setCurrentItem(item(dialog, QStringLiteral("mysql")));
        // A user name typed while "mysql" is current goes into that database's entry and is
        // written to the store on OK.
        control<QLineEdit>(dialog, "edtAdvUserName")->setText(QStringLiteral("auditor"));
        ASSERT_TRUE(testsupport::press(dialog, QStringLiteral("cmdOK")));
    }));
    const QString adv = key + QStringLiteral("/Adv_Srv_Settings");
    // A stored entry begins with the user name followed by a comma.
    EXPECT_TRUE(m_store->readString(adv, QStringLiteral("mysql")).value_or(QString()).startsWith(QStringLiteral("auditor,")));
    EXPECT_TRUE(m_store->valueExists(adv, QStringLiteral("ghost")));
    EXPECT_TRUE(m_store->valueExists(adv, databaseName())); // shown by the double click
}

// Both pages, the database list read from the server included, show their texts whole.
TEST_F(TfrmConnPropsTest, EveryPageShowsItsTextsWhole)
{
    m_store->writeString(quarim::ConnectionKey(QStringLiteral("T")), QStringLiteral("UseAdvSettings"), QStringLiteral("true"));
    makeWindow();
    auto dialog = editDialog();
    control<QTabWidget>(*dialog, "PageControl")->setCurrentIndex(1);
    // checkWindow returns the problems it found, so an empty list means every text is shown whole.
    EXPECT_EQ(testsupport::checkWindow(*dialog, QStringLiteral("connection-properties")), QStringList());
}

TEST_F(TfrmConnPropsTest, FailedListingKeepsTheFirstPage)
{
    makeWindow();
    auto dialog = editDialog();
    // Port 1 makes the listing fail, so the switch to the second page is undone and an error is
    // shown.
    control<QLineEdit>(*dialog, "edtPort")->setText(QStringLiteral("1"));
    control<QTabWidget>(*dialog, "PageControl")->setCurrentIndex(1);
    EXPECT_EQ(control<QTabWidget>(*dialog, "PageControl")->currentIndex(), 0);
    EXPECT_TRUE(uiSaid(QStringLiteral("error\tConnection Properties\t")));
    // With the real port back, Test Connection succeeds.
    control<QLineEdit>(*dialog, "edtPort")->setText(QString::number(db().port));
    // Earlier messages are cleared so that the next check sees only the reply to the test.
    m_ui.lines.clear();
    ASSERT_TRUE(testsupport::press(*dialog, QStringLiteral("cmdTestConn")));
    EXPECT_TRUE(uiSaid(QStringLiteral("information\tConnection Properties\tConnection Successful")));
}

TEST_F(TfrmConnPropsTest, EmptyNameTakesTheHostAndRenamesKeyAndNode)
{
    makeWindow();
    ASSERT_TRUE(throughMainWindow([](TfrmConnProps& dialog) {
        // An empty name is replaced by the host, and the stored key and the tree node are renamed
        // to match.
        control<QLineEdit>(dialog, "edtConnName")->clear();
        ASSERT_TRUE(testsupport::press(dialog, QStringLiteral("cmdOK")));
    }));
    EXPECT_EQ(connection()->ConnectionName, db().host);
    EXPECT_EQ(m_store->subKeyNames(quarim::RegKeyServers), QStringList{db().host});
    EXPECT_EQ(connectionNode(), nullptr);
    // The node is found again under the host's name.
    EXPECT_TRUE(m_window->FindTreeNode(0, 3, nullptr, db().host));
}

TEST_F(TfrmConnPropsTest, CaseOnlyRenameKeepsTheStoredConnection)
{
    makeWindow();
    ASSERT_TRUE(throughMainWindow([](TfrmConnProps& dialog) {
        // Changing only the case of the name renames the key to "t" and keeps its stored values,
        // such as Host.
        control<QLineEdit>(dialog, "edtConnName")->setText(QStringLiteral("t"));
        ASSERT_TRUE(testsupport::press(dialog, QStringLiteral("cmdOK")));
    }));
    EXPECT_EQ(m_store->subKeyNames(quarim::RegKeyServers), QStringList{QStringLiteral("t")});
    EXPECT_EQ(m_store->readString(quarim::ConnectionKey(QStringLiteral("t")), QStringLiteral("Host")), db().host);
}

TEST_F(TfrmConnPropsTest, CancelKeepsTheStoredConnectionAndItsNode)
{
    makeWindow();
    ASSERT_TRUE(throughMainWindow([](TfrmConnProps& dialog) {
        control<QLineEdit>(dialog, "edtConnName")->setText(QStringLiteral("renamed"));
        // Cancelling after editing the name leaves the name, the key and the node as they were.
        ASSERT_TRUE(testsupport::press(dialog, QStringLiteral("cmdCancel")));
    }));
    EXPECT_EQ(connection()->ConnectionName, QStringLiteral("T"));
    EXPECT_EQ(m_store->subKeyNames(quarim::RegKeyServers), QStringList{QStringLiteral("T")});
    EXPECT_TRUE(connectionNode());
}

TEST_F(TfrmConnPropsTest, ClosingANewConnectionDialogLeavesNothing)
{
    makeWindow();
    // The timer closes the new-connection dialog with a window close rather than a button.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actNewConnection")));
    // Only the fixture's connection remains, both in the server list and in the tree.
    EXPECT_EQ(m_window->Servers.Count(), 1);
    EXPECT_EQ(m_window->tvConns()->topLevelItemCount(), 1);
}

} // namespace
