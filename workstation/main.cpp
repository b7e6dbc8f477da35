#include "platform/termination.h"
#include "platform/widgets/qtuiservice.h"

#include <QApplication>
#include <QMainWindow>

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
