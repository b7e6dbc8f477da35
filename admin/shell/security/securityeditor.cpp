/*
 * Edits accounts and their privileges through a tree that mirrors the grant tables: user@host
 * nodes at level 0, then databases, tables and columns, each node holding a bookmark to its grant
 * row when one exists. loadSecurity connects, reads the user table and builds the user nodes;
 * Expand adds children on demand, and Select positions the level's dataset on the node's row and
 * picks the panel. Each privilege change goes through runOnSelected, which checks that the account
 * still exists, applies either a dataset row edit or a GRANT/REVOKE from TGrantSql as
 * AccountStatements() decides, then reopens the datasets and rebuilds the bookmarks. m_selected,
 * m_panel and m_nodes are shared state, and LoadSecurity must run first because it prepares and
 * opens m_user.
 */
#include "admin/shell/security/securityeditor.h"

#include "admin/shell/programcaption.h"
#include "admin/shell/vxdialogs.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/readonlyquery.h"
#include "platform/uiservice.h"

#include <algorithm>

namespace quarim {

using mysqlaccess::TMySQLDataset;

namespace {

// Macros are written in brackets in the dataset SQL, so "[ORDER]" is the order macro that
// ensureOpen fills.
const QString kMacroDelimiters = QStringLiteral("[,]");
const QString kOrderMacro = QStringLiteral("ORDER");
const QString kOrderByDb = QStringLiteral("ORDER BY Db");
const QString kOrderByColumn = QStringLiteral("ORDER BY Column_name");

// Pictures of the main window's image list: with row / without row, by level.
constexpr int kImageWithRow[] = {14, 35, 36, 37};
// Both arrays are indexed by node level 0 to 3 and share their first entry, so a user node's image
// does not depend on its row.
constexpr int kImageWithoutRow[] = {14, 9, 15, 23};

// A missing field and a NULL value both give an empty string, so callers cannot tell them from an
// empty value.
QString fieldText(TMySQLDataset& ds, const char* field)
{
    mysqlaccess::TField* f = ds.FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsString() : QString();
}

// Leaves the dataset read-only with a local result; configureWrites later decides which datasets
// may be written.
void prepare(TMySQLDataset& ds, mysqlaccess::TMySQLServer& server, const QString& database, const QString& table,
             const QString& sql)
{
    ds.SetServer(&server);
    ds.SetRawData(false);
    ds.SetMacroDel(kMacroDelimiters);
    ds.SetResultType(mysqlaccess::rtLocal);
    ds.SetAllFieldValues(false);
    ds.SetReadOnly(true);
    ds.SetDatabaseName(database);
    ds.SetTableName(table);
    ds.SetSQL(sql);
    // Row writes name only the columns that were set; the server fills the rest.
    ds.SetSQLUpdate({QStringLiteral("update [$TABLENAME] set [$MODIFIED$FIELDS&VALUES] where [$PRIMARYFIELDS&VALUES]")});
    ds.SetSQLInsert({QStringLiteral("insert into [$TABLENAME] ([$MODIFIED$FIELD$NAMES]) VALUES ([$MODIFIED$FIELD$VALUES])")});
    ds.SetSQLDelete({QStringLiteral("delete from [$TABLENAME] where [$PRIMARYFIELDS&VALUES]")});
}

} // namespace

void TSecurityEditor::errorBox(const std::exception& e)
{
    platform::errorBox(m_ui, QString(), mysqlaccess::MessageOf(e));
}

TMyBookmark::TMyBookmark(QString user, QString host, QString db, QString tableName, QString columnName)
    : User(std::move(user))
    , Host(std::move(host))
    , Db(std::move(db))
    , TableName(std::move(tableName))
    , ColumnName(std::move(columnName))
{
}

// Walks parent pointers to the root; only user nodes have no parent.
TSecNode* TSecNode::userNode()
{
    TSecNode* node = this;
    while (node->parent)
        node = node->parent;
    return node;
}

const TSecNode* TSecNode::userNode() const
{
    return const_cast<TSecNode*>(this)->userNode();
}

// m_user is prepared in loadSecurity instead, because its select depends on AccountStatements(),
// which is asked once the connection is open.
TSecurityEditor::TSecurityEditor(const mysqlaccess::AccessServices& access)
    : m_ui(access.ui)
    , m_server(access)
{
    prepare(m_db, m_server, GrantDatabase, QStringLiteral("db"), QStringLiteral("select * from [$TABLENAME] [ORDER] "));
    prepare(m_table, m_server, GrantDatabase, QStringLiteral("tables_priv"),
            QStringLiteral("select * from [$TABLENAME] [ORDER] "));
    prepare(m_column, m_server, GrantDatabase, QStringLiteral("columns_priv"),
            QStringLiteral("select * from [$TABLENAME] [ORDER]"));
    prepare(m_host, m_server, GrantDatabase, QStringLiteral("host"), QStringLiteral("select * from [$TABLENAME]"));
    m_dsUser.SetDataSet(&m_user);
    m_dsDb.SetDataSet(&m_db);
    m_dsTable.SetDataSet(&m_table);
    m_dsColumn.SetDataSet(&m_column);
    m_dsHost.SetDataSet(&m_host);
}

TSecurityEditor::~TSecurityEditor()
{
    // The nodes go first, then the datasets, then the connection they use.
    clearTree();
    for (TMySQLDataset* ds : {&m_user, &m_db, &m_table, &m_column, &m_host})
        ds->Close();
    m_server.Close();
}

QString TSecurityEditor::Caption() const
{
    return QStringLiteral("[Security Settings] Srv: ") + (AdmServer ? OneRowName(AdmServer->ConnectionName) : QString());
}

bool TSecurityEditor::AccountStatements() const
{
    // An explicit Writes setting wins; ByVersion compares the server's integer version with
    // kFirstWithAccountStatements.
    if (Writes != TGrantWrites::ByVersion)
        return Writes == TGrantWrites::Statements;
    return m_server.IntVer() >= kFirstWithAccountStatements;
}

// Grant tables written as rows are edited through the datasets; the host table is
// a plain table on every server.
void TSecurityEditor::configureWrites()
{
    // In statement mode the four grant datasets are read-only, so edits can only arrive as
    // statements; in row mode they accept row writes.
    const bool rows = !AccountStatements();
    for (TMySQLDataset* ds : {&m_user, &m_db, &m_table, &m_column}) {
        ds->SetDatabaseName(GrantDatabase);
        ds->SetReadOnly(!rows);
    }
    m_host.SetDatabaseName(GrantDatabase);
    m_host.SetReadOnly(false);
}

TGrantSql TSecurityEditor::grantSql()
{
    // The lambdas capture this, so the returned object must not outlive the editor; each caller
    // keeps it as a local.
    return TGrantSql([this](const QString& t) { return m_server.EscapeString(t); },
                     [this](const QString& t) { return m_server.QuoteName(t); });
}

// Any failure while loading is shown in an error box and reported as false, leaving the tree
// empty.
bool TSecurityEditor::LoadSecurity()
{
    try {
        loadSecurity();
        return true;
    } catch (const std::exception& e) {
        errorBox(e);
        return false;
    }
}

void TSecurityEditor::loadSecurity()
{
    // Takes the admin connection's settings, then forces the grant database as the default.
    mysqlaccess::CopyServerSettings(AdmServer->Server(), m_server);
    m_server.SetDatabaseName(GrantDatabase);
    if (AdmServer->AskPassword) {
        QString password;
        InputQueryExDef(m_ui, QStringLiteral("Password for ") + m_server.UserName() + QLatin1Char('@') + m_server.Host(),
                        QStringLiteral("Password?"), QString(), QLatin1Char('*'), password);
        m_server.SetPassword(password);
    }
    // Throws if the server refuses; LoadSecurity catches it.
    m_server.Open();
    {
        // A connection of its own proves the account may list the server's databases.
        mysqlaccess::OpenReadOnlyQuery(m_server, QStringLiteral("%1 %2").arg(QStringLiteral("show"), QStringLiteral("databases")),
                                       {.ownConnection = true, .database = GrantDatabase});
    }
    // Roles share the user table from 10.4 on; they are no accounts to edit here.
    prepare(m_user, m_server, GrantDatabase, QStringLiteral("user"),
            AccountStatements() ? QStringLiteral("select * from [$TABLENAME] where is_role<>'Y' ORDER BY User, Host;")
                                : QStringLiteral("select * from [$TABLENAME] ORDER BY User, Host;"));
    // Must follow prepare(), which set every dataset read-only, so these flags are the ones that
    // stay.
    configureWrites();
    m_user.Open();

    // Read once per load; every user node lists these same names when expanded.
    m_databaseNames.clear();
    m_server.GetDatabaseNames(m_databaseNames);
    QStringList tables;
    m_server.GetTableNames(GrantDatabase, tables);
    // Older servers may lack some grant tables; these flags record which ones were found.
    m_hasTablesPriv = tables.contains(QStringLiteral("tables_priv"));
    m_hasColumnsPriv = tables.contains(QStringLiteral("columns_priv"));
    m_hasHostTable = tables.contains(QStringLiteral("host"));
    if (m_hasHostTable)
        m_host.Open();

    // The scan moves the cursor through every row; controls are disabled meanwhile, then the
    // cursor is put back on the first row.
    m_user.DisableControls();
    for (m_user.First(); !m_user.Eof(); m_user.Next()) {
        auto node = std::make_unique<TSecNode>();
        const QString user = fieldText(m_user, "User");
        const QString host = fieldText(m_user, "Host");
        node->text = user + QLatin1Char('@') + host;
        node->bookmark = std::make_unique<TMyBookmark>(user, host, QString(), QString(), QString());
        m_nodes.push_back(std::move(node));
    }
    // Sorted by "user@host" text; stable_sort keeps dataset order for equal texts.
    std::stable_sort(m_nodes.begin(), m_nodes.end(), [](const auto& a, const auto& b) { return a->text < b->text; });
    m_user.First();
    m_user.EnableControls();
    if (!m_nodes.empty())
        Select(m_nodes.front().get());
    if (OnTreeChanged)
        OnTreeChanged();
}

void TSecurityEditor::clearTree()
{
    // The selection is dropped before the nodes are freed, so m_selected never points at a freed
    // node.
    m_selected = nullptr;
    m_panel = TSecPanel::None;
    m_nodes.clear();
}

bool TSecurityEditor::Reload()
{
    clearTree();
    // The view is told the tree is empty before anything is reopened, so it drops its node
    // pointers first.
    if (OnTreeChanged)
        OnTreeChanged();
    for (TMySQLDataset* ds : {&m_user, &m_db, &m_table, &m_column, &m_host})
        ds->Close();
    m_server.Close();
    return LoadSecurity();
}

void TSecurityEditor::ensureOpen(TMySQLDataset& dataset, const QString& order)
{
    // The order macro applies only when opening: an open dataset keeps the order it was opened
    // with.
    if (dataset.Active())
        return;
    dataset.MacroByName(kOrderMacro).Value = order;
    dataset.Open();
}

TMySQLDataset& TSecurityEditor::levelDataSet(int level)
{
    // Level 3, and any other value, selects the column dataset.
    switch (level) {
    case 0:
        return m_user;
    case 1:
        return m_db;
    case 2:
        return m_table;
    default:
        return m_column;
    }
}

// Example: a column node "c" under table "t" under database "d" gives "d"; a user node gives an
// empty string.
QString TSecurityEditor::dbOf(const TSecNode& node) const
{
    const TSecNode* n = &node;
    while (n->level > 1)
        n = n->parent;
    return n->level == 1 ? n->text : QString();
}

TGrantTarget TSecurityEditor::target(const TSecNode& node) const
{
    TGrantTarget t;
    // Node levels 0 to 3 map directly onto Global, Database, Table and Column.
    t.level = static_cast<TGrantLevel>(node.level);
    t.db = dbOf(node);
    if (node.level == 3) {
        t.table = node.parent->text;
        t.column = node.text;
    } else if (node.level == 2) {
        t.table = node.text;
    }
    return t;
}

bool TSecurityEditor::locateUser(const TSecNode& userNode)
{
    // False when the user dataset is not open, without trying to locate.
    return m_user.Active()
        && m_user.LocateRecord(QStringLiteral("User;Host"), QVariantList{userNode.bookmark->User, userNode.bookmark->Host}, 0);
}

// Positions the level's dataset on the node's grant row.
bool TSecurityEditor::locateNode(const TSecNode& node)
{
    const TSecNode& user = *node.userNode();
    const QString u = user.bookmark->User;
    const QString h = user.bookmark->Host;
    const TGrantTarget t = target(node);
    switch (node.level) {
    case 0:
        return locateUser(node);
    case 1:
        // A database node with a bookmark looks up its stored Db name; one without tries the
        // stored names its database could have.
        return locateDbRow(node.bookmark ? QStringList{node.bookmark->Db} : dbRowNames(t.db), u, h);
    case 2:
        return m_table.Active()
            && m_table.LocateRecord(QStringLiteral("Db;User;Host;Table_name"), QVariantList{t.db, u, h, t.table}, 0);
    default:
        return m_column.Active()
            && m_column.LocateRecord(QStringLiteral("Db;User;Host;Table_name;Column_name"),
                                     QVariantList{t.db, u, h, t.table, t.column}, 0);
    }
}

// The stored names a database's row may have, the one naming it alone first: its
// wildcards escaped, then bare (a pattern that covers the name, unless the name
// holds the escape character).
QStringList TSecurityEditor::dbRowNames(const QString& database)
{
    // Example: "sec_a_b" gives {"sec\_a\_b", "sec_a_b"}; "plain" gives only {"plain"}.
    QStringList names{EscapeGrantWildcards(database)};
    if (names.first() != database && !database.contains(QLatin1Char('\\')))
        names << database;
    return names;
}

bool TSecurityEditor::locateDbRow(const QStringList& storedNames, const QString& user, const QString& host)
{
    if (!m_db.Active())
        return false;
    // The names are tried in order, and a located row counts only if its Db field equals the tried
    // name exactly, so the first exact match wins.
    for (const QString& stored : storedNames)
        if (m_db.LocateRecord(QStringLiteral("Db;User;Host"), QVariantList{stored, user, host}, 0)
            && fieldText(m_db, "Db") == stored)
            return true;
    return false;
}

// The node's row found afresh (a database's by its stored names, not the one it
// had), and named as the server stores it.
std::unique_ptr<TMyBookmark> TSecurityEditor::rowBookmark(const TSecNode& node)
{
    const TSecNode& owner = *node.userNode();
    // A database row is sought by its possible stored names rather than by the old bookmark, so a
    // row added or removed since is picked up.
    const bool found
        = node.level == 1 ? locateDbRow(dbRowNames(dbOf(node)), owner.bookmark->User, owner.bookmark->Host) : locateNode(node);
    if (!found)
        return nullptr;
    const TSecNode& user = *node.userNode();
    const TGrantTarget t = target(node);
    // A database's name comes from the row found, so it may carry escaping backslashes; a missing
    // row returns null and the node shows as having no row.
    const QString db = node.level == 1 ? fieldText(m_db, "Db") : t.db;
    return std::make_unique<TMyBookmark>(user.bookmark->User, user.bookmark->Host, db, t.table, t.column);
}

TSecNode* TSecurityEditor::addChild(TSecNode& parent, const QString& childText)
{
    auto node = std::make_unique<TSecNode>();
    node->text = childText;
    node->level = parent.level + 1;
    // The parent link is set before rowBookmark, which walks up from the node to find its user and
    // database.
    node->parent = &parent;
    node->bookmark = rowBookmark(*node);
    // upper_bound keeps the children sorted by text, with a new equal text placed after existing
    // ones.
    auto at = std::upper_bound(parent.children.begin(), parent.children.end(), childText,
                               [](const QString& t, const auto& n) { return t < n->text; });
    return parent.children.insert(at, std::move(node))->get();
}

void TSecurityEditor::Expand(TSecNode* node)
{
    // Only levels 0 to 2 have children; column nodes are never expanded.
    if (!node || node->level > 2)
        return;
    TSecNode& user = *node->userNode();
    locateUser(user);
    if (node->level == 0) {
        ensureOpen(m_db, kOrderByDb);
        // listed stops a second expansion from adding the children again, but the datasets are
        // still opened and positioned first.
        if (node->listed)
            return;
        for (const QString& name : m_databaseNames)
            addChild(*node, name);
    } else if (node->level == 1) {
        if (node->bookmark)
            locateNode(*node);
        if (node->listed)
            return;
        try {
            // A failure here leaves listed unset, so the next expansion tries again.
            ensureOpen(m_table, kOrderByDb);
        } catch (const std::exception&) {
            return; // a server without tables_priv: nothing below databases
        }
        QStringList tables;
        m_server.GetTableNames(node->text, tables);
        for (const QString& name : tables)
            addChild(*node, name);
    } else {
        if (node->bookmark)
            locateNode(*node);
        if (node->listed)
            return;
        ensureOpen(m_column, kOrderByColumn);
        QStringList columns;
        // Columns are read from the parent table in the database named by the node.
        m_server.GetFieldNames(node->parent->text, node->text, columns);
        for (const QString& name : columns)
            addChild(*node, name);
    }
    node->listed = true;
    if (OnTreeChanged)
        OnTreeChanged();
}

// The panel stays None unless the node's row is found; a node without a bookmark shows no panel.
TSecPanel TSecurityEditor::Select(TSecNode* node)
{
    m_selected = node;
    m_panel = TSecPanel::None;
    if (!node)
        return m_panel;
    // The current user row always follows the selected node's user, whatever
    // level was selected, so every user action acts on that user.
    const bool userFound = locateUser(*node->userNode());
    if (node->level == 0) {
        if (userFound)
            m_panel = TSecPanel::Global;
    } else if (node->bookmark && locateNode(*node)) {
        // Levels 1 to 3 are cast straight to TSecPanel.
        m_panel = static_cast<TSecPanel>(node->level);
    }
    return m_panel;
}

int TSecurityEditor::ImageIndex(const TSecNode& node)
{
    // Clamping keeps the index inside the four-entry image arrays.
    const int level = std::clamp(node.level, 0, 3);
    return node.bookmark ? kImageWithRow[level] : kImageWithoutRow[level];
}

bool TSecurityEditor::HasPrivilegeColumn(TGrantLevel level, const TPrivilege& privilege) const
{
    // A global box needs an open user dataset with that column; a database box is allowed when the
    // db dataset is closed; table and column boxes always are.
    switch (level) {
    case TGrantLevel::Global:
        return m_user.Active() && m_user.FindField(privilege.column);
    case TGrantLevel::Database:
        return !m_db.Active() || m_db.FindField(privilege.column);
    case TGrantLevel::Table:
    case TGrantLevel::Column:
        break;
    }
    return true;
}

QStringList TSecurityEditor::HeldPrivileges(const TSecNode& node)
{
    QStringList held;
    if (!node.bookmark || !locateNode(node))
        return held;
    const TGrantLevel level = static_cast<TGrantLevel>(node.level);
    TMySQLDataset& ds = levelDataSet(node.level);
    // Y/N columns count when their text equals kGranted; a column the server lacks is skipped.
    if (level == TGrantLevel::Global || level == TGrantLevel::Database) {
        for (const TPrivilege& p : LevelPrivileges(level))
            if (mysqlaccess::TField* f = ds.FindField(p.column); f && f->AsString() == kGranted)
                held << p.column;
        return held;
    }
    const QString setColumn = level == TGrantLevel::Table ? QStringLiteral("Table_priv") : QStringLiteral("Column_priv");
    // The SET text is split on commas: Table_priv "Select,Insert" gives {"Select", "Insert"},
    // matched without case. The result holds column or member names, not keywords.
    const QStringList members = fieldText(ds, setColumn.toLatin1().constData()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const TPrivilege& p : LevelPrivileges(level))
        if (members.contains(p.column, Qt::CaseInsensitive))
            held << p.column;
    return held;
}

QStringList TSecurityEditor::OtherPrivileges()
{
    // Only statement mode can read SHOW GRANTS this way, and only for a node with a row at user,
    // database or table level.
    if (!AccountStatements() || !m_selected || m_selected->level < 0 || !m_selected->bookmark)
        return {};
    const TSecNode& user = *m_selected->userNode();
    const TGrantLevel level = static_cast<TGrantLevel>(m_selected->level);
    if (level == TGrantLevel::Column || !user.bookmark)
        return {};
    const TGrantSql sql = grantSql();
    QStringList lines;
    // Runs SHOW GRANTS on every call; errors from the query reach the caller.
    const std::unique_ptr<TMySQLDataset> ds
        = mysqlaccess::OpenReadOnlyQuery(m_server, sql.ShowGrants(user.bookmark->User, user.bookmark->Host));
    for (; !ds->Eof(); ds->Next())
        lines << ds->Fields(0)->AsString();
    return PrivilegesBeyond(lines, TGrantSql::LevelNames(rowTarget(*m_selected)), LevelPrivileges(level));
}

void TSecurityEditor::run(const QString& statement)
{
    // An empty statement is skipped, so an empty Grant or Revoke becomes a no-op.
    if (!statement.isEmpty())
        m_server.ExecSQL(statement);
}

// Runs a change on the selected node, then re-reads the grant tables so that the
// nodes of that user follow what the server keeps.
void TSecurityEditor::runOnSelected(const std::function<void(TSecNode&)>& change)
{
    TSecNode* node = m_selected;
    if (!node)
        return;
    TSecNode& user = *node->userNode();
    try {
        // A GRANT to a missing account creates it without a password on a server
        // whose sql_mode allows that; a row written for it would wait for whoever
        // takes the name next.
        if (!accountExists(*user.bookmark)) {
            const QString account = user.text;
            m_ui.messageBox(QString(), QStringLiteral("%1: the account no longer exists.").arg(account), platform::MsgIcon::Error,
                            platform::MsgOk);
            // Reload frees every node, including node, so this path must return at once.
            Reload();
            return;
        }
        // Row edits act on the current user row, so it is positioned on this user first.
        locateUser(user);
        change(*node);
    } catch (const std::exception& e) {
        errorBox(e);
    }
    // The refresh runs even after a failed change, so the tree shows whatever part of the change
    // the server kept.
    try {
        refreshUser(user);
    } catch (const std::exception& e) {
        errorBox(e);
    }
    if (OnTreeChanged)
        OnTreeChanged();
    // Re-locates the node's rows and recomputes the panel after the datasets were reopened.
    Select(node);
}

bool TSecurityEditor::accountExists(const TMyBookmark& account)
{
    // The account table the tree was read from (from 10.4 on the server's view of
    // its own), compared byte for byte; a role of the same name is no account.
    const std::unique_ptr<TMySQLDataset> query = mysqlaccess::OpenReadOnlyQuery(
        m_server,
        QStringLiteral("select 1 from %1.user where User = binary '%2' and Host = binary '%3'%4")
            .arg(m_server.QuoteName(GrantDatabase), m_server.EscapeString(account.User), m_server.EscapeString(account.Host),
                 AccountStatements() ? QStringLiteral(" and is_role <> 'Y'") : QString()));
    // True when a row matched; the is_role filter applies only in statement mode.
    return !query->Eof();
}

void TSecurityEditor::refreshUser(TSecNode& userNode)
{
    // Only open datasets are reopened; closing and opening again re-reads them from the server.
    for (TMySQLDataset* ds : {&m_user, &m_db, &m_table, &m_column})
        if (ds->Active()) {
            ds->Close();
            ds->Open();
        }
    refreshNode(userNode);
}

void TSecurityEditor::refreshNode(TSecNode& node)
{
    // A user node keeps its bookmark; every node below gets a new one, or null when its row is
    // gone.
    if (node.level > 0)
        node.bookmark = rowBookmark(node);
    for (auto& child : node.children)
        refreshNode(*child);
}

TGrantTarget TSecurityEditor::rowTarget(const TSecNode& node) const
{
    TGrantTarget t = target(node);
    // A database row keeps its name as the grant gave it: "sec_a_b" (a pattern) and
    // "sec\_a\_b" are two rows, and a statement must name the one shown.
    if (node.level == 1 && node.bookmark) {
        t.db = node.bookmark->Db;
        t.dbAsStored = true;
    }
    return t;
}

void TSecurityEditor::runGrant(const TSecNode& node, const QStringList& keywords, bool grant)
{
    const TSecNode& user = *node.userNode();
    const TGrantSql sql = grantSql();
    // The target takes a database row's stored name, so the statement names the row shown.
    QString statement = grant ? sql.Grant(rowTarget(node), keywords, user.bookmark->User, user.bookmark->Host)
                              : sql.Revoke(rowTarget(node), keywords, user.bookmark->User, user.bookmark->Host);
    // Should the account go between the check and this statement, the server
    // refuses the grant instead of creating the account anew.
    if (grant && !statement.isEmpty() && m_server.ServerVersion().contains(QLatin1String("MariaDB"), Qt::CaseInsensitive)
        && m_server.IntVer() >= kFirstWithSetStatement)
        statement = QStringLiteral("SET STATEMENT sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_CREATE_USER') FOR ") + statement;
    // The SET STATEMENT prefix is added only to a MariaDB GRANT at or above
    // kFirstWithSetStatement, and changes sql_mode for that one statement.
    run(statement);
}

void TSecurityEditor::grantEvery(const TSecNode& node, bool serverList)
{
    const TGrantLevel level = static_cast<TGrantLevel>(node.level);
    // Every privilege the server has at the level, boxed or not.
    if (serverList && level != TGrantLevel::Column) {
        runGrant(node, {QStringLiteral("ALL PRIVILEGES")}, true);
        runGrant(node, {QStringLiteral("GRANT OPTION")}, true);
        return;
    }
    QStringList keywords;
    // Otherwise each boxed privilege is granted for which the server has a column at this level.
    for (const TPrivilege& p : LevelPrivileges(level))
        if (HasPrivilegeColumn(level, p))
            keywords << p.keyword;
    runGrant(node, keywords, true);
}

void TSecurityEditor::revokeHeld(const TSecNode& node)
{
    const TGrantLevel level = static_cast<TGrantLevel>(node.level);
    const QStringList held = HeldPrivileges(node);
    if (level != TGrantLevel::Column) {
        // ALL PRIVILEGES leaves the grant option, and a level's row vanishes with its
        // last privilege: the option goes second, and only when it was held.
        runGrant(node, {QStringLiteral("ALL PRIVILEGES")}, false);
        // The grant option is the "Grant" member at table level and the "Grant_priv" column at the
        // other levels.
        const TPrivilege* option
            = FindPrivilege(level, level == TGrantLevel::Table ? QStringLiteral("Grant") : QStringLiteral("Grant_priv"));
        if (option && held.contains(option->column))
            runGrant(node, {option->keyword}, false);
        return;
    }
    QStringList keywords;
    // At column level each held privilege is revoked by keyword; nothing held gives an empty
    // statement, which run skips.
    for (const QString& column : held)
        keywords << FindPrivilege(level, column)->keyword;
    runGrant(node, keywords, false);
}

void TSecurityEditor::changeAllOnSelected(bool grant, const std::function<void(TSecNode&)>& rowEdit, bool serverList)
{
    runOnSelected([this, grant, &rowEdit, serverList](TSecNode& node) {
        // AccountStatements() is asked when the change runs, choosing row edit or statements.
        if (!AccountStatements())
            rowEdit(node);
        else if (grant)
            grantEvery(node, serverList);
        else
            revokeHeld(node);
    });
}

void TSecurityEditor::SetPriv()
{
    // Only database, table or column nodes that have no row yet; the user level has its own row.
    if (!m_selected || m_selected->level == 0 || m_selected->bookmark)
        return;
    // The level's Grant All: the same privileges whichever way they were given.
    changeAllOnSelected(
        true, [this](TSecNode& node) { rowSetPriv(node); }, true);
}

void TSecurityEditor::ClearPriv()
{
    // Only nodes below the user that already have a row.
    if (!m_selected || m_selected->level == 0 || !m_selected->bookmark)
        return;
    changeAllOnSelected(
        false, [this](TSecNode& node) { rowClearPriv(node); }, true);
}

void TSecurityEditor::GrantAll()
{
    // Any node with a row, the user node included.
    if (!m_selected || !m_selected->bookmark)
        return;
    changeAllOnSelected(
        true, [this](TSecNode& node) { rowGrantAll(node, true); }, true);
}

void TSecurityEditor::RevokeAll()
{
    if (!m_selected || !m_selected->bookmark)
        return;
    changeAllOnSelected(
        false, [this](TSecNode& node) { rowGrantAll(node, false); }, true);
}

void TSecurityEditor::SetPrivilege(const QString& columnOrMember, bool granted, const QString& setColumn)
{
    if (!m_selected || !m_selected->bookmark)
        return;
    const TGrantLevel level = static_cast<TGrantLevel>(m_selected->level);
    // At table level a Column_priv box is looked up among the column privileges; statement mode
    // does nothing for it.
    const bool otherSet
        = level == TGrantLevel::Table && setColumn.compare(QLatin1String("Column_priv"), Qt::CaseInsensitive) == 0;
    const TPrivilege* privilege = FindPrivilege(otherSet ? TGrantLevel::Column : level, columnOrMember);
    if (!privilege || (otherSet && AccountStatements()) || !HasPrivilegeColumn(level, *privilege))
        return;
    runOnSelected([this, privilege, granted, setColumn](TSecNode& node) {
        if (!AccountStatements()) {
            rowSetPrivilege(node, *privilege, granted, setColumn);
            return;
        }
        // Unticking a privilege the row does not hold sends nothing.
        if (granted || HeldPrivileges(node).contains(privilege->column))
            runGrant(node, {privilege->keyword}, granted);
    });
}

void TSecurityEditor::NewUser()
{
    TUserDetails details;
    // OnUserDetails fills the details and returns false when the dialog is cancelled.
    if (!OnUserDetails || !OnUserDetails(details))
        return;
    // Details equal to the current user row's name and host change nothing.
    if (m_user.Active() && !m_user.IsEmpty() && details.userName == fieldText(m_user, "User")
        && details.host == fieldText(m_user, "Host"))
        return;
    if (!AccountStatements()) {
        if (rowNewUser(details))
            Reload();
        return;
    }
    try {
        run(grantSql().CreateUser(details.userName, details.host, details.password));
    } catch (const std::exception& e) {
        m_ui.messageBox(QString(), mysqlaccess::MessageOf(e), platform::MsgIcon::None, platform::MsgOk);
        return;
    }
    Reload();
}

void TSecurityEditor::EditUser()
{
    if (!m_selected || !m_user.Active() || m_user.IsEmpty())
        return;
    TSecNode& user = *m_selected->userNode();
    TUserDetails details;
    details.userName = user.bookmark->User;
    details.host = user.bookmark->Host;
    // The stored hash is never shown: the box starts empty.
    if (!OnUserDetails || !OnUserDetails(details))
        return;
    const TGrantSql sql = grantSql();
    QString name = user.bookmark->User;
    QString host = user.bookmark->Host;
    const bool rows = !AccountStatements();
    bool renamed = false;
    try {
        // The rename runs first, so the password change names the account as it now is.
        if (details.userName != name || details.host != host) {
            if (rows) {
                locateUser(user);
                // A failed row rename reloads the tree and stops before any password change.
                if (!rowRename(name, host, details)) {
                    Reload();
                    return;
                }
            } else {
                run(sql.RenameUser(name, host, details.userName, details.host));
            }
            renamed = true;
            name = details.userName;
            host = details.host;
        }
        if (details.passwordModified) {
            if (rows)
                setPassword(name, host, details.password, renamed);
            else
                run(sql.AlterPassword(name, host, details.password));
        }
    } catch (const std::exception& e) {
        errorBox(e);
    }
    // Reloads after success or failure, so the tree shows what the server kept.
    Reload();
}

void TSecurityEditor::DeleteUser()
{
    if (!m_selected)
        return;
    TSecNode& user = *m_selected->userNode();
    // Only Yes proceeds; No and Cancel both leave the user untouched.
    if (m_ui.messageBox(QString(), QStringLiteral("This will delete the user.\n\rContinue?"), platform::MsgIcon::Question,
                        platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes)
        != platform::MsgYes)
        return;
    try {
        if (!AccountStatements())
            rowDeleteUser(user);
        else
            // The server drops the account's grants at every level with it.
            run(grantSql().DropUser(user.bookmark->User, user.bookmark->Host));
    } catch (const std::exception& e) {
        errorBox(e);
        return;
    }
    // The selection is cleared before the user node is erased, which frees its children with it.
    m_selected = nullptr;
    m_panel = TSecPanel::None;
    std::erase_if(m_nodes, [&user](const auto& node) { return node.get() == &user; });
    try {
        // Reopening re-reads the user table without the dropped account.
        m_user.Close();
        m_user.Open();
    } catch (const std::exception& e) {
        errorBox(e);
    }
    if (OnTreeChanged)
        OnTreeChanged();
}

void TSecurityEditor::Flush(const QString& actionName)
{
    static const std::pair<const char*, const char*> kWords[] = {
        {"actFlushPrivileges", "privileges"}, {"actFlushHosts", "hosts"},   {"actFlushLogs", "logs"},
        {"actFlushStatus", "status"},         {"actFlushTables", "tables"},
    };
    // Pending edits are posted before FLUSH PRIVILEGES; a failed post stops the flush.
    if (actionName == QLatin1String("actFlushPrivileges"))
        for (TMySQLDataset* ds : {&m_host, &m_user, &m_db, &m_table, &m_column})
            if (ds->State() == mysqlaccess::dsEdit || ds->State() == mysqlaccess::dsInsert) {
                try {
                    ds->Post();
                } catch (const std::exception& e) {
                    errorBox(e);
                    return;
                }
            }
    // An action name absent from kWords, or no admin server, flushes nothing.
    for (const auto& [action, word] : kWords)
        if (actionName == QLatin1String(action) && AdmServer)
            AdmServer->Flush(QLatin1String(word));
}

QStringList TSecurityEditor::Grants()
{
    QStringList lines;
    // Servers below kFirstWithShowGrants, or no selection, give an empty list.
    if (!m_selected || m_server.IntVer() < kFirstWithShowGrants)
        return lines;
    const TSecNode& user = *m_selected->userNode();
    try {
        const std::unique_ptr<TMySQLDataset> query = mysqlaccess::OpenReadOnlyQuery(
            m_server, grantSql().ShowGrants(user.bookmark->User, user.bookmark->Host), {.database = GrantDatabase});
        for (; !query->Eof(); query->Next())
            lines << query->Fields(0)->AsString();
    } catch (const std::exception&) {
        lines.clear(); // the page stays empty
    }
    return lines;
}

} // namespace quarim
