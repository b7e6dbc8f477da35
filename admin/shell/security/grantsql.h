#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace quarim {

// The four levels of a grant and the grant table each is kept in.
enum class TGrantLevel { Global, Database, Table, Column };

// A privilege as the window shows it: the grant table's column (Y/N columns of
// `user` and `db`) or SET member (`tables_priv`, `columns_priv`), its caption, and
// its name in GRANT and REVOKE.
struct TPrivilege {
    QString column; // "Select_priv", or the SET member "Select"
    QString caption;
    QString keyword; // "SELECT", "GRANT OPTION"
};

// The Y/N privilege columns of `user` (all 14) and of `db` (the 10 that apply to
// a database, also the host grid's).
const std::vector<TPrivilege>& GlobalPrivileges();
const std::vector<TPrivilege>& DatabasePrivileges();
// The members of Table_priv and Column_priv.
const std::vector<TPrivilege>& TablePrivileges();
const std::vector<TPrivilege>& ColumnPrivileges();
const std::vector<TPrivilege>& LevelPrivileges(TGrantLevel level);
// Privilege by column name or SET member, compared without case; nullptr if unknown.
const TPrivilege* FindPrivilege(TGrantLevel level, const QString& columnOrMember);

// Where a grant applies: the names as far as the level goes.
struct TGrantTarget {
    TGrantLevel level = TGrantLevel::Global;
    QString db;
    QString table;
    QString column;
    // db is a database row's name as stored, wildcards and all, not a name to escape.
    bool dbAsStored = false;
};

// Builds account and grant statements. Every text placed between single quotes
// goes through escape (the connection's EscapeString), every name through
// quoteName (backquoted, backquotes doubled), so no typed name or password can
// change a statement.
class TGrantSql {
public:
    using TextFunction = std::function<QString(const QString&)>;
    TGrantSql(TextFunction escape, TextFunction quoteName);

    // 'user'@'host'
    QString Account(const QString& user, const QString& host) const;
    QString CreateUser(const QString& user, const QString& host, const QString& password) const;
    QString RenameUser(const QString& oldUser, const QString& oldHost, const QString& user, const QString& host) const;
    QString AlterPassword(const QString& user, const QString& host, const QString& password) const;
    // Servers before 10.4.
    QString SetPassword(const QString& user, const QString& host, const QString& password) const;
    QString DropUser(const QString& user, const QString& host) const;
    // Empty when keywords is empty.
    QString Grant(const TGrantTarget& target, const QStringList& keywords, const QString& user, const QString& host) const;
    QString Revoke(const TGrantTarget& target, const QStringList& keywords, const QString& user, const QString& host) const;
    // "*.*", "`db`.*" (with "_" and "%" escaped), "`db`.`t`".
    QString Level(const TGrantTarget& target) const;
    // The level's two names as the grant tables store them, unquoted.
    static QStringList LevelNames(const TGrantTarget& target);
    QString ShowGrants(const QString& user, const QString& host) const;

private:
    QString privilegeList(const TGrantTarget& target, const QStringList& keywords) const;

    TextFunction m_escape;
    TextFunction m_quoteName;
};

// The privileges a user holds at one level (LevelNames(): "*", "*"; "db", "*") by
// the lines of SHOW GRANTS, the level's names compared as the server stores them, beyond the boxed ones given: "LOCK TABLES",
// "SHOW VIEW", or "ALL PRIVILEGES" when the server granted them all. USAGE and GRANT OPTION (a box of every level) are no extra.
QStringList PrivilegesBeyond(const QStringList& showGrants, const QStringList& level, const std::vector<TPrivilege>& boxed);

// A database name as a grant's database level takes it: "_" and "%" are
// wildcards there, so both are escaped with a backslash.
QString EscapeGrantWildcards(const QString& db);

} // namespace quarim
