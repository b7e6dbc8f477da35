/*
 * Stores and checks the settings lock code. A clear code becomes a PBKDF2-HMAC-SHA256 string with
 * a fresh random 16-byte salt, and a stored string is checked by parsing it back and deriving
 * again from the typed code. Both storedAccessCode and accessCodeMatches rely on parse, so a
 * stored value that does not parse counts as a clear code.
 */
#include "link/core/settings/settingslock.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <nettle/memops.h>
#include <nettle/pbkdf2.h>

#include <optional>

namespace vorlink {
namespace {

constexpr unsigned kIterations = 100000;
// A hand-edited count beyond this would stall the options dialog; such a value is no hash.
constexpr unsigned kMaxIterations = 10000000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

struct HashedCode {
    unsigned iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// "$pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"
std::optional<HashedCode> parse(const QString& stored)
{
    if (!stored.startsWith(QLatin1String(kAccessCodeMarker)))
        return std::nullopt;
    // The sizeof of the marker array counts its terminating null, hence the minus one; the
    // remainder, for example "100000$<salt>$<hash>", splits into exactly three parts.
    const QStringList parts = stored.mid(qsizetype(sizeof kAccessCodeMarker) - 1).split(u'$');
    if (parts.size() != 3)
        return std::nullopt;
    bool ok = false;
    HashedCode code;
    code.iterations = parts[0].toUInt(&ok);
    code.salt = QByteArray::fromHex(parts[1].toLatin1());
    code.hash = QByteArray::fromHex(parts[2].toLatin1());
    // The hash must decode to 32 bytes, that is 64 hex digits.
    if (!ok || code.iterations == 0 || code.iterations > kMaxIterations || code.salt.isEmpty() || code.hash.size() != kHashBytes)
        return std::nullopt;
    return code;
}

QByteArray derive(const QString& code, const QByteArray& salt, unsigned iterations)
{
    const QByteArray key = code.toUtf8();
    QByteArray out(kHashBytes, '\0');
    pbkdf2_hmac_sha256(size_t(key.size()), reinterpret_cast<const uint8_t*>(key.constData()), iterations, size_t(salt.size()),
                       reinterpret_cast<const uint8_t*>(salt.constData()), size_t(out.size()),
                       reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // memeql_sec reads size bytes of both buffers, so the sizes are compared first; its running
    // time does not depend on where the bytes differ.
    return a.size() == b.size() && memeql_sec(a.constData(), b.constData(), size_t(a.size())) != 0;
}

} // namespace

bool isHashedAccessCode(const QString& stored)
{
    return parse(stored).has_value();
}

QString hashAccessCode(const QString& code)
{
    // An empty code stays empty, so no lock is stored.
    if (code.isEmpty())
        return {};
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return QLatin1String(kAccessCodeMarker) + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toHex()) + u'$'
        + QString::fromLatin1(derive(code, salt, kIterations).toHex());
}

QString storedAccessCode(const QString& stored)
{
    // A value that is already hashed passes through unchanged, so a later write does not hash it
    // again.
    if (stored.isEmpty() || isHashedAccessCode(stored))
        return stored;
    return hashAccessCode(stored);
}

bool accessCodeMatches(const QString& stored, const QString& typed)
{
    if (const auto code = parse(stored))
        return sameBytes(derive(typed, code->salt, code->iterations), code->hash);
    // A clear stored code is compared byte for byte with the typed one in UTF-8.
    return sameBytes(stored.toUtf8(), typed.toUtf8());
}

} // namespace vorlink
