#pragma once

#include "mysqlaccess/names/grantline.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace mysqlaccess {

// What a session may do, as its SHOW GRANTS lines say (the user's grants, those of
// its active role and of the roles granted to that one, and PUBLIC's): the server
// shows, without a privilege of its own, only what the session may see, so a dump
// asks here first whether it may see every trigger, stored program and event it
// is to carry.
//
// The privileges are judged as the server judges them: the global ones, the
// table's own, and of the database rows only the most specific one that matches
// (an exact name before any pattern, then the pattern that matches the fewest
// names), for the user, for its roles (whose rows the server merges into one set)
// and for PUBLIC each on its own. Two rows the server ranks alike are both needed:
// which one it applies is not ours to know.
class ShownGrants {
public:
    explicit ShownGrants(const QStringList& lines);

    // Whether the privilege ("TRIGGER", "SELECT", upper case) is held on the table
    // of the database, or (table empty) on the database itself.
    bool allows(const QString& privilege, const QString& database, const QString& table = {}) const;

    // The server's rank of a database row's name among those that match a name:
    // lower is more specific.
    static quint64 specificity(const QString& pattern);

    using Grantee = GrantLine::Grantee;

private:
    struct Grant {
        Grantee grantee = Grantee::User;
        QStringList privileges; // upper case; "ALL PRIVILEGES" for all
        QString database;       // empty with global; a pattern (% and _) for a database grant
        QString table;          // empty for a database or global grant
        bool global = false;
    };
    bool databaseRowAllows(Grantee grantee, const QString& privilege, const QString& database) const;

    std::vector<Grant> m_grants;
};

} // namespace mysqlaccess
