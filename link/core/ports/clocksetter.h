#pragma once

#include <QString>
#include <QTime>

namespace vorlink {

// Sets the computer's clock from the centre's time. The default refuses.
class ClockSetter {
public:
    virtual ~ClockSetter() = default;
    // Sets the local time of day, keeping the date; false with the reason when refused.
    virtual bool SetLocalTime(const QTime& time, QString& refusal)
    {
        (void)time;
        refusal = QStringLiteral("установка времени не поддерживается");
        return false;
    }
};

} // namespace vorlink
