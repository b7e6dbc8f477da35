/*
 * Drives TSecurityEditor against the private server through the SecurityTest fixture, with grant
 * statements as the way it writes. Each test makes accounts with plain statements, loads the
 * editor, walks its node tree with node and select, and calls its actions. Results are judged by
 * what SHOW GRANTS and the grant tables hold and by whether the account can log in and run a
 * statement. Dialog answers come from the m_answers queue and message box buttons from
 * m_ui.buttons. m_ui.lines holds what the editor reported, and several tests check that no
 * password appears there.
 */
#include "admin/shell/security/tests/securityfixture.h"

namespace {

using quarim::TSecNode;
using quarim::TSecPanel;
using quarim::TSecurityEditor;
using quarim::TUserDetails;
using quarimtest::SecurityTest;

const QString kHost = QStringLiteral("127.0.0.1");

TEST_F(SecurityTest, LoadListsUsersAndMatchesGrantRowsToNodes)
{
    const QString clerk = user("clerk");
    exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(clerk, kHost));
    // The scratch database's name holds "_": its grant is kept under the escaped name.
    exec(QStringLiteral("GRANT SELECT ON `%1`.* TO '%2'@'%3'").arg(quarim::EscapeGrantWildcards(dbName()), clerk, kHost));
    exec(QStringLiteral("GRANT SELECT ON `%1`.t TO '%2'@'%3'").arg(dbName(), clerk, kHost));
    exec(QStringLiteral("GRANT INSERT (b) ON `%1`.t TO '%2'@'%3'").arg(dbName(), clerk, kHost));
    // QString::arg fills only %1 and %2, so the pattern is the account's own name followed by
    // "%%"; that lets the loop below spot a node made from this wildcard row by its name.
    exec(QStringLiteral("GRANT SELECT ON `%1%%`.* TO '%1'@'%2'").arg(clerk, kHost)); // a wildcard row

    ASSERT_TRUE(m_editor.LoadSecurity());
    // The caption ends with the connection name that SetUp gives the server.
    EXPECT_EQ(m_editor.Caption(), QStringLiteral("[Security Settings] Srv: Sec"));
    EXPECT_FALSE(m_editor.HasHostTable());
    // The server has no host table but does have the table and column grant tables.
    EXPECT_TRUE(m_editor.HasTablesPriv() && m_editor.HasColumnsPriv());
    // Top-level nodes come sorted by their text.
    EXPECT_TRUE(std::is_sorted(m_editor.Nodes().begin(), m_editor.Nodes().end(),
                               [](const auto& a, const auto& b) { return a->text < b->text; }));

    TSecNode* userNode = node({clerk + QLatin1Char('@') + kHost});
    ASSERT_NE(userNode, nullptr);
    EXPECT_EQ(TSecurityEditor::ImageIndex(*userNode), 14);
    m_editor.Expand(userNode);
    // Expanding an already expanded node adds no children, so the count still matches one child
    // per database.
    m_editor.Expand(userNode); // a second expansion adds nothing
    EXPECT_EQ(int(userNode->children.size()), m_editor.DatabaseNames().size());
    for (const auto& child : userNode->children)
        EXPECT_FALSE(child->text.startsWith(clerk)) << "wildcard row got a node";

    struct Expect {
        QStringList path;
        int image;
        TSecPanel panel;
    };
    // Paths are below the user node: the scratch database and t have grant rows, mysql has none,
    // column b has the INSERT (b) row and column a has none, and each row or its absence picks the
    // image and panel.
    const Expect cases[] = {
        {{dbName()}, 35, TSecPanel::Database},
        {{QStringLiteral("mysql")}, 9, TSecPanel::None},
        {{dbName(), QStringLiteral("t")}, 36, TSecPanel::Table},
        {{dbName(), QStringLiteral("t"), QStringLiteral("b")}, 37, TSecPanel::Column},
        {{dbName(), QStringLiteral("t"), QStringLiteral("a")}, 23, TSecPanel::None},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(qPrintable(c.path.join(QLatin1Char('/'))));
        // Selecting the node sets the panel that the case then checks.
        TSecNode* n = select(QStringList{userNode->text} + c.path);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(TSecurityEditor::ImageIndex(*n), c.image);
        EXPECT_EQ(m_editor.Panel(), c.panel);
    }
}

TEST_F(SecurityTest, NewUserWithQuotesAndBackslashesLogsInAndEditRenamesKeepingGrants)
{
    const QString name = user("o'k\\x");
    const QString password = QStringLiteral("pa'ss\\word");
    ASSERT_TRUE(m_editor.LoadSecurity());
    // The answer renames nothing and sets this password; its last field true makes the password
    // apply.
    m_answers.push_back({name, kHost, password, true});
    m_editor.NewUser();
    EXPECT_TRUE(allowed(name, password, QStringLiteral("select 1")));
    EXPECT_FALSE(allowed(name, QStringLiteral("wrong"), QStringLiteral("select 1")));

    // Grants at three levels, then a rename: every level moves with the account.
    select({name + QLatin1Char('@') + kHost, dbName()});
    // SetPriv at database, table and column a leaves one grant at each of the three levels.
    m_editor.SetPriv();
    select({name + QLatin1Char('@') + kHost, dbName(), QStringLiteral("t")});
    m_editor.SetPriv();
    select({name + QLatin1Char('@') + kHost, dbName(), QStringLiteral("t"), QStringLiteral("a")});
    m_editor.SetPriv();
    const QString before = grants(name, kHost);
    // Counts the column-level rows for column a of the named account; the name is escaped since it
    // holds a quote and a backslash.
    const auto columnGrants = [this](const QString& account) {
        return query(QStringLiteral("select count(*) from mysql.columns_priv where User = '%1' and Column_name = 'a'")
                         .arg(escape(account)))
            .front()
            .front();
    };
    ASSERT_EQ(columnGrants(name), QStringLiteral("1")) << qPrintable(before);

    const QString renamed = user("re'named");
    // Last field false with an empty password: the rename must keep the stored password.
    m_answers.push_back({renamed, kHost, QString(), false});
    select({name + QLatin1Char('@') + kHost, dbName()}); // a lower node: Edit acts on its user
    m_editor.EditUser();
    // The dialog has now been shown twice, once for NewUser and once for this edit, filled with
    // the current name.
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown.back().userName, name);
    EXPECT_TRUE(m_shown.back().password.isEmpty()); // the stored hash is never shown
    EXPECT_EQ(grants(name, kHost), QStringLiteral("<no account>"));
    const QString after = grants(renamed, kHost);
    // Each grant on a database, table or column prints one "ON `"; the renamed account must have
    // as many as before.
    EXPECT_EQ(after.count(QStringLiteral("ON `")), before.count(QStringLiteral("ON `"))) << qPrintable(after);
    EXPECT_EQ(columnGrants(renamed), QStringLiteral("1"));
    EXPECT_TRUE(allowed(renamed, password, QStringLiteral("select a from t"))); // password unchanged

    // This time the password field applies, so the account's password changes.
    m_answers.push_back({renamed, kHost, QStringLiteral("n3w'pw"), true});
    select({renamed + QLatin1Char('@') + kHost});
    m_editor.EditUser();
    EXPECT_TRUE(allowed(renamed, QStringLiteral("n3w'pw"), QStringLiteral("select 1")));

    // Neither password may show up in any message the editor reported.
    for (const QString& line : m_ui.lines)
        for (const QString& secret : {password, QStringLiteral("n3w'pw")})
            EXPECT_FALSE(line.contains(secret)) << qPrintable(line);
}

TEST_F(SecurityTest, NewUserWithTheCurrentUsersNameDoesNothingAndCancelNothing)
{
    // The account selected below has the same name and host the NewUser answer gives.
    const QString clerk = user("same");
    exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(clerk, kHost));
    ASSERT_TRUE(m_editor.LoadSecurity());
    select({clerk + QLatin1Char('@') + kHost});
    m_answers.push_back({clerk, kHost, QStringLiteral("x"), true});
    m_editor.NewUser();
    // Asking to make the selected account again runs nothing and reports nothing.
    EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    // The answers queue is empty now, so the dialog callback returns false and NewUser stops.
    m_editor.NewUser(); // cancelled
    // Both calls reached the dialog even though neither changed anything.
    EXPECT_EQ(m_shown.size(), 2u);
}

// Set, Grant All, single boxes, Revoke All and Clear at each level, checked by what
// the server keeps and by what the account may do.
TEST_F(SecurityTest, EveryLevelGrantsAndRevokesThroughStatements)
{
    const QString clerk = user("lvl");
    // Node text of the account, the first step of every path below.
    const QString account = clerk + QLatin1Char('@') + kHost;
    exec(QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY 'pw'").arg(clerk, kHost));
    ASSERT_TRUE(m_editor.LoadSecurity());
    const QString selectT = QStringLiteral("select a from t");
    const QString selectB = QStringLiteral("select b from t");

    // Global.
    select({account});
    // At global level a box is named by its user table column.
    m_editor.SetPrivilege(QStringLiteral("Select_priv"), true);
    EXPECT_TRUE(grants(clerk, kHost).contains(QStringLiteral("GRANT SELECT ON *.*")));
    EXPECT_TRUE(allowed(clerk, QStringLiteral("pw"), selectT));
    m_editor.GrantAll();
    EXPECT_TRUE(grants(clerk, kHost).contains(QStringLiteral("WITH GRANT OPTION")));
    // After Grant All the account holds all 14 global privileges.
    EXPECT_EQ(m_editor.HeldPrivileges(*m_editor.Selected()).size(), 14);
    m_editor.RevokeAll();
    EXPECT_TRUE(m_editor.HeldPrivileges(*m_editor.Selected()).isEmpty());
    EXPECT_FALSE(allowed(clerk, QStringLiteral("pw"), selectT));

    // Database.
    TSecNode* db = select({account, dbName()});
    // The database has no grant row yet, so no panel is shown.
    EXPECT_EQ(m_editor.Panel(), TSecPanel::None);
    m_editor.SetPriv();
    // SetPriv made the row and the node now points to it.
    EXPECT_NE(db->bookmark, nullptr);
    // The same grant as Grant All gives.
    EXPECT_TRUE(grants(clerk, kHost).contains(QStringLiteral("GRANT ALL PRIVILEGES ON `"))) << qPrintable(grants(clerk, kHost));
    EXPECT_EQ(TSecurityEditor::ImageIndex(*db), 35);
    EXPECT_EQ(m_editor.Panel(), TSecPanel::Database);
    // All 10 database privileges are held, as after Grant All.
    EXPECT_EQ(m_editor.HeldPrivileges(*db).size(), 10);
    EXPECT_TRUE(allowed(clerk, QStringLiteral("pw"), selectT));
    m_editor.SetPrivilege(QStringLiteral("Select_priv"), false);
    EXPECT_FALSE(allowed(clerk, QStringLiteral("pw"), selectT));
    // Clear removes the row: the bookmark goes and the image returns to the one for no row.
    m_editor.ClearPriv();
    EXPECT_EQ(db->bookmark, nullptr);
    EXPECT_EQ(TSecurityEditor::ImageIndex(*db), 9);
    // No grant line names the scratch database any more.
    EXPECT_FALSE(grants(clerk, kHost).contains(dbName().left(3)));

    // Table.
    TSecNode* table = select({account, dbName(), QStringLiteral("t")});
    m_editor.SetPriv();
    ASSERT_NE(table->bookmark, nullptr);
    EXPECT_TRUE(allowed(clerk, QStringLiteral("pw"), selectT));
    // At table level a box is named by its set member, not a _priv column.
    m_editor.SetPrivilege(QStringLiteral("Select"), false);
    // Clearing Select leaves 9 of the 10 table privileges.
    EXPECT_EQ(m_editor.HeldPrivileges(*table).size(), 9);
    EXPECT_FALSE(allowed(clerk, QStringLiteral("pw"), selectT));
    m_editor.RevokeAll();
    EXPECT_EQ(table->bookmark, nullptr); // the server dropped the row
    m_editor.SetPriv();
    EXPECT_TRUE(allowed(clerk, QStringLiteral("pw"), selectT));
    // Clear on a node without a row leaves it without one, and the access stays gone.
    m_editor.ClearPriv();
    EXPECT_EQ(table->bookmark, nullptr);
    EXPECT_FALSE(allowed(clerk, QStringLiteral("pw"), selectT));

    // Column: a column grant also makes the table's row, which the table node follows.
    TSecNode* column = select({account, dbName(), QStringLiteral("t"), QStringLiteral("b")});
    // A column grant on b only: b can be read and a cannot.
    m_editor.SetPriv();
    ASSERT_NE(column->bookmark, nullptr);
    EXPECT_NE(table->bookmark, nullptr);
    EXPECT_TRUE(allowed(clerk, QStringLiteral("pw"), selectB));
    EXPECT_FALSE(allowed(clerk, QStringLiteral("pw"), selectT));
    m_editor.SetPrivilege(QStringLiteral("Select"), false);
    EXPECT_FALSE(allowed(clerk, QStringLiteral("pw"), selectB));
    m_editor.GrantAll();
    // Grant All on a column gives its 4 privileges.
    EXPECT_EQ(m_editor.HeldPrivileges(*column).size(), 4);
    m_editor.RevokeAll();
    EXPECT_EQ(column->bookmark, nullptr); // the server dropped the row
    EXPECT_FALSE(allowed(clerk, QStringLiteral("pw"), selectB));
}

TEST_F(SecurityTest, ALowerNodeOfAnotherUserMakesSetActOnThatUser)
{
    const QString first = user("a1");
    const QString second = user("b2");
    for (const QString& name : {first, second})
        exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(name, kHost));
    ASSERT_TRUE(m_editor.LoadSecurity());
    select({first + QLatin1Char('@') + kHost});
    // node selects and expands each step on its way, so this leaves the second user selected; the
    // next line makes the first user current again.
    node({second + QLatin1Char('@') + kHost, dbName()});
    select({first + QLatin1Char('@') + kHost}); // the current user row is the first user
    // The database node under the second user is selected while the first user row was current.
    select({second + QLatin1Char('@') + kHost, dbName()});
    m_editor.SetPriv();
    EXPECT_TRUE(grants(second, kHost).contains(QStringLiteral("ON `")));
    EXPECT_FALSE(grants(first, kHost).contains(QStringLiteral("ON `")));
    // The grant lines shown are the second user's, starting with the USAGE line every account has.
    const QStringList shown = m_editor.Grants();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("GRANT USAGE ON *.* TO `%1`@`%2`").arg(second, kHost)))
        << qPrintable(shown.first());
}

TEST_F(SecurityTest, DeleteUserAfterTheFirstQuestionDropsTheAccount)
{
    const QString clerk = user("del");
    exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(clerk, kHost));
    exec(QStringLiteral("GRANT SELECT ON `%1`.t TO '%2'@'%3'").arg(dbName(), clerk, kHost));
    ASSERT_TRUE(m_editor.LoadSecurity());
    select({clerk + QLatin1Char('@') + kHost, dbName()});
    // The first question is answered No, so the account and its table grant stay.
    m_ui.buttons.push_back(platform::MsgNo);
    m_editor.DeleteUser();
    EXPECT_NE(grants(clerk, kHost), QStringLiteral("<no account>"));
    m_ui.buttons.push_back(platform::MsgYes);
    m_editor.DeleteUser();
    EXPECT_EQ(grants(clerk, kHost), QStringLiteral("<no account>"));
    EXPECT_EQ(node({clerk + QLatin1Char('@') + kHost}), nullptr);
    // Exactly two lines are logged over both calls; any further message would raise the count.
    EXPECT_EQ(m_ui.lines.size(), 2) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    // Dropping the account also removed its table grant row.
    EXPECT_TRUE(query(QStringLiteral("select 1 from mysql.tables_priv where User='%1'").arg(clerk)).empty());
}

TEST_F(SecurityTest, AFailedLoginIsReportedAndLoadFails)
{
    // The administrator connection now uses a wrong password.
    m_adm.Server().SetPassword(QStringLiteral("not-the-password"));
    EXPECT_FALSE(m_editor.LoadSecurity());
    // One line reports the failed login, and it must not echo the password given.
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_FALSE(m_ui.lines.first().contains(QStringLiteral("not-the-password")));
}

} // namespace

namespace {

using quarimtest::SecurityTest;

TEST_F(SecurityTest, AskPasswordPromptsAndTheAnswerLogsIn)
{
    const QString password = m_adm.Server().Password();
    // The login asks for the password, which the scripted input supplies; the stored password is
    // emptied so only the answer can log in.
    m_adm.AskPassword = true;
    m_adm.Server().SetPassword(QString());
    m_ui.inputs.push_back(password);
    ASSERT_TRUE(m_editor.LoadSecurity());
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines.first().contains(QStringLiteral("Password for %1@%2").arg(m_dbOpt->user, m_dbOpt->host)))
        << qPrintable(m_ui.lines.first());
    // The answer itself is not logged (the test account's password may equal its name).
    const QString caption = QStringLiteral("Password for %1@%2").arg(m_dbOpt->user, m_dbOpt->host);
    // The password counts in the line only as often as it appears in the prompt itself, so the
    // typed answer is not logged.
    EXPECT_EQ(m_ui.lines.first().count(password), caption.count(password));
}

} // namespace
