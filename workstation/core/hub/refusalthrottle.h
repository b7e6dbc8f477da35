#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <utility>
#include <vector>

namespace workstation {

// Refusals repeat as fast as a peer can connect; each kind from each address is
// journalled once a minute, with how many more there were meanwhile, so the
// journal tells what happened without filling the disk. The hub keeps others
// for the connects and disconnects of allowed peers and for the packet lines of
// registrations, which a peer looping on its connection repeats as fast. Hub thread only.
class RefusalThrottle {
public:
    // `overflowLine` stands for every further line while kMaxLines are busy.
    explicit RefusalThrottle(QString overflowLine = QStringLiteral("Отклонены соединения и регистрации с разных адресов"));

    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kPeriod{60};
    // Beyond this many distinct lines the oldest quiet ones are forgotten, and
    // while all are busy further new ones share one count.
    static constexpr std::size_t kMaxLines = 1024;

    // The line to write for this refusal now, empty when it is held back.
    QString note(const QString& line, Clock::time_point now);
    // The held-back counts whose minute has passed, as lines to write.
    std::vector<QString> due(Clock::time_point now);
    // When due() has something next (max: nothing held back).
    Clock::time_point nextDue() const;

    static QString withCount(const QString& line, int more);

private:
    struct Seen {
        Clock::time_point written;
        int held = 0;
    };
    void forgetQuiet(Clock::time_point now);

    QString m_overflowLine;
    std::map<QString, Seen> m_seen;
};

} // namespace workstation
