#include "platform/termination.h"
#include "platform/widgets/qtuiservice.h"
#include "workstation/core/settings/onlyoneprogram.h"

#include <QApplication>
#include <QMainWindow>

// Before anything else runs: a second copy ends here, silently.
static TOnlyOneProgram g_onlyOneProgram;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("WinZelk Телефонно-телеграфный пункт"));
    platform::installUiService();

    QMainWindow window;
    window.setWindowTitle(app.applicationName());
    window.show();
    platform::onTerminationRequest([&window] { window.close(); });
    return app.exec();
}
