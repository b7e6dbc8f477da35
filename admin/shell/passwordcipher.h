#pragma once

#include <QString>

namespace quarim {

// Stored passwords: Blowfish with cipher-text stealing, so the stored hex text has
// two digits per byte of the UTF-8 password and '' stays ''. The key text comes from
// QUARIM_PASSWORD_KEY when set, else the program's fixed default (README).
QString EncodePassword(const QString& plain);
// Text that is no hex of the right form gives ''.
QString DecodePassword(const QString& stored);

// The key text in use.
QString PasswordKeyText();

} // namespace quarim
