#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace workstation {

// Telegram texts on paper: "<" and ">" stand for CR and LF, and the register
// markers "#", "&" and "|" print as blanks, on both printing ways.
QString MapTlgPrintChars(const QString& text);

// What the character printer on the port gets: reset, draft, the telegrams'
// DLE setting and double-strike, the mapped text in code page 866, then seventeen
// CR LF to feed the paper out and a closing zero byte.
QByteArray RawTlgBytes(const QString& text);

// The view window's text: CR LF pairs kept, every other CR or LF dropped, the
// register markers dropped unless they are to be shown; the text ends at its
// first zero character.
QString TlgViewText(const QString& text, bool showRegisters);

// "Печать телеграмм за смену": a header with the shift's date and operator, then
// each transmitted text followed by a separator, markers blanked and ">" as CR LF.
QString ShiftTlgPrintText(const QString& displayDate, const QString& operName, const QStringList& sentTexts);

} // namespace workstation
