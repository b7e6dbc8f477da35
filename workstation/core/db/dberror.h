#pragma once

#include <QString>

#include <stdexcept>

namespace workstation {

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

private:
    QString m_message;
    int m_code;
};

} // namespace workstation
