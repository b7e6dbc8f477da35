#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/widgets/busycursor.h"
#include "mysqlaccess/widgets/tmysqllogindialog.h"
#include "platform/termination.h"
#include "platform/widgets/qtuiservice.h"

#include <QApplication>
#include <QMainWindow>

namespace {

// The access layer's windows; under UI_LOG its defaults log every request instead.
mysqlaccess::AccessServices accessServices()
{
    mysqlaccess::AccessServices services;
    services.busyCursor = mysqlaccess::makeWaitCursor();
    if (qEnvironmentVariableIsEmpty("UI_LOG"))
        services.loginDialog = mysqlaccess::makeWindowLoginDialog();
    return services;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quarim"));
    platform::installUiService();
    mysqlaccess::installAccessServices(accessServices());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quarim"));
    window.show();
    platform::onTerminationRequest([&window] { window.close(); });
    return app.exec();
}
