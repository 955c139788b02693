#include <chrono>
#include <optional>
#include <set>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include "app_state_test_support.h"
#include "common/credential_store.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "providers/runtime_providers.h"
#include "service_stack.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace app_state_test;
using namespace providers;

namespace {

using RuntimeTest = AppStateTest;

models::Traffic traffic(double up, double down)
{
    return models::Traffic({.up = up, .down = down});
}

std::vector<double> ups(const common::FixedList<models::Traffic> &list)
{
    std::vector<double> result;
    for (const models::Traffic &item : list) {
        result.push_back(item.up());
    }
    return result;
}

} // namespace

TEST_F(RuntimeTest, appendingToAFullListDropsTheOldestAndNotifiesEveryTime)
{
    state.setAppState(state.appState().copyWith({.traffics = common::FixedList<models::Traffic>(3)}));
    Heard<common::FixedList<models::Traffic>> heard;
    auto subscription = listen(trafficsProvider, heard.callback());
    for (int i = 1; i <= 5; ++i) {
        notifier(trafficsProvider)->addTraffic(traffic(i, 0));
    }
    EXPECT_EQ(heard.count(), 5u);
    EXPECT_EQ(ups(state.appState().traffics()), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(state.appState().traffics().maxLength(), 3);
    // Each published list is a new object over the same items.
    EXPECT_TRUE(heard.next[3].sharesItemsWith(heard.next[4]));
    EXPECT_FALSE(heard.next[3] == heard.next[4]);
}

TEST_F(RuntimeTest, setDelayRecordsOneResultPerUrlAndProxy)
{
    Heard<models::DelayMap> heard;
    auto subscription = listen(delayDataSourceProvider, heard.callback());
    auto delays = notifier(delayDataSourceProvider);

    delays->setDelay(models::Delay(u"HK"_s, u"T1"_s, {.value = 80}));
    delays->setDelay(models::Delay(u"JP"_s, u"T1"_s, {.value = 120}));
    delays->setDelay(models::Delay(u"HK"_s, u"T2"_s, {.value = -1}));
    delays->setDelay(models::Delay(u"HK"_s, u"T1"_s, {.value = 80}));
    EXPECT_EQ(heard.count(), 3u);

    const models::DelayMap &map = state.appState().delayMap();
    ASSERT_NE(map.find(u"T1"_s), nullptr);
    EXPECT_EQ(map.find(u"T1"_s)->size(), 2u);
    EXPECT_EQ(map.find(u"T2"_s)->value(u"HK"_s), std::optional<std::optional<qint64>>(-1));
    // A failed test after a success is a change.
    delays->setDelay(models::Delay(u"HK"_s, u"T1"_s));
    EXPECT_EQ(heard.count(), 4u);
    EXPECT_EQ(state.appState().delayMap().find(u"T1"_s)->value(u"HK"_s),
              std::optional<std::optional<qint64>>(std::in_place, std::nullopt));
}

TEST_F(RuntimeTest, aBatchOfDelaysIsAppliedAtMostOnceAFrameWithTheSameResult)
{
    Heard<models::DelayMap> heard;
    auto subscription = listen(delayDataSourceProvider, heard.callback());
    auto delays = notifier(delayDataSourceProvider);
    delays->setDelay(models::Delay(u"HK"_s, u"T1"_s, {.value = 80}));
    ASSERT_EQ(heard.count(), 1u);

    delays->beginBatch();
    // The first results: the stored value again, a test started and ended,
    // a new proxy, and 100 proxies of another URL; applied at the next turn.
    delays->setDelay(models::Delay(u"HK"_s, u"T1"_s, {.value = 80}));
    delays->setDelay(models::Delay(u"JP"_s, u"T1"_s, {.value = 0}));
    delays->setDelay(models::Delay(u"JP"_s, u"T1"_s, {.value = 120}));
    for (int i = 0; i < 100; ++i) {
        delays->setDelay(models::Delay(u"p"_s + QString::number(i), u"T2"_s, {.value = i + 1}));
    }
    EXPECT_EQ(heard.count(), 1u);
    QCoreApplication::processEvents();
    ASSERT_EQ(heard.count(), 2u);
    const models::DelayMap &map = state.appState().delayMap();
    EXPECT_EQ(map.find(u"T1"_s)->value(u"JP"_s), std::optional<std::optional<qint64>>(120));
    EXPECT_EQ(map.find(u"T1"_s)->value(u"HK"_s), std::optional<std::optional<qint64>>(80));
    EXPECT_EQ(map.find(u"T2"_s)->size(), 100u);
    EXPECT_EQ(map.find(u"T2"_s)->value(u"p99"_s), std::optional<std::optional<qint64>>(100));

    // Later results wait for the end of a frame (16 ms).
    delays->setDelay(models::Delay(u"p1"_s, u"T2"_s, {.value = 7}));
    QCoreApplication::processEvents();
    time->advance(15ms);
    EXPECT_EQ(heard.count(), 2u);
    time->advance(1ms);
    ASSERT_EQ(heard.count(), 3u);
    EXPECT_EQ(state.appState().delayMap().find(u"T2"_s)->value(u"p1"_s), std::optional<std::optional<qint64>>(7));

    // A frame whose results end where they began tells nobody; nor does a
    // failure where nothing was stored.
    delays->setDelay(models::Delay(u"HK"_s, u"T1"_s, {.value = 0}));
    delays->setDelay(models::Delay(u"HK"_s, u"T1"_s, {.value = 80}));
    delays->setDelay(models::Delay(u"XX"_s, u"T3"_s));
    time->advance(16ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.count(), 3u);
    EXPECT_EQ(state.appState().delayMap().find(u"T3"_s), nullptr);

    // Closing the batch applies what is gathered at once; afterwards each
    // result is stored as it comes.
    delays->setDelay(models::Delay(u"JP"_s, u"T1"_s, {.value = 60}));
    delays->setDelay(models::Delay(u"JP"_s, u"T1"_s, {.value = -1}));
    delays->endBatch();
    EXPECT_EQ(heard.count(), 4u);
    EXPECT_EQ(state.appState().delayMap().find(u"T1"_s)->value(u"JP"_s), std::optional<std::optional<qint64>>(-1));
    delays->setDelay(models::Delay(u"JP"_s, u"T1"_s, {.value = 90}));
    EXPECT_EQ(heard.count(), 5u);

    // Clearing drops what a batch gathered.
    delays->beginBatch();
    delays->setDelay(models::Delay(u"JP"_s, u"T1"_s, {.value = 95}));
    delays->clear();
    QCoreApplication::processEvents();
    time->advance(16ms);
    delays->endBatch();
    EXPECT_TRUE(state.appState().delayMap().empty());
}

TEST_F(RuntimeTest, aLargeBatchIsAppliedABoundedShareAFrameAndTellsWhichEntriesChanged)
{
    Heard<models::DelayMap> heard;
    auto subscription = listen(delayDataSourceProvider, heard.callback());
    auto delays = notifier(delayDataSourceProvider);
    delays->setDelay(models::Delay(u"p0"_s, u"T1"_s, {.value = 5}));
    ASSERT_EQ(heard.count(), 1u);

    const auto names = [](const std::optional<std::vector<DelayDataSource::Key>> &keys) {
        std::set<QString> found;
        for (const DelayDataSource::Key &key : keys.value()) {
            found.insert(key.url + u'/' + key.name);
        }
        return found;
    };
    const auto range = [](const QString &url, int from, int to) {
        std::set<QString> found;
        for (int i = from; i < to; ++i) {
            found.insert(url + u"/p"_s + QString::number(i));
        }
        return found;
    };

    const std::size_t share = DelayDataSource::resultsPerFrame;
    const int total = static_cast<int>(share * 2 + share / 2);
    delays->beginBatch();
    // p0 keeps the value it has: not a change.
    delays->setDelay(models::Delay(u"p0"_s, u"T1"_s, {.value = 5}));
    for (int i = 1; i < total; ++i) {
        delays->setDelay(models::Delay(u"p"_s + QString::number(i), u"T1"_s, {.value = i}));
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(heard.count(), 2u);
    EXPECT_EQ(state.appState().delayMap().find(u"T1"_s)->size(), share);
    EXPECT_EQ(names(delays->changesBetween(heard.next[0], heard.next[1])), range(u"T1"_s, 1, static_cast<int>(share)));
    time->advance(16ms);
    ASSERT_EQ(heard.count(), 3u);
    EXPECT_EQ(state.appState().delayMap().find(u"T1"_s)->size(), 2 * share);
    // A result for another URL and one that comes again wait their turn behind the rest.
    delays->setDelay(models::Delay(u"p1"_s, u"T2"_s, {.value = 9}));
    delays->setDelay(models::Delay(u"p1"_s, u"T1"_s, {.value = 77}));
    time->advance(16ms);
    ASSERT_EQ(heard.count(), 4u);
    EXPECT_EQ(state.appState().delayMap().find(u"T1"_s)->size(), static_cast<std::size_t>(total));
    EXPECT_EQ(state.appState().delayMap().find(u"T1"_s)->value(u"p1"_s), std::optional<std::optional<qint64>>(77));

    // Over several frames: every entry changed, from the first map to the last.
    std::set<QString> all = range(u"T1"_s, 1, total);
    all.insert(u"T2/p1"_s);
    EXPECT_EQ(names(delays->changesBetween(heard.next[0], heard.next[3])), all);
    EXPECT_EQ(names(delays->changesBetween(heard.next[3], heard.next[3])), std::set<QString>());
    // Not a series of this source's frames (backwards, or from a map written
    // another way): unknown.
    EXPECT_EQ(delays->changesBetween(heard.next[3], heard.next[0]), std::nullopt);
    delays->endBatch();
    delays->setValue(models::DelayMap());
    delays->setDelay(models::Delay(u"p0"_s, u"T1"_s, {.value = 6}));
    ASSERT_EQ(heard.count(), 6u);
    EXPECT_EQ(delays->changesBetween(heard.next[3], heard.next[5]), std::nullopt);
    EXPECT_EQ(names(delays->changesBetween(heard.next[4], heard.next[5])), std::set<QString>{u"T1/p0"_s});
}

TEST_F(RuntimeTest, setProviderOnADisposedNotifierChangesNothing)
{
    const auto provider = [](qint64 count) {
        return models::ExternalProvider(u"p"_s, u"Proxy"_s, count, u"HTTP"_s, models::DateTime());
    };
    state.setAppState(
        state.appState().copyWith({.providers = models::ImmutableList<models::ExternalProvider>{provider(1)}}));
    auto held = notifier(providersProvider);
    settle();
    ASSERT_FALSE(held->isAttached());
    held->setProvider(provider(2));
    EXPECT_EQ(state.appState().providers()[0].count(), 1);
    // The getter reads the mirror whether or not the notifier is attached.
    EXPECT_EQ(held->value().size(), 1u);
}

TEST_F(RuntimeTest, theBusyIndicatorStaysOnForOneSecondAfterItsStart)
{
    Heard<bool> heard;
    auto subscription = listen(loadingProvider, heard.callback());
    auto loading = notifier(loadingProvider);

    // Off at once without any start.
    loading->stop();
    EXPECT_FALSE(state.appState().loading());

    loading->start();
    time->advance(200ms);
    loading->stop();
    EXPECT_TRUE(state.appState().loading());
    time->advance(799ms);
    EXPECT_TRUE(state.appState().loading());
    time->advance(1ms);
    EXPECT_FALSE(state.appState().loading());

    // Started again within the second: the pending stop is cancelled.
    loading->start();
    time->advance(300ms);
    loading->stop();
    time->advance(100ms);
    loading->start();
    time->advance(2s);
    EXPECT_TRUE(state.appState().loading());

    // A stop long after the start clears at once.
    loading->stop();
    EXPECT_FALSE(state.appState().loading());
    EXPECT_EQ(heard.next, (std::vector<bool>{true, false, true, false}));
}

TEST_F(RuntimeTest, aPendingStopReachesTheMirrorAfterTheSliceWasDisposed)
{
    {
        auto subscription = listen(loadingProvider, [](const auto &, const auto &) {});
        notifier(loadingProvider)->start();
        notifier(loadingProvider)->stop();
    }
    settle();
    ASSERT_FALSE(container->exists(loadingProvider));
    EXPECT_TRUE(state.appState().loading());
    time->advance(1s);
    EXPECT_FALSE(state.appState().loading());
    EXPECT_FALSE(read(loadingProvider));
}

TEST_F(RuntimeTest, countersGiveThePreviousNumber)
{
    auto checkIp = notifier(checkIpNumProvider);
    EXPECT_EQ(checkIp->add(), 0);
    EXPECT_EQ(checkIp->add(), 1);
    EXPECT_EQ(state.appState().checkIpNum(), 2);
}

TEST_F(RuntimeTest, familySlicesKeepTheirOwnEntries)
{
    notifier(queryProvider(QueryTag::proxies))->setValue(u"hk"_s);
    notifier(queryProvider(QueryTag::logs))->setValue(u"error"_s);
    notifier(queryProvider(QueryTag::proxies))->setValue(QString());
    // An empty search text stays as an entry; the other tag is untouched.
    EXPECT_EQ(state.appState().queryMap().value(QueryTag::proxies), std::optional<QString>(QString()));
    EXPECT_EQ(state.appState().queryMap().value(QueryTag::logs), std::optional<QString>(u"error"_s));

    notifier(selectedItemsProvider(u"rules"_s))->setValue(models::ImmutableSet<QString>{u"r1"_s, u"r2"_s});
    notifier(selectedItemsProvider(u"hosts"_s))->setValue(models::ImmutableSet<QString>{u"h"_s});
    notifier(selectedItemsProvider(u"rules"_s))->setValue(models::ImmutableSet<QString>());
    EXPECT_FALSE(state.appState().selectedItemsMap().contains(u"rules"_s));
    EXPECT_TRUE(state.appState().selectedItemsMap().contains(u"hosts"_s));

    notifier(selectedItemProvider(u"scripts"_s))->setValue(u"s1"_s);
    notifier(selectedItemProvider(u"scripts"_s))->setValue(QString());
    EXPECT_FALSE(state.appState().selectedItemMap().contains(u"scripts"_s));

    settle();
    EXPECT_TRUE(read(selectedItemsProvider(u"rules"_s)).empty());
    EXPECT_EQ(read(selectedItemsProvider(u"hosts"_s)).size(), 1u);
    EXPECT_EQ(read(selectedItemProvider(u"scripts"_s)), QString());
    EXPECT_EQ(read(queryProvider(QueryTag::logs)), u"error"_s);
}

TEST_F(RuntimeTest, theBackBlockHoldsWhileAnyBlockingViewRemains)
{
    // Two views block the close request; nothing watches the slice.
    notifier(backBlockProvider)->block();
    notifier(backBlockProvider)->block();
    settle();
    notifier(backBlockProvider)->unblock();
    EXPECT_TRUE(state.appState().backBlock());
    EXPECT_TRUE(read(backBlockProvider));
    settle();
    notifier(backBlockProvider)->unblock();
    EXPECT_FALSE(state.appState().backBlock());
    // An extra lift does not go below zero: the next block holds again.
    notifier(backBlockProvider)->unblock();
    notifier(backBlockProvider)->block();
    EXPECT_TRUE(state.appState().backBlock());
    notifier(backBlockProvider)->unblock();
    EXPECT_FALSE(state.appState().backBlock());
    settle();
    EXPECT_FALSE(container->exists(backBlockProvider));
}

TEST_F(RuntimeTest, theSignInSliceFollowsLoginAndLogout)
{
    // Sign-in writes its flag to the preferences: keep them in a temporary place.
    QTemporaryDir directory;
    const testing_support::StoredState stored{directory.path()};
    Heard<bool> heard;
    auto subscription = listen(loginStateProvider, heard.callback(), {.fireImmediately = true});
    state.login(u"token"_s);
    state.logout();
    EXPECT_EQ(heard.next, (std::vector<bool>{false, true, false}));
}
