#pragma once

#include <QString>

namespace mysqlaccess {

// One value on one line of a text file: backslash, tab, line feed, carriage return and
// NUL written as \\ \t \n \r \0, so tabs and line ends can separate values. Names
// from a database go through it into comment lines, log lines and lists, where a
// line break of their own would start a line of its own.
QString BackslashEscaped(const QString& value);

// A name shown on one row of a list, title, header, menu or status text: its line
// breaks, tabs and NULs as \n \r \t \0, a backslash as it is. Never read back.
QString OneRowShown(const QString& value);

// The reverse of BackslashEscaped. A backslash before any other character (a path typed by hand) stays.
QString BackslashUnescaped(const QString& text);

} // namespace mysqlaccess
