#pragma once

#include "admin/shell/security/grantsql.h"
#include "mysqlaccess/dataset/datasource.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class UiService;
} // namespace platform

namespace mysqlaccess {
class TAdmServer;
}

namespace quarim {

// The key of the grant row a tree node stands for, filled up to the node's level.
class TMyBookmark {
public:
    TMyBookmark(QString user, QString host, QString db, QString tableName, QString columnName);
    QString User, Host, Db, TableName, ColumnName;
};

// One node of the users tree: a user (level 0), a database, a table or a column.
// It carries a bookmark while its grant row exists.
struct TSecNode {
    QString text;
    int level = 0;
    TSecNode* parent = nullptr;
    std::unique_ptr<TMyBookmark> bookmark;
    std::vector<std::unique_ptr<TSecNode>> children;
    bool listed = false; // children read once

    TSecNode* userNode();
    const TSecNode* userNode() const;
};

// The panel in front beside the tree.
enum class TSecPanel { Global, Database, Table, Column, None };

// What the user details dialog asks.
struct TUserDetails {
    QString userName;
    QString host;
    QString password;
    bool passwordModified = false;
};

// How a change reaches the grant tables: by the server's version, as rows written
// into the tables, or as account and GRANT / REVOKE statements.
enum class TGrantWrites { ByVersion, Rows, Statements };

// The users and privileges of one server: the grant tables read through datasets,
// the users tree, and every change made either as an account or GRANT / REVOKE
// statement (servers from 10.4 on keep the grant tables themselves) or, before
// that, as rows written into the grant tables. Messages go through `ui`; the
// details dialog through OnUserDetails.
class TSecurityEditor {
public:
    static constexpr quint32 kFirstWithAccountStatements = 100400;
    static constexpr quint32 kFirstWithShowGrants = 32304;
    static constexpr quint32 kFirstWithSetStatement = 100102;

    explicit TSecurityEditor(const mysqlaccess::AccessServices& access);
    ~TSecurityEditor();
    TSecurityEditor(const TSecurityEditor&) = delete;
    TSecurityEditor& operator=(const TSecurityEditor&) = delete;

    mysqlaccess::TAdmServer* AdmServer = nullptr;
    // The database holding the grant tables, and how changes reach them (set
    // before LoadSecurity).
    QString GrantDatabase = QStringLiteral("mysql");
    TGrantWrites Writes = TGrantWrites::ByVersion;
    // Shows the details dialog filled with the given values; false on Cancel.
    std::function<bool(TUserDetails&)> OnUserDetails;
    // The tree was rebuilt or nodes gained or lost rows or children.
    std::function<void()> OnTreeChanged;

    QString Caption() const;
    bool LoadSecurity();
    bool Reload();

    const std::vector<std::unique_ptr<TSecNode>>& Nodes() const { return m_nodes; }
    TSecNode* Selected() const { return m_selected; }
    void Expand(TSecNode* node);
    TSecPanel Select(TSecNode* node);
    TSecPanel Panel() const { return m_panel; }
    static int ImageIndex(const TSecNode& node);

    void SetPriv();
    void ClearPriv();
    void GrantAll();
    void RevokeAll();
    // One check box of the panel in front: column (Y/N) or SET member; setColumn
    // names the SET column when it is not the level's own (the table panel's
    // "Col. …" boxes write Column_priv).
    void SetPrivilege(const QString& columnOrMember, bool granted, const QString& setColumn = QString());
    // The host grid: its row (0-based) becomes the current one; every
    // database-level column to Y or N; a new row with no privileges for the host
    // and database given; the row deleted. Errors are shown, false returned.
    bool HostGrantAll(int row, bool grant);
    bool HostInsert(const QString& host, const QString& db);
    bool HostDelete(int row);
    // The privileges the selected node's row holds, by column or member name.
    QStringList HeldPrivileges(const TSecNode& node);
    // What SHOW GRANTS gives the selected node's user at its level beyond the boxes
    // ("LOCK TABLES", "SHOW VIEW"); empty at the column level and before 10.4.
    QStringList OtherPrivileges();
    // False when the level's grant table lacks the column (its box is disabled).
    bool HasPrivilegeColumn(TGrantLevel level, const TPrivilege& privilege) const;

    void NewUser();
    void EditUser();
    void DeleteUser();
    // By action name: "actFlushPrivileges", "actFlushHosts", ...
    void Flush(const QString& actionName);
    // The lines of SHOW GRANTS for the selected node's user; empty on error.
    QStringList Grants();

    bool HasTablesPriv() const { return m_hasTablesPriv; }
    bool HasColumnsPriv() const { return m_hasColumnsPriv; }
    bool HasHostTable() const { return m_hasHostTable; }
    const QStringList& DatabaseNames() const { return m_databaseNames; }
    mysqlaccess::TMySQLServer& srvSecurity() { return m_server; }
    mysqlaccess::TMySQLDataset& tblUserPriv() { return m_user; }
    mysqlaccess::TMySQLDataset& tblDBPriv() { return m_db; }
    mysqlaccess::TMySQLDataset& tblTablePriv() { return m_table; }
    mysqlaccess::TMySQLDataset& tblColumnPriv() { return m_column; }
    mysqlaccess::TMySQLDataset& tblHostPriv() { return m_host; }
    mysqlaccess::TDataSource& dsUserPriv() { return m_dsUser; }
    mysqlaccess::TDataSource& dsDBPriv() { return m_dsDb; }
    mysqlaccess::TDataSource& dsTablePriv() { return m_dsTable; }
    mysqlaccess::TDataSource& dsColumnPriv() { return m_dsColumn; }
    mysqlaccess::TDataSource& dsHostPriv() { return m_dsHost; }
    bool AccountStatements() const;
    // The table panel's "Col. …" boxes can be written (rows only; the server
    // keeps them otherwise).
    bool CanEditTableColumnPriv() const { return !AccountStatements(); }

private:
    static constexpr QLatin1String kGranted{"Y"};
    static constexpr QLatin1String kRevoked{"N"};
    void errorBox(const std::exception& e);
    void clearTree();
    void loadSecurity();
    void ensureOpen(mysqlaccess::TMySQLDataset& dataset, const QString& order);
    bool locateNode(const TSecNode& node);
    static QStringList dbRowNames(const QString& database);
    bool locateDbRow(const QStringList& storedNames, const QString& user, const QString& host);
    bool locateUser(const TSecNode& userNode);
    std::unique_ptr<TMyBookmark> rowBookmark(const TSecNode& node);
    TSecNode* addChild(TSecNode& parent, const QString& text);
    mysqlaccess::TMySQLDataset& levelDataSet(int level);
    TGrantTarget target(const TSecNode& node) const;
    // The target as the node's grant row stores it, for the statements that change it.
    TGrantTarget rowTarget(const TSecNode& node) const;
    void run(const QString& statement);
    void runOnSelected(const std::function<void(TSecNode&)>& change);
    // GRANT (or REVOKE) of the keywords on the node, for the node's user.
    void runGrant(const TSecNode& node, const QStringList& keywords, bool grant);
    // Grants every privilege the node's level keeps a column for.
    // serverList: ALL PRIVILEGES and the grant option (Grant All), not only the boxes.
    void grantEvery(const TSecNode& node, bool serverList);
    // Revokes what the node's user holds at the node's level: every privilege the
    // server keeps there (ALL PRIVILEGES, then a held grant option), boxed or not.
    void revokeHeld(const TSecNode& node);
    // Grants or revokes everything at the selected node: by account statements
    // where the server takes them, else by rowEdit. serverList as for grantEvery.
    void changeAllOnSelected(bool grant, const std::function<void(TSecNode&)>& rowEdit, bool serverList);
    // Whether the server still keeps the account (checked before every change).
    bool accountExists(const TMyBookmark& account);
    void refreshUser(TSecNode& userNode);
    void refreshNode(TSecNode& node);
    QString dbOf(const TSecNode& node) const;
    TGrantSql grantSql();
    void configureWrites();
    // Row edits of the grant tables (servers before 10.4).
    void rowSetPriv(TSecNode& node);
    void rowClearPriv(TSecNode& node);
    void rowGrantAll(TSecNode& node, bool grant);
    void rowSetPrivilege(TSecNode& node, const TPrivilege& privilege, bool granted, const QString& setColumn);
    bool rowNewUser(const TUserDetails& details);
    bool rowRename(const QString& oldUser, const QString& oldHost, const TUserDetails& details);
    void rowDeleteUser(const TSecNode& user);
    // The grant tables below the user table that name a user: db, and the table and
    // column tables where the server has them.
    QStringList userGrantTables() const;
    void setPassword(const QString& user, const QString& host, const QString& password, bool rowsWritten);

    platform::UiService& m_ui;
    mysqlaccess::TMySQLServer m_server;
    mysqlaccess::TMySQLDataset m_user, m_db, m_table, m_column, m_host;
    mysqlaccess::TDataSource m_dsUser, m_dsDb, m_dsTable, m_dsColumn, m_dsHost;
    QStringList m_databaseNames;
    bool m_hasTablesPriv = false;
    bool m_hasColumnsPriv = false;
    bool m_hasHostTable = false;
    std::vector<std::unique_ptr<TSecNode>> m_nodes;
    TSecNode* m_selected = nullptr;
    TSecPanel m_panel = TSecPanel::None;
};

} // namespace quarim
