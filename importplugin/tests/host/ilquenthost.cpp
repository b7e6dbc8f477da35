// A small host for the import plug-in: loads ilquent.so from its own folder as
// Quarim will and runs Import on a connection to the database named on the command
// line, over the server that WINZELK_DB_HOST, _PORT, _USER and _PASSWORD name.
//   ilquent_host <database>
// With ILQUENT_HOST_AUTORUN=<data source> it copies every table of that data source
// without a person at the window and prints the final report (for headless checks).

#include "mysqlaccess/client/mariadbclient.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/plugin/importplugincontract.h"
#include "platform/uiservice.h"
#include "platform/widgets/qtuiservice.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <dlfcn.h>

namespace {

void autorun(const QString& dataSource)
{
    QWidget* wizard = QApplication::activeModalWidget();
    if (!wizard)
        return;
    auto* sources = wizard->findChild<QListWidget*>(QStringLiteral("DSListBox"));
    const QList<QListWidgetItem*> found = sources->findItems(dataSource, Qt::MatchExactly);
    if (found.isEmpty()) {
        std::fprintf(stderr, "no data source %s\n", qPrintable(dataSource));
    } else {
        sources->setCurrentItem(found.front());
        emit sources->itemClicked(found.front());
        auto press = [wizard](const char* name) {
            if (auto* button = wizard->findChild<QPushButton*>(QLatin1String(name)); button && button->isEnabled())
                button->click();
        };
        press("cmdNext");
        press("cmdSelAllTables");
        press("cmdNext");
        press("cmdFinish");
        std::printf("%s\n", qPrintable(wizard->findChild<QLabel*>(QStringLiteral("lblOverAllProgress"))->text()));
    }
    wizard->close();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ilquent_host <database>\n");
        return 2;
    }
    const QString pluginPath = QCoreApplication::applicationDirPath() + QStringLiteral("/ilquent.so");
    void* library = dlopen(QFile::encodeName(pluginPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto import = reinterpret_cast<mysqlaccess::plugin::ImportFunction>(dlsym(library, mysqlaccess::plugin::kImportSymbol));

    // As a host program does: its client and the access layer's services, with the
    // program's real boxes (or the UI_LOG file), which the wizard asks through.
    const auto client = mysqlaccess::makeMariaDbClient();
    platform::ProgramUi ui(platform::makeProgramUiService());
    const mysqlaccess::AccessServices access(*client, ui);
    mysqlaccess::TMySQLServer server(access);
    server.SetHost(qEnvironmentVariable("WINZELK_DB_HOST", QStringLiteral("127.0.0.1")));
    server.SetPort(quint16(qEnvironmentVariableIntValue("WINZELK_DB_PORT")));
    server.SetUserName(qEnvironmentVariable("WINZELK_DB_USER"));
    server.SetPassword(qEnvironmentVariable("WINZELK_DB_PASSWORD"));
    server.SetDatabaseName(QString::fromLocal8Bit(argv[1]));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ilquent host - %1").arg(server.DatabaseName()));
    // Room for the whole title.
    window.resize(480, 200);
    window.show();
    const QString autorunSource = qEnvironmentVariable("ILQUENT_HOST_AUTORUN");
    QTimer::singleShot(0, [&] {
        // Fires once the wizard's own modal loop runs.
        if (!autorunSource.isEmpty())
            QTimer::singleShot(0, [autorunSource] { autorun(autorunSource); });
        if (import)
            import(&window, &server);
        dlclose(library);
        QApplication::quit();
    });
    return QApplication::exec();
}
