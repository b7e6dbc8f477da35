#pragma once

#include <QString>

namespace vorlink {

// The settings lock is kept as a salted PBKDF2-SHA256 hash behind this marker, so
// the file never holds the code itself. A value without the marker is a code
// stored in clear by an older program; it is still accepted.
inline constexpr char kAccessCodeMarker[] = "$pbkdf2-sha256$";
inline constexpr int kAccessCodeMaxLength = 16;

bool isHashedAccessCode(const QString& stored);
// The stored form of a code: empty stays empty (no lock).
QString hashAccessCode(const QString& code);
// A stored value ready to write: a clear legacy code is hashed, a hash is kept.
QString storedAccessCode(const QString& stored);
// Whether the typed code opens a lock stored as `stored` (hashed or legacy).
bool accessCodeMatches(const QString& stored, const QString& typed);

} // namespace vorlink
