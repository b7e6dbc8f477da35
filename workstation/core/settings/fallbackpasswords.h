#pragma once

#include <QString>

namespace workstation {

// The passwords that stand in while the workplace row cannot be read. Each is a
// setting of the deployment, taken from the environment when set and not empty,
// else the built-in default:
//   WINZELK_FALLBACK_CASH_OPER_PASSWORD   the cash register's operator password
//   WINZELK_FALLBACK_CASH_ADMIN_PASSWORD  the cash register's administrator password
//   WINZELK_FALLBACK_ADMIN_PASSWORD       the workstation's administrator password
struct FallbackPasswords {
    QString cashOper;
    QString cashAdmin;
    QString admin;
};

FallbackPasswords fallbackPasswords();

} // namespace workstation
