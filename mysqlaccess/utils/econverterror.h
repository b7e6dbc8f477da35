#pragma once

#include <QString>

#include <stdexcept>

// A text that does not convert to the value asked for (a number, a set, a date).
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString Message() const { return QString::fromUtf8(what()); }
};
