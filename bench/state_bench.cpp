// Costs of the reactive state container: fan-out to many watchers, writes to
// many family members, selections over one shared map, and a long chain.
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>

#include <benchmark/benchmark.h>

#include "bench_smoke.h"
#include "providers/providers.h"
#include "qt_benchmark_main.h"

using namespace Qt::StringLiterals;
using providers::Derived;
using providers::DerivedFamily;
using providers::FamilyMirror;
using providers::Mirror;
using providers::MirroredFamilySlice;
using providers::MirroredSlice;
using providers::ProviderContainer;
using providers::Ref;
using providers::SliceFamily;
using providers::SliceProvider;
using providers::Subscription;

namespace {

// Measures what one write to a reactive container costs as its watchers, keys or derived links
// grow in number. The providers defined first keep their values in file-level mirrors, which
// outlive the container each benchmark builds. Each benchmark subscribes its listeners, takes
// notifiers before the timed loop, then writes values through them. Listeners mostly just count,
// and those counts become counters showing how far a write spreads beyond the entries it changed.
int counterMirror = 0;
std::unordered_map<int, int> memberMirror;

const SliceProvider<MirroredSlice<int>> counterProvider{
    u"counterProvider"_s, Mirror<int>{[] { return counterMirror; }, [](const int &value) { counterMirror = value; }}};

// A key never written reads as 0, and reading it adds no entry to the map.
const SliceFamily<MirroredFamilySlice<int, int>, int> memberProvider{
    u"memberProvider"_s, FamilyMirror<int, int>{[](const int &key) {
    const auto found = memberMirror.find(key);
    return found == memberMirror.end() ? 0 : found->second;
                                                },
                                                [](const int &key, const int &value) { memberMirror[key] = value; }}};

// Delay results: one shared table changed in place, published as a new
// object per result so that watchers hear of it.
struct DelayTable
{
    std::shared_ptr<QHash<int, int>> entries = std::make_shared<QHash<int, int>>();
    // The pointer is what gets compared, not the int behind it: two tables sharing one hash still
    // differ when their identities were allocated separately.
    std::shared_ptr<int> identity = std::make_shared<int>(0);
    [[nodiscard]] bool isSameObject(const DelayTable &other) const { return identity == other.identity; }
};

DelayTable delayMirror;

} // namespace

// The unnamed namespace is closed for this because a specialization has to sit in a namespace
// enclosing the primary template. It also has to come before the first use that would instantiate
// the trait for DelayTable.
template<>
struct providers::ComparedByIdentity<DelayTable> : std::true_type
{ };

namespace {

const SliceProvider<MirroredSlice<DelayTable>> delaysProvider{
    u"delaysProvider"_s,
    Mirror<DelayTable>{[] { return delayMirror; }, [](const DelayTable &value) { delayMirror = value; }}};

const DerivedFamily<std::optional<int>, int> delayProvider{u"delayProvider"_s,
                                                           [](Ref &ref, const int &proxy) {
    // The key is captured by value, so the selector doesn't depend on the reference it was given.
    // The result is a copy of the number, which stays as it was when the shared hash is later
    // changed in place.
    return ref.watch(delaysProvider.select([proxy](const DelayTable &table) -> std::optional<int> {
        const auto found = table.entries->constFind(proxy);
        return found == table.entries->cend() ? std::nullopt : std::optional<int>(*found);
    }));
                                                           }};

// One slice, 1000 listeners, one write per iteration.
void sliceWithThousandWatchers(benchmark::State &state)
{
    // Declared first so that it is destroyed last: the subscriptions go before the counter their
    // callbacks write to, and before the container.
    ProviderContainer container;
    std::int64_t told = 0;
    std::vector<Subscription> watchers;
    for (int i = 0; i < 1000; ++i) {
        watchers.push_back(container.listen(counterProvider, [&](const auto &, const int &) { ++told; }));
    }
    const auto notifier = container.notifier(counterProvider);
    int value = 0;
    for (auto _ : state) {
        notifier->setValue(++value);
    }
    state.counters["watchersTold"] = benchmark::Counter(static_cast<double>(told));
    // The value goes up by one per iteration, so it doubles as the number of writes; 1000 here
    // means each write reached each listener once.
    state.counters["toldPerUpdate"] = benchmark::Counter(static_cast<double>(told) / static_cast<double>(value));
    state.SetItemsProcessed(told);
}
BENCHMARK(sliceWithThousandWatchers)->Iterations(bench_support::iterations(100'000))->Unit(benchmark::kMicrosecond);

// 5,000 family slices, each watched once; 2,000 writes per iteration.
void writesToFiveThousandFamilyMembers(benchmark::State &state)
{
    constexpr int members = 5000;
    constexpr int writes = 2000;
    ProviderContainer container;
    // Cleared before anything listens, so members read 0 and round 1 is a real change.
    memberMirror.clear();
    std::vector<int> toldPerMember(members, 0);
    std::vector<Subscription> watchers;
    std::vector<std::shared_ptr<MirroredFamilySlice<int, int>>> notifiers;
    for (int i = 0; i < members; ++i) {
        // The index is copied because the loop variable moves on; the vector has its full size
        // already and is never resized.
        watchers.push_back(
            container.listen(memberProvider(i), [&, i](const auto &, const int &) { ++toldPerMember[i]; }));
        notifiers.push_back(container.notifier(memberProvider(i)));
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int w = 0; w < writes; ++w) {
            // 2,000 distinct members: a stride-7 walk (7 and 5,000 are coprime).
            const int member = (w * 7) % members;
            notifiers[member]->setValue(round);
        }
    }
    std::int64_t told = 0;
    std::int64_t toldElsewhere = 0;
    for (int i = 0; i < members; ++i) {
        told += toldPerMember[i];
        // Repeats the walk outside the timed loop rather than recording writes inside it. Member 7
        // is written at w = 1, but member 1 would need w = 2143 (15001 % 5000), beyond the 2,000
        // writes, so it counts as unwritten.
        const bool written = [&] {
            for (int w = 0; w < writes; ++w) {
                if ((w * 7) % members == i) {
                    return true;
                }
            }
            return false;
        }();
        toldElsewhere += written ? 0 : toldPerMember[i];
    }
    state.counters["toldPerRound"] = benchmark::Counter(static_cast<double>(told) / round);
    state.counters["toldUnwritten"] = benchmark::Counter(static_cast<double>(toldElsewhere));
    state.SetItemsProcessed(static_cast<std::int64_t>(round) * writes);
}
BENCHMARK(writesToFiveThousandFamilyMembers)->Unit(benchmark::kMillisecond);

// 5,000 derived family members, each selecting its entry of one shared
// delay table; 2,000 results per iteration, each published as a new table.
void delayResultsOverFiveThousandSelections(benchmark::State &state)
{
    constexpr int proxies = 5000;
    constexpr int results = 2000;
    ProviderContainer container;
    // A new empty hash makes the selections start from no value, whatever an earlier run left
    // behind.
    delayMirror = DelayTable{};
    std::vector<int> toldPerProxy(proxies, 0);
    std::vector<Subscription> watchers;
    for (int i = 0; i < proxies; ++i) {
        watchers.push_back(
            container.listen(delayProvider(i), [&, i](const auto &, const auto &) { ++toldPerProxy[i]; }));
    }
    const auto notifier = container.notifier(delaysProvider);
    // Taken after the subscriptions so that setting them up is not counted.
    const auto computedBefore = container.totalComputeCount();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int r = 0; r < results; ++r) {
            const int proxy = (r * 7) % proxies;
            // This copies the two pointers, not the hash, so the insert below also shows through
            // the state already held.
            DelayTable table = notifier->state();
            // A proxy gets the same r each round, so its value rises by 10: r = 13 writes proxy 91
            // with 13 in round 1 and 23 in round 2.
            table.entries->insert(proxy, round * 10 + r % 10);
            // The old identity is still owned while this one is allocated, so the addresses
            // differ.
            table.identity = std::make_shared<int>(round);
            notifier->setValue(table);
        }
    }
    std::int64_t told = 0;
    for (int count : toldPerProxy) {
        told += count;
    }
    state.counters["toldPerRound"] = benchmark::Counter(static_cast<double>(told) / round);
    state.counters["recomputedPerRound"] =
        benchmark::Counter(static_cast<double>(container.totalComputeCount() - computedBefore) / round);
    state.SetItemsProcessed(static_cast<std::int64_t>(round) * results);
}
BENCHMARK(delayResultsOverFiveThousandSelections)->Unit(benchmark::kMillisecond);

// A chain of 1,000 derived states, listened to at its end; one write per
// iteration recomputes every link once.
void chainOfThousand(benchmark::State &state)
{
    constexpr int length = 1000;
    ProviderContainer container;
    // Each link refers to the one before it. Growing the vector moves only the pointers, so those
    // references stay valid.
    std::vector<std::unique_ptr<Derived<int>>> chain;
    chain.push_back(std::make_unique<Derived<int>>(u"link"_s, [](Ref &ref) { return ref.watch(counterProvider); }));
    for (int i = 1; i < length; ++i) {
        const Derived<int> &previous = *chain.back();
        // Adding one per link makes the end equal the counter plus 999, so a changed counter
        // changes every link.
        chain.push_back(
            std::make_unique<Derived<int>>(u"link"_s, [&previous](Ref &ref) { return ref.watch(previous) + 1; }));
    }
    auto watcher = container.listen(*chain.back(), [](const auto &, const auto &) {});
    const auto notifier = container.notifier(counterProvider);
    int value = 0;
    for (auto _ : state) {
        notifier->setValue(++value);
    }
    // Items are links, not writes: 1,000 per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(value) * length);
}
BENCHMARK(chainOfThousand)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::runBenchmarksWithApplication(argc, argv);
}
