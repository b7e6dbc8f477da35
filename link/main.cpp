#include "platform/termination.h"
#include "platform/widgets/qtuiservice.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::installUiService();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vumo/COM"));
    window.resize(800, 600);
    window.show();
    platform::onTerminationRequest([&window] { window.close(); });
    return app.exec();
}
