/*
 * Turns any std::exception into the user's error text and shows it in an error box: the class name
 * comes from the dynamic type, and the message from message(), what() or a fixed out-of-memory
 * text.
 */
#include "admin/shell/handleexceptions.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/utils/econverterror.h"
#include "platform/uiservice.h"

#include <new>

namespace quarim {

QString ExceptionClassName(const std::exception& e)
{
    // The first matching cast names the exception, so this order decides the name for a type that
    // passes several casts.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("EOutOfMemory");
    if (dynamic_cast<const mysqlaccess::EAbort*>(&e))
        return QStringLiteral("EAbort");
    if (dynamic_cast<const mysqlaccess::EDatabaseError*>(&e))
        return QStringLiteral("EDatabaseError");
    if (dynamic_cast<const EConvertError*>(&e))
        return QStringLiteral("EConvertError");
    return QStringLiteral("Exception");
}

QString HandleExceptionText(const std::exception& e)
{
    QString text;
    if (dynamic_cast<const std::bad_alloc*>(&e))
        text = kOutOfResources;
    else if (const auto* ours = dynamic_cast<const mysqlaccess::Exception*>(&e))
        text = ours->message();
    else
        text = QString::fromUtf8(e.what());
    // A bad_alloc gives "Out of system resources (EOutOfMemory)".
    return text + QStringLiteral(" (") + ExceptionClassName(e) + QLatin1Char(')');
}

void HandleException(platform::UiService& ui, const std::exception& e)
{
    ui.messageBox(QStringLiteral("Quarim"), HandleExceptionText(e), platform::MsgIcon::Error);
}

} // namespace quarim
