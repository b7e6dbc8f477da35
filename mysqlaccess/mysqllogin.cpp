#include "mysqlaccess/mysqllogin.h"

#include "platform/uiservice.h"

namespace mysqlaccess {

bool TMySQLLogin(QString& /*server*/, QString& /*port*/, QString& userName, QString& password)
{
    // The server and port edits of the dialog start with these values and are
    // handed back as they stand; the UI service asks for the credentials.
    const auto answer = platform::ui().login(QStringLiteral("Database Login"), {userName, password});
    if (!answer)
        return false;
    userName = answer->user;
    password = answer->password;
    return true;
}

} // namespace mysqlaccess
