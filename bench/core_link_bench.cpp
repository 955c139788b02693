// Throughput of the link to the proxy core, against the stand-in core as a
// real child process: request round trips, and pushed events dispatched
// with the longest stall of the event loop alongside.
#include <algorithm>
#include <chrono>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <benchmark/benchmark.h>

#include "common/scheduler.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "standin_harness.h"

using namespace std::chrono_literals;

namespace {

constexpr int roundTrips = 10'000;
constexpr int pushedEvents = 50'000;

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "core_link_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

template<typename Predicate>
void spinUntil(Predicate done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

// A started stand-in core on its own link.
struct Link
{
    standin::StandinHarness harness;
    core::CoreEventManager events;
    core::CoreService service;

    Link() : service(options(harness), events)
    {
        bool connected = false;
        [](core::CoreService &link, bool &flag) -> QCoro::Task<void> {
            auto preload = link.preload();
            co_await std::move(preload);
            flag = true;
        }(service, connected);
        spinUntil([&] { return connected; });
    }

    static core::CoreServiceOptions options(const standin::StandinHarness &harness)
    {
        core::CoreServiceOptions options;
        options.corePath = standin::StandinHarness::corePath();
        options.socketPath = harness.socketPath();
        options.environment = harness.environment();
        return options;
    }
};

class CountingListener final : public core::CoreEventListener
{
public:
    void onLog(const models::Log &) override
    {
        if (count == 0) {
            first.start();
        }
        ++count;
    }
    void onDelay(const models::Delay &) override {}
    void onRequest(const models::TrackerInfo &) override {}
    void onLoaded(const QString &) override {}
    void onCrash(const QString &) override {}

    int count = 0;
    QElapsedTimer first;
};

void getTrafficRoundTrips(benchmark::State &state)
{
    ensureApplication();
    Link link;
    link.harness.writeScript(standin::Json{{"traffic", {{"up", 1536}, {"down", 4096}}}});
    for (auto _ : state) {
        bool done = false;
        [](core::CoreService &service, bool &flag) -> QCoro::Task<void> {
            for (int i = 0; i < roundTrips; ++i) {
                auto traffic = service.getTraffic(false);
                benchmark::DoNotOptimize(co_await std::move(traffic));
            }
            flag = true;
        }(link.service, done);
        spinUntil([&] { return done; });
    }
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(roundTrips) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void pushedLogEvents(benchmark::State &state)
{
    ensureApplication();
    Link link;
    CountingListener listener;
    link.events.addListener(&listener);
    const standin::Json log{{"LogLevel", "info"},
                            {"Payload", "[TCP] 127.0.0.1:53422 --> example.test:443 match DomainSuffix(example.test) "
                                        "using Proxy[node-a]"}};
    double slowestStallMs = 0;
    double dispatchSeconds = 0;
    for (auto _ : state) {
        listener.count = 0;
        // A 1 ms tick: a late tick is the loop being busy elsewhere.
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 stall = 0;
        link.harness.send(standin::Json{{"events", {{{"type", "log"}, {"data", log}, {"count", pushedEvents}}}}});
        // Measured while the events come in, not while the command is written.
        common::Timer ticker = common::scheduler().periodic(1ms, [&] {
            const qint64 now = clock.elapsed();
            if (listener.count > 0) {
                stall = std::max(stall, now - lastTick);
            }
            lastTick = now;
        });
        spinUntil([&] { return listener.count >= pushedEvents; });
        dispatchSeconds += static_cast<double>(listener.first.nsecsElapsed()) / 1e9;
        ticker->cancel();
        slowestStallMs = std::max(slowestStallMs, static_cast<double>(stall));
    }
    link.events.removeListener(&listener);
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(pushedEvents) * static_cast<double>(state.iterations()) / dispatchSeconds);
    state.counters["longest_stall_ms"] = benchmark::Counter(slowestStallMs);
}

} // namespace

BENCHMARK(getTrafficRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(pushedLogEvents)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
