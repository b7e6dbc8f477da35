#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace workstation {

// The small block cipher that keeps the administrator password in the workplace
// row and the database password in "winzelk.ini": TEA over 8-byte blocks, each
// block written as 16 letters 'a'..'p' (low half of a byte first).
using PasswordKey = std::array<std::uint32_t, 4>;

// The deployment's key: WINZELK_PASSWORD_KEY (32 hex digits, the key's 16 bytes
// in order) when set and well formed, else the built-in default.
PasswordKey passwordKey();
PasswordKey defaultPasswordKey();

QString EncryptPassword(const QString& text); // text taken in code page 1251
QString DecryptPassword(const QString& text);

QByteArray encryptPasswordBytes(const QByteArray& plain, const PasswordKey& key);
QByteArray decryptPasswordBytes(const QByteArray& letters, const PasswordKey& key);

} // namespace workstation
