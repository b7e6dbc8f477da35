#pragma once

#include <QString>

#include <stdexcept>

namespace workstation {

// The server's answer to a statement that waited for a lock longer than allowed;
// the statement changed nothing.
constexpr int kLockWaitTimeout = 1205;
// The operator gave up a statement the server did not answer; its connection was
// dropped, so the server rolls back what its transaction had done.
constexpr int kStatementGivenUp = -1;

// A failure of the database layer: the server's (or client library's) message
// and error number; 0 when the failure did not come from the server.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, int code)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_code(code)
    {
    }

    const QString& message() const { return m_message; }
    int code() const { return m_code; }
    bool isLockWait() const { return m_code == kLockWaitTimeout; }
    bool isGivenUp() const { return m_code == kStatementGivenUp; }
    // The server could not be reached or the connection broke (the client's codes).
    bool isConnectionFailure() const { return m_code >= 2000 && m_code < 3000; }

private:
    QString m_message;
    int m_code;
};

} // namespace workstation
