#pragma once

#include <QString>

#include <stdexcept>

namespace mysqlaccess {

// The administration program reports failures as exceptions; every one carries
// the text the user sees.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The text the user sees for any exception: ours carry it, others give what().
inline QString MessageOf(const std::exception& e)
{
    const auto* ours = dynamic_cast<const Exception*>(&e);
    return ours ? ours->message() : QString::fromUtf8(e.what());
}

// Failures of the client library, of the connection and of datasets.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A statement the user stopped while it was waited for: not a failure of the server.
class EStoppedByUser : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// The silent abort: stops an operation without a message (a vetoed statement).
class EAbort : public Exception {
public:
    EAbort()
        : Exception(QStringLiteral("Operation aborted"))
    {
    }
};

} // namespace mysqlaccess
