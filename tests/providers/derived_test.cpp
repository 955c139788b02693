/*
 * Checks how derived states follow the slices they watch, when they recompute and when they are
 * dropped. Typically a test builds its derived states locally, listens to or reads them through
 * the fixture's container, changes a slice through its notifier and compares compute counts and
 * heard values. The results are checked as soon as the setter returns, so propagation has to
 * finish inside that call. Disposal instead waits for settle(), after which nodes that nobody
 * listens to or watches are gone. The slices mirror fields of the shared world, so a node built
 * afresh starts from what those fields hold.
 */
#include <memory>
#include <stdexcept>
#include <vector>

#include "state_test_support.h"

using namespace Qt::StringLiterals;
using namespace state_test;
using providers::Derived;
using providers::Ref;

namespace {

const SimpleSlice<int> aProvider{u"aProvider"_s, mirrorOf(&World::counter)};
const SimpleSlice<int> bProvider{u"bProvider"_s, mirrorOf(&World::other)};
const SimpleSlice<bool> flagProvider{u"flagProvider"_s, mirrorOf(&World::flag)};
const SimpleSlice<Settings> settingsProvider{u"settingsProvider"_s, mirrorOf(&World::settings)};

// Goes through the notifier because that is the path that reaches the watchers. A test may write
// the world field directly only while no node for the slice is alive.
void set(const SimpleSlice<int> &slice, int value)
{
    providers::notifier(slice)->setValue(value);
}

} // namespace

TEST_F(StateTest, derivedStateRecomputesOnlyWhenAnInputReallyChanged)
{
    const Derived<int> sum{u"sum"_s, [](Ref &ref) { return ref.watch(aProvider) + ref.watch(bProvider); }};
    std::vector<std::pair<std::optional<int>, int>> heard;
    auto subscription =
        container->listen(sum, [&](const auto &previous, const int &next) { heard.emplace_back(previous, next); });
    // Listening computes the sum once, 0 + 0, which also establishes its inputs.
    EXPECT_EQ(container->computeCount(sum), 1u);

    set(aProvider, 0);
    // Writing the 0 that is already there is not a change, so the sum is left alone.
    EXPECT_EQ(container->computeCount(sum), 1u);
    set(aProvider, 2);
    set(bProvider, 3);
    // One computation for the listen plus one for each of the two real changes.
    EXPECT_EQ(container->computeCount(sum), 3u);
    // Previous and next: 0 + 0 becomes 2 + 0, which becomes 2 + 3. The initial 0 is not announced;
    // it shows up only as the first previous value.
    const std::vector<std::pair<std::optional<int>, int>> expected{{0, 2}, {2, 5}};
    EXPECT_EQ(heard, expected);
}

TEST_F(StateTest, anUnchangedDerivedValueStopsThePropagation)
{
    int labelComputations = 0;
    const Derived<bool> isOdd{u"isOdd"_s, [](Ref &ref) { return ref.watch(aProvider) % 2 != 0; }};
    const Derived<QString> label{u"label"_s, [&](Ref &ref) {
                                     ++labelComputations;
                                     return ref.watch(isOdd) ? u"odd"_s : u"even"_s;
                                 }};
    int heard = 0;
    auto subscription = container->listen(label, [&](const auto &, const auto &) { ++heard; });
    set(aProvider, 1);
    set(aProvider, 3);
    set(aProvider, 5);
    // Runs for 0, 1, 3 and 5, since the slice itself really changed three times.
    EXPECT_EQ(container->computeCount(isOdd), 4u);
    // isOdd yields false, true, true, true, so the label is computed for the listen and for the
    // single flip. That an input ran again is no reason for its watchers to run.
    EXPECT_EQ(labelComputations, 2);
    EXPECT_EQ(heard, 1);
}

TEST_F(StateTest, aSelectionRecomputesOnlyWhenTheSelectedPartChanges)
{
    // Watching the selected port instead of the whole Settings makes the port the input, so a
    // rename does not touch the address.
    const Derived<QString> address{u"address"_s, [](Ref &ref) -> QString {
                                       return u"127.0.0.1:"_s
                                              + QString::number(ref.watch(settingsProvider.select(&Settings::port)));
                                   }};
    std::vector<QString> heard;
    auto subscription = container->listen(address, [&](const auto &, const QString &next) { heard.push_back(next); });
    std::vector<std::pair<std::optional<QString>, QString>> names;
    auto nameListener =
        container->listen(settingsProvider.select(&Settings::name),
                          [&](const auto &previous, const QString &next) { names.emplace_back(previous, next); });

    auto settings = providers::notifier(settingsProvider);
    // The callback returns a complete Settings, so fields it leaves alone, here the port, carry
    // over with equal values.
    settings->update([](Settings value) {
        value.name = u"renamed"_s;
        return value;
    });
    EXPECT_EQ(container->computeCount(address), 1u);
    EXPECT_TRUE(heard.empty());

    settings->update([](Settings value) {
        value.port = 7890;
        return value;
    });
    EXPECT_EQ(container->computeCount(address), 2u);
    EXPECT_EQ(heard, std::vector<QString>{u"127.0.0.1:7890"_s});
    // The port update adds no second pair, because the selected name compares equal before and
    // after it.
    const std::vector<std::pair<std::optional<QString>, QString>> expectedNames{{u""_s, u"renamed"_s}};
    EXPECT_EQ(names, expectedNames);
}

TEST_F(StateTest, aDiamondRecomputesEachNodeOnceAndIsNeverSeenHalfUpdated)
{
    const Derived<int> left{u"left"_s, [](Ref &ref) { return ref.watch(aProvider) + 1; }};
    const Derived<int> right{u"right"_s, [](Ref &ref) { return ref.watch(aProvider) * 2; }};
    // Records the inputs of every run of bottom. A mixed pair such as {2, 0}, new left with old
    // right, would end up here.
    std::vector<std::pair<int, int>> bottomInputs;
    const Derived<int> bottom{u"bottom"_s, [&](Ref &ref) {
                                  const int l = ref.watch(left);
                                  const int r = ref.watch(right);
                                  bottomInputs.emplace_back(l, r);
                                  return l + r;
                              }};
    std::vector<int> heard;
    auto onBottom = container->listen(bottom, [&](const auto &, const int &next) { heard.push_back(next); });
    // With a as the slice's value, left is a + 1 and right is a * 2, so next - 1 recovers a. For a
    // = 2, left is 3 and bottom must already read 3 + 4 = 7.
    auto onLeft = container->listen(left, [&](const auto &, const int &next) {
        // Every listened state is current when any listener runs.
        EXPECT_EQ(container->read(bottom), next + 2 * (next - 1));
    });

    for (int value = 1; value <= 3; ++value) {
        set(aProvider, value);
    }

    EXPECT_EQ(container->computeCount(left), 4u);
    EXPECT_EQ(container->computeCount(right), 4u);
    // Both inputs change on every write, yet bottom runs once per write: 1 + 3, not 1 + 6.
    EXPECT_EQ(container->computeCount(bottom), 4u);
    const std::vector<std::pair<int, int>> expectedInputs{{1, 0}, {2, 2}, {3, 4}, {4, 6}};
    EXPECT_EQ(bottomInputs, expectedInputs);
    // The sums of the last three input pairs. The first sum, 1, belongs to the listen and is not
    // heard.
    EXPECT_EQ(heard, (std::vector<int>{4, 7, 10}));
}

TEST_F(StateTest, aDerivedStateNobodyListensToWaitsUntilItIsRead)
{
    const Derived<int> doubled{u"doubled"_s, [](Ref &ref) { return ref.watch(aProvider) * 2; }};
    EXPECT_EQ(container->read(doubled), 0);
    set(aProvider, 1);
    set(aProvider, 2);
    // Two writes without a listener cost no computation; the next read does the work once, for the
    // latest value.
    EXPECT_EQ(container->computeCount(doubled), 1u);
    EXPECT_EQ(container->read(doubled), 4);
    EXPECT_EQ(container->computeCount(doubled), 2u);
}

TEST_F(StateTest, disposalDropsTheDerivedValueAndReleasesItsInputs)
{
    // Counted in the test itself, because the count has to span a node that is dropped and later
    // built again.
    int computations = 0;
    const Derived<int> doubled{u"doubled"_s, [&](Ref &ref) {
                                   ++computations;
                                   return ref.watch(aProvider) * 2;
                               }};
    auto subscription = container->listen(doubled, [](const auto &, const auto &) {});
    EXPECT_EQ(container->nodeNames(), (QStringList{u"aProvider"_s, u"doubled"_s}));
    subscription.close();
    // Nothing goes before the disposal point.
    EXPECT_EQ(container->nodeCount(), 2u);
    settle();
    // With doubled gone nothing watches aProvider, so the input is released at the same disposal
    // point.
    EXPECT_EQ(container->nodeCount(), 0u);

    // No node for aProvider is alive here, so the read below builds one from the field: 21 * 2 =
    // 42.
    world.counter = 21;
    EXPECT_EQ(container->read(doubled), 42);
    EXPECT_EQ(computations, 2);
    // A state that is only ever read is computed afresh after each disposal point.
    settle();
    EXPECT_EQ(container->read(doubled), 42);
    EXPECT_EQ(computations, 3);
}

TEST_F(StateTest, theInputsAreThoseWatchedByTheLastComputation)
{
    // Only the branch that is taken calls watch, so the inputs are the flag plus one of the two
    // slices.
    const Derived<int> chosen{
        u"chosen"_s, [](Ref &ref) { return ref.watch(flagProvider) ? ref.watch(aProvider) : ref.watch(bProvider); }};
    std::vector<int> heard;
    auto subscription = container->listen(chosen, [&](const auto &, const int &next) { heard.push_back(next); });
    set(aProvider, 5);
    // The flag is false, so aProvider is not an input yet and its change to 5 goes unnoticed.
    EXPECT_EQ(container->computeCount(chosen), 1u);
    set(bProvider, 6);
    EXPECT_EQ(heard, std::vector<int>{6});

    providers::notifier(flagProvider)->setValue(true);
    // The flip recomputes with aProvider, which has held 5 since before it was watched.
    EXPECT_EQ(heard, (std::vector<int>{6, 5}));
    const auto computations = container->computeCount(chosen);
    set(bProvider, 7);
    EXPECT_EQ(container->computeCount(chosen), computations);
    settle();
    // The last computation did not watch bProvider, so nothing holds it through the disposal
    // point, while aProvider is now held by chosen.
    EXPECT_FALSE(container->exists(bProvider));
    EXPECT_TRUE(container->exists(aProvider));
}

TEST_F(StateTest, aLongChainNeitherExhaustsTheStackNorRecomputesTwice)
{
    constexpr int length = 100'000;
    // Every link captures a reference to its predecessor, so the links live on the heap, where
    // their addresses stay fixed however the vector changes.
    std::vector<std::unique_ptr<Derived<int>>> chain;
    chain.reserve(length);
    chain.push_back(std::make_unique<Derived<int>>(u"link0"_s, [](Ref &ref) { return ref.watch(aProvider); }));
    for (int i = 1; i < length; ++i) {
        const Derived<int> &previous = *chain.back();
        chain.push_back(std::make_unique<Derived<int>>(u"link"_s + QString::number(i),
                                                       [&previous](Ref &ref) { return ref.watch(previous) + 1; }));
    }
    int last = -1;
    auto subscription = container->listen(*chain.back(), [&](const auto &, const int &next) { last = next; });
    // link0 equals the slice and each further link adds 1, so the end is 0 + 99,999.
    EXPECT_EQ(container->read(*chain.back()), length - 1);

    const auto before = container->totalComputeCount();
    set(aProvider, 1);
    EXPECT_EQ(last, length);
    // The difference equals the number of links: each ran once, and the slice adds nothing to the
    // count.
    EXPECT_EQ(container->totalComputeCount() - before, static_cast<std::uint64_t>(length));

    subscription.close();
    settle();
    // Closing the one subscription has to release the whole chain down to the slice, again at a
    // length where naive recursion would be costly.
    EXPECT_EQ(container->nodeCount(), 0u);
}

TEST_F(StateTest, aFailedComputationKeepsTheLastValueAndTheFirstFailureReachesTheReader)
{
    // Fails for exactly one input value, so the same state can be driven into a failure and out of
    // it again.
    const Derived<int> checked{u"checked"_s, [](Ref &ref) {
                                   const int value = ref.watch(aProvider);
                                   if (value == 3) {
                                       throw std::runtime_error("three");
                                   }
                                   return value;
                               }};
    std::vector<int> heard;
    auto subscription = container->listen(checked, [&](const auto &, const int &next) { heard.push_back(next); });
    set(aProvider, 3);
    // The failed run leaves the 0 from the listen in place, and the reader gets that instead of
    // the exception.
    EXPECT_EQ(container->read(checked), 0);
    set(aProvider, 4);
    // The failure was not announced; the listener hears only the recovery to 4.
    EXPECT_EQ(heard, std::vector<int>{4});

    subscription.close();
    settle();
    set(aProvider, 3);
    // Disposal has dropped the last value, so this first computation of a new node has nothing to
    // fall back on and its exception reaches the reader.
    EXPECT_THROW((void)container->read(checked), std::runtime_error);
}

TEST_F(StateTest, aDependencyCycleIsReportedToTheReader)
{
    // first needs second, which is declared after it, so the link goes through a pointer that must
    // be set before anything is computed.
    const Derived<int> *back = nullptr;
    const Derived<int> first{u"first"_s, [&](Ref &ref) { return ref.watch(*back) + 1; }};
    const Derived<int> second{u"second"_s, [&](Ref &ref) { return ref.watch(first) + 1; }};
    back = &second;
    EXPECT_THROW((void)container->read(first), std::logic_error);
}
