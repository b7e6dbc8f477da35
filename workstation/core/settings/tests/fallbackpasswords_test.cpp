/*
 * Tests that each fallback password comes from its own environment variable when that variable is
 * set and not empty, and from the built-in default otherwise. Every test starts and ends with all
 * three variables unset, so the environment of the process neither affects the tests nor is
 * changed by them.
 */
#include "workstation/core/settings/fallbackpasswords.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// These names are written out again here, so a variable renamed in the code fails the tests.
constexpr const char* kVariables[]
    = {"WINZELK_FALLBACK_CASH_OPER_PASSWORD", "WINZELK_FALLBACK_CASH_ADMIN_PASSWORD", "WINZELK_FALLBACK_ADMIN_PASSWORD"};

class FallbackPasswordsTest : public ::testing::Test {
protected:
    void SetUp() override { unsetAll(); }
    void TearDown() override { unsetAll(); }
    static void unsetAll()
    {
        for (const char* variable : kVariables)
            qunsetenv(variable);
    }
};

TEST_F(FallbackPasswordsTest, DefaultsWithoutTheEnvironment)
{
    const FallbackPasswords passwords = fallbackPasswords();
    EXPECT_EQ(QStringLiteral("000000"), passwords.cashOper);
    EXPECT_EQ(QStringLiteral("000000"), passwords.cashAdmin);
    EXPECT_EQ(QStringLiteral("support"), passwords.admin);
}

TEST_F(FallbackPasswordsTest, EachComesFromItsOwnVariable)
{
    // One variable at a time: the other two keep their defaults.
    const struct {
        const char* variable;
        FallbackPasswords expected;
    } cases[] = {
        {kVariables[0], {QStringLiteral("123456"), QStringLiteral("000000"), QStringLiteral("support")}},
        {kVariables[1], {QStringLiteral("000000"), QStringLiteral("123456"), QStringLiteral("support")}},
        {kVariables[2], {QStringLiteral("000000"), QStringLiteral("000000"), QStringLiteral("123456")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        // Each variable is set and unset inside the loop, so every case sees only its own
        // variable.
        qputenv(c.variable, "123456");
        const FallbackPasswords passwords = fallbackPasswords();
        EXPECT_EQ(c.expected.cashOper, passwords.cashOper);
        EXPECT_EQ(c.expected.cashAdmin, passwords.cashAdmin);
        EXPECT_EQ(c.expected.admin, passwords.admin);
        qunsetenv(c.variable);
    }
}

TEST_F(FallbackPasswordsTest, AnEmptyValueKeepsTheDefaultAndOthersAreTakenAsTheyAre)
{
    // An empty value counts as unset.
    qputenv(kVariables[2], "");
    EXPECT_EQ(QStringLiteral("support"), fallbackPasswords().admin);
    // Not trimmed: the administrator types it character for character.
    qputenv(kVariables[2], "Пароль 7");
    EXPECT_EQ(QStringLiteral("Пароль 7"), fallbackPasswords().admin);
}

} // namespace
