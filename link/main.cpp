#include "link/channel/exchangejournal.h"
#include "link/shell/engine/ports/engineservices.h"
#include "link/shell/engine/programvalues.h"
#include "link/shell/widgets/tform_vumo.h"
#include "platform/files.h"
#include "platform/singleinstance.h"
#include "platform/termination.h"
#include "platform/uiservice.h"
#include "platform/widgets/qtuiservice.h"

#include <QApplication>
#include <QDir>
#include <QSysInfo>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace vorlink {
namespace {

QString className(const std::exception& error)
{
    int status = 0;
    const char* mangled = typeid(error).name();
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : mangled);
}

// The one place where the program's subsystems are joined to the engine; a
// service not built yet keeps its do-nothing default.
EngineServices buildServices()
{
    return {};
}

} // namespace
} // namespace vorlink

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::installUiService();
    vorlink::ProgramValues values = vorlink::ParseCommandLine(app.arguments().mid(1), platform::executableFolder());
    values.osVersion = QSysInfo::prettyProductName();
    // Relative settings, folders and "startup.prt" are all taken from the program folder.
    QDir::setCurrent(platform::executableFolder());

    const platform::SingleInstance instance(values.singleInstanceName);
    if (!instance.isFirst()) {
        platform::ui().messageBox(QStringLiteral("Внимание"), values.title + QStringLiteral(" уже запущена"),
                                  platform::MsgIcon::Warning);
        return 0;
    }
    QApplication::setApplicationName(QString::fromLatin1(vorlink::kDefaultTitle));

    vorlink::TProtocol journal;
    try {
        vorlink::TForm_Vumo window(values, journal, vorlink::buildServices());
        platform::onTerminationRequest([&window] { window.engine().WMEndSession(); });
        window.show();
        app.exec();
    } catch (const std::exception& error) {
        journal.AddText(QStringLiteral("Работа завершена по ошибке:") + vorlink::className(error) + u' '
                            + QString::fromLocal8Bit(error.what()),
                        vorlink::kJournalFatal);
        platform::ui().messageBox(values.title, QString::fromLocal8Bit(error.what()), platform::MsgIcon::Error);
    }
    return 0;
}
