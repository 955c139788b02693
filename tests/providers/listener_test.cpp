#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "state_test_support.h"

using namespace Qt::StringLiterals;
using namespace state_test;
using providers::Derived;
using providers::ListenOptions;
using providers::ProviderContainer;
using providers::Ref;
using providers::Subscription;

namespace {

const SimpleSlice<int> counterProvider{u"counterProvider"_s, mirrorOf(&World::counter)};
const SimpleSlice<Settings> settingsProvider{u"settingsProvider"_s, mirrorOf(&World::settings)};

using Heard = std::vector<std::pair<std::optional<int>, int>>;

} // namespace

TEST_F(StateTest, listenersReceiveThePreviousAndTheNextValueAndOptionallyTheCurrentOneAtOnce)
{
    world.counter = 1;
    Heard plain;
    Heard immediate;
    auto a = container->listen(counterProvider,
                               [&](const auto &previous, const int &next) { plain.emplace_back(previous, next); });
    auto b = container->listen(
        counterProvider, [&](const auto &previous, const int &next) { immediate.emplace_back(previous, next); },
        ListenOptions{.fireImmediately = true});
    EXPECT_EQ(immediate, (Heard{{std::nullopt, 1}}));

    providers::notifier(counterProvider)->setValue(2);
    EXPECT_EQ(plain, (Heard{{1, 2}}));
    EXPECT_EQ(immediate, (Heard{{std::nullopt, 1}, {1, 2}}));
}

TEST_F(StateTest, aSelectionListenerHearsOnlyOfItsPart)
{
    Heard ports;
    auto subscription = container->listen(
        settingsProvider.select(&Settings::port),
        [&](const auto &previous, const int &next) { ports.emplace_back(previous, next); },
        ListenOptions{.fireImmediately = true});
    auto settings = providers::notifier(settingsProvider);
    settings->setValue(Settings{u"a"_s, 0});
    settings->setValue(Settings{u"a"_s, 80});
    settings->setValue(Settings{u"b"_s, 80});
    settings->setValue(Settings{u"b"_s, 443});
    EXPECT_EQ(ports, (Heard{{std::nullopt, 0}, {0, 80}, {80, 443}}));
}

TEST_F(StateTest, listenersChangedDuringADeliveryTakeEffectForThatDelivery)
{
    std::vector<QString> events;
    Subscription second;
    Subscription third;
    auto first = container->listen(counterProvider, [&](const auto &, const int &next) {
        events.push_back(u"first "_s + QString::number(next));
        second.close();
        if (!third.isActive()) {
            third = container->listen(counterProvider, [&](const auto &, const int &value) {
                events.push_back(u"third "_s + QString::number(value));
            });
        }
    });
    second = container->listen(counterProvider, [&](const auto &, const int &next) {
        events.push_back(u"second "_s + QString::number(next));
    });

    auto notifier = providers::notifier(counterProvider);
    notifier->setValue(1);
    // The listener added during the delivery hears only of later changes.
    EXPECT_EQ(events, std::vector<QString>{u"first 1"_s});
    notifier->setValue(2);
    EXPECT_EQ(events, (std::vector<QString>{u"first 1"_s, u"first 2"_s, u"third 2"_s}));
}

TEST_F(StateTest, aFailingListenerDoesNotKeepTheOthersFromHearing)
{
    int heard = 0;
    auto failing = container->listen(counterProvider,
                                     [](const auto &, const auto &) { throw std::runtime_error("listener failure"); });
    auto other = container->listen(counterProvider, [&](const auto &, const auto &) { ++heard; });
    providers::notifier(counterProvider)->setValue(1);
    providers::notifier(counterProvider)->setValue(2);
    EXPECT_EQ(heard, 2);
}

TEST_F(StateTest, subscriptionsAndNotifiersOutliveTheirContainer)
{
    Subscription subscription;
    std::shared_ptr<providers::MirroredSlice<int>> notifier;
    {
        ProviderContainer local;
        subscription = local.listen(counterProvider, [](const auto &, const auto &) {});
        notifier = local.notifier(counterProvider);
    }
    EXPECT_FALSE(subscription.isActive());
    subscription.close();
    EXPECT_FALSE(notifier->isAttached());
    notifier->setValue(9);
    EXPECT_EQ(world.counter, 9);
}

TEST_F(StateTest, eachContainerHasItsOwnState)
{
    const Derived<int> doubled{u"doubled"_s, [](Ref &ref) { return ref.watch(counterProvider) * 2; }};
    auto &outer = *container;
    int heard = 0;
    auto subscription = outer.listen(doubled, [&](const auto &, const auto &) { ++heard; });
    {
        providers::ScopedContainer inner;
        EXPECT_EQ(&providers::container(), &*inner);
        EXPECT_FALSE(inner->exists(doubled));
        // A write through another container reaches the shared mirror only.
        inner->notifier(counterProvider)->setValue(4);
        EXPECT_EQ(heard, 0);
    }
    EXPECT_EQ(&providers::container(), &outer);
    EXPECT_EQ(world.counter, 4);
}
