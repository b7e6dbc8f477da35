// Packets routed per second from one module to another through the hub, and
// the round trip of a request and its answer between two modules.
#include "testsupport/hubtestclient.h"
#include "workstation/core/hub/cpacketserver.h"
#include "workstation/core/hub/modulerouter.h"
#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/ports/paymentlistport.h"
#include "workstation/core/ports/telegramport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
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
    std::mutex ui;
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
    ModuleRouter router{journal, host, RouterPorts{cash, payments, telegrams, moduleCommands}};
    CPacketServer server{[this](const std::function<void()>& event) {
        std::lock_guard lock(ui);
        event();
        return true;
    }};
    testsupport::HubTestClient requester;
    testsupport::HubTestClient responder;

    bool start()
    {
        router.attach(server);
        return server.Start(10, 0, INADDR_LOOPBACK) && requester.connectTo(server.port()) && responder.connectTo(server.port())
            && requester.registerAs(kRequester) && requester.receiveCommand(common::hubcommand::kMinimise)
            && responder.registerAs(kResponder) && responder.receiveCommand(common::hubcommand::kMinimise);
    }
};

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

void BM_RoundTrip(benchmark::State& state)
{
    Hub hub;
    if (!hub.start()) {
        state.SkipWithError("hub did not start");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread answering([&] {
        while (!stop.load()) {
            if (auto request = hub.responder.receive(100))
                hub.responder.send(common::ModulePacket(kResponder, request->source(), kAnswer));
        }
    });
    // With a gap, each request meets an idle hub; without one it lands in the
    // pause that follows the previous answer.
    const auto gap = std::chrono::milliseconds(state.range(0));
    std::vector<double> microseconds;
    const common::ModulePacket request(kRequester, kResponder, kRequest);
    for (auto _ : state) {
        std::this_thread::sleep_for(gap);
        const auto start = std::chrono::steady_clock::now();
        hub.requester.send(request);
        if (!hub.requester.receiveCommand(kAnswer)) {
            state.SkipWithError("answer lost");
            break;
        }
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        microseconds.push_back(elapsed.count());
        state.SetIterationTime(elapsed.count() / 1e6);
    }
    stop = true;
    answering.join();
    if (microseconds.empty())
        return;
    std::sort(microseconds.begin(), microseconds.end());
    state.counters["median_us"] = microseconds[microseconds.size() / 2];
    state.counters["p99_us"] = microseconds[std::min(microseconds.size() - 1, microseconds.size() * 99 / 100)];
}
BENCHMARK(BM_RoundTrip)->ArgName("gap_ms")->Arg(0)->Arg(20)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
