#pragma once

#include "link/core/ports/clocksetter.h"

namespace vorlink {

// Sets the computer's clock through systemd-timedated, where it runs and the
// program is allowed to; otherwise the call is refused with the reason.
class TimedatedClockSetter final : public ClockSetter {
public:
    bool SetLocalTime(const QTime& time, QString& refusal) override;
};

} // namespace vorlink
