/*
 * SecurityTest fixture: a scratch database with table t, an administrator connection, accounts
 * made under a prefix of this run, and helpers that act on the server and on the editor's tree.
 * SetUp skips when no private server is configured and otherwise makes the database, sets the
 * prefix, configures the editor's server and hooks the user dialog to a queue of answers. exec
 * runs through the private server; query, grants and allowed each open their own connection, so
 * what they see is what the server keeps. node and select find tree nodes by text, expanding on
 * the way. useOldGrantTables builds grant tables of the older layout in a second scratch database
 * and switches the editor to writing rows.
 */
#pragma once

#include "admin/shell/security/securityeditor.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "testsupport/privatedb.h"
#include "testsupport/scriptedui.h"
#include "testsupport/testaccess.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <unistd.h>

namespace quarimtest {

// The private server with a scratch database (its name holds "_") with table t,
// a connection to it as the server's administrator, and accounts made under a
// prefix of this run, all dropped at the end.
class SecurityTest : public ::testing::Test {
protected:
    // Every helper needs m_dbOpt, so SetUp ends early through the skip when the server is absent.
    void SetUp() override
    {
        // Users and their rights are the administrator's to make and change.
        if (const auto db = testsupport::PrivateDb::fromEnvironment())
            m_dbOpt = db->admin();
        if (!m_dbOpt)
            GTEST_SKIP() << "private MariaDB server not configured (run through tools/test)";
        m_temp.emplace(*m_dbOpt, QStringLiteral("sec"));
        exec(QStringLiteral("create table `%1`.t (a int, b int)").arg(dbName()));
        exec(QStringLiteral("insert into `%1`.t values (1, 2)").arg(dbName()));
        // The prefix is qs, the process id, r and a random number below 100000, for example
        // qs4242r731; TearDown finds this run's accounts by it.
        m_prefix = QStringLiteral("qs%1r%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(100000u));
        configure(m_adm.Server());
        m_adm.ConnectionName = QStringLiteral("Sec");
        m_editor.AdmServer = &m_adm;
        // Each call records the details as the dialog got them, before any answer overwrites them.
        // An empty queue returns false, which the editor takes as a cancel; otherwise the front
        // answer replaces the details.
        m_editor.OnUserDetails = [this](quarim::TUserDetails& details) {
            m_shown.push_back(details);
            if (m_answers.empty())
                return false;
            details = m_answers.front();
            m_answers.pop_front();
            return true;
        };
    }
    void TearDown() override
    {
        // A skipped test made no accounts and has no connection settings.
        if (!m_dbOpt)
            return;
        m_editor.srvSecurity().Close();
        // The pattern becomes the prefix followed by "%%", which LIKE matches as any name starting
        // with the prefix; names and hosts are escaped because test names hold quotes and
        // backslashes.
        for (const QStringList& account :
             query(QStringLiteral("select User, Host from mysql.user where User like '%1%%'").arg(m_prefix)))
            exec(QStringLiteral("DROP USER '%1'@'%2'").arg(escape(account[0]), escape(account[1])));
    }

    // Every helper connection uses the administrator's settings unless it overrides them, with the
    // login prompt turned off.
    void configure(mysqlaccess::TMySQLServer& server) const
    {
        server.SetHost(m_dbOpt->host);
        server.SetPort(quint16(m_dbOpt->port));
        server.SetUserName(m_dbOpt->user);
        server.SetPassword(m_dbOpt->password);
        server.SetLoginPrompt(false);
    }
    QString dbName() const { return m_temp->name(); }
    QString user(const char* suffix) const { return m_prefix + QLatin1String(suffix); }
    // The same string literal escaping as the grant SQL test, backslash first.
    static QString escape(QString text)
    {
        return text.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    }
    // A failing statement is recorded as a test failure showing its text and does not stop the
    // test.
    void exec(const QString& sql) { EXPECT_TRUE(m_dbOpt->exec(sql.toUtf8())) << qPrintable(sql); }
    // Each call opens its own connection and returns every row, with each field as a string.
    std::vector<QStringList> query(const QString& sql)
    {
        mysqlaccess::TMySQLServer server(m_access);
        configure(server);
        server.Open();
        mysqlaccess::TMySQLDataset ds;
        ds.SetServer(&server);
        ds.SetMacrosEnabled(false);
        ds.SetSQL(sql);
        ds.Open();
        std::vector<QStringList> rows;
        for (; !ds.Eof(); ds.Next()) {
            QStringList row;
            for (int i = 0; i < ds.FieldCount(); ++i)
                row << ds.Fields(i)->AsString();
            rows.push_back(row);
        }
        return rows;
    }
    // SHOW GRANTS for a missing account throws; the tests compare against "<no account>" to see
    // that an account is gone.
    QString grants(const QString& name, const QString& host)
    {
        QStringList lines;
        try {
            for (const QStringList& row : query(QStringLiteral("SHOW GRANTS FOR '%1'@'%2'").arg(escape(name), escape(host))))
                lines << row[0];
        } catch (const std::exception&) {
            return QStringLiteral("<no account>");
        }
        return lines.join(QLatin1Char('\n'));
    }
    // Whether the account may log in and run the statement (in the scratch database
    // when it reads a table).
    bool allowed(const QString& name, const QString& password, const QString& sql)
    {
        mysqlaccess::TMySQLServer server(m_access);
        configure(server);
        server.SetUserName(name);
        server.SetPassword(password);
        // Any failure to log in or to run the statement counts as not allowed.
        if (sql.contains(QLatin1String(" from ")))
            server.SetDatabaseName(dbName());
        try {
            server.Open();
            server.ExecSQL(sql);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    // The node at a path of texts, expanding on the way.
    quarim::TSecNode* node(const QStringList& path)
    {
        quarim::TSecNode* found = nullptr;
        const std::vector<std::unique_ptr<quarim::TSecNode>>* level = &m_editor.Nodes();
        for (const QString& text : path) {
            found = nullptr;
            for (const auto& candidate : *level)
                if (candidate->text == text)
                    found = candidate.get();
            if (!found)
                return nullptr;
            // Addresses are compared so only the final step is left unselected and unexpanded,
            // even when an earlier step has the same text; every earlier node is selected, so node
            // changes the editor's selection.
            if (&text != &path.last()) {
                m_editor.Select(found);
                m_editor.Expand(found);
            }
            level = &found->children;
        }
        return found;
    }
    quarim::TSecNode* select(const QStringList& path)
    {
        quarim::TSecNode* n = node(path);
        if (n)
            m_editor.Select(n);
        return n;
    }

    // Grant tables of the layout before 10.4 in a scratch database, which the
    // editor then writes as rows. The user table lacks References_priv, Index_priv
    // and Alter_priv.
    void useOldGrantTables(quarim::TSecurityEditor& editor)
    {
        m_grantDb.emplace(*m_dbOpt, QStringLiteral("oldgrants"));
        const QString key = QStringLiteral("Host char(60) not null default '', User char(80) not null default ''");
        QString userPrivs, dbPrivs;
        for (const char* p :
             {"Select", "Insert", "Update", "Delete", "Create", "Drop", "Reload", "Shutdown", "Process", "File", "Grant"})
            userPrivs += QStringLiteral(", %1_priv enum('N','Y') not null default 'N'").arg(QLatin1String(p));
        for (const quarim::TPrivilege& p : quarim::DatabasePrivileges())
            dbPrivs += QStringLiteral(", %1 enum('N','Y') not null default 'N'").arg(p.column);
        const QString tableSet
            = QStringLiteral("set('Select','Insert','Update','Delete','Create','Drop','Grant','References','Index','Alter')");
        const QString columnSet = QStringLiteral("set('Select','Insert','Update','References')");
        const QString stamp = QStringLiteral("Timestamp timestamp not null default current_timestamp");
        for (const QString& ddl : {
                 QStringLiteral("create table user (%1, Password char(41) not null default ''%2, primary key (Host, User))")
                     .arg(key, userPrivs),
                 QStringLiteral("create table db (%1, Db char(64) not null default ''%2, primary key (Host, Db, User))")
                     .arg(key, dbPrivs),
                 QStringLiteral("create table tables_priv (%1, Db char(64) not null default '', Table_name char(64) not "
                                "null default '', Grantor char(141) not null default '', %2, Table_priv %3 not null "
                                "default '', Column_priv %4 not null default '', primary key (Host, Db, User, Table_name))")
                     .arg(key, stamp, tableSet, columnSet),
                 QStringLiteral("create table columns_priv (%1, Db char(64) not null default '', Table_name char(64) not "
                                "null default '', Column_name char(64) not null default '', %2, Column_priv %3 not null "
                                "default '', primary key (Host, Db, User, Table_name, Column_name))")
                     .arg(key, stamp, columnSet),
                 QStringLiteral("create table host (Host char(60) not null default '', Db char(64) not null default ''%1, "
                                "primary key (Host, Db))")
                     .arg(dbPrivs),
             })
            grantExec(ddl);
        // From here the editor reads and writes this database's tables as rows instead of running
        // grant statements.
        editor.GrantDatabase = m_grantDb->name();
        editor.Writes = quarim::TGrantWrites::Rows;
    }
    void grantExec(const QString& sql)
    {
        EXPECT_TRUE(m_dbOpt->exec(sql.toUtf8(), m_grantDb->name().toUtf8())) << qPrintable(sql);
    }
    // One row's columns of a table of the old layout, "" when there is no such row.
    QString row(const QString& table, const QString& columns, const QString& name)
    {
        const auto rows = query(
            QStringLiteral("select %1 from `%2`.%3 where User='%4'").arg(columns, m_grantDb->name(), table, escape(name)));
        return rows.empty() ? QString() : rows.front().join(QLatin1Char('|'));
    }

    // Built only by useOldGrantTables.
    std::optional<testsupport::TempDatabase> m_grantDb;

    std::optional<testsupport::PrivateDb> m_dbOpt;
    std::optional<testsupport::TempDatabase> m_temp;
    QString m_prefix;
    // Members are built in declaration order, so m_ui exists before m_access, which m_adm and
    // m_editor then take.
    testsupport::ScriptedUi m_ui;
    testsupport::TestAccess m_access{m_ui};
    mysqlaccess::TAdmServer m_adm{m_access};
    quarim::TSecurityEditor m_editor{m_access};
    std::deque<quarim::TUserDetails> m_answers;
    std::vector<quarim::TUserDetails> m_shown;
};

} // namespace quarimtest
