// Costs of the application's slices and derived states under the loads of a
// running proxy: the log stream, the per-second traffic tick, and delay
// results arriving for a large proxy list.
#include <memory>
#include <vector>

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include "bench_smoke.h"
#include "core/global_state.h"
#include "providers/config_save.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "qt_benchmark_main.h"

using namespace Qt::StringLiterals;
using namespace providers;

namespace {

// A fresh process-wide state and container for one benchmark.
struct World
{
    World() { core::GlobalState::setInstance(&state); }
    ~World() { core::GlobalState::setInstance(nullptr); }

    core::GlobalState state;
    ProviderContainer container;
};

// One log line appended to the 1000-entry list, with the log view and the
// state facade's kind of listener watching: the CPU each line costs. At
// 2,000 lines a second the busy share is 2,000 times this.
void logLineIntoTheThousandEntryList(benchmark::State &state)
{
    World world;
    const models::Log line(
        u"2026-01-01 00:00:00"_s,
        {.logLevel = LogLevel::info,
         .payload = u"[TCP] 127.0.0.1:50000 --> example.com:443 match DomainSuffix(example.com) using Proxy"_s});
    std::int64_t heard = 0;
    auto view = world.container.listen(logsProvider, [&](const auto &, const auto &) { ++heard; });
    const auto logs = world.container.notifier(logsProvider);
    // Fill the list first: the steady state drops the oldest line each time.
    for (int i = 0; i < 1000; ++i) {
        logs->addLog(line);
    }
    for (auto _ : state) {
        logs->addLog(line);
    }
    state.counters["heardPerLine"] =
        benchmark::Counter(static_cast<double>(heard - 1000) / static_cast<double>(state.iterations()));
    state.counters["size"] = static_cast<double>(world.state.appState().logs().size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(logLineIntoTheThousandEntryList)->Unit(benchmark::kMicrosecond);

// One traffic tick of the one-second loop (a sample, the total and the
// running time) with the tray, its title, the configuration save and the
// dashboard listening: how often the tray and configuration states are
// computed again per tick.
void trafficTick(benchmark::State &state)
{
    World world;
    auto tray = world.container.listen(trayStateProvider, [](const auto &, const auto &) {});
    auto title = world.container.listen(trayTitleStateProvider, [](const auto &, const auto &) {});
    auto config = world.container.listen(configStateProvider, [](const auto &, const auto &) {});
    auto proxy = world.container.listen(proxyStateProvider, [](const auto &, const auto &) {});
    auto traffics = world.container.notifier(trafficsProvider);
    auto total = world.container.notifier(totalTrafficProvider);
    auto runTime = world.container.notifier(runTimeProvider);
    runTime->setValue(0);
    const auto trayBefore = world.container.computeCount(trayStateProvider);
    const auto configBefore = world.container.computeCount(configStateProvider);
    const auto titleBefore = world.container.computeCount(trayTitleStateProvider);
    qint64 tick = 0;
    for (auto _ : state) {
        ++tick;
        traffics->addTraffic(models::Traffic({.up = double(tick % 2048) * 1024, .down = double(tick % 512)}));
        total->setValue(models::Traffic({.up = double(tick) * 1000, .down = double(tick) * 2000}));
        runTime->setValue(tick * 1000);
    }
    const auto perTick = [&](std::uint64_t count) {
        return benchmark::Counter(static_cast<double>(count) / static_cast<double>(tick));
    };
    state.counters["trayRecomputes"] = perTick(world.container.computeCount(trayStateProvider) - trayBefore);
    state.counters["configRecomputes"] = perTick(world.container.computeCount(configStateProvider) - configBefore);
    state.counters["titleRecomputes"] = perTick(world.container.computeCount(trayTitleStateProvider) - titleBefore);
    state.SetItemsProcessed(tick);
}
BENCHMARK(trafficTick)->Unit(benchmark::kMicrosecond);

// 2,000 delay results, each for another proxy, while 5,000 proxy cards each
// watch their own delay: how many cards hear of a result and how many delay
// states are computed again (both 1 per result when only the watchers of
// the changed entry are reached).
void delayResultsOverFiveThousandProxies(benchmark::State &state)
{
    const int proxyCount = bench_support::sized(5000, 500);
    const int results = bench_support::sized(2000, 200);
    World world;
    std::vector<models::Proxy> proxies;
    for (int i = 0; i < proxyCount; ++i) {
        proxies.emplace_back(u"proxy-"_s + QString::number(i), u"Shadowsocks"_s);
    }
    world.container.notifier(groupsProvider)
        ->setValue(models::ImmutableList<models::Group>{models::Group(
            GroupType::Selector, u"Proxy"_s, {.all = models::ImmutableList<models::Proxy>(proxies), .hidden = false})});
    const QString testUrl = world.state.config().appSetting().testUrl();
    std::int64_t told = 0;
    std::vector<Subscription> cards;
    cards.reserve(proxyCount);
    for (const models::Proxy &proxy : proxies) {
        cards.push_back(world.container.listen(getDelayProvider({proxy.name(), std::nullopt}),
                                               [&](const auto &, const auto &) { ++told; }));
    }
    const auto delays = world.container.notifier(delayDataSourceProvider);
    std::int64_t round = 0;
    std::uint64_t computed = 0;
    for (auto _ : state) {
        ++round;
        const auto before = world.container.totalComputeCount();
        for (int r = 0; r < results; ++r) {
            const int index = (r * 7) % proxyCount;
            delays->setDelay(models::Delay(proxies[static_cast<std::size_t>(index)].name(), testUrl,
                                           {.value = round * 10 + r % 10 + 1}));
        }
        computed += world.container.totalComputeCount() - before;
    }
    state.counters["toldPerResult"] =
        benchmark::Counter(static_cast<double>(told) / static_cast<double>(round * results));
    state.counters["recomputedPerResult"] =
        benchmark::Counter(static_cast<double>(computed) / static_cast<double>(round * results));
    state.SetItemsProcessed(round * results);
}
BENCHMARK(delayResultsOverFiveThousandProxies)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::runBenchmarksWithApplication(argc, argv);
}
