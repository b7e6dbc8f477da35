/*
 * Sets the system clock by asking systemd-timedated over the system D-Bus to set today's date at
 * the given local time. It returns true when the call succeeds; otherwise it puts the D-Bus error
 * message, or a fixed text, into refusal and returns false.
 */
#include "link/shell/engine/timedatedclock.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDateTime>

namespace vorlink {
namespace {

// Keeps a missing or stuck timedated from blocking the caller for more than five seconds.
constexpr int kCallTimeoutMs = 5000;
constexpr qint64 kMicrosecondsPerMillisecond = 1000;

} // namespace

bool TimedatedClockSetter::SetLocalTime(const QTime& time, QString& refusal)
{
    QDBusInterface timedate(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                            QStringLiteral("org.freedesktop.timedate1"), QDBusConnection::systemBus());
    if (!timedate.isValid()) {
        refusal = timedate.lastError().message();
        if (refusal.isEmpty())
            refusal = QStringLiteral("systemd-timedated не отвечает");
        return false;
    }
    timedate.setTimeout(kCallTimeoutMs);
    // Only the time of day is changed: the date comes from the current date and is turned into
    // epoch milliseconds in the local zone.
    const QDateTime target(QDate::currentDate(), time);
    // Not interactive: where the system does not allow it, the call is refused.
    const QDBusMessage reply = timedate.call(
        QStringLiteral("SetTime"), QVariant::fromValue(target.toMSecsSinceEpoch() * kMicrosecondsPerMillisecond), false, false);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        refusal = reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace vorlink
