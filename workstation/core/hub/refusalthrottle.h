#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace workstation {

// Refusals repeat as fast as a peer can connect; each kind from each address is
// journalled once a minute, with how many more there were meanwhile, so the
// journal tells what happened without filling the disk. The hub keeps the
// connects, disconnects and registrations of allowed peers and the packet lines of
// registrations in it too, which a peer looping on its connection repeats as fast.
// A line is keyed on its address and kind, never on its whole text: a peer that
// varies what it sends (another unknown module id each time) is still one key.
// Hub thread only.
class RefusalThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kPeriod{60};
    // Beyond this many keys the quiet ones are forgotten, and then the one written
    // longest ago makes room, its count due at once: never is one address's refusal
    // hidden in another's count.
    static constexpr std::size_t kMaxKeys = 4096;

    struct Key {
        QString address;
        int kind = 0;
        int id = 0; // the module a line names, where the kinds of line differ by it
        bool operator<(const Key& other) const
        {
            return std::tie(address, kind, id) < std::tie(other.address, other.kind, other.id);
        }
    };
    struct Line {
        int type = 0; // the journal's record type
        QString text;
        bool operator==(const Line&) const = default;
    };

    // The line to write now, none when it is held back.
    std::optional<Line> note(const Key& key, const Line& line, Clock::time_point now);
    // Whether a line of this key would be written now rather than held back.
    bool writesNow(const Key& key, Clock::time_point now) const;
    // The held-back counts whose minute has passed, and those of keys that made
    // room, as lines to write.
    std::vector<Line> due(Clock::time_point now);
    // When due() has something next (max: nothing held back).
    Clock::time_point nextDue() const;
    std::size_t keys() const { return m_seen.size(); }

    static QString withCount(const QString& line, int more);

private:
    struct Seen {
        Clock::time_point written;
        int held = 0;
        Line last; // the latest of the key's lines, written with the count
    };
    void forgetQuiet(Clock::time_point now);

    std::map<Key, Seen> m_seen;
    std::vector<Line> m_madeRoom; // counts of keys forgotten to make room, due at once
};

} // namespace workstation
