#pragma once

#include <QString>

namespace platform {

// A date or date and time as the server gives it ("2026-01-12", "2026-01-12 10:05:00")
// in the form the operators read ("12.01.2026", "12.01.2026 10:05:00"); any other
// text comes back unchanged.
QString displayDateText(const QString& text);

} // namespace platform
