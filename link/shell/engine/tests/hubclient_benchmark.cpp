// How fast a packet from the workstation's hub reaches the link program's
// handler, beside the same delivery to a bare test client in the same run; and
// what a connected but idle hub client costs in CPU time.
#include "link/channel/packetclient.h"
#include "link/shell/engine/tests/testhub.h"

#include "testsupport/hubtestclient.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

using namespace vorlink;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kProbeCommand = 777;
constexpr int kTestModule = 3;
const QString kLoopback = QStringLiteral("127.0.0.1");

// Registers as the link program does (16 bytes) and counts what arrives.
class Counter final : public HubEvents {
public:
    explicit Counter(HubClientThread& client)
        : m_client(client)
    {
    }
    void OnHubPacket(const QByteArray&) override { ++packets; }
    void OnHubConnect() override
    {
        const common::ModulePacket registration(common::hubmodule::kLink, common::hubmodule::kHub, common::hubcommand::kRegister,
                                                kRegistrationLength);
        m_client.Post(QByteArray(reinterpret_cast<const char*>(registration.data()), registration.length()));
    }
    std::atomic<int> packets{0};

private:
    static constexpr int kRegistrationLength = 16;
    HubClientThread& m_client;
};

// Serves the UI queue (where the client hands its packets over) until done or
// the bound passes.
template<typename Done>
bool serveUntil(Done done, std::chrono::milliseconds bound = std::chrono::milliseconds(3000))
{
    const auto until = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

struct LinkedHub {
    testhub::Hub hub;
    CPacketClient client;
    Counter events{client};
    testsupport::HubTestClient testClient;

    bool start()
    {
        // The bare test client is a module of the installation too: the hub takes
        // registrations only of those.
        hub.router.SetModuleIds({common::hubmodule::kLink, kTestModule});
        client.SetEvents(&events);
        client.Start(kLoopback, hub.port());
        // The hub greets every registered module with 101 (minimise).
        return serveUntil([&] { return hub.linkConnected() && events.packets > 0; }) && testClient.connectTo(hub.port())
            && testClient.registerAs(kTestModule) && testClient.receiveCommand(common::hubcommand::kMinimise);
    }
    ~LinkedHub()
    {
        client.Stop();
        client.SetEvents(nullptr);
    }
};

double percentile(std::vector<double> values, int percent)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(percent) / 100)];
}

void BM_HubPacketToHandler(benchmark::State& state)
{
    LinkedHub linked;
    if (!linked.start()) {
        state.SkipWithError("hub or client did not connect");
        return;
    }
    std::vector<double> toLink;
    std::vector<double> toTestClient;
    for (auto _ : state) {
        const int before = linked.events.packets;
        auto start = Clock::now();
        linked.hub.send(kProbeCommand);
        if (!serveUntil([&] { return linked.events.packets > before; })) {
            state.SkipWithError("packet to the link client lost");
            return;
        }
        const std::chrono::duration<double, std::micro> link = Clock::now() - start;

        start = Clock::now();
        linked.hub.sendTo(kTestModule, kProbeCommand);
        if (!linked.testClient.receiveCommand(kProbeCommand)) {
            state.SkipWithError("packet to the test client lost");
            return;
        }
        const std::chrono::duration<double, std::micro> bare = Clock::now() - start;
        toLink.push_back(link.count());
        toTestClient.push_back(bare.count());
        state.SetIterationTime(link.count() / 1e6);
    }
    state.counters["link_median_us"] = percentile(toLink, 50);
    state.counters["link_p99_us"] = percentile(toLink, 99);
    state.counters["testclient_median_us"] = percentile(toTestClient, 50);
    state.counters["testclient_p99_us"] = percentile(toTestClient, 99);
    state.counters["median_ratio"] = percentile(toLink, 50) / percentile(toTestClient, 50);
}
BENCHMARK(BM_HubPacketToHandler)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

std::set<QString> threadIds()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return {ids.begin(), ids.end()};
}

// Time the given threads spent on a CPU, from the scheduler's own count (tick
// sampling would charge a thread that wakes on the tick with whole ticks).
double threadCpuSeconds(const std::set<QString>& ids)
{
    qint64 nanoseconds = 0;
    for (const QString& id : ids) {
        QFile schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(id));
        if (schedstat.open(QIODevice::ReadOnly))
            nanoseconds += schedstat.readAll().split(' ').value(0).toLongLong();
    }
    return static_cast<double>(nanoseconds) / 1e9;
}

// The hub client's own thread over the wait, beside the whole process (hub and
// idle UI loop included); the seconds come from HUB_IDLE_SECONDS, a minute when unset.
void BM_IdleConnectedClient(benchmark::State& state)
{
    const int seconds = qEnvironmentVariableIsSet("HUB_IDLE_SECONDS") ? qEnvironmentVariableIntValue("HUB_IDLE_SECONDS") : 60;
    testhub::Hub hub;
    const std::set<QString> before = threadIds();
    CPacketClient client;
    Counter events{client};
    client.SetEvents(&events);
    client.Start(kLoopback, hub.port());
    if (!serveUntil([&] { return hub.linkConnected() && events.packets > 0; })) {
        state.SkipWithError("hub or client did not connect");
        return;
    }
    std::set<QString> clientThreads;
    for (const QString& id : threadIds())
        if (!before.contains(id))
            clientThreads.insert(id);
    for (auto _ : state) {
        const double clientBefore = threadCpuSeconds(clientThreads);
        const double processBefore = threadCpuSeconds(threadIds());
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        state.counters["client_cpu_seconds"] = threadCpuSeconds(clientThreads) - clientBefore;
        state.counters["process_cpu_seconds"] = threadCpuSeconds(threadIds()) - processBefore;
        state.counters["idle_seconds"] = seconds;
    }
    client.Stop();
    client.SetEvents(nullptr);
}
BENCHMARK(BM_IdleConnectedClient)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
