#include "importplugin/widgets/tfrmwizmain.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/plugin/importplugincontract.h"
#include "platform/uiservice.h"

#include <QApplication>

#include <algorithm>
#include <cstring>

namespace ilquent {
namespace {

// Writes at most size bytes: size - 1 characters and the terminating NUL.
void copyLimited(char* target, std::uint16_t size, const char* text)
{
    if (!target || size == 0)
        return;
    const std::size_t n = std::min<std::size_t>(std::strlen(text), size - 1);
    std::memcpy(target, text, n);
    target[n] = '\0';
}

} // namespace
} // namespace ilquent

namespace mysqlaccess::plugin {

std::int32_t GetInfo(char* name, std::uint16_t nameLen, char* desc, std::uint16_t descLen)
{
    ilquent::copyLimited(name, nameLen, "ODBC");
    ilquent::copyLimited(desc, descLen, "Copy ODBC compliant database table's structure and data to MySQL");
    return kEntryResult;
}

// Runs the wizard modally over the host's window and connection. Everything of the
// import lives in this call; nothing it raises crosses back into the host.
std::int32_t Import(void* parentWnd, TMySQLServer* server)
{
    try {
        // A host without a window system has nothing to show the wizard on, one
        // without a connection nothing to import into.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !server)
            return kEntryResult;
        ilquent::TfrmWizMain wizard(*server, static_cast<QWidget*>(parentWnd));
        wizard.exec();
    } catch (...) {
        // The wizard's own handlers tell what fails inside it; what ends the wizard
        // itself (it cannot be made, memory runs out) is told here, in the host's box.
        const QString reason = ilquent::FailureText(std::current_exception());
        try {
            server->services().ui.messageBox(QStringLiteral("ODBC -> MySQL"),
                                             QStringLiteral("The import wizard failed: ") + reason, platform::MsgIcon::Error);
        } catch (...) {
            // Nothing is left to tell it with; the host goes on.
        }
    }
    return kEntryResult;
}

} // namespace mysqlaccess::plugin
