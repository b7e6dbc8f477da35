#include "link/channel/queuesettle.h"

#include <algorithm>
#include <cstdlib>

namespace vorlink {
namespace {

constexpr qint64 kSettleMs = qint64(QueueSettle::kSettleSeconds) * 1000;
constexpr qint64 kNsPerMs = 1000000;
// The wall clock against the monotonic one between two looks: more than a
// scheduling delay or NTP's slewing is a step.
constexpr qint64 kClockStepMs = 2000;

} // namespace

QueuedFileLook QueuedFileLook::of(const struct stat& info)
{
    return {info.st_dev, info.st_ino, qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

void QueueSettle::noteClockStep(const QDateTime& now, qint64 monotonicMs)
{
    const qint64 wallAheadMs = now.toMSecsSinceEpoch() - monotonicMs;
    if (m_wallAheadMs && std::abs(wallAheadMs - *m_wallAheadMs) > kClockStepMs)
        m_lastStepMs = monotonicMs;
    m_wallAheadMs = wallAheadMs;
}

bool QueueSettle::settled(const QString& name, const QueuedFileLook& look, const QDateTime& now, qint64 monotonicMs)
{
    noteClockStep(now, monotonicMs);
    const bool firstLook = !m_seen.contains(name);
    Seen& seen = m_seen[name];
    if (firstLook || seen.look != look)
        seen = {look, monotonicMs, true};
    seen.lookedAt = true;
    // The file's own time tells how long it has been as it is, where it is no later
    // than now, and only at the first look: one that changed since the last scan
    // changed after it, whatever time it was given. Across a step of the wall clock
    // that age is no measure: only the time since the step counts.
    const qint64 age = now.toMSecsSinceEpoch() - look.modifiedNs / kNsPerMs;
    if (firstLook && age > 0)
        seen.sinceMs -= m_lastStepMs ? std::min(age, monotonicMs - *m_lastStepMs) : age;
    return monotonicMs - seen.sinceMs >= kSettleMs;
}

std::optional<QueuedFileLook> QueueSettle::lookOf(const QString& name) const
{
    const auto found = m_seen.constFind(name);
    return found == m_seen.constEnd() ? std::nullopt : std::optional<QueuedFileLook>(found->look);
}

int QueueSettle::endScan(qint64 monotonicMs)
{
    const qint64 nowMs = monotonicMs;
    qint64 soonest = -1;
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (!it->lookedAt) {
            it = m_seen.erase(it);
            continue;
        }
        it->lookedAt = false;
        const qint64 left = it->sinceMs + kSettleMs - nowMs;
        if (left > 0 && (soonest < 0 || left < soonest))
            soonest = left;
        ++it;
    }
    return soonest < 0 ? -1 : int((soonest + 999) / 1000);
}

} // namespace vorlink
