#pragma once

#include <QString>

namespace quarim {

// One value on one line of a text file: backslash, tab, line feed, carriage return and
// NUL written as \\ \t \n \r \0, so tabs and line ends can separate values.
QString BackslashEscaped(const QString& value);

// The reverse. A backslash before any other character (a path typed by hand) stays.
QString BackslashUnescaped(const QString& text);

} // namespace quarim
