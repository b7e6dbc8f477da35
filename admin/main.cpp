#include "admin/shell/mysqladminconsts.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/widgets/busycursor.h"
#include "mysqlaccess/widgets/tmysqllogindialog.h"
#include "platform/termination.h"
#include "platform/widgets/programwindows.h"
#include "platform/widgets/qtuiservice.h"

#include <QApplication>
#include <QMainWindow>

#include <memory>

namespace {

// The access layer's windows and settings; under UI_LOG its defaults log every
// request instead of showing a dialog.
mysqlaccess::AccessServices accessServices(const std::shared_ptr<quarim::TAdminSettings>& settings)
{
    mysqlaccess::AccessServices services;
    services.busyCursor = mysqlaccess::makeWaitCursor();
    services.modelSettings = settings;
    if (qEnvironmentVariableIsEmpty("UI_LOG"))
        services.loginDialog = mysqlaccess::makeWindowLoginDialog();
    return services;
}

// Writes the settings back however the program ends.
struct SettingsWrittenAtEnd {
    std::shared_ptr<quarim::TAdminSettings> settings;
    ~SettingsWrittenAtEnd() { settings->Finish(); }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setUpGuiProgram(QStringLiteral("Quarim"));
    platform::installUiService();

    quarim::SettingsStore store(quarim::SettingsStore::defaultFilePath());
    if (!store.load())
        platform::ui().messageBox(QStringLiteral("Quarim"), store.errorText(), platform::MsgIcon::Error);
    SettingsWrittenAtEnd settings{std::make_shared<quarim::TAdminSettings>(store, QApplication::applicationDirPath())};
    mysqlaccess::installAccessServices(accessServices(settings.settings));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quarim"));
    window.show();
    platform::onTerminationRequest([&window] { window.close(); });
    return app.exec();
}
