#include "link/core/settings/settingslock.h"

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

TEST(SettingsLock, HashIsSaltedAndChecked)
{
    // Letters a hex text never holds, so that the code seen in the stored form is
    // the code and not a chance run of the salt's or hash's digits.
    const QString a = hashAccessCode(QStringLiteral("ключ7391"));
    const QString b = hashAccessCode(QStringLiteral("ключ7391"));
    EXPECT_TRUE(a.startsWith(QLatin1String(kAccessCodeMarker)));
    EXPECT_FALSE(a.contains(QStringLiteral("ключ7391")));
    EXPECT_NE(a, b);
    EXPECT_TRUE(accessCodeMatches(a, QStringLiteral("ключ7391")));
    EXPECT_TRUE(accessCodeMatches(b, QStringLiteral("ключ7391")));
    EXPECT_FALSE(accessCodeMatches(a, QStringLiteral("ключ7392")));
    EXPECT_FALSE(accessCodeMatches(a, QString()));
    EXPECT_EQ(storedAccessCode(a), a);
    EXPECT_EQ(hashAccessCode({}), QString());
}

TEST(SettingsLock, LegacyAndDamagedValues)
{
    EXPECT_TRUE(accessCodeMatches(QStringLiteral("пароль"), QStringLiteral("пароль")));
    EXPECT_FALSE(accessCodeMatches(QStringLiteral("пароль"), QStringLiteral("Пароль")));
    EXPECT_TRUE(accessCodeMatches(storedAccessCode(QStringLiteral("пароль")), QStringLiteral("пароль")));
    // A value that only looks like a hash is a clear code, never a way around the lock.
    for (const char* damaged :
         {"$pbkdf2-sha256$", "$pbkdf2-sha256$0$00$00", "$pbkdf2-sha256$99999999999$ab$cd", "$pbkdf2-sha256$1000$ab$cd"}) {
        EXPECT_FALSE(isHashedAccessCode(QString::fromLatin1(damaged))) << damaged;
        EXPECT_FALSE(accessCodeMatches(QString::fromLatin1(damaged), QString())) << damaged;
    }
}

} // namespace
