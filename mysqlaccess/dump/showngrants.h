#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace mysqlaccess {

// What a session may do, as its SHOW GRANTS lines say (the user's grants and those
// of its active role): the server shows, without a privilege of its own, only
// what the session may see, so a dump asks here first whether it may see every
// trigger, stored program and event it is to carry.
class ShownGrants {
public:
    explicit ShownGrants(const QStringList& lines);

    // Whether the privilege ("TRIGGER", "SELECT", upper case) is held on the table
    // of the database, or (table empty) on the database itself: granted on all
    // databases, on a database pattern that takes this one, or on the table.
    bool allows(const QString& privilege, const QString& database, const QString& table = {}) const;

private:
    struct Grant {
        QStringList privileges; // upper case; "ALL PRIVILEGES" for all
        QString database;       // empty with global; a pattern (% and _) for a database grant
        QString table;          // empty for a database or global grant
        bool global = false;
    };
    std::vector<Grant> m_grants;
};

} // namespace mysqlaccess
