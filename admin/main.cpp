#include "platform/termination.h"
#include "platform/widgets/qtuiservice.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quarim"));
    platform::installUiService();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quarim"));
    window.show();
    platform::onTerminationRequest([&window] { window.close(); });
    return app.exec();
}
