#pragma once

#include "platform/ownedfd.h"

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// A server on a loopback port that speaks just enough of the MySQL protocol to
// try what a client hands to whatever answers on its port: it greets offering no
// TLS, may ask the client to switch to another login method, and may answer the
// first statement after a login by asking for a file of the client's. It takes
// one connection after another and keeps every byte each client sent.
class FakeMySqlServer {
public:
    struct Script {
        // The method the greeting names and the one a login answer is asked to
        // switch to (empty: the first answer is taken), with the switch's data.
        QByteArray greetingMethod = "mysql_native_password";
        QByteArray switchTo;
        QByteArray switchData;
        // Asked for in answer to the first statement after a login that begins with
        // askAfter (any case; empty: the first statement); empty: no file asked for.
        QByteArray askForFile;
        QByteArray askAfter{};
        // From which connection on the switch is asked for (the ones before log in
        // as greeted), and whether the first connection is cut at its first
        // statement, so the client logs in again.
        int switchFromConnection = 1;
        bool cutFirstAtItsFirstStatement = false;
    };

    // The login methods a server may ask for that would hand it the password: the
    // clear-text one (asked by a switch, or named in the greeting), the PAM dialog,
    // and the two that encrypt it with a public key the server itself sends.
    static std::vector<Script> passwordTakingScripts();

    explicit FakeMySqlServer(Script script);
    ~FakeMySqlServer();
    FakeMySqlServer(const FakeMySqlServer&) = delete;
    FakeMySqlServer& operator=(const FakeMySqlServer&) = delete;

    bool listening() const { return m_listener.get() >= 0; }
    int port() const { return m_port; }

    // Every byte clients sent, all connections together.
    QByteArray received() const;
    // What a client sent as the content of the file asked for.
    QByteArray fileSent() const;
    // Whether a client answered the file request at all (content or an empty refusal).
    bool fileAnswered() const;
    // Connections taken, and those ended (the client closed or the server gave up).
    int connections() const { return m_connections; }
    int connectionsEnded() const { return m_ended; }

private:
    void run();
    void serve(int fd);
    bool readPacket(int fd, QByteArray& payload, int& sequence);
    bool writePacket(int fd, QByteArrayView payload, int sequence);

    Script m_script;
    platform::OwnedFd m_listener{-1};
    platform::OwnedFd m_stop{-1};
    int m_port = 0;
    mutable std::mutex m_mutex;
    QByteArray m_received;
    QByteArray m_fileSent;
    bool m_fileAnswered = false;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_ended{0};
    std::thread m_thread;
};

} // namespace testsupport
