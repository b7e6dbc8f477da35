#include "importplugin/keycollation.h"

namespace ilquent {

namespace {

// Byte for byte: without padding first (MariaDB, then MySQL's name for it), then
// with it, for a server that has neither.
QStringList byteCollations()
{
    return {QStringLiteral("utf8mb4_nopad_bin"), QStringLiteral("utf8mb4_0900_bin"), QStringLiteral("utf8mb4_bin")};
}

} // namespace

QStringList keyCollations(const QString& sourceCollation)
{
    const QString name = sourceCollation.trimmed().toLower();
    // The same comparison in utf8mb4: utf8mb3 (alias utf8) holds a subset of its characters.
    QString own;
    if (name.startsWith(QLatin1String("utf8mb4_")))
        own = name;
    else if (name.startsWith(QLatin1String("utf8mb3_")))
        own = QStringLiteral("utf8mb4_") + name.mid(8);
    else if (name.startsWith(QLatin1String("utf8_")))
        own = QStringLiteral("utf8mb4_") + name.mid(5);
    // Another character set's collation has no utf8mb4 twin: bytes keep its values apart.
    QStringList candidates = byteCollations();
    if (!own.isEmpty()) {
        candidates.removeAll(own);
        candidates.prepend(own);
    }
    return candidates;
}

} // namespace ilquent
