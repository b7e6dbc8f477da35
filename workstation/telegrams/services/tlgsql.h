#pragma once

#include "workstation/core/db/sqlliterals.h"

#include <QString>

namespace workstation {

// The SQL literals and identifiers are the core's (sqlliterals.h); these are the
// telegram checks on what may become one.

// A tariff row's cost column: one to four letters, digits or '_'.
bool IsTwsName(const QString& name);
// Only the digits 0-9, at least one (no sign, blank or hex).
bool IsDigitsOnly(const QString& text);

} // namespace workstation
