#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace mysqlaccess {

// A line of SHOW GRANTS that grants privileges on a level: its privileges as
// written (a column list kept with its privilege: "SELECT (`a`)"), its level's two
// names as the server stores them ("*", "*" for *.*; "db", "*"; "db", "t"), and whom
// it grants them to.
struct GrantLine {
    // Whose rows the server judges together: an account (`name`@`host`), the roles
    // (`name`), or PUBLIC.
    enum class Grantee { User, Roles, Public };

    QStringList privileges;
    QStringList level;
    Grantee grantee = Grantee::User;
};

// None for a line of no level (a role granted, PROXY, a stored program's grant, an
// account's options) and for one cut short. Names are read as the server writes
// them: backquoted with a backquote doubled inside, or bare; a grantee also in
// single quotes, as older servers write it.
std::optional<GrantLine> ParseGrantLine(const QString& line);

} // namespace mysqlaccess
