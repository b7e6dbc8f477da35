/*
 * Tests TSecurityEditor when it writes the older grant table layout as rows instead of running
 * grant statements. OldGrantTablesTest adds the scratch grant tables after the fixture's own
 * setup. The first test runs a table of steps, each acting on a node and then reading one row back
 * as "|"-joined columns, checking the row, the node's bookmark and the panel. The others cover
 * making, renaming, deleting and re-passwording users, refused duplicates, and the host table.
 */
#include "admin/shell/security/tests/securityfixture.h"

namespace {

using quarim::TGrantLevel;
using quarim::TSecNode;
using quarim::TSecPanel;
using quarim::TSecurityEditor;
using quarim::TUserDetails;

const QString kRowHost = QStringLiteral("127.0.0.1");

class OldGrantTablesTest : public quarimtest::SecurityTest {
protected:
    void SetUp() override
    {
        SecurityTest::SetUp();
        // A skipped setup leaves no server, and the grant tables need one.
        if (!IsSkipped())
            useOldGrantTables(m_editor);
    }
    // Node text of an account on the row host.
    QString account(const QString& name) const { return name + QLatin1Char('@') + kRowHost; }
};

TEST_F(OldGrantTablesTest, EveryLevelWritesItsGrantRow)
{
    const QString clerk = user("row");
    grantExec(QStringLiteral("insert into user (Host, User) values ('%1', '%2')").arg(kRowHost, clerk));
    ASSERT_TRUE(m_editor.LoadSecurity());
    // In row mode the editor does not write account statements.
    EXPECT_FALSE(m_editor.AccountStatements());
    EXPECT_TRUE(m_editor.HasHostTable());
    // The three privileges absent from the old user table are reported missing at global level.
    for (const char* missing : {"References_priv", "Index_priv", "Alter_priv"})
        EXPECT_FALSE(m_editor.HasPrivilegeColumn(TGrantLevel::Global,
                                                 *quarim::FindPrivilege(TGrantLevel::Global, QLatin1String(missing))));
    const QString dbPath = dbName();
    const QString t = QStringLiteral("t");
    const QString b = QStringLiteral("b");

    struct Step {
        QStringList path; // below the user node
        std::function<void()> action;
        const char* table;
        const char* columns;
        QString expected; // "" = no row
    };
    // Every member of the table and column sets, as written after Set at table level.
    const QString allTable = QStringLiteral("Select,Insert,Update,Delete,Create,Drop,Grant,References,Index,Alter");
    const QString allColumn = QStringLiteral("Select,Insert,Update,References");
    auto& ed = m_editor;
    // Each step acts on its node, then reads its columns. Example: setting only Select_priv reads
    // "Y|N" for Select_priv and Insert_priv. Revoke All on the table leaves a row of empty sets
    // and an empty Grantor, "||", so the node keeps its row until Clear removes it; the column's
    // Revoke All leaves "b|" in the same way.
    const Step steps[] = {
        {{}, [&] { ed.SetPrivilege(QStringLiteral("Select_priv"), true); }, "user", "Select_priv, Insert_priv", "Y|N"},
        {{}, [&] { ed.GrantAll(); }, "user", "Select_priv, Grant_priv, File_priv", "Y|Y|Y"},
        {{}, [&] { ed.RevokeAll(); }, "user", "Select_priv, Grant_priv", "N|N"},
        {{dbPath}, [&] { ed.SetPriv(); }, "db", "Db, Select_priv, Grant_priv, Alter_priv", dbPath + QStringLiteral("|Y|Y|Y")},
        {{dbPath}, [&] { ed.SetPrivilege(QStringLiteral("Drop_priv"), false); }, "db", "Drop_priv, Create_priv", "N|Y"},
        {{dbPath}, [&] { ed.RevokeAll(); }, "db", "Select_priv, Alter_priv", "N|N"},
        {{dbPath}, [&] { ed.ClearPriv(); }, "db", "Db", ""},
        {{dbPath, t}, [&] { ed.SetPriv(); }, "tables_priv", "Table_priv, Column_priv", allTable + QLatin1Char('|') + allColumn},
        {{dbPath, t},
         [&] { ed.SetPrivilege(QStringLiteral("Select"), false); },
         "tables_priv",
         "Table_priv",
         QStringLiteral("Insert,Update,Delete,Create,Drop,Grant,References,Index,Alter")},
        {{dbPath, t},
         [&] { ed.SetPrivilege(QStringLiteral("Update"), false, QStringLiteral("Column_priv")); },
         "tables_priv",
         "Column_priv",
         QStringLiteral("Select,Insert,References")},
        {{dbPath, t}, [&] { ed.RevokeAll(); }, "tables_priv", "Table_priv, Column_priv, Grantor", "||"},
        {{dbPath, t, b}, [&] { ed.SetPriv(); }, "columns_priv", "Column_name, Column_priv", QStringLiteral("b|") + allColumn},
        {{dbPath, t, b},
         [&] { ed.SetPrivilege(QStringLiteral("insert"), false); },
         "columns_priv",
         "Column_priv",
         QStringLiteral("Select,Update,References")},
        {{dbPath, t, b}, [&] { ed.RevokeAll(); }, "columns_priv", "Column_name, Column_priv", QStringLiteral("b|")},
        {{dbPath, t, b}, [&] { ed.ClearPriv(); }, "columns_priv", "Column_name", ""},
        {{dbPath, t}, [&] { ed.ClearPriv(); }, "tables_priv", "Table_name", ""},
    };
    for (const Step& s : steps) {
        const QString where = s.path.join(QLatin1Char('/')) + QLatin1Char(' ') + QLatin1String(s.columns);
        SCOPED_TRACE(qPrintable(where));
        // Each path is taken below the account's node and selected, so the action applies to that
        // node.
        TSecNode* n = select(QStringList{account(clerk)} + s.path);
        ASSERT_NE(n, nullptr);
        s.action();
        EXPECT_EQ(row(QLatin1String(s.table), QLatin1String(s.columns), clerk), s.expected);
        // An empty expected value means no row: the bookmark must be null and no panel shown.
        const bool hasRow = !s.expected.isEmpty();
        EXPECT_EQ(n->bookmark != nullptr, hasRow);
        // With a row, the panel is the node's level taken as a TSecPanel.
        EXPECT_EQ(m_editor.Panel(), hasRow ? static_cast<TSecPanel>(n->level) : TSecPanel::None);
    }
    // No step reported any message.
    EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
}

// Quotes and backslashes in names and passwords reach the rows as typed; the
// password goes to the account of that name on the server.
TEST_F(OldGrantTablesTest, NewRenameAndDeleteUserWriteTheRows)
{
    const QString name = user("o'k\\x");
    const QString password = QStringLiteral("pa'ss\\word");
    // The password is set on the server account of this name, so that account must exist alongside
    // the grant table row.
    exec(QStringLiteral("CREATE USER '%1'@'%2'").arg(escape(name), kRowHost)); // the account the password is for
    ASSERT_TRUE(m_editor.LoadSecurity());
    m_answers.push_back({name, kRowHost, password, true});
    m_editor.NewUser();
    EXPECT_EQ(row(QStringLiteral("user"), QStringLiteral("Host, Select_priv"), name), kRowHost + QStringLiteral("|N"));
    EXPECT_TRUE(allowed(name, password, QStringLiteral("select 1")));

    select({account(name), dbName()});
    m_editor.SetPriv();
    select({account(name), dbName(), QStringLiteral("t")});
    m_editor.SetPriv();
    const QString renamed = user("re\\na'med");
    // The rename moves the user to host "%" and keeps the password.
    m_answers.push_back({renamed, QStringLiteral("%"), QString(), false});
    select({account(name), dbName()}); // a lower node: Edit acts on its user
    m_editor.EditUser();
    EXPECT_TRUE(m_shown.back().password.isEmpty()); // the stored hash is never shown
    // Every grant table's rows moved from the old name to the new name and host.
    for (const char* table : {"user", "db", "tables_priv"}) {
        EXPECT_EQ(row(QLatin1String(table), QStringLiteral("Host"), name), QString()) << table;
        EXPECT_EQ(row(QLatin1String(table), QStringLiteral("Host"), renamed), QStringLiteral("%")) << table;
    }
    const QString renamedAccount = renamed + QStringLiteral("@%");
    ASSERT_NE(node({renamedAccount}), nullptr);

    // No: only the user row goes; Yes: every grant table's rows go.
    grantExec(QStringLiteral("insert into user (Host, User) values ('h2', '%1')").arg(escape(renamed)));
    grantExec(QStringLiteral("insert into db (Host, Db, User) values ('h2', 'x', '%1')").arg(escape(renamed)));
    ASSERT_TRUE(m_editor.Reload());
    select({renamed + QStringLiteral("@h2")});
    // Yes to deleting, No to the second question: only the user row for h2 goes and its db row
    // stays.
    m_ui.buttons = {platform::MsgYes, platform::MsgNo};
    m_editor.DeleteUser();
    EXPECT_EQ(query(QStringLiteral("select 1 from `%1`.user where Host='h2'").arg(m_grantDb->name())).size(), 0u);
    EXPECT_EQ(query(QStringLiteral("select 1 from `%1`.db where Host='h2'").arg(m_grantDb->name())).size(), 1u);
    select({renamedAccount});
    // Yes to both questions removes the rows of every grant table for this account.
    m_ui.buttons = {platform::MsgYes, platform::MsgYes};
    m_editor.DeleteUser();
    for (const char* table : {"user", "db", "tables_priv"})
        EXPECT_TRUE(
            query(QStringLiteral("select 1 from `%1`.%2 where Host='%'").arg(m_grantDb->name(), QLatin1String(table))).empty())
            << table;
    EXPECT_EQ(node({renamedAccount}), nullptr);
    // The password never appears in any reported message.
    for (const QString& line : m_ui.lines)
        EXPECT_FALSE(line.contains(password)) << qPrintable(line);
}

TEST_F(OldGrantTablesTest, PasswordEditSetsTheAccountsPasswordAndADuplicateIsRefused)
{
    const QString name = user("pw");
    exec(QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY 'old'").arg(name, kRowHost));
    grantExec(QStringLiteral("insert into user (Host, User) values ('%1', '%2')").arg(kRowHost, name));
    // A second user row whose key the new user below will repeat.
    grantExec(QStringLiteral("insert into user (Host, User) values ('%1', '%2')").arg(kRowHost, user("other")));
    ASSERT_TRUE(m_editor.LoadSecurity());
    select({account(name)});
    m_answers.push_back({name, kRowHost, QStringLiteral("n3w'pw"), true});
    m_editor.EditUser();
    EXPECT_TRUE(allowed(name, QStringLiteral("n3w'pw"), QStringLiteral("select 1")));

    // A new user with the key of a row the current one is not: the insert fails
    // with a plain box, and no password statement follows.
    select({account(name)});
    // The answer gives the other row's name and host with a new password.
    m_answers.push_back({user("other"), kRowHost, QStringLiteral("zz"), true});
    m_editor.NewUser();
    // The failed insert gives exactly one line, naming the duplicate and holding neither password.
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines.first().contains(QLatin1String("Duplicate"))) << qPrintable(m_ui.lines.first());
    EXPECT_FALSE(m_ui.lines.first().contains(QLatin1String("zz")));
    EXPECT_FALSE(m_ui.lines.first().contains(QLatin1String("n3w")));
}

TEST_F(OldGrantTablesTest, HostRowsAreInsertedGrantedAndDeleted)
{
    grantExec(QStringLiteral("insert into host (Host, Db) values ('%', 'x')"));
    ASSERT_TRUE(m_editor.LoadSecurity());
    const auto hostRows = [this] {
        QStringList rows;
        for (const QStringList& r :
             query(QStringLiteral("select Host, Db, Select_priv, Alter_priv from `%1`.host order by Host, Db")
                       .arg(m_grantDb->name())))
            rows << r.join(QLatin1Char('|'));
        return rows.join(QLatin1Char(' '));
    };
    // Grant All on host row 0 sets every privilege column to Y.
    EXPECT_TRUE(m_editor.HostGrantAll(0, true));
    EXPECT_EQ(hostRows(), QStringLiteral("%|x|Y|Y"));
    // A new host row starts with every privilege N; the quote in its host reaches the row as
    // typed.
    EXPECT_TRUE(m_editor.HostInsert(QStringLiteral("h'1"), QStringLiteral("y")));
    EXPECT_EQ(hostRows(), QStringLiteral("%|x|Y|Y h'1|y|N|N"));
    // The same key again fails and reports a duplicate.
    EXPECT_FALSE(m_editor.HostInsert(QStringLiteral("h'1"), QStringLiteral("y"))); // the same key again
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines.first().contains(QLatin1String("Duplicate"))) << qPrintable(m_ui.lines.first());
    EXPECT_TRUE(m_editor.HostGrantAll(0, false));
    // Deleting row 1 leaves the first row, now revoked to N.
    EXPECT_TRUE(m_editor.HostDelete(1));
    EXPECT_EQ(hostRows(), QStringLiteral("%|x|N|N"));
    // A row index past the end fails.
    EXPECT_FALSE(m_editor.HostDelete(5));
}

} // namespace
