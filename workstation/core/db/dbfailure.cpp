#include "workstation/core/db/dbfailure.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dberror.h"

namespace workstation {

QString DbFailureText(const QString& whatFailed, const DbError& error)
{
    QString text = whatFailed;
    if (error.isConnectionFailure())
        text += QStringLiteral("\nНет связи с сервером базы данных.");
    else if (error.isLockWait())
        text += QStringLiteral("\nБаза данных занята: таблицу держит другая программа.");
    if (error.message().isEmpty())
        return text;
    // Code 0, or a statement the operator gave up: the program's own words, not the server's.
    if (error.code() == 0 || error.isGivenUp())
        return text + QStringLiteral("\n") + error.message();
    return text + QStringLiteral("\n\nОтвет сервера (код %1): %2").arg(QString::number(error.code()), error.message());
}

bool AskRetryWhenBusy(platform::UiService& ui, int lockWaitSeconds)
{
    // Cancel is the default: a run without an operator must not wait for ever.
    return ui.messageBox(QStringLiteral("База данных занята"),
                         QStringLiteral("База данных занята: нужную таблицу держит другая программа дольше %1 с.\n\n"
                                        "Повторить попытку?")
                             .arg(lockWaitSeconds),
                         platform::MsgIcon::Warning, platform::MsgRetry | platform::MsgCancel, platform::MsgCancel)
        == platform::MsgRetry;
}

} // namespace workstation
