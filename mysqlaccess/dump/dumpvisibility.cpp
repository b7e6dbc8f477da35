#include "mysqlaccess/dump/mysqldump.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/dump/showngrants.h"
#include "mysqlaccess/utils/backslashtext.h"

namespace mysqlaccess {

void TMySQLDump::checkObjectsVisible()
{
    // Triggers, stored programs and events the user may not see the server leaves
    // out of its lists without a word: the dump would leave them out of a script
    // that says it succeeded. (A view's definition it refuses with an error, but
    // only once the tables before it are read.)
    if (!has(toCreateTables) || m_source->IntVer() < kFirstWithTriggersTable)
        return;
    QStringList lines;
    TMySQLRowReader reader(*m_source);
    reader.Open(QStringLiteral("show grants"));
    while (reader.Next())
        lines << QString::fromUtf8(reader.Raw(0));
    reader.Close();
    const ShownGrants grants(lines);
    const QString database = m_source->DatabaseName();
    const DatabaseFacts& facts = databaseFacts();

    QStringList hidden;
    QStringList tablesWithout, viewsWithout;
    for (const QString& table : Tables) {
        if (facts.views.contains(table)) {
            if (!grants.allows(QStringLiteral("SHOW VIEW"), database, table))
                viewsWithout << BackslashEscaped(table);
        } else if (!facts.sequences.contains(table) && !grants.allows(QStringLiteral("TRIGGER"), database, table)) {
            tablesWithout << BackslashEscaped(table);
        }
    }
    if (!tablesWithout.isEmpty())
        hidden << QStringLiteral("the triggers of %1 (the TRIGGER privilege)").arg(tablesWithout.join(QStringLiteral(", ")));
    if (!viewsWithout.isEmpty())
        hidden << QStringLiteral("the definitions of the views %1 (the SHOW VIEW privilege)")
                      .arg(viewsWithout.join(QStringLiteral(", ")));
    if (wholeDatabase()) {
        if (m_source->IntVer() >= kFirstWithRoutinesTable
            && !grants.allows(QStringLiteral("SELECT"), QStringLiteral("mysql"), QStringLiteral("proc"))
            && !grants.allows(QStringLiteral("SHOW CREATE ROUTINE"), database)
            && !grants.allows(QStringLiteral("SHOW_ROUTINE"), QString()))
            hidden << QStringLiteral("the stored programs (SELECT on mysql.proc)");
        if (m_source->IntVer() >= kFirstWithEventsTable && !grants.allows(QStringLiteral("EVENT"), database))
            hidden << QStringLiteral("the events (the EVENT privilege)");
    }
    if (!hidden.isEmpty())
        throw Exception(QStringLiteral("The source's user %1 may not see all the dump is to carry, which would be "
                                       "left out: %2. Nothing was written.")
                            .arg(BackslashEscaped(m_source->UserName()), hidden.join(QStringLiteral("; "))));
}

} // namespace mysqlaccess
