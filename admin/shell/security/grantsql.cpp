/*
 * Describes the privileges each grant level offers and builds the SQL text that creates, renames,
 * re-passwords and drops accounts and grants or revokes their privileges. Four privilege lists,
 * one per level, are built once and handed out by reference, so pointers from FindPrivilege stay
 * valid for the program's life. TGrantSql holds two text functions, one for quoted literals and
 * one for names, and every statement method routes user, host, password and object names through
 * them before filling a template. PrivilegesBeyond reads SHOW GRANTS lines back and keeps the
 * privileges at one level that no boxed TPrivilege covers.
 */
#include "admin/shell/security/grantsql.h"

#include "mysqlaccess/names/grantline.h"

#include <algorithm>

#include <utility>

namespace quarim {

namespace {

// A Y/N column privilege of `user` or `db`, whose column name ("Select_priv") differs from its
// caption ("Select").
TPrivilege yn(const char* column, const char* caption, const char* keyword)
{
    return {QString::fromLatin1(column), QString::fromLatin1(caption), QString::fromLatin1(keyword)};
}

// A SET member privilege, whose member name also serves as its caption.
TPrivilege member(const char* name, const char* keyword)
{
    return {QString::fromLatin1(name), QString::fromLatin1(name), QString::fromLatin1(keyword)};
}

} // namespace

// Built once on first call and returned by reference; its 14 entries keep this order in every list
// derived from it.
const std::vector<TPrivilege>& GlobalPrivileges()
{
    static const std::vector<TPrivilege> list = {
        yn("Select_priv", "Select", "SELECT"),     yn("Insert_priv", "Insert", "INSERT"),
        yn("Update_priv", "Update", "UPDATE"),     yn("Delete_priv", "Delete", "DELETE"),
        yn("Create_priv", "Create", "CREATE"),     yn("Drop_priv", "Drop", "DROP"),
        yn("Reload_priv", "Reload", "RELOAD"),     yn("Shutdown_priv", "Shutdown", "SHUTDOWN"),
        yn("Process_priv", "Process", "PROCESS"),  yn("File_priv", "File", "FILE"),
        yn("Grant_priv", "Grant", "GRANT OPTION"), yn("References_priv", "References", "REFERENCES"),
        yn("Index_priv", "Index", "INDEX"),        yn("Alter_priv", "Alter", "ALTER"),
    };
    return list;
}

const std::vector<TPrivilege>& DatabasePrivileges()
{
    // The global list minus the four server-wide privileges (Reload, Shutdown, Process, File),
    // leaving ten in the global order.
    static const std::vector<TPrivilege> list = [] {
        std::vector<TPrivilege> out;
        for (const TPrivilege& p : GlobalPrivileges())
            if (p.column != QLatin1String("Reload_priv") && p.column != QLatin1String("Shutdown_priv")
                && p.column != QLatin1String("Process_priv") && p.column != QLatin1String("File_priv"))
                out.push_back(p);
        return out;
    }();
    return list;
}

// The column field holds the SET member text, which FindPrivilege and HeldPrivileges match without
// case.
const std::vector<TPrivilege>& TablePrivileges()
{
    static const std::vector<TPrivilege> list = {
        member("Select", "SELECT"),      member("Insert", "INSERT"),         member("Update", "UPDATE"),
        member("Delete", "DELETE"),      member("Create", "CREATE"),         member("Drop", "DROP"),
        member("Grant", "GRANT OPTION"), member("References", "REFERENCES"), member("Index", "INDEX"),
        member("Alter", "ALTER"),
    };
    return list;
}

const std::vector<TPrivilege>& ColumnPrivileges()
{
    static const std::vector<TPrivilege> list = {
        member("Select", "SELECT"),
        member("Insert", "INSERT"),
        member("Update", "UPDATE"),
        member("References", "REFERENCES"),
    };
    return list;
}

const std::vector<TPrivilege>& LevelPrivileges(TGrantLevel level)
{
    // Column, and any value outside the four enumerators, falls through to the column list.
    switch (level) {
    case TGrantLevel::Global:
        return GlobalPrivileges();
    case TGrantLevel::Database:
        return DatabasePrivileges();
    case TGrantLevel::Table:
        return TablePrivileges();
    case TGrantLevel::Column:
        break;
    }
    return ColumnPrivileges();
}

const TPrivilege* FindPrivilege(TGrantLevel level, const QString& columnOrMember)
{
    // A linear match on the column field only; the pointer refers into a static list.
    for (const TPrivilege& p : LevelPrivileges(level))
        if (p.column.compare(columnOrMember, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Only "_" and "%" get a backslash; a backslash already in the name is copied unchanged. Example:
// "sec_a%" becomes "sec\_a\%".
QString EscapeGrantWildcards(const QString& db)
{
    QString out;
    for (QChar c : db) {
        if (c == QLatin1Char('_') || c == QLatin1Char('%'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Both functions are stored and called afresh for each text, so whatever they capture must outlive
// this object.
TGrantSql::TGrantSql(TextFunction escape, TextFunction quoteName)
    : m_escape(std::move(escape))
    , m_quoteName(std::move(quoteName))
{
}

QString TGrantSql::Account(const QString& user, const QString& host) const
{
    return QStringLiteral("'%1'@'%2'").arg(m_escape(user), m_escape(host));
}

QString TGrantSql::CreateUser(const QString& user, const QString& host, const QString& password) const
{
    QString sql = QStringLiteral("CREATE USER ") + Account(user, host);
    // An empty password adds no IDENTIFIED BY clause.
    if (!password.isEmpty())
        sql += QStringLiteral(" IDENTIFIED BY '%1'").arg(m_escape(password));
    return sql;
}

QString TGrantSql::RenameUser(const QString& oldUser, const QString& oldHost, const QString& user, const QString& host) const
{
    return QStringLiteral("RENAME USER %1 TO %2").arg(Account(oldUser, oldHost), Account(user, host));
}

QString TGrantSql::AlterPassword(const QString& user, const QString& host, const QString& password) const
{
    return QStringLiteral("ALTER USER %1 IDENTIFIED BY '%2'").arg(Account(user, host), m_escape(password));
}

QString TGrantSql::SetPassword(const QString& user, const QString& host, const QString& password) const
{
    return QStringLiteral("SET PASSWORD FOR %1 = PASSWORD('%2')").arg(Account(user, host), m_escape(password));
}

QString TGrantSql::DropUser(const QString& user, const QString& host) const
{
    return QStringLiteral("DROP USER ") + Account(user, host);
}

QString TGrantSql::Level(const TGrantTarget& target) const
{
    // Example: a Database target with db "sec_a" and dbAsStored false becomes quoteName("sec\_a")
    // followed by ".*"; with dbAsStored the name is quoted as given. Table and Column both end as
    // the quoted db and table, since a column is named in the privilege list instead.
    switch (target.level) {
    case TGrantLevel::Global:
        return QStringLiteral("*.*");
    case TGrantLevel::Database:
        return m_quoteName(target.dbAsStored ? target.db : EscapeGrantWildcards(target.db)) + QStringLiteral(".*");
    case TGrantLevel::Table:
    case TGrantLevel::Column:
        break;
    }
    return m_quoteName(target.db) + QLatin1Char('.') + m_quoteName(target.table);
}

QString TGrantSql::privilegeList(const TGrantTarget& target, const QStringList& keywords) const
{
    QStringList items;
    // At Column level each keyword carries the column: keywords {SELECT, UPDATE} on column c give
    // "SELECT (q), UPDATE (q)", where q is quoteName("c").
    for (const QString& keyword : keywords)
        items << (target.level == TGrantLevel::Column ? QStringLiteral("%1 (%2)").arg(keyword, m_quoteName(target.column))
                                                      : keyword);
    return items.join(QStringLiteral(", "));
}

QString TGrantSql::Grant(const TGrantTarget& target, const QStringList& keywords, const QString& user, const QString& host) const
{
    // An empty keyword list yields an empty string, which the editor's run() skips instead of
    // sending a bare GRANT.
    if (keywords.isEmpty())
        return {};
    return QStringLiteral("GRANT %1 ON %2 TO %3").arg(privilegeList(target, keywords), Level(target), Account(user, host));
}

QString TGrantSql::Revoke(const TGrantTarget& target, const QStringList& keywords, const QString& user, const QString& host) const
{
    if (keywords.isEmpty())
        return {};
    return QStringLiteral("REVOKE %1 ON %2 FROM %3").arg(privilegeList(target, keywords), Level(target), Account(user, host));
}

QString TGrantSql::ShowGrants(const QString& user, const QString& host) const
{
    return QStringLiteral("SHOW GRANTS FOR ") + Account(user, host);
}

QStringList TGrantSql::LevelNames(const TGrantTarget& target)
{
    // Unlike Level(), these names are unquoted, to compare with the level a parsed SHOW GRANTS
    // line reports; a Database target still has its wildcards escaped unless it is stored.
    switch (target.level) {
    case TGrantLevel::Global:
        return {QStringLiteral("*"), QStringLiteral("*")};
    case TGrantLevel::Database:
        return {target.dbAsStored ? target.db : EscapeGrantWildcards(target.db), QStringLiteral("*")};
    case TGrantLevel::Table:
    case TGrantLevel::Column:
        break;
    }
    return {target.db, target.table};
}

QStringList PrivilegesBeyond(const QStringList& showGrants, const QStringList& level, const std::vector<TPrivilege>& boxed)
{
    QStringList beyond;
    for (const QString& line : showGrants) {
        // The level as the server stores its names, unquoted: `aaa_s1`.* is aaa_s1.*.
        const std::optional<mysqlaccess::GrantLine> grant = mysqlaccess::ParseGrantLine(line);
        // Lines that fail to parse, or whose level names differ from level, add nothing.
        if (!grant || grant->level != level)
            continue;
        for (const QString& privilege : grant->privileges) {
            // The keyword is the text before any "(", trimmed and upper-cased: "select (`a`, `b`)"
            // gives "SELECT", and "lock tables" gives "LOCK TABLES".
            const QString keyword = privilege.section(u'(', 0, 0).trimmed().toUpper();
            const bool isBoxed
                = std::any_of(boxed.begin(), boxed.end(), [&keyword](const TPrivilege& p) { return p.keyword == keyword; });
            // USAGE holds no privilege and GRANT OPTION has a box at every level, so neither
            // counts; repeats across lines are dropped, keeping first-seen order.
            if (keyword.isEmpty() || keyword == QLatin1String("USAGE") || keyword == QLatin1String("GRANT OPTION") || isBoxed
                || beyond.contains(keyword))
                continue;
            beyond << keyword;
        }
    }
    return beyond;
}

} // namespace quarim
