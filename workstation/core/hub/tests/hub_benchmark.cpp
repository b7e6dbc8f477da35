// Packets routed per second from one module to another through the hub, and
// the round trip of a request and its answer between two modules, beside the
// same round trip through a bare TCP relay (one thread copying bytes from one
// socket to the other) measured in the same run, pairs alternated.
// Goal: a round trip through the hub of at most 1 ms (median) and at most 20
// times the bare relay's.
#include "testsupport/hubtestclient.h"
#include "workstation/core/hub/cpacketserver.h"
#include "workstation/core/hub/modulerouter.h"
#include "workstation/core/hub/uihandoff.h"
#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/ports/paymentlistport.h"
#include "workstation/core/ports/telegramport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryFile>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace workstation;

namespace {

class SilentJournal : public HubJournal {
public:
    void record(int, const QString&) override {}
};

constexpr int kRequester = 3;
constexpr int kResponder = 7;
constexpr int kRequest = 600;
constexpr int kAnswer = 601;

struct Hub {
    SilentJournal journal;
    struct Host : RouterHost {
        void ModulesChanged() override {}
        std::int32_t MainWindowHandle() override { return 0; }
        std::int32_t ModulePanelHandle() override { return 0; }
        QString CommandName(int) const override { return {}; }
        bool AdminModeActive() const override { return false; }
    } host;
    CashHubPort cash;
    PaymentListPort payments;
    TelegramPort telegrams;
    ModuleCommandPort moduleCommands;
    // Nothing of the UI's part is looked at here: it runs at once.
    ModuleRouter router{journal, host, RouterPorts{cash, payments, telegrams, moduleCommands},
                        [](const std::function<void()>& work) { work(); }};
    CPacketServer server;
    testsupport::HubTestClient requester;
    testsupport::HubTestClient responder;

    bool start()
    {
        router.attach(server);
        router.SetModuleIds({kRequester, kResponder});
        return server.Start(ModuleRouter::kModuleSlotCount, 0, INADDR_LOOPBACK) && requester.connectTo(server.port())
            && responder.connectTo(server.port()) && requester.registerAs(kRequester)
            && requester.receiveCommand(common::hubcommand::kMinimise) && responder.registerAs(kResponder)
            && responder.receiveCommand(common::hubcommand::kMinimise);
    }
};

// Two connections on loopback and one thread that copies whatever one sends to
// the other: the least any hub can cost.
class BareRelay {
public:
    ~BareRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const int socket : {m_listener, m_sides[0], m_sides[1]})
            if (socket >= 0)
                ::close(socket);
    }

    bool start()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 2) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        if (!requester.connectTo(m_port) || !(m_sides[0] = ::accept(m_listener, nullptr, nullptr), m_sides[0] >= 0)
            || !responder.connectTo(m_port) || !(m_sides[1] = ::accept(m_listener, nullptr, nullptr), m_sides[1] >= 0))
            return false;
        m_thread = std::thread([this] { relay(); });
        return true;
    }

    testsupport::HubTestClient requester;
    testsupport::HubTestClient responder;

private:
    void relay()
    {
        std::array<unsigned char, 8192> bytes{};
        while (!m_stop) {
            std::array<pollfd, 2> wait{{{m_sides[0], POLLIN, 0}, {m_sides[1], POLLIN, 0}}};
            if (::poll(wait.data(), wait.size(), 100) <= 0)
                continue;
            for (int side = 0; side < 2; ++side) {
                if (wait[std::size_t(side)].revents == 0)
                    continue;
                const auto got = ::recv(m_sides[side], bytes.data(), bytes.size(), 0);
                if (got <= 0)
                    return;
                ::send(m_sides[1 - side], bytes.data(), std::size_t(got), MSG_NOSIGNAL);
            }
        }
    }

    int m_listener = -1;
    std::array<int, 2> m_sides{-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Answers every request on `responder` until told to stop.
class Answering {
public:
    explicit Answering(testsupport::HubTestClient& responder)
        : m_thread([this, &responder] {
            while (!m_stop) {
                if (auto request = responder.receive(100))
                    responder.send(common::ModulePacket(kResponder, request->source(), kAnswer));
            }
        })
    {
    }
    ~Answering()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// One request and its answer; microseconds, or a negative value when it was lost.
double roundTrip(testsupport::HubTestClient& requester)
{
    static const common::ModulePacket request(kRequester, kResponder, kRequest);
    const auto start = std::chrono::steady_clock::now();
    requester.send(request);
    if (!requester.receiveCommand(kAnswer))
        return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// Each iteration a module connects, registers and waits for the hub's answer, then
// goes; the hub frees the id when it sees the close. The flood goes on meanwhile.
std::vector<double> timeRegistrations(benchmark::State& state, Hub& hub, int port, int module, std::chrono::milliseconds pause)
{
    std::vector<double> waits;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        testsupport::HubTestClient client;
        const bool registered
            = client.connectTo(port) && client.registerAs(module) && client.receiveCommand(common::hubcommand::kMinimise, 10000);
        const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (!registered) {
            state.SkipWithError("not registered within 10 s");
            break;
        }
        waits.push_back(micros);
        state.SetIterationTime(micros / 1e6);
        client.close();
        while (hub.router.IsModuleConnected(module))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(pause);
    }
    return waits;
}

// The registrations' median and slowest; false when none was timed.
bool reportRegistrations(benchmark::State& state, const std::vector<double>& waits)
{
    if (waits.empty())
        return false;
    state.counters["register_median_us"] = median(waits);
    state.counters["register_max_us"] = *std::max_element(waits.begin(), waits.end());
    return true;
}

void BM_RoutedPackets(benchmark::State& state)
{
    Hub hub;
    if (!hub.start()) {
        state.SkipWithError("hub did not start");
        return;
    }
    const int batch = static_cast<int>(state.range(0));
    const common::ModulePacket packet(kRequester, kResponder, kRequest, 64);
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            hub.requester.send(packet);
        for (int i = 0; i < batch; ++i) {
            if (!hub.responder.receive()) {
                state.SkipWithError("packet lost");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_RoutedPackets)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The hub's round trip (the iteration time) and the bare relay's, one of each per
// iteration, which goes first alternating. With a gap each request meets an idle
// hub; without one it follows the previous answer at once.
void BM_RoundTrip(benchmark::State& state)
{
    Hub hub;
    BareRelay relay;
    if (!hub.start() || !relay.start()) {
        state.SkipWithError("hub or relay did not start");
        return;
    }
    const Answering hubAnswers(hub.responder);
    const Answering relayAnswers(relay.responder);
    const auto gap = std::chrono::milliseconds(state.range(0));
    std::vector<double> throughHub;
    std::vector<double> throughRelay;
    bool hubFirst = true;
    for (auto _ : state) {
        double viaHub = 0;
        double viaRelay = 0;
        for (int leg = 0; leg < 2; ++leg) {
            std::this_thread::sleep_for(gap);
            if ((leg == 0) == hubFirst)
                viaHub = roundTrip(hub.requester);
            else
                viaRelay = roundTrip(relay.requester);
        }
        hubFirst = !hubFirst;
        if (viaHub < 0 || viaRelay < 0) {
            state.SkipWithError("answer lost");
            break;
        }
        throughHub.push_back(viaHub);
        throughRelay.push_back(viaRelay);
        state.SetIterationTime(viaHub / 1e6);
    }
    if (throughHub.empty())
        return;
    state.counters["hub_median_us"] = median(throughHub);
    state.counters["hub_p99_us"] = percentile99(throughHub);
    state.counters["relay_median_us"] = median(throughRelay);
    state.counters["hub_to_relay"] = median(throughHub) / std::max(median(throughRelay), 1e-3);
}
BENCHMARK(BM_RoundTrip)->ArgName("gap_ms")->Arg(0)->Arg(20)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same beside a module that never reads (its packets queue up; the hub must
// not wait for it) and ten peers that never register, each sending a byte a
// second. The relay carries the same round trips without that load.
void BM_RoundTripBesideStalledPeers(benchmark::State& state)
{
    constexpr int kStalled = 5;
    constexpr int kFeeder = 4;
    constexpr int kSlowPeers = 10;
    Hub hub;
    BareRelay relay;
    if (!hub.start() || !relay.start()) {
        state.SkipWithError("hub or relay did not start");
        return;
    }
    hub.router.SetModuleIds({kRequester, kResponder, kStalled, kFeeder});
    testsupport::HubTestClient stalled; // never reads
    testsupport::HubTestClient feeder;
    if (!stalled.connectTo(hub.server.port()) || !stalled.registerAs(kStalled) || !feeder.connectTo(hub.server.port())
        || !feeder.registerAs(kFeeder) || !feeder.receiveCommand(common::hubcommand::kMinimise)) {
        state.SkipWithError("modules did not register");
        return;
    }
    std::vector<std::unique_ptr<testsupport::HubTestClient>> slowPeers;
    for (int i = 0; i < kSlowPeers; ++i) {
        slowPeers.push_back(std::make_unique<testsupport::HubTestClient>());
        slowPeers.back()->connectTo(hub.server.port());
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        while (!stop) {
            for (auto& peer : slowPeers)
                peer->sendRaw({0x41});
            for (int i = 0; i < 10 && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Half a megabyte waits for the stalled module before the first round trip.
    const common::ModulePacket bulk(kFeeder, kStalled, kRequest, 4000);
    for (int i = 0; i < 128; ++i)
        feeder.send(bulk);
    const Answering hubAnswers(hub.responder);
    const Answering relayAnswers(relay.responder);
    const common::ModulePacket more(kFeeder, kStalled, kRequest, 400);
    std::vector<double> throughHub;
    std::vector<double> throughRelay;
    bool hubFirst = true;
    for (auto _ : state) {
        feeder.send(more); // the stalled module's queue keeps growing
        double viaHub = 0;
        double viaRelay = 0;
        for (int leg = 0; leg < 2; ++leg) {
            if ((leg == 0) == hubFirst)
                viaHub = roundTrip(hub.requester);
            else
                viaRelay = roundTrip(relay.requester);
        }
        hubFirst = !hubFirst;
        if (viaHub < 0 || viaRelay < 0) {
            state.SkipWithError("answer lost");
            break;
        }
        throughHub.push_back(viaHub);
        throughRelay.push_back(viaRelay);
        state.SetIterationTime(viaHub / 1e6);
    }
    stop = true;
    trickle.join();
    if (throughHub.empty())
        return;
    state.counters["stalled_registered"] = hub.router.IsModuleConnected(kStalled) ? 1 : 0;
    state.counters["hub_median_us"] = median(throughHub);
    state.counters["hub_p99_us"] = percentile99(throughHub);
    state.counters["relay_median_us"] = median(throughRelay);
    state.counters["hub_to_relay"] = median(throughHub) / std::max(median(throughRelay), 1e-3);
}
BENCHMARK(BM_RoundTripBesideStalledPeers)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// How long a module takes from connect to the hub's answer 101 while four
// threads connect and close as fast as they can, and ten more peers hold their
// connections open without registering. Microseconds per registration.
void BM_RegisterDuringConnectFlood(benchmark::State& state)
{
    constexpr int kFloodThreads = 4;
    constexpr int kHoldingPeers = 10;
    constexpr int kModule = 5;
    Hub hub;
    if (!hub.start()) {
        state.SkipWithError("hub did not start");
        return;
    }
    hub.router.SetModuleIds({kRequester, kResponder, kModule});
    const int port = hub.server.port();
    std::vector<std::unique_ptr<testsupport::HubTestClient>> holding;
    for (int i = 0; i < kHoldingPeers; ++i) {
        holding.push_back(std::make_unique<testsupport::HubTestClient>());
        holding.back()->connectTo(port);
    }
    std::atomic<bool> stop{false};
    std::atomic<long> connects{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < kFloodThreads; ++t) {
        flood.emplace_back([&] {
            while (!stop) {
                testsupport::HubTestClient peer;
                if (peer.connectTo(port))
                    ++connects;
            }
        });
    }
    const std::vector<double> waits = timeRegistrations(state, hub, port, kModule, std::chrono::milliseconds(20));
    stop = true;
    for (std::thread& thread : flood)
        thread.join();
    if (!reportRegistrations(state, waits))
        return;
    state.counters["flood_connects"] = double(connects.load());
}
BENCHMARK(BM_RegisterDuringConnectFlood)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same while four threads at the module's own address keep opening
// connections and hold them without registering, so that address's share of
// unregistered connections is always full and each newcomer closes its oldest:
// a module's new connection must not be closed before its registration is read.
// Microseconds per registration, and the registrations whose connection was closed.
void BM_RegisterBesideHeldUnregisteredConnections(benchmark::State& state)
{
    constexpr int kFloodThreads = 4;
    constexpr std::size_t kHeldEach = 40;
    constexpr int kModule = 5;
    Hub hub;
    if (!hub.start()) {
        state.SkipWithError("hub did not start");
        return;
    }
    hub.router.SetModuleIds({kRequester, kResponder, kModule});
    const int port = hub.server.port();
    std::atomic<bool> stop{false};
    std::atomic<long> connects{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < kFloodThreads; ++t) {
        flood.emplace_back([&] {
            std::deque<std::unique_ptr<testsupport::HubTestClient>> held;
            while (!stop) {
                auto peer = std::make_unique<testsupport::HubTestClient>();
                if (!peer->connectTo(port))
                    continue;
                ++connects;
                held.push_back(std::move(peer));
                if (held.size() > kHeldEach)
                    held.pop_front();
            }
        });
    }
    std::vector<double> waits;
    int closed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        testsupport::HubTestClient module;
        bool registered = module.connectTo(port);
        // A program's registration follows its connect after a moment (the link
        // program's goes through its window's thread).
        std::this_thread::sleep_for(std::chrono::microseconds(state.range(0)));
        registered = registered && module.registerAs(kModule) && module.receiveCommand(common::hubcommand::kMinimise, 10000);
        const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        closed += registered ? 0 : 1;
        waits.push_back(micros);
        state.SetIterationTime(micros / 1e6);
        module.close();
        while (hub.router.IsModuleConnected(kModule))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the flood goes on meanwhile
    }
    stop = true;
    for (std::thread& thread : flood)
        thread.join();
    state.counters["register_median_us"] = median(waits);
    state.counters["register_max_us"] = *std::max_element(waits.begin(), waits.end());
    state.counters["closed_before_registered"] = closed;
    state.counters["flood_connects"] = double(connects.load());
}
BENCHMARK(BM_RegisterBesideHeldUnregisteredConnections)
    ->ArgName("delay_us")
    ->Arg(0)
    ->Arg(1000)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A module's registration, from connect to the hub's 101, beside each flood that
// writes to the journal, two threads each: none (the yardstick), a peer
// registering with another unknown id each time, a module at an allowed address
// that registers and unregisters in a loop, and connects refused from ever other
// addresses. Microseconds per registration.
void BM_RegisterBesideJournalFlood(benchmark::State& state)
{
    constexpr int kFloodThreads = 2;
    constexpr int kModule = 5;
    constexpr int kLooping = 3;
    Hub hub;
    if (!hub.start()) {
        state.SkipWithError("hub did not start");
        return;
    }
    hub.router.SetModuleIds({kLooping, kModule});
    hub.router.SetAllowedAddresses({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.5")});
    const int port = hub.server.port();
    const std::array<std::function<void(int)>, 4> floods{
        [](int) {},
        [port](int i) {
            testsupport::HubTestClient peer;
            if (peer.connectTo(port, "127.0.0.3") && peer.registerAs(1000 + i % 5000))
                peer.waitClosed();
        },
        [port](int) {
            testsupport::HubTestClient peer;
            if (peer.connectTo(port, "127.0.0.5") && peer.registerAs(kLooping)
                && peer.receiveCommand(common::hubcommand::kMinimise))
                peer.send(common::ModulePacket(kLooping, 1, common::hubcommand::kUnregister));
        },
        [port](int i) {
            testsupport::HubTestClient peer;
            const std::string from = "127.0." + std::to_string(1 + i / 250 % 200) + "." + std::to_string(1 + i % 250);
            if (peer.connectTo(port, from.c_str()))
                peer.waitClosed();
        },
    };
    const auto& flood = floods.at(std::size_t(state.range(0)));
    std::atomic<bool> stop{false};
    std::atomic<int> tries{0};
    std::vector<std::thread> flooding;
    for (int t = 0; t < kFloodThreads && state.range(0) > 0; ++t)
        flooding.emplace_back([&] {
            while (!stop)
                flood(tries++);
        });
    const std::vector<double> waits = timeRegistrations(state, hub, port, kModule, std::chrono::milliseconds(5));
    stop = true;
    for (std::thread& thread : flooding)
        thread.join();
    if (!reportRegistrations(state, waits))
        return;
    state.counters["flood_tries"] = double(tries.load());
}
BENCHMARK(BM_RegisterBesideJournalFlood)
    ->ArgName("flood")
    ->DenseRange(0, 3)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The window's thread: an event loop on a thread of its own, as the
// application's, which the hub hands its UI work and its journal lines to.
class WindowThread {
public:
    WindowThread()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~WindowThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    void post(std::function<void()> work) { QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection); }
    // How long an event posted now (a click) waits for the thread; milliseconds,
    // negative when not answered within 10 s.
    double clickMs()
    {
        auto answered = std::make_shared<std::promise<void>>();
        std::future<void> done = answered->get_future();
        const auto start = std::chrono::steady_clock::now();
        post([answered] { answered->set_value(); });
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            return -1;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

private:
    QThread m_thread;
    QObject m_context;
};

// The window's journal as Dovrant has it: the hub thread hands each line to the
// window's thread, which appends it to a file.
class WindowJournal : public HubJournal {
public:
    explicit WindowJournal(UiHandOff::Post post)
        : m_fromHub(std::move(post), 65536)
    {
        m_file.open();
    }
    void record(int type, const QString& text) override
    {
        m_fromHub.hand([this, type, text] {
            m_file.write(QByteArray::number(type) + ' ' + text.toUtf8() + '\n');
            m_file.flush();
            ++written;
        });
    }
    std::size_t dropped() { return m_fromHub.takeDropped(); }
    std::atomic<long> written{0};

private:
    QTemporaryFile m_file;
    UiHandOff m_fromHub;
};

constexpr int kAttacker = 5;

// What a hostile peer floods the hub with, as fast as the hub takes it.
const std::array<const char*, 8> kFloods{"none",         "workstation commands", "foreign source",  "unknown to the hub",
                                         "to no module", "short packets",        "admin questions", "many addresses"};

common::ModulePacket floodPacket(int kind, int i)
{
    switch (kind) {
    case 1:
        return common::ModulePacket(kAttacker, kResponder, 101 + i % 6);
    case 2:
        return common::ModulePacket(1000 + i, kResponder, kRequest);
    case 3:
        return common::ModulePacket(kAttacker, 1, 700 + i % 1000);
    case 4:
        return common::ModulePacket(kAttacker, 6, kRequest);
    case 5:
        return common::ModulePacket(kAttacker, kResponder, kRequest, 8);
    default:
        return common::ModulePacket(kAttacker, 1, common::hubcommand::kAskAdminMode);
    }
}

// Sends bursts of the flood's packets, reading whatever the hub sends back, until stopped.
void flood(int kind, int port, const std::atomic<bool>& stop, std::atomic<long>& sent)
{
    std::vector<unsigned char> burst;
    for (int i = 0; i < 512; ++i) {
        const auto one = testsupport::HubTestClient::frame(floodPacket(kind, i));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    std::array<unsigned char, 65536> sink{};
    for (int round = 0; !stop; ++round) {
        testsupport::HubTestClient peer;
        const std::string from = kind == 7
            ? "127.0." + std::to_string(1 + round / 250 % 200) + "." + std::to_string(1 + round % 250)
            : std::string("127.0.0.1");
        if (!peer.connectTo(port, from.c_str()) || (kind != 7 && !peer.registerAs(kAttacker)))
            continue;
        // Each address sends a few bursts unregistered; the registered peer keeps on.
        for (int bursts = 0; !stop && (kind != 7 || bursts < 4); ++bursts) {
            if (!peer.sendRaw(burst))
                break;
            sent += 512;
            while (::recv(peer.socketHandle(), sink.data(), sink.size(), MSG_DONTWAIT) > 0) {}
        }
    }
}

// A module's round trip through the hub and a click's wait for the window's
// thread, beside a peer that floods the hub with one kind of packet (registered
// at an allowed address, or unregistered from ever new addresses). The hub hands
// its UI work and its journal to a window thread as Dovrant does. Goals: round
// trip at most 1 ms, a click answered within 100 ms, the journal a few lines.
void BM_BesideHostilePeer(benchmark::State& state)
{
    const int kind = int(state.range(0));
    struct WindowHub {
        WindowThread* window = nullptr;
        UiHandOff::Post post{[this](std::function<void()> work) { window->post(std::move(work)); }};
        WindowJournal journal{post};
        Hub::Host host;
        CashHubPort cash;
        PaymentListPort payments;
        TelegramPort telegrams;
        ModuleCommandPort moduleCommands;
        ModuleRouter router{journal, host, RouterPorts{cash, payments, telegrams, moduleCommands}, post};
        WindowThread windowThread;
        CPacketServer server;
    } hub;
    hub.window = &hub.windowThread;
    hub.router.attach(hub.server);
    hub.router.SetModuleIds({kRequester, kResponder, kAttacker});
    testsupport::HubTestClient requester;
    testsupport::HubTestClient responder;
    if (!hub.server.Start(ModuleRouter::kModuleSlotCount, 0, INADDR_LOOPBACK) || !requester.connectTo(hub.server.port())
        || !requester.registerAs(kRequester) || !requester.receiveCommand(common::hubcommand::kMinimise)
        || !responder.connectTo(hub.server.port()) || !responder.registerAs(kResponder)
        || !responder.receiveCommand(common::hubcommand::kMinimise)) {
        state.SkipWithError("hub did not start");
        return;
    }
    const Answering answers(responder);
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread flooding;
    if (kind > 0)
        flooding = std::thread([&] { flood(kind, hub.server.port(), stop, sent); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the flood under way
    const long linesBefore = hub.journal.written;
    std::vector<double> trips;
    std::vector<double> clicks;
    for (auto _ : state) {
        const double trip = roundTrip(requester);
        const double click = hub.windowThread.clickMs();
        if (trip < 0 || click < 0) {
            state.SkipWithError("answer lost");
            break;
        }
        trips.push_back(trip);
        clicks.push_back(click);
        state.SetIterationTime(trip / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const long packets = sent;
    stop = true;
    if (flooding.joinable())
        flooding.join();
    hub.server.Stop();
    if (trips.empty())
        return;
    state.SetLabel(kFloods.at(std::size_t(kind)));
    state.counters["rt_median_us"] = median(trips);
    state.counters["rt_p99_us"] = percentile99(trips);
    state.counters["click_median_ms"] = median(clicks);
    state.counters["click_max_ms"] = *std::max_element(clicks.begin(), clicks.end());
    state.counters["flood_packets"] = double(packets);
    state.counters["journal_lines"] = double(hub.journal.written - linesBefore);
    state.counters["journal_dropped"] = double(hub.journal.dropped());
}
BENCHMARK(BM_BesideHostilePeer)
    ->ArgName("flood")
    ->DenseRange(0, int(kFloods.size()) - 1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
