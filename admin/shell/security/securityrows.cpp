// Changes written as rows into the grant tables, for servers before 10.4: every
// value goes through the datasets' record steps or the connection's escaping.

#include "admin/shell/security/securityeditor.h"

#include "mysqlaccess/databaseerror.h"
#include "platform/uiservice.h"

#include <QDateTime>

namespace quarim {

using mysqlaccess::TMySQLDataset;

namespace {

// Grant tables differ in which privilege columns they carry, so a column this table lacks is
// skipped without error; where a column must exist, FieldByName is used instead.
void setIfPresent(TMySQLDataset& ds, const QString& field, const QString& value)
{
    if (mysqlaccess::TField* f = ds.FindField(field))
        f->SetAsString(value);
}

// A failed post leaves no half-written row behind in the dataset.
void postOrCancel(TMySQLDataset& ds)
{
    // Without the Cancel, a failed Post would leave the dataset in edit or insert state with the
    // rejected values. The exception is rethrown so the caller still reports it.
    try {
        ds.Post();
    } catch (...) {
        if (ds.State() == mysqlaccess::dsEdit || ds.State() == mysqlaccess::dsInsert)
            ds.Cancel();
        throw;
    }
}

// Builds the text of a SET column from the members' column names, in list order. For example,
// members with columns A and B give "A,B", and an empty list gives empty text.
QString joinedMembers(const std::vector<TPrivilege>& members)
{
    QStringList names;
    for (const TPrivilege& p : members)
        names << p.column;
    return names.join(QLatin1Char(','));
}

QString grantTimestampNow()
{
    // Local time, as the text written into a row's Timestamp column when a table-level or
    // column-level grant row is filled.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Every privilege of the level in the record being edited or inserted.
void fillLevel(TMySQLDataset& ds, TGrantLevel level, bool grant, const QString& granted, const QString& revoked)
{
    // Global and database rows keep one Y/N column per privilege. Table and column rows keep SET
    // columns instead, written as every member on grant and as empty text on revoke.
    switch (level) {
    case TGrantLevel::Global:
    case TGrantLevel::Database:
        for (const TPrivilege& p : LevelPrivileges(level))
            setIfPresent(ds, p.column, grant ? granted : revoked);
        break;
    case TGrantLevel::Table:
        setIfPresent(ds, QStringLiteral("Grantor"), QString());
        setIfPresent(ds, QStringLiteral("Timestamp"), grantTimestampNow());
        ds.FieldByName(QStringLiteral("Table_priv"))->SetAsString(grant ? joinedMembers(TablePrivileges()) : QString());
        ds.FieldByName(QStringLiteral("Column_priv"))->SetAsString(grant ? joinedMembers(ColumnPrivileges()) : QString());
        break;
    case TGrantLevel::Column:
        setIfPresent(ds, QStringLiteral("Timestamp"), grantTimestampNow());
        ds.FieldByName(QStringLiteral("Column_priv"))->SetAsString(grant ? joinedMembers(ColumnPrivileges()) : QString());
        break;
    }
}

} // namespace

void TSecurityEditor::rowSetPriv(TSecNode& node)
{
    // The user node's bookmark is dereferenced without a check, so the node's user must already
    // have a row. Level 1 writes only Db, level 2 adds Table_name, and level 3 also adds
    // Column_name.
    TMySQLDataset& ds = levelDataSet(node.level);
    const TSecNode& user = *node.userNode();
    const TGrantTarget t = target(node);
    ds.Append();
    ds.FieldByName(QStringLiteral("User"))->SetAsString(user.bookmark->User);
    ds.FieldByName(QStringLiteral("Host"))->SetAsString(user.bookmark->Host);
    ds.FieldByName(QStringLiteral("Db"))->SetAsString(t.db);
    if (node.level >= 2)
        ds.FieldByName(QStringLiteral("Table_name"))->SetAsString(t.table);
    if (node.level == 3)
        ds.FieldByName(QStringLiteral("Column_name"))->SetAsString(t.column);
    // The new row holds every privilege of its level from the start: an insert of
    // the key alone would write every other column as empty text.
    fillLevel(ds, static_cast<TGrantLevel>(node.level), true, kGranted, kRevoked);
    // The bookmark is set only after a successful post; if postOrCancel throws, the node stays
    // without one and so still shows no row.
    postOrCancel(ds);
    node.bookmark = rowBookmark(node);
}

void TSecurityEditor::rowClearPriv(TSecNode& node)
{
    // Nothing changes unless locateNode finds the node's row and leaves the level's dataset on it;
    // the same holds for rowGrantAll and rowSetPrivilege.
    if (!locateNode(node))
        return;
    TMySQLDataset& ds = levelDataSet(node.level);
    ds.Delete();
    if (node.level >= 2)
        ds.First();
    // Dropping the bookmark marks the node as having no grant row any more.
    node.bookmark.reset();
}

void TSecurityEditor::rowGrantAll(TSecNode& node, bool grant)
{
    if (!locateNode(node))
        return;
    const TGrantLevel level = static_cast<TGrantLevel>(node.level);
    TMySQLDataset& ds = levelDataSet(node.level);
    // Edits the located row in place: all Y or all N at the global and database levels, full or
    // empty SETs below them.
    ds.Edit();
    fillLevel(ds, level, grant, kGranted, kRevoked);
    postOrCancel(ds);
}

void TSecurityEditor::rowSetPrivilege(TSecNode& node, const TPrivilege& privilege, bool granted, const QString& setColumn)
{
    if (!locateNode(node))
        return;
    const TGrantLevel level = static_cast<TGrantLevel>(node.level);
    TMySQLDataset& ds = levelDataSet(node.level);
    ds.Edit();
    if (level == TGrantLevel::Global || level == TGrantLevel::Database) {
        ds.FieldByName(privilege.column)->SetAsString(granted ? kGranted : kRevoked);
    } else {
        // A SET column keeps its members in the order of the level's list.
        const bool columnSet = level == TGrantLevel::Column || !setColumn.isEmpty();
        const QString field = columnSet ? QStringLiteral("Column_priv") : QStringLiteral("Table_priv");
        mysqlaccess::TField* f = ds.FieldByName(field);
        // Rebuilds the SET from the level's list: the changed member follows granted, and every
        // other member keeps its held state, compared without regard to case. With list A,B,C and
        // held "A,C", granting B gives "A,B,C" and clearing A gives "C"; held names that are not
        // in the list are dropped.
        const QStringList held = f->AsString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        QStringList members;
        for (const TPrivilege& p : columnSet ? ColumnPrivileges() : TablePrivileges()) {
            const bool isThis = p.column.compare(privilege.column, Qt::CaseInsensitive) == 0;
            if (isThis ? granted : held.contains(p.column, Qt::CaseInsensitive))
                members << p.column;
        }
        f->SetAsString(members.join(QLatin1Char(',')));
    }
    postOrCancel(ds);
}

bool TSecurityEditor::rowNewUser(const TUserDetails& details)
{
    // If the user row cannot be posted, the error is shown and false is returned. A failed
    // password is only shown, because the row already exists, so the result is still true.
    try {
        m_user.Append();
        m_user.FieldByName(QStringLiteral("User"))->SetAsString(details.userName);
        m_user.FieldByName(QStringLiteral("Host"))->SetAsString(details.host);
        // Written as "N" rather than left to the key-only insert, which would write
        // every column as empty text.
        fillLevel(m_user, TGrantLevel::Global, false, kGranted, kRevoked);
        postOrCancel(m_user);
    } catch (const std::exception& e) {
        m_ui.messageBox(QString(), mysqlaccess::MessageOf(e), platform::MsgIcon::None, platform::MsgOk);
        return false;
    }
    if (!details.password.isEmpty()) {
        try {
            // true because the row was just written directly, so setPassword flushes privileges
            // first.
            setPassword(details.userName, details.host, details.password, true);
        } catch (const std::exception& e) {
            errorBox(e);
        }
    }
    return true;
}

// The user row is renamed through its record step; its rows of the other grant
// tables follow by statements, which may match no row at all.
bool TSecurityEditor::rowRename(const QString& oldUser, const QString& oldHost, const TUserDetails& details)
{
    try {
        // Assumes m_user already stands on the old user's row. Every name in the follow-up updates
        // goes through EscapeString before it is put into the statement.
        m_user.Edit();
        m_user.FieldByName(QStringLiteral("User"))->SetAsString(details.userName);
        m_user.FieldByName(QStringLiteral("Host"))->SetAsString(details.host);
        postOrCancel(m_user);
        for (const QString& table : userGrantTables())
            m_server.ExecSQL(QStringLiteral("update %1 set User='%2', Host='%3' where User='%4' AND Host='%5'")
                                 .arg(table, m_server.EscapeString(details.userName), m_server.EscapeString(details.host),
                                      m_server.EscapeString(oldUser), m_server.EscapeString(oldHost)));
    } catch (const std::exception& e) {
        errorBox(e);
        return false;
    }
    return true;
}

QStringList TSecurityEditor::userGrantTables() const
{
    // db always comes first, then tables_priv and columns_priv only where loading found those
    // tables.
    QStringList tables{QStringLiteral("db")};
    if (m_hasTablesPriv)
        tables << QStringLiteral("tables_priv");
    if (m_hasColumnsPriv)
        tables << QStringLiteral("columns_priv");
    return tables;
}

void TSecurityEditor::rowDeleteUser(const TSecNode& user)
{
    const QString name = user.bookmark->User;
    const QString host = user.bookmark->Host;
    // Only Yes removes the user's rows from the other grant tables. No and Cancel both skip that
    // step and go on to delete the user row alone.
    if (m_ui.messageBox(QString(),
                        QStringLiteral("Do you want to delete the user ") + name + QLatin1Char('@') + host
                            + QStringLiteral(" in the other security tables as well?"),
                        platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes)
        == platform::MsgYes) {
        for (const QString& table : userGrantTables())
            m_user.ExecStatement(QStringLiteral("delete from %1 where User='%2' AND Host='%3'")
                                     .arg(table, m_server.EscapeString(name), m_server.EscapeString(host)),
                                 false, false);
    }
    // If the user row cannot be found, the user table is left untouched, even after the other
    // tables were cleared.
    if (!locateUser(user))
        return;
    m_user.Delete();
}

// The server learns of rows written into its user table only when it reloads
// them, so a password for such a row waits for that.
void TSecurityEditor::setPassword(const QString& user, const QString& host, const QString& password, bool rowsWritten)
{
    // FLUSH PRIVILEGES makes the server reload rows written straight into its tables, so that the
    // password statement that follows can find the account.
    if (rowsWritten)
        m_server.ExecSQL(QStringLiteral("FLUSH PRIVILEGES"));
    m_server.ExecSQL(grantSql().SetPassword(user, host, password));
}

namespace {

bool onHostRow(TMySQLDataset& host, int row)
{
    // An inactive or empty host dataset, or a row outside 0 to StoredRowCount minus 1, returns
    // false without moving the cursor.
    if (!host.Active() || host.IsEmpty() || row < 0 || row >= host.StoredRowCount())
        return false;
    host.SetRecNo(row);
    return true;
}

} // namespace

bool TSecurityEditor::HostGrantAll(int row, bool grant)
{
    if (!onHostRow(m_host, row))
        return false;
    try {
        m_host.Edit();
        // The host table holds database-level columns, so every column present is set to Y or N.
        fillLevel(m_host, TGrantLevel::Database, grant, kGranted, kRevoked);
        postOrCancel(m_host);
    } catch (const std::exception& e) {
        errorBox(e);
        return false;
    }
    return true;
}

bool TSecurityEditor::HostInsert(const QString& host, const QString& db)
{
    if (!m_host.Active())
        return false;
    try {
        m_host.Append();
        m_host.FieldByName(QStringLiteral("Host"))->SetAsString(host);
        m_host.FieldByName(QStringLiteral("Db"))->SetAsString(db);
        // A new host row starts with every database-level privilege set to N rather than holding
        // empty text.
        fillLevel(m_host, TGrantLevel::Database, false, kGranted, kRevoked);
        postOrCancel(m_host);
    } catch (const std::exception& e) {
        errorBox(e);
        return false;
    }
    return true;
}

bool TSecurityEditor::HostDelete(int row)
{
    if (!onHostRow(m_host, row))
        return false;
    try {
        // Deletes the row that onHostRow made current; a failure is shown and reported as false.
        m_host.Delete();
    } catch (const std::exception& e) {
        errorBox(e);
        return false;
    }
    return true;
}

} // namespace quarim
