#pragma once

#include <QString>

namespace workstation {

// The count of the progress window that waits for the cash module: one tick per
// 100 ms, so the limit is the time-out in tenths of a second.
class ProgressTicker {
public:
    static constexpr int kTickMs = 100;
    static constexpr int kDesignMaximum = 700;

    enum class Step { Continue, TimedOut };

    void setLimit(int limit) { m_limit = limit; }
    int limit() const { return m_limit; }
    int counter() const { return m_counter; }
    // The bar shows the counter as it was before the tick.
    int position() const { return m_position; }

    Step tick();

private:
    int m_counter = 0;
    int m_position = 0;
    int m_limit = 0;
};

// The exchange a progress window waits for (the receipt exchange): told when the
// window gives up.
class IProgressExchange {
public:
    virtual ~IProgressExchange() = default;
    virtual void SetTimedOut() = 0;
};

// What a wait the operator cannot cut short shows: what it waits for and the
// seconds left.
inline QString waitCountdownText(const QString& what, int seconds)
{
    return QStringLiteral("Ждем %1: %2 с").arg(what).arg(seconds);
}

// Where a wait the operator cannot cut short says what it waits for and how many
// seconds are left (the shift's status text). The null object says nothing.
class WaitCountdown {
public:
    virtual ~WaitCountdown() = default;
    virtual void Left(const QString& what, int seconds)
    {
        (void)what;
        (void)seconds;
    }
    // The wait is over: what was shown before comes back.
    virtual void Over() {}
};

inline const QString kProgressTimeoutCaption = QStringLiteral("Время тайм-аута истекло");
inline const QString kProgressTimeoutText = QStringLiteral("Нет ответа от модуля кассы");

} // namespace workstation
