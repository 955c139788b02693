/*
 * Checks how a mirrored slice, its container and the plain fields of `world` work together. A
 * write enters through the slice's notifier; if it changes the value, the mirror is written first,
 * then derived states compute, and listeners run last. A slice that nobody watches is disposed of
 * once the event loop runs, unless it is tied to its container, and its value then lives on in the
 * mirror, from which the next watch starts. The tests share `world`, which the fixture clears, and
 * observe the slices through write counters and an ordered event log.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "state_test_support.h"

using namespace Qt::StringLiterals;
using namespace state_test;
using providers::Derived;
using providers::Mirror;
using providers::MirroredSlice;
using providers::ProviderContainer;
using providers::Ref;
using providers::Shared;
using providers::SliceProvider;

namespace {

const SimpleSlice<int> counterProvider{u"counterProvider"_s, mirrorOf(&World::counter)};
const SimpleSlice<int> otherProvider{u"otherProvider"_s, mirrorOf(&World::other)};
const SimpleSlice<std::optional<QString>> profileIdProvider{u"profileIdProvider"_s, mirrorOf(&World::profileId)};

// A slice whose mirror write is logged, to show the order of events.
const SimpleSlice<int> loggedProvider{u"loggedProvider"_s, Mirror<int>{[] { return world.counter; },
                                                                       [](const int &value) {
    // This write bypasses mirrorOf(), so world.mirrorWrites does not count it. The field is set
    // before the event is pushed, and the event list is the only record of the write.
    world.counter = value;
    world.events.push_back(u"mirror "_s + QString::number(value));
                                                                       }}};

const Derived<int> loggedDoubleProvider{u"loggedDoubleProvider"_s,
                                        [](Ref &ref) {
    const int value = ref.watch(loggedProvider);
    // Logs the field rather than `value`: `value` would be new in any case, while the field shows
    // whether the mirror had already been written when this ran.
    world.events.push_back(u"compute sees mirror "_s + QString::number(world.counter));
    return value * 2;
                                        }};

// A slice with an operation of its own that stores its state directly.
class Counter final : public MirroredSlice<int>
{
public:
    using MirroredSlice::MirroredSlice;

    // Returns the value from before the step, so two calls on a slice at 0 return 0 and 1 and
    // leave 2.
    int add()
    {
        const int previous = state();
        setState(previous + 1);
        return previous;
    }
};

// Mirrors the same field as counterProvider and loggedProvider. A test should stay with one of the
// three, or their writes would mix in world.counter.
const SliceProvider<Counter> sortNumProvider{u"sortNumProvider"_s, mirrorOf(&World::counter)};

// Counts the two effects of a store apart, so a row fails if a listener is told without a mirror
// write, or the reverse.
struct StoreOutcome
{
    int heard = 0;
    int mirrorWrites = 0;
};

// Stores `next` into a watched slice that starts at `start`.
template<typename T>
StoreOutcome storeInto(T start, T next)
{
    // A local stands in for the `world` field, so any T can be tried. The lambdas hold it and
    // `outcome` by reference, so both are declared before the slice, the container and the
    // subscription, which are destroyed first.
    T mirror = start;
    StoreOutcome outcome;
    const SimpleSlice<T> slice{u"slice"_s, Mirror<T>{[&] { return mirror; },
                                                     [&](const T &value) {
        mirror = value;
        ++outcome.mirrorWrites;
                                                     }}};
    ProviderContainer container;
    // Listening starts before the store and is not itself reported: rows that store an equal value
    // expect `heard` to stay 0.
    auto subscription = container.listen(slice, [&](const auto &, const auto &) { ++outcome.heard; });
    container.notifier(slice)->setValue(next);
    return outcome;
}

} // namespace

TEST_F(StateTest, changeTestDecidesNotificationAndMirrorWritePerValueType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Captured by two rows. Storing it over itself keeps the same list object, while the other row
    // builds a second list with the same 1 and 2.
    const Shared<QList<int>> items(QList<int>{1, 2});
    struct Row
    {
        const char *name;
        // Each row stores another type, so the call to storeInto() is wrapped to give all rows one
        // signature.
        std::function<StoreOutcome()> store;
        bool changed;
    };
    // Plain values follow ==: NaN never equals itself, so storing it again is a change, while -0.0
    // equals 0.0 and is none. A Shared goes by the object it holds, not by its contents, so even a
    // new empty list over an empty one is a change.
    const std::vector<Row> rows{
        {"same bool", [] { return storeInto(true, true); }, false},
        {"other bool", [] { return storeInto(true, false); }, true},
        {"same int", [] { return storeInto(4, 4); }, false},
        {"other int", [] { return storeInto(4, 5); }, true},
        {"NaN over NaN", [=] { return storeInto(nan, nan); }, true},
        {"NaN over number", [=] { return storeInto(1.0, nan); }, true},
        {"negative zero over zero", [] { return storeInto(0.0, -0.0); }, false},
        {"equal text, other object", [] { return storeInto(u"abc"_s, QString(u"ab"_s + u"c"_s)); }, false},
        {"none over none", [] { return storeInto<std::optional<QString>>({}, {}); }, false},
        {"empty text over none", [] { return storeInto<std::optional<QString>>({}, u""_s); }, true},
        {"none over text", [] { return storeInto<std::optional<QString>>(u"a"_s, {}); }, true},
        {"zero over no time", [] { return storeInto<std::optional<qint64>>({}, 0); }, true},
        {"equal record, fresh copy",
         [] {
        return storeInto(Settings{u"n"_s, 1}, Settings{u"n"_s, 1});
         },
         false},
        {"record with one field changed",
         [] {
        return storeInto(Settings{u"n"_s, 1}, Settings{u"n"_s, 2});
         },
         true},
        {"same shared list object", [=] { return storeInto(items, items); }, false},
        {"new shared list, equal contents",
         [=] {
        return storeInto(items, Shared<QList<int>>(QList<int>{1, 2}));
         },
         true},
        {"new empty shared list over empty", [] { return storeInto(Shared<QList<int>>(), Shared<QList<int>>()); },
         true},
        {"NaN inside an optional", [=] { return storeInto<std::optional<double>>(nan, nan); }, true},
        };
    for (const auto &row : rows) {
        const auto outcome = row.store();
        const int expected = row.changed ? 1 : 0;
        EXPECT_EQ(outcome.heard, expected) << row.name;
        EXPECT_EQ(outcome.mirrorWrites, expected) << row.name;
    }
}

TEST_F(StateTest, mirrorIsWrittenBeforeAnyWatcherOrDerivedStateRuns)
{
    auto sliceListener = container->listen(loggedProvider, [](const auto &, const int &next) {
        world.events.push_back(u"slice listener sees mirror "_s + QString::number(world.counter) + u" for "_s
                               + QString::number(next));
    });
    auto derivedListener = container->listen(loggedDoubleProvider, [](const auto &, const int &next) {
        world.events.push_back(u"derived listener "_s + QString::number(next));
    });
    // Drops anything logged while the listeners were being attached, so that the expected list
    // holds the events of the one write below.
    world.events.clear();

    container->notifier(loggedProvider)->setValue(3);

    // For a write of 3 the field holds 3 before the derived state computes 3 * 2 = 6. Both
    // listeners come after that, the slice's own before the derived one.
    const std::vector<QString> expected{u"mirror 3"_s, u"compute sees mirror 3"_s,
                                        u"slice listener sees mirror 3 for 3"_s, u"derived listener 6"_s};
    EXPECT_EQ(world.events, expected);
}

TEST_F(StateTest, watchingASliceReadsTheMirrorAndWritesNothing)
{
    // Set before the first listen, because the slice takes its starting value from the mirror when
    // it is built.
    world.counter = 7;
    int heard = 0;
    auto subscription = container->listen(counterProvider, [&](const auto &, const auto &) { ++heard; });
    EXPECT_EQ(container->read(counterProvider), 7);
    EXPECT_EQ(world.mirrorWrites, 0);
    EXPECT_EQ(heard, 0);
}

TEST_F(StateTest, valueWrittenAfterDisposalReachesTheMirrorOnlyAndShowsAtTheNextWatch)
{
    int heard = 0;
    auto subscription = container->listen(counterProvider, [&](const auto &, const auto &) { ++heard; });
    // Kept across the disposal, to write through a notifier that the container has already let go.
    const auto held = container->notifier(counterProvider);
    subscription.close();
    // Closing the subscription only leaves the slice unwatched; it is disposed of when the event
    // loop runs.
    settle();
    ASSERT_FALSE(container->exists(counterProvider));
    EXPECT_FALSE(held->isAttached());

    held->setValue(5);
    EXPECT_EQ(world.counter, 5);
    EXPECT_EQ(world.mirrorWrites, 1);
    // Detached, there is no change test: the same value is written again.
    held->setValue(5);
    EXPECT_EQ(world.mirrorWrites, 2);
    // Reads of a detached notifier come from the mirror.
    held->update([](int value) { return value + 1; });
    EXPECT_EQ(world.counter, 6);
    EXPECT_EQ(heard, 0);

    std::optional<int> seen;
    auto again = container->listen(counterProvider, [&](const auto &, const int &next) { seen = next; });
    // The new watch starts from what the detached writes left in the mirror: 5, then 5 + 1 = 6.
    EXPECT_EQ(container->read(counterProvider), 6);
    const auto fresh = container->notifier(counterProvider);
    EXPECT_NE(fresh, held);
    fresh->setValue(8);
    EXPECT_EQ(seen, 8);
    EXPECT_EQ(heard, 0);
}

TEST_F(StateTest, sliceNobodyWatchesStaysAttachedUntilTheDisposalPoint)
{
    // Asking for the notifier builds the slice without any watcher, and it must stay usable until
    // settle().
    const auto notifier = container->notifier(sortNumProvider);
    EXPECT_TRUE(notifier->isAttached());
    // Operations that store their state directly work on a fresh notifier.
    EXPECT_EQ(notifier->add(), 0);
    EXPECT_EQ(notifier->add(), 1);
    EXPECT_EQ(world.counter, 2);
    // One mirror write for each add(): setState() reaches the mirror just as setValue() does.
    EXPECT_EQ(world.mirrorWrites, 2);
    settle();
    EXPECT_FALSE(notifier->isAttached());
    EXPECT_FALSE(container->exists(sortNumProvider));
    EXPECT_EQ(container->nodeCount(), 0u);
}

TEST_F(StateTest, aSliceThatLivesWithItsContainerIsNeverDisposed)
{
    // Static, so that the provider is still there when the fixture's container, which keeps this
    // slice to its end, is destroyed after the test body.
    static const SliceProvider<Counter> keptProvider{u"keptProvider"_s,
                                                     [] { return std::make_shared<Counter>(mirrorOf(&World::other)); },
                                                     providers::SliceLifetime::container};
    const auto notifier = container->notifier(keptProvider);
    EXPECT_EQ(notifier->add(), 0);
    {
        // The watch ends with the block. For an ordinary slice this would lead to disposal at
        // settle(); here the notifier and its value of 1 must survive.
        auto subscription = container->listen(keptProvider, [](const auto &, const auto &) {});
    }
    settle();
    EXPECT_TRUE(notifier->isAttached());
    EXPECT_EQ(container->notifier(keptProvider), notifier);
    EXPECT_EQ(container->read(keptProvider), 1);
}

TEST_F(StateTest, noneIsMirroredAsNone)
{
    // Starts from a text, since storing none over none would be no change and would not reach the
    // mirror.
    world.profileId = u"a1"_s;
    auto subscription = container->listen(profileIdProvider, [](const auto &, const auto &) {});
    container->notifier(profileIdProvider)->setValue(std::nullopt);
    EXPECT_FALSE(world.profileId.has_value());
    EXPECT_EQ(world.mirrorWrites, 1);
}

TEST_F(StateTest, aListenerThatWritesAnotherSliceIsServedAfterItReturns)
{
    const Derived<int> sum{u"sum"_s, [](Ref &ref) { return ref.watch(counterProvider) + ref.watch(otherProvider); }};
    std::vector<QString> events;
    auto first = container->listen(counterProvider, [&](const auto &, const int &next) {
        events.push_back(u"counter "_s + QString::number(next));
        // A write from inside a listener. It updates the mirror and `sum` at once, but the
        // listeners it concerns are called only after this one has returned.
        container->notifier(otherProvider)->setValue(next * 10);
        // The write is complete when it returns: mirror and derived states.
        events.push_back(u"sum now "_s + QString::number(container->read(sum)));
    });
    auto second = container->listen(
        otherProvider, [&](const auto &, const int &next) { events.push_back(u"other "_s + QString::number(next)); });
    auto third = container->listen(
        sum, [&](const auto &, const int &next) { events.push_back(u"sum "_s + QString::number(next)); });

    container->notifier(counterProvider)->setValue(2);

    // The first write makes sum 2 + 0 = 2. The listener then stores 2 * 10 = 20, so reading sum
    // gives 22 at once. The notice `sum 2` from the first write still goes out before `other 20`
    // and `sum 22`, which belong to the second.
    const std::vector<QString> expected{u"counter 2"_s, u"sum now 22"_s, u"sum 2"_s, u"other 20"_s, u"sum 22"_s};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(world.other, 20);
}
