/*
 * Implements the per-key journal limit. note() writes a key's first line, then holds back the
 * lines that follow within the minute and counts them, and the first line after the minute carries
 * that count. due() gives back the counts whose minute has passed, plus those of keys dropped to
 * make room, and nextDue() tells the caller when to call it next.
 */
#include "workstation/core/hub/refusalthrottle.h"

#include <algorithm>

namespace workstation {

QString RefusalThrottle::withCount(const QString& line, int more)
{
    return more > 0 ? line + QStringLiteral(" (повторов за минуту: ") + QString::number(more) + QLatin1Char(')') : line;
}

void RefusalThrottle::forgetQuiet(Clock::time_point now)
{
    // A key goes only when nothing is held for it and a full period has passed since its last
    // write, so no count is lost.
    std::erase_if(m_seen, [now](const auto& entry) { return entry.second.held == 0 && now - entry.second.written >= kPeriod; });
}

std::optional<RefusalThrottle::Line> RefusalThrottle::note(const Key& key, const Line& line, Clock::time_point now)
{
    auto it = m_seen.find(key);
    if (it == m_seen.end()) {
        if (m_seen.size() >= kMaxKeys)
            forgetQuiet(now);
        // Still full after the quiet keys went: the key written longest ago goes, and any count it
        // held is queued in m_madeRoom for due() to write at once.
        if (m_seen.size() >= kMaxKeys) {
            const auto oldest = std::min_element(
                m_seen.begin(), m_seen.end(), [](const auto& a, const auto& b) { return a.second.written < b.second.written; });
            if (oldest->second.held > 0)
                m_madeRoom.push_back({oldest->second.last.type, withCount(oldest->second.last.text, oldest->second.held)});
            m_seen.erase(oldest);
        }
        m_seen.emplace(key, Seen{now, 0, line});
        return line;
    }
    Seen& seen = it->second;
    if (now - seen.written < kPeriod) {
        ++seen.held;
        seen.last = line;
        return std::nullopt;
    }
    // Example: three lines held within the minute, so the next line after it is written with a
    // count of 3.
    const int more = seen.held;
    seen = Seen{now, 0, line};
    return Line{line.type, withCount(line.text, more)};
}

bool RefusalThrottle::writesNow(const Key& key, Clock::time_point now) const
{
    const auto it = m_seen.find(key);
    return it == m_seen.end() || now - it->second.written >= kPeriod;
}

std::vector<RefusalThrottle::Line> RefusalThrottle::due(Clock::time_point now)
{
    std::vector<Line> lines;
    lines.swap(m_madeRoom);
    for (auto& [key, seen] : m_seen) {
        if (seen.held > 0 && now - seen.written >= kPeriod) {
            lines.push_back({seen.last.type, withCount(seen.last.text, seen.held)});
            // The key's minute restarts now, so its next line is held rather than written right
            // after this count.
            seen = Seen{now, 0, seen.last};
        }
    }
    forgetQuiet(now);
    return lines;
}

RefusalThrottle::Clock::time_point RefusalThrottle::nextDue() const
{
    if (!m_madeRoom.empty())
        return Clock::time_point{}; // already due, whenever asked
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [key, seen] : m_seen) {
        if (seen.held > 0)
            next = std::min(next, seen.written + kPeriod);
    }
    return next;
}

} // namespace workstation
