#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace common {

// Comma text, the stored form of a list of names: items separated by commas, an item holding a
// blank, a control character, a comma or a double quote is enclosed in double
// quotes (inner quotes doubled). When read back, unquoted text also ends an item
// at a blank, so names with blanks survive only when quoted, and nothing after a
// zero character counts.
QStringList splitCommaText(const QString& text);
QString joinCommaText(const QStringList& items);

// The same on 8-bit text (lists kept in an 8-bit code page); every byte keeps its value.
QByteArrayList splitCommaText(const QByteArray& text);
QByteArray joinCommaText(const QByteArrayList& items);

} // namespace common
