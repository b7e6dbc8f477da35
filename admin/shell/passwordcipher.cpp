#include "admin/shell/passwordcipher.h"

#include <nettle/blowfish.h>

#include <array>
#include <cstring>
#include <optional>

namespace quarim {
namespace {

constexpr char kKeyVariable[] = "QUARIM_PASSWORD_KEY";
// Passwords already stored read only with the key that wrote them; sites set their
// own through QUARIM_PASSWORD_KEY.
constexpr quint32 kDefaultKeyConstant = 0x5A3C96E1u;
constexpr size_t kBlock = BLOWFISH_BLOCK_SIZE;
using Block = std::array<quint8, kBlock>;

struct Cipher {
    QByteArray key;
    blowfish_ctx ctx;
    explicit Cipher(QByteArray keyText)
        : key(std::move(keyText))
    {
        if (!blowfish_set_key(&ctx, size_t(key.size()), reinterpret_cast<const quint8*>(key.constData()))) {
            // A weak key: fall back to the default, which is not weak.
            const QByteArray fallback = QByteArray::number(kDefaultKeyConstant, 16).toUpper();
            blowfish_set_key(&ctx, size_t(fallback.size()), reinterpret_cast<const quint8*>(fallback.constData()));
        }
    }
    void encrypt(quint8* block) const { blowfish_encrypt(&ctx, kBlock, block, block); }
    void decrypt(quint8* block) const { blowfish_decrypt(&ctx, kBlock, block, block); }
};

// A key's schedule takes as long as some five hundred blocks, and every stored
// password of the settings is read at start and written at the end: it is made
// once for the key the process starts with, afresh for any other.
const Cipher& cipherInUse(std::optional<Cipher>& another)
{
    const QByteArray key = PasswordKeyText().toLatin1();
    static const Cipher first(key);
    if (first.key == key)
        return first;
    return another.emplace(key);
}

void xorInto(quint8* target, const quint8* with, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        target[i] ^= with[i];
}

// CBC from a zero vector; a short last block steals the tail of the block before it,
// and data shorter than a block is masked with the enciphered vector.
QByteArray encipher(QByteArray data)
{
    std::optional<Cipher> another;
    const Cipher& cipher = cipherInUse(another);
    auto* bytes = reinterpret_cast<quint8*>(data.data());
    const size_t size = size_t(data.size());
    Block chain{};
    if (size < kBlock) {
        cipher.encrypt(chain.data());
        xorInto(bytes, chain.data(), size);
        return data;
    }
    const size_t full = size / kBlock;
    const size_t tail = size % kBlock;
    for (size_t b = 0; b < full; ++b) {
        quint8* block = bytes + b * kBlock;
        xorInto(block, chain.data(), kBlock);
        cipher.encrypt(block);
        std::memcpy(chain.data(), block, kBlock);
    }
    if (tail == 0)
        return data;
    // Last full cipher block C; the partial plain P: out = E(P0 ^ C) and C cut to tail.
    quint8* last = bytes + (full - 1) * kBlock;
    quint8* partial = bytes + full * kBlock;
    Block padded{};
    std::memcpy(padded.data(), partial, tail);
    xorInto(padded.data(), last, kBlock);
    cipher.encrypt(padded.data());
    std::memcpy(partial, last, tail);
    std::memcpy(last, padded.data(), kBlock);
    return data;
}

QByteArray decipher(QByteArray data)
{
    std::optional<Cipher> another;
    const Cipher& cipher = cipherInUse(another);
    auto* bytes = reinterpret_cast<quint8*>(data.data());
    const size_t size = size_t(data.size());
    if (size < kBlock) {
        Block mask{};
        cipher.encrypt(mask.data());
        xorInto(bytes, mask.data(), size);
        return data;
    }
    const size_t full = size / kBlock;
    const size_t tail = size % kBlock;
    if (tail != 0) {
        quint8* last = bytes + (full - 1) * kBlock;
        quint8* partial = bytes + full * kBlock;
        Block d;
        std::memcpy(d.data(), last, kBlock);
        cipher.decrypt(d.data()); // P0 ^ C, with C's tail unknown beyond the stolen bytes
        Block c;
        std::memcpy(c.data(), partial, tail);                         // the stolen head of C
        std::memcpy(c.data() + tail, d.data() + tail, kBlock - tail); // zero padding ^ C = C
        Block p;
        std::memcpy(p.data(), d.data(), kBlock);
        xorInto(p.data(), c.data(), kBlock);
        std::memcpy(partial, p.data(), tail);
        std::memcpy(last, c.data(), kBlock);
    }
    Block chain{};
    for (size_t b = 0; b < full; ++b) {
        quint8* block = bytes + b * kBlock;
        Block saved;
        std::memcpy(saved.data(), block, kBlock);
        cipher.decrypt(block);
        xorInto(block, chain.data(), kBlock);
        chain = saved;
    }
    return data;
}

} // namespace

QString PasswordKeyText()
{
    const QString named = qEnvironmentVariable(kKeyVariable);
    if (!named.isEmpty())
        return named;
    return QString::number(kDefaultKeyConstant, 16).toUpper();
}

QString EncodePassword(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    return QString::fromLatin1(encipher(plain.toUtf8()).toHex().toUpper());
}

QString DecodePassword(const QString& stored)
{
    if (stored.isEmpty() || stored.size() % 2 != 0)
        return {};
    const QByteArray bytes = QByteArray::fromHex(stored.toLatin1());
    if (bytes.size() * 2 != stored.size())
        return {};
    return QString::fromUtf8(decipher(bytes));
}

} // namespace quarim
