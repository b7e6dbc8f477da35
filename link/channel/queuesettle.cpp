#include "link/channel/queuesettle.h"

#include <algorithm>

namespace vorlink {
namespace {

constexpr qint64 kSettleMs = qint64(QueueSettle::kSettleSeconds) * 1000;
constexpr qint64 kNsPerMs = 1000000;

} // namespace

QueuedFileLook QueuedFileLook::of(const struct stat& info)
{
    return {info.st_dev, info.st_ino, qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

bool QueueSettle::settled(const QString& name, const QueuedFileLook& look, const QDateTime& now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 modifiedMs = look.modifiedNs / kNsPerMs;
    const bool firstLook = !m_seen.contains(name);
    Seen& seen = m_seen[name];
    // A clock set back since is no proof of an unchanged file either.
    if (firstLook || seen.look != look || seen.sinceMs > nowMs)
        seen = {look, nowMs, true};
    seen.lookedAt = true;
    // The file's own time tells how long it has been as it is, where it is no later
    // than now, and only at the first look: one that changed since the last scan
    // changed after it, whatever time it was given.
    if (firstLook && modifiedMs <= nowMs)
        seen.sinceMs = std::min(seen.sinceMs, modifiedMs);
    return nowMs - seen.sinceMs >= kSettleMs;
}

std::optional<QueuedFileLook> QueueSettle::lookOf(const QString& name) const
{
    const auto found = m_seen.constFind(name);
    return found == m_seen.constEnd() ? std::nullopt : std::optional<QueuedFileLook>(found->look);
}

int QueueSettle::endScan(const QDateTime& now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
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
