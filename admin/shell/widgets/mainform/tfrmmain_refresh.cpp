// F5 on the connection tree: the databases of the selected connection as the
// server has them now.
#include "admin/shell/widgets/mainform/tfrmmain.h"

#include "admin/shell/programcaption.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "platform/uiservice.h"

#include <QTreeWidget>

namespace quarim {

void TfrmMain::RefreshConnectionNode()
{
    mysqlaccess::TAdmServer* connection = selectedConnection();
    if (!connection)
        if (mysqlaccess::TAdmDatabase* database = selectedDatabase())
            connection = database->AdmServer();
    // A closed connection shows no databases to refresh.
    if (!connection || !connection->Active())
        return;
    mysqlaccess::Hourglass hourglass(m_access);
    try {
        connection->RefreshDatabases();
        // A connection that lists only the databases it was given keeps them.
        if (connection->ShowAllDBs) {
            QStringList names;
            connection->Server().GetDatabaseNames(names);
            for (int i = connection->Databases.Count() - 1; i >= 0; --i) {
                mysqlaccess::TAdmDatabase* database = connection->Databases.GetItem(i);
                // One another client dropped goes, unless a window of it is open.
                if (names.contains(database->Name) || database->Active() || FindDatabaseWindow(database)
                    || FindSQLWindow(database))
                    continue;
                delete FindTreeNode(1, kByLevel | kByText | kByData, database, database->Name);
                connection->Databases.Remove(database);
            }
        }
    } catch (const std::exception& e) {
        platform::errorBox(m_ui, kProgramCaption, mysqlaccess::MessageOf(e));
    }
    AddDatabaseNodes(connection);
}

} // namespace quarim
