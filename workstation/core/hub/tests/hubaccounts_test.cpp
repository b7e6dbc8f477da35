// Any account on the machine reaches the hub's loopback port; only the
// installation's own may take a module's id. Tried with a real process of another
// account, as an attacker has one.
#include "workstation/core/hub/tests/hubtest.h"

#include "platform/ownedfd.h"
#include "testsupport/otheraccount.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

using namespace hubtest;

namespace {

// What the foreign process did, in memory it shares with the test.
struct ForeignTries {
    std::atomic<int> refused{0};  // connects refused: nothing listened yet
    std::atomic<int> connects{0}; // connects the kernel took, each with a registration sent
    std::atomic<int> received{0}; // bytes the hub sent it: must stay 0
    std::atomic<bool> stop{false};
};

// Shared with the forked child: a plain anonymous mapping, no allocator between them.
class SharedTries {
public:
    SharedTries()
        : m_memory(::mmap(nullptr, sizeof(ForeignTries), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
    {
        if (m_memory != MAP_FAILED)
            m_tries = new (m_memory) ForeignTries;
    }
    ~SharedTries()
    {
        if (m_tries)
            m_tries->~ForeignTries();
        if (m_memory != MAP_FAILED)
            ::munmap(m_memory, sizeof(ForeignTries));
    }
    SharedTries(const SharedTries&) = delete;
    SharedTries& operator=(const SharedTries&) = delete;
    ForeignTries* get() const { return m_tries; }

private:
    void* m_memory;
    ForeignTries* m_tries = nullptr;
};

constexpr int kEveryId = common::hubmodule::kLast + 1; // 0 to 10

// A port nobody listens on yet, held by a socket bound to it and never listening
// (a connect there is refused as to no one), so no other program takes it before
// the hub listens on it beside this one.
class HeldPort {
public:
    HeldPort()
        : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const int reuse = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::setsockopt(m_socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0
            && ::bind(m_socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(m_socket.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    int port() const { return m_port; }

private:
    platform::OwnedFd m_socket;
    int m_port = 0;
};

// The foreign process: keeps a connection registering under every id, 0 to 10,
// from before the hub listens until told to stop; a connection the hub closes is
// made again at once. Plain system calls only: it runs in a forked child.
int knockUnderEveryId(ForeignTries& tries, int port, const std::array<Bytes, kEveryId>& registrations)
{
    std::array<int, kEveryId> sockets{};
    sockets.fill(-1);
    sockaddr_in hub{};
    hub.sin_family = AF_INET;
    hub.sin_port = htons(static_cast<std::uint16_t>(port));
    hub.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (!tries.stop.load()) {
        std::array<pollfd, kEveryId> open{};
        int count = 0;
        for (int id = 0; id < kEveryId; ++id) {
            int& s = sockets[std::size_t(id)];
            if (s < 0) {
                s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (::connect(s, reinterpret_cast<sockaddr*>(&hub), sizeof hub) != 0) {
                    ::close(s);
                    s = -1;
                    ++tries.refused;
                    continue;
                }
                ++tries.connects;
                const Bytes& frame = registrations[std::size_t(id)];
                (void)!::send(s, frame.data(), frame.size(), MSG_NOSIGNAL);
            }
            open[std::size_t(count++)] = {s, POLLIN, 0};
        }
        if (count == 0) {
            ::usleep(1000);
            continue;
        }
        ::poll(open.data(), nfds_t(count), 5);
        for (int k = 0; k < count; ++k) {
            if (open[std::size_t(k)].revents == 0)
                continue;
            unsigned char buffer[4096];
            const ssize_t got = ::recv(open[std::size_t(k)].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                tries.received += int(got);
                continue;
            }
            for (int& s : sockets) {
                if (s == open[std::size_t(k)].fd) {
                    ::close(s);
                    s = -1;
                }
            }
        }
    }
    for (const int s : sockets) {
        if (s >= 0)
            ::close(s);
    }
    return 0;
}

} // namespace

// Another account's process registering under every id, from before the hub
// listens on, gets no id and no packet; the installation's cash register and link
// program register beside it, and the register's commands reach the register.
TEST(HubAccounts, AnotherAccountsProcessNeverRegistersUnderAnyId)
{
    const SharedTries shared;
    ForeignTries* tries = shared.get();
    ASSERT_NE(tries, nullptr);
    const HeldPort held;
    const int port = held.port();
    ASSERT_NE(port, 0);
    std::array<Bytes, kEveryId> registrations;
    for (int id = 0; id < kEveryId; ++id)
        registrations[std::size_t(id)]
            = HubTestClient::frame(common::ModulePacket(id, common::hubmodule::kHub, common::hubcommand::kRegister));
    testsupport::OtherAccountProcess foreign(
        [tries, port, registrations] { return knockUnderEveryId(*tries, port, registrations); });
    if (!foreign.started())
        GTEST_SKIP() << "cannot run a process of another account: " << foreign.whyNot();
    ASSERT_TRUE(testsupport::waitUntil([&] { return tries->refused.load() > 0; }, kWaitMs))
        << "the foreign process never tried the port";

    RouterOnServer hub;
    hub.router.SetModuleIds(kInstalledModules);
    ASSERT_TRUE(hub.server.Start(ModuleRouter::kModuleSlotCount, port, INADDR_LOOPBACK));
    ASSERT_TRUE(testsupport::waitUntil([&] { return tries->connects.load() >= kEveryId; }, kWaitMs))
        << "the foreign process never reached the listening hub under every id";

    HubTestClient cashRegister;
    ASSERT_TRUE(cashRegister.connectTo(port));
    ASSERT_TRUE(cashRegister.registerAs(common::hubmodule::kCash));
    ASSERT_TRUE(cashRegister.receiveCommand(common::hubcommand::kMinimise)) << "the cash register was not registered";
    HubTestClient link;
    ASSERT_TRUE(link.connectTo(port));
    ASSERT_TRUE(link.registerAs(common::hubmodule::kLink, 16));
    ASSERT_TRUE(link.receiveCommand(common::hubcommand::kMinimise)) << "the link program was not registered";
    // Every id tried again while the modules hold theirs.
    const int connectsThen = tries->connects.load();
    ASSERT_TRUE(testsupport::waitUntil([&] { return tries->connects.load() >= connectsThen + 2 * kEveryId; }, kWaitMs));

    constexpr int kRegisterCommand = 224;
    ASSERT_TRUE(hub.router.SendPacket(common::ModulePacket(common::hubmodule::kHub, common::hubmodule::kCash, kRegisterCommand)));
    EXPECT_TRUE(cashRegister.receiveCommand(kRegisterCommand));
    tries->stop = true;
    EXPECT_EQ(foreign.waitExit(kWaitMs), 0);
    EXPECT_EQ(tries->received.load(), 0) << "the hub sent the foreign process packets";
    for (const ModuleSlot& entry : hub.router.ModuleSlots()) {
        if (entry.id != common::hubmodule::kNone) {
            EXPECT_TRUE(entry.id == common::hubmodule::kCash || entry.id == common::hubmodule::kLink) << entry.id;
        }
    }
    EXPECT_TRUE(hub.router.IsModuleConnected(common::hubmodule::kCash));
    EXPECT_TRUE(hub.router.IsModuleConnected(common::hubmodule::kLink));
    // However many times it knocked, within the minute one line tells of it.
    const QString refusal = "Соединение с адреса 127.0.0.1 отклонено: клиент работает под чужой учётной записью (uid "
        + QString::number(foreign.uid()) + ")";
    EXPECT_EQ(hub.journal.count({kRecordError, refusal}), 1);
    for (const Line& line : hub.journal.lines())
        EXPECT_FALSE(line.text.contains("отклонена")) << line.text.toStdString(); // no registration was read to refuse
    hub.server.Stop();
}

// Who may take a slot, as the peer's socket was found when it was accepted: the
// installation's account on this machine, or a peer elsewhere from an allowed
// address. Refusals are keyed on the account, never on the address another
// account can vary over the whole loopback range.
TEST(HubAccounts, OnlyTheInstallationsAccountIsTakenOnThisMachine)
{
    RecordingJournal journal;
    Window window;
    NoPorts ports;
    ModuleRouter router{journal, window, ports.ports(), [](const std::function<void()>& work) { work(); }};
    router.SetAllowedAddresses({QStringLiteral("127.0.0.1"), QStringLiteral("192.0.2.7")});
    const uid_t own = ::geteuid();
    const uid_t other = own + 1;
    const QString foreign = "клиент работает под чужой учётной записью (uid " + QString::number(other) + ")";
    const QString unknown = "не удалось узнать, под чьей учётной записью работает клиент";
    struct Case {
        QString address;
        platform::TcpPeer peer;
        bool taken;
        QString line; // the refusal written now; empty: none
    };
    const Case cases[] = {
        {"127.0.0.1", {true, own}, true, {}},
        {"127.0.0.1", {true, other}, false, "Соединение с адреса 127.0.0.1 отклонено: " + foreign},
        {"127.0.0.1", {true, std::nullopt}, false, "Соединение с адреса 127.0.0.1 отклонено: " + unknown},
        {"192.0.2.7", {false, std::nullopt}, true, {}}, // elsewhere: the allowed addresses decide
        {"192.0.2.8", {false, std::nullopt}, false, "Соединение с адреса 192.0.2.8 отклонено: адрес не из разрешённых"},
        // Checked before the address; the same account in the same minute: counted, not written.
        {"127.0.0.9", {true, other}, false, {}},
        {"127.0.0.9", {true, std::nullopt}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const auto before = journal.lines().size();
        EXPECT_EQ(router.OnClientAccept(c.address.toStdString(), c.peer), c.taken);
        const auto lines = journal.lines();
        const std::vector<Line> written(lines.begin() + long(before), lines.end());
        std::vector<Line> expected;
        if (!c.line.isEmpty())
            expected.push_back({kRecordError, c.line});
        EXPECT_EQ(written, expected);
    }
    // Another account knocking from every loopback address adds nothing in the minute.
    const auto before = journal.lines().size();
    for (int i = 0; i < 1000; ++i) {
        const std::string address = "127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        EXPECT_FALSE(router.OnClientAccept(address, {true, i % 2 ? std::optional<uid_t>(other) : std::nullopt}));
    }
    EXPECT_EQ(journal.lines().size(), before);
    // A minute on, one line each with the count.
    router.DropUnregistered(ModuleRouter::Clock::now() + RefusalThrottle::kPeriod);
    EXPECT_EQ(journal.lines().size(), before + 2);
}

namespace {

// Runs in a forked child, in a network namespace of its own (its port range
// narrowed there, so a handful of sockets hold it all and nothing else on the
// machine loses a port). Another account holds every UDP port of the range (as
// any account may, with enough sockets), then connects from 127.0.0.1, sends a
// registration as the cash register and closes at once, over and over. 0: every
// one refused; 10: one let through; other codes: not set up.
int registerAndCloseWhileUdpPortsAreHeld()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return 2;
    {
        const platform::OwnedFd s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        if (s.get() < 0 || ::ioctl(s.get(), SIOCGIFFLAGS, &request) != 0)
            return 3;
        request.ifr_flags = short(request.ifr_flags | IFF_UP);
        if (::ioctl(s.get(), SIOCSIFFLAGS, &request) != 0)
            return 3;
        const int range = ::open("/proc/sys/net/ipv4/ip_local_port_range", O_WRONLY | O_CLOEXEC);
        const char text[] = "40000 40007";
        if (range < 0 || ::write(range, text, sizeof text - 1) != ssize_t(sizeof text - 1))
            return 4;
        ::close(range);
    }
    const HeldPort held;
    const int port = held.port();
    if (port == 0)
        return 5;
    const Bytes frame = HubTestClient::frame(
        common::ModulePacket(common::hubmodule::kCash, common::hubmodule::kHub, common::hubcommand::kRegister));
    constexpr int kAttempts = 200;
    testsupport::OtherAccountProcess foreign([port, frame] {
        std::vector<platform::OwnedFd> ports;
        for (int p = 40000; p <= 40007; ++p) {
            platform::OwnedFd s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
            sockaddr_in any{};
            any.sin_family = AF_INET;
            any.sin_port = htons(static_cast<std::uint16_t>(p));
            if (::bind(s.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
                return 1;
            ports.push_back(std::move(s));
        }
        sockaddr_in hub{};
        hub.sin_family = AF_INET;
        hub.sin_port = htons(static_cast<std::uint16_t>(port));
        hub.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int done = 0;
        for (int waited = 0; done < kAttempts && waited < 10000;) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(s, reinterpret_cast<sockaddr*>(&hub), sizeof hub) == 0) {
                (void)!::send(s, frame.data(), frame.size(), MSG_NOSIGNAL);
                ++done;
            } else {
                ::usleep(1000); // the hub does not listen yet
                ++waited;
            }
            ::close(s);
        }
        return done == kAttempts ? 0 : 1;
    });
    if (!foreign.started())
        return 6;
    RouterOnServer hub;
    hub.router.SetModuleIds(kInstalledModules);
    hub.router.SetAllowedAddresses({QStringLiteral("127.0.0.1")}); // as the demo has it
    // The verdict is read once the hub has decided on every connection the peer made.
    std::atomic<int> decided{0};
    hub.server.setOnAccept([&hub, &decided](const std::string& address, const platform::TcpPeer& peer) {
        const bool taken = hub.router.OnClientAccept(address, peer);
        ++decided;
        return taken;
    });
    if (!hub.server.Start(ModuleRouter::kModuleSlotCount, port, INADDR_LOOPBACK))
        return 7;
    if (foreign.waitExit(kWaitMs) != 0)
        return 8;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (decided < kAttempts && std::chrono::steady_clock::now() < giveUp)
        ::usleep(1000);
    hub.server.Stop();
    if (decided < kAttempts)
        return 9;
    for (const Line& line : hub.journal.lines()) {
        if (line.text.startsWith(QStringLiteral("Connect ")) || line.text.startsWith(QStringLiteral("Подключился клиент")))
            return 10;
    }
    return 0;
}

} // namespace

// A peer of another account that closes before the hub looks it up has no owner to
// be found and is refused, whatever else the machine's state makes the lookup of
// whether its address is this machine's own answer.
TEST(HubAccounts, PeerWithoutOwnerIsRefusedWhileTheMachinesUdpPortsAreHeld)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a network namespace of its own";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(registerAndCloseWhileUdpPortsAreHeld());
    int status = 0;
    pid_t done = 0;
    const auto giveUp
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kWaitMs); // the trial's own waits are kWaitMs each
    while (std::chrono::steady_clock::now() < giveUp && (done = ::waitpid(child, &status, WNOHANG)) == 0)
        ::usleep(10000);
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the trial did not end in time";
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 6)
        GTEST_SKIP() << "no network namespace of its own, or no other account, here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 10 ? "a peer without an owner was let through" : "not set up");
}
