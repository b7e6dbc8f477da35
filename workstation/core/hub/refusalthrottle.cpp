#include "workstation/core/hub/refusalthrottle.h"

#include <algorithm>
#include <utility>

namespace workstation {

RefusalThrottle::RefusalThrottle(QString overflowLine)
    : m_overflowLine(std::move(overflowLine))
{
}

QString RefusalThrottle::withCount(const QString& line, int more)
{
    return more > 0 ? line + QStringLiteral(" (повторов за минуту: ") + QString::number(more) + QLatin1Char(')') : line;
}

void RefusalThrottle::forgetQuiet(Clock::time_point now)
{
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (it->second.held == 0 && now - it->second.written >= kPeriod)
            it = m_seen.erase(it);
        else
            ++it;
    }
}

QString RefusalThrottle::note(const QString& line, Clock::time_point now)
{
    auto it = m_seen.find(line);
    if (it == m_seen.end()) {
        if (m_seen.size() >= kMaxLines)
            forgetQuiet(now);
        if (m_seen.size() >= kMaxLines && line != m_overflowLine)
            return note(m_overflowLine, now);
        m_seen.emplace(line, Seen{now, 0});
        return line;
    }
    Seen& seen = it->second;
    if (now - seen.written < kPeriod) {
        ++seen.held;
        return {};
    }
    const int more = seen.held;
    seen = Seen{now, 0};
    return withCount(line, more);
}

std::vector<QString> RefusalThrottle::due(Clock::time_point now)
{
    std::vector<QString> lines;
    for (auto& [line, seen] : m_seen) {
        if (seen.held > 0 && now - seen.written >= kPeriod) {
            lines.push_back(withCount(line, seen.held));
            seen = Seen{now, 0};
        }
    }
    forgetQuiet(now);
    return lines;
}

RefusalThrottle::Clock::time_point RefusalThrottle::nextDue() const
{
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [line, seen] : m_seen) {
        if (seen.held > 0)
            next = std::min(next, seen.written + kPeriod);
    }
    return next;
}

} // namespace workstation
