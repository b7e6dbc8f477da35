#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace vorlink {

// The old string lists' "delimited text": items separated by commas, an item
// holding a blank, a control character, a comma or a double quote is enclosed
// in double quotes (inner quotes doubled). When read back, unquoted text also
// ends an item at a blank, so names with blanks survive only when quoted.
QStringList splitDelimited(const QString& text);
QString joinDelimited(const QStringList& items);

// The same on 8-bit text (lists kept in code page 866).
QByteArrayList splitDelimited(const QByteArray& text);
QByteArray joinDelimited(const QByteArrayList& items);

} // namespace vorlink
