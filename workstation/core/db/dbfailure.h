#pragma once

#include <QString>

namespace platform {
class UiService;
}

namespace workstation {

class DbError;

// What the operator reads when a statement failed: the sentence saying what did
// not happen, the cause in words when it is a known one (no connection, a table
// held by another client), then the server's own text and code.
QString DbFailureText(const QString& whatFailed, const DbError& error);

// "База данных занята": a statement gave up waiting for a lock another client
// holds. True when the operator chose to try again.
bool AskRetryWhenBusy(platform::UiService& ui, int lockWaitSeconds);

} // namespace workstation
