/*
 * Checks the password cipher only from outside: a fixed known answer, the letter count for each
 * plaintext length, the a to p alphabet, that only whole letter groups are decrypted, and that the
 * key comes from WINZELK_PASSWORD_KEY when that holds a usable value.
 */
#include "workstation/core/settings/passwordcipher.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace workstation;

namespace {

constexpr PasswordKey kZeroKey = {0, 0, 0, 0};

TEST(PasswordCipherTest, KnownBlockAndLetterForm)
{
    // TEA of a zero block under a zero key is 41EA3A0A 94BAA940; the letters are
    // the little-endian bytes, low half first.
    EXPECT_EQ(QByteArray("kakdkobeaejkklej"), encryptPasswordBytes(QByteArray(), kZeroKey));
    EXPECT_EQ(QByteArray(), decryptPasswordBytes("kakdkobeaejkklej", kZeroKey));
}

TEST(PasswordCipherTest, LengthsAndRoundTrip)
{
    struct Case {
        QString plain;
        qsizetype letters;
    };
    // Each 16-letter group holds one 8-byte block, and even an empty password takes one. So 8
    // characters fit in 16 letters and 9 need 32. The 21-character Cyrillic password needs 48,
    // which shows one byte per character.
    const Case cases[] = {
        {QString(), 16},
        {QStringLiteral("12345678"), 16},
        {QStringLiteral("123456789"), 32},
        {QStringLiteral("Пароль-администратора"), 48},
        {QStringLiteral("a'b\\c;"), 16},
    };
    for (const Case& c : cases) {
        const QString letters = EncryptPassword(c.plain);
        EXPECT_EQ(c.letters, letters.size()) << c.plain.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-p]*$")).match(letters).hasMatch());
        EXPECT_EQ(c.plain, DecryptPassword(letters)) << c.plain.toStdString();
    }
}

TEST(PasswordCipherTest, OnlyWholeGroupsAreDecrypted)
{
    const QString letters = EncryptPassword(QStringLiteral("secret"));
    // Four trailing letters are less than a group and are ignored. Fifteen letters make no whole
    // group, so they decrypt to an empty string.
    EXPECT_EQ(QStringLiteral("secret"), DecryptPassword(letters + QStringLiteral("abcd"))); // 20 letters
    EXPECT_EQ(QString(), DecryptPassword(letters.left(15)));
}

TEST(PasswordCipherTest, KeyComesFromTheEnvironment)
{
    const QString withDefault = EncryptPassword(QStringLiteral("secret"));
    qputenv("WINZELK_PASSWORD_KEY", "00000000000000000000000000000000");
    EXPECT_EQ(QStringLiteral("kakdkobeaejkklej"), EncryptPassword(QString()));
    EXPECT_NE(withDefault, EncryptPassword(QStringLiteral("secret")));
    // A value that is not a key leaves the built-in default in use, so the result matches the one
    // from before any variable was set.
    qputenv("WINZELK_PASSWORD_KEY", "not a key");
    EXPECT_EQ(withDefault, EncryptPassword(QStringLiteral("secret")));
    // Unset, so later tests in the same process get the default key again.
    qunsetenv("WINZELK_PASSWORD_KEY");
}

} // namespace
