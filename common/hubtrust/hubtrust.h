#pragma once

#include <QString>

#include <atomic>
#include <chrono>

namespace common {

// Long enough for a hub busy with a flood of connects to take one (it takes a
// module's within half a second then).
inline constexpr std::chrono::milliseconds kHubAcceptWait{5000};

// What a module program found at the hub's end of the connection it made.
struct HubTrust {
    enum class Verdict {
        Trusted, // the installation's own hub, or one elsewhere (the settings decide there)
        Refused, // another account's, or nobody's: nothing is sent or obeyed
        Ended,   // the hub closed the connection before it could be told whose it is
    };
    Verdict verdict = Verdict::Refused;
    // The journal's line for a refusal: whose the hub is, or that it cannot be told.
    QString refusal;

    bool trusted() const { return verdict == Verdict::Trusted; }
};

// Asked right after connecting, before the registration goes: every account on
// the machine may listen on the hub's port while Dovrant is not there, and a
// module that registered with such a listener would obey its commands (print a
// receipt, run a Z) and send it what it is asked. A hub on this machine is
// trusted only under the account this program runs as, by the kernel's table of
// sockets, as the hub checks each of its modules.
[[nodiscard]] HubTrust checkHub(int connectedSocket, std::chrono::milliseconds acceptWait = kHubAcceptWait,
                                const std::atomic<bool>* stop = nullptr);

} // namespace common
