/*
 * Encrypts and decrypts short passwords with TEA under a 128-bit key and writes each 8-byte block
 * as 16 letters. The key comes from the environment or is the built-in one. EncryptPassword and
 * DecryptPassword convert between Unicode and code page 1251 around the byte forms, and they read
 * the key afresh on every call. The byte forms take the key as an argument, so a caller can fix
 * it.
 */
#include "workstation/core/settings/passwordcipher.h"

#include "platform/codepage.h"

namespace workstation {

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;
constexpr int kRounds = 32;
constexpr std::uint32_t kDecryptSum = 0xC6EF3720u; // kDelta * kRounds
constexpr int kBlockBytes = 8;
constexpr int kBlockLetters = 16;
constexpr char kKeyVariable[] = "WINZELK_PASSWORD_KEY";
// Passwords already stored can only be read with the key that wrote them; sites
// set their own through WINZELK_PASSWORD_KEY.
constexpr PasswordKey kDefaultKey = {0x6E69775Au, 0x6B6C657Au, 0x76726F44u, 0x21746E61u};

// Little-endian: the bytes 01 02 03 04 give 0x04030201, and putWord writes the same order back.
std::uint32_t wordAt(const unsigned char* b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

void putWord(unsigned char* b, std::uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<unsigned char>(w >> (8 * i));
}

void encryptBlock(unsigned char* block, const PasswordKey& k)
{
    // Each round raises sum by kDelta, mixes z into y and then the new y into z; all arithmetic
    // wraps at 32 bits.
    std::uint32_t y = wordAt(block), z = wordAt(block + 4), sum = 0;
    for (int i = 0; i < kRounds; ++i) {
        sum += kDelta;
        y += ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
        z += ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
    }
    putWord(block, y);
    putWord(block + 4, z);
}

void decryptBlock(unsigned char* block, const PasswordKey& k)
{
    // The rounds are undone in reverse: z before y, starting from the last round's sum and
    // lowering it after each round, so a decrypted block equals the block before encryption.
    std::uint32_t y = wordAt(block), z = wordAt(block + 4), sum = kDecryptSum;
    for (int i = 0; i < kRounds; ++i) {
        z -= ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
        y -= ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
        sum -= kDelta;
    }
    putWord(block, y);
    putWord(block + 4, z);
}

} // namespace

PasswordKey defaultPasswordKey()
{
    return kDefaultKey;
}

PasswordKey passwordKey()
{
    // Once trimmed, the value must be exactly 32 hex digits. fromHex skips characters it cannot
    // read, so the compare of the round trip through toHex rejects them. Anything else, including
    // an unset variable, falls back to the default key without a message.
    const QByteArray hex = qgetenv(kKeyVariable).trimmed();
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (hex.size() != 2 * 16 || bytes.size() != 16 || bytes.toHex().compare(hex, Qt::CaseInsensitive) != 0)
        return kDefaultKey;
    // Each word takes four key bytes little-endian, so the first 8 digits name the first word's
    // bytes in order.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    return {wordAt(b), wordAt(b + 4), wordAt(b + 8), wordAt(b + 12)};
}

QByteArray encryptPasswordBytes(const QByteArray& plain, const PasswordKey& key)
{
    QByteArray letters;
    qsizetype at = 0;
    // This is a do-while, so an empty password still gives one zero-filled block of 16 letters. A
    // 9-byte password gives two blocks, 32 letters, the second block padded with seven zeros.
    do {
        unsigned char block[kBlockBytes] = {};
        const qsizetype take = qMin<qsizetype>(kBlockBytes, plain.size() - at);
        for (qsizetype i = 0; i < take; ++i)
            block[i] = static_cast<unsigned char>(plain[at + i]);
        encryptBlock(block, key);
        for (unsigned char byte : block) {
            // Low half first: the byte 0x3A gives 'k' and then 'd'.
            letters += char('a' + (byte & 0x0F));
            letters += char('a' + (byte >> 4));
        }
        at += take;
    } while (at < plain.size());
    return letters;
}

QByteArray decryptPasswordBytes(const QByteArray& letters, const PasswordKey& key)
{
    QByteArray plain;
    // Only whole 16-letter groups are read; any letters past the last full group are ignored.
    const qsizetype blocks = letters.size() / kBlockLetters;
    for (qsizetype b = 0; b < blocks; ++b) {
        unsigned char block[kBlockBytes];
        for (int i = 0; i < kBlockBytes; ++i) {
            // A letter outside 'a'..'p' is folded into 0..15 by the modulo, not refused.
            const auto low = static_cast<unsigned char>(letters[b * kBlockLetters + 2 * i] - 'a') % 16;
            const auto high = static_cast<unsigned char>(letters[b * kBlockLetters + 2 * i + 1] - 'a') % 16;
            block[i] = static_cast<unsigned char>(low | high << 4);
        }
        decryptBlock(block, key);
        for (unsigned char byte : block) {
            // A zero byte ends this block's text and drops the padding; later blocks are still
            // read.
            if (byte == 0)
                break;
            plain += char(byte);
        }
    }
    return plain;
}

QString EncryptPassword(const QString& text)
{
    const QByteArray plain = platform::fromUnicode(text, platform::CodePage::Cp1251);
    return QString::fromLatin1(encryptPasswordBytes(plain, passwordKey()));
}

QString DecryptPassword(const QString& text)
{
    // The cipher letters are plain ASCII, so converting them through 1251 keeps them byte for
    // byte.
    const QByteArray letters = platform::fromUnicode(text, platform::CodePage::Cp1251);
    return platform::toUnicode(decryptPasswordBytes(letters, passwordKey()), platform::CodePage::Cp1251);
}

} // namespace workstation
