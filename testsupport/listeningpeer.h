#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class OtherAccountProcess;
struct ListeningPeerCounts;

// A program listening on a loopback port, as another account's may wait on the
// hub's port for the module programs: it accepts every connection (or none), sends
// each the greeting at once (the commands a hub would give) and counts what it is
// sent. Run under another account (nobody's, as an attacker's; see
// OtherAccountProcess for when that cannot be) or under this one, as the real
// hub's stand-in. It listens from construction to destruction.
class ListeningPeer {
public:
    enum class Account { ThisOne, Other };
    struct Options {
        Account account = Account::Other;
        std::vector<unsigned char> greeting;
        bool accepts = true;
    };

    explicit ListeningPeer(const Options& options);
    ~ListeningPeer();
    ListeningPeer(const ListeningPeer&) = delete;
    ListeningPeer& operator=(const ListeningPeer&) = delete;

    // Listening; otherwise whyNot() says why not.
    bool started() const { return m_whyNot.empty(); }
    const std::string& whyNot() const { return m_whyNot; }
    int port() const;
    uid_t uid() const { return m_uid; }
    // The process that holds the listener.
    pid_t pid() const { return m_pid; }
    int connections() const;
    long long bytesReceived() const;

private:
    ListeningPeerCounts* m_counts = nullptr; // in memory shared with the child
    std::unique_ptr<OtherAccountProcess> m_other;
    std::thread m_thread;
    std::string m_whyNot;
    uid_t m_uid = 0;
    pid_t m_pid = 0;
};

} // namespace testsupport
