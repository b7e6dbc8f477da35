#include "workstation/core/settings/fallbackpasswords.h"

namespace workstation {

namespace {

constexpr char kCashOperVariable[] = "WINZELK_FALLBACK_CASH_OPER_PASSWORD";
constexpr char kCashAdminVariable[] = "WINZELK_FALLBACK_CASH_ADMIN_PASSWORD";
constexpr char kAdminVariable[] = "WINZELK_FALLBACK_ADMIN_PASSWORD";

// The register refuses its defaults unless it was set up with them; the
// administrator default is the one the support staff know. Sites set their own.
constexpr char16_t kDefaultCashOper[] = u"000000";
constexpr char16_t kDefaultCashAdmin[] = u"000000";
constexpr char16_t kDefaultAdmin[] = u"support";

QString setting(const char* variable, const char16_t* fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromUtf16(fallback) : value;
}

} // namespace

FallbackPasswords fallbackPasswords()
{
    return {setting(kCashOperVariable, kDefaultCashOper), setting(kCashAdminVariable, kDefaultCashAdmin),
            setting(kAdminVariable, kDefaultAdmin)};
}

} // namespace workstation
