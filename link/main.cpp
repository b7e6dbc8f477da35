#include "link/channel/comport.h"
#include "link/channel/exchangejournal.h"
#include "link/channel/nmvpncontrol.h"
#include "link/channel/packetclient.h"
#include "link/channel/prfclient.h"
#include "link/channel/tlgclient.h"
#include "link/core/ports/engineservices.h"
#include "link/shell/engine/programvalues.h"
#include "link/shell/engine/timedatedclock.h"
#include "link/shell/printing/telegramprinter.h"
#include "link/shell/widgets/qtpagedrawer.h"
#include "link/shell/widgets/telegramlistpage.h"
#include "link/shell/widgets/tform_vumo.h"
#include "link/shell/widgets/wavesoundplayer.h"
#include "link/shell/widgets/windowports.h"
#include "platform/files.h"
#include "platform/journaltext.h"
#include "platform/singleinstance.h"
#include "platform/termination.h"
#include "platform/uiservice.h"
#include "platform/widgets/programwindows.h"
#include "platform/widgets/qtuiservice.h"
#include "platform/widgets/sessionend.h"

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
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : mangled);
}

// The services that read the running settings; they are attached to the
// engine's settings and the window's pages once the window exists.
struct LateBound {
    TelegramPrinter* printer = nullptr;
    TelegramLists* lists = nullptr;
    WindowTelegramEditor* editor = nullptr;
    WindowOperatorDialogs* dialogs = nullptr;
};

// The one place where the program's subsystems are joined to the engine; a
// service not built yet keeps its do-nothing default.
EngineServices buildServices(const QString& settingsPath, platform::IniFile::SharedLines& settingsLines, TProtocol& journal,
                             platform::UiService& ui, LateBound& late)
{
    EngineServices services(ui);
    services.settingsLines = &settingsLines;
    services.clock = std::make_shared<platform::SystemClock>();
    auto printer = std::make_unique<TelegramPrinter>(journal, *services.clock, ui, std::make_unique<QtPageDrawer>());
    late.printer = printer.get();
    services.printer = std::move(printer);
    auto lists = std::make_unique<TelegramLists>();
    late.lists = lists.get();
    services.lists = std::move(lists);
    services.channel = std::make_unique<CTlgClient>([] { return std::make_unique<NmVpnControl>(makeDBusNmBus()); },
                                                    ChannelTiming(), ComPortResolver(settingsPath, &settingsLines));
    services.hub = std::make_unique<CPacketClient>();
    services.perforator = std::make_unique<CPrfClient>(PerforatorTiming(), ComPortResolver(settingsPath, &settingsLines));
    services.sound = std::make_unique<WaveSoundPlayer>();
    services.clockSetter = std::make_unique<TimedatedClockSetter>();
    auto editor = std::make_unique<WindowTelegramEditor>();
    late.editor = editor.get();
    services.editor = std::move(editor);
    auto dialogs = std::make_unique<WindowOperatorDialogs>();
    late.dialogs = dialogs.get();
    services.dialogs = std::move(dialogs);
    services.otherModal = std::make_unique<DesktopOtherModal>();
    return services;
}

} // namespace
} // namespace vorlink

int main(int argc, char** argv)
{
    // Qt's messages keep what they quote on their own line, wherever they are raised.
    platform::installJournalMessageHandler();
    // The clock repaints the same few pixels every second. Through the X server's
    // shared memory each such repaint first waits for the server to have read the
    // last one (a round trip: two more wake-ups a second); sent with the request
    // the pixels cost less than that. Left as it is when the user chose.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    const platform::GuiProgram program(QString::fromLatin1(vorlink::kDefaultTitle));
    platform::ProgramUi ui(platform::makeProgramUiService());
    vorlink::ProgramValues values = vorlink::ParseCommandLine(app.arguments().mid(1), platform::executableFolder());
    values.osVersion = QSysInfo::prettyProductName();
    // Relative settings, folders and "startup.prt" are all taken from the program folder.
    QDir::setCurrent(platform::executableFolder());

    const platform::SingleInstance instance(values.singleInstanceName);
    if (!instance.isFirst()) {
        ui.messageBox(QStringLiteral("Внимание"),
                      instance.heldByAnother()
                          ? values.instanceTitle() + QStringLiteral(" уже запущена") + instance.holderSuffix()
                          : vorlink::lockRefusedText(values, instance),
                      platform::MsgIcon::Warning);
        return 0;
    }
    // Another name on the same settings file would share its counters.
    const vorlink::LockPlace settingsLock = vorlink::settingsLockPlace(values.settingsPath);
    const platform::SingleInstance settingsHeld(settingsLock.folder, settingsLock.fileName);
    if (!settingsHeld.isFirst()) {
        ui.messageBox(QStringLiteral("Внимание"),
                      settingsHeld.heldByAnother() ? vorlink::settingsInUseText(values, settingsHeld)
                                                   : vorlink::lockRefusedText(values, settingsHeld),
                      platform::MsgIcon::Warning);
        return 0;
    }

    vorlink::TProtocol journal;
    platform::IniFile::SharedLines settingsLines;
    try {
        vorlink::LateBound late;
        // Made before the window: the line may run while it is still being set up.
        platform::TerminationRequests endRequests;
        endRequests.meanwhile(platform::closeQuestionsFromNowOn);
        vorlink::TForm_Vumo window(values, journal,
                                   vorlink::buildServices(values.settingsPath, settingsLines, journal, ui, late));
        late.printer->Attach(window.engine().config(), window.engine().controls());
        window.AttachLists(*late.lists);
        late.editor->Attach(&window);
        late.dialogs->Attach(&window);
        window.show();
        endRequests.ready([&window, &endRequests] { window.engine().WMEndSession(endRequests.signalName()); });
        app.exec();
    } catch (const std::exception& error) {
        journal.AddText(QStringLiteral("Работа завершена по ошибке:") + vorlink::className(error) + u' '
                            + QString::fromLocal8Bit(error.what()),
                        vorlink::kJournalFatal);
        ui.messageBox(values.title, QString::fromLocal8Bit(error.what()), platform::MsgIcon::Error);
    }
    return 0;
}
