#pragma once

#include <QString>

#include <ostream>

// Readable failures for Qt texts in GoogleTest messages. It must live in the
// global namespace, QString's own, for GoogleTest to find it.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
