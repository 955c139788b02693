// Proxy selection: the per-group batch of choices on its own, then choices
// from the views and the tray against the stand-in core.
#include "controller/proxy_choice_batch.h"

#include "common/future_ext.h"
#include "controller_fixture.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace controller_testing;
using testing_support::waitUntil;

namespace {

using Choices = std::vector<app::ProxyChoiceBatch::Choice>;

} // namespace

// Runs the batch alone, without a controller or a core; the function given to flush() stands in
// for sending.
TEST(ProxyChoiceBatchOrder, onePendingChoicePerGroupInTheOrderTheGroupsWereChosen)
{
    // A group keeps the place of its first choice but the value of its last. In the second case
    // Proxy a, Other a, Proxy b becomes Proxy b, Other a: Proxy stays in front although its final
    // choice was made after the one for Other.
    const struct
    {
        const char *name;
        Choices choices;
        QString failingGroup;
        Choices sent;
    } cases[] = {
        {"aNewerChoiceReplacesTheOneInItsGroup",
         {{u"Proxy"_s, u"a"_s}, {u"Proxy"_s, u"b"_s}},
         {},
         {{u"Proxy"_s, u"b"_s}}},
        {"anotherGroupJoinsAndKeepsItsPlace",
         {{u"Proxy"_s, u"a"_s}, {u"Other"_s, u"a"_s}, {u"Proxy"_s, u"b"_s}},
         {},
         {{u"Proxy"_s, u"b"_s}, {u"Other"_s, u"a"_s}}},
        {"aFailedChoiceDoesNotStopTheOthers",
         {{u"Proxy"_s, u"a"_s}, {u"Other"_s, u"b"_s}, {u"Third"_s, u"c"_s}},
         u"Other"_s,
         {{u"Proxy"_s, u"a"_s}, {u"Other"_s, u"b"_s}, {u"Third"_s, u"c"_s}}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        app::ProxyChoiceBatch batch;
        for (const auto &[group, proxy] : row.choices) {
            batch.add(group, proxy);
        }
        Choices sent;
        // The sending function does not suspend, so flush() runs to its end within this call and
        // can be checked at once without an event loop.
        const auto flushed = testing_support::watch(
            batch.flush([&sent, &row](const QString &group, const QString &proxy) -> QCoro::Task<void> {
                // Recorded before the throw, so the failing group appears in sent too. The third
                // case thus shows that Third is still tried after Other fails, and that flush()
                // itself reports no error.
                sent.emplace_back(group, proxy);
                if (group == row.failingGroup) {
                    throw common::Error(u"refused"_s);
                }
                co_return;
            }));
        ASSERT_TRUE(flushed.done());
        EXPECT_FALSE(flushed.outcome().error);
        EXPECT_EQ(sent, row.sent);
        // The batch starts afresh.
        EXPECT_TRUE(batch.pending().empty());
    }
}

TEST_F(ControllerTest, selectingAProxyRemembersItAndSendsTheLastChoicePerGroup)
{
    useProfile(twoGroupProfile, {.selectedMap = {{u"Proxy"_s, u"a"_s}}});
    makeController();
    ASSERT_TRUE(driveTask(controller->tryStartCore()).done);
    // Kept in order to compare storage rather than content: a needless write of an equal profile
    // would pass an equality check but not sharesStorageWith().
    const models::ImmutableList<models::Profile> profilesBefore = state.config().profiles();

    // The stored choice again: the profile is left alone, the core still hears it.
    controller->updateCurrentSelectedMap(u"Proxy"_s, u"a"_s);
    EXPECT_TRUE(state.config().profiles().sharesStorageWith(profilesBefore));
    controller->changeProxyDebounce(u"Proxy"_s, u"a"_s);
    // A, then B in the same group within the debounce: only B is sent.
    time->advance(300ms);
    controller->updateCurrentSelectedMap(u"Proxy"_s, u"b"_s);
    controller->changeProxyDebounce(u"Proxy"_s, u"b"_s);
    time->advance(600ms);
    ASSERT_TRUE(harness.waitForRequest("changeProxy"));
    // The condition is never true, so this is a plain wait of 50 ms. It gives an unwanted second
    // request time to arrive before the exact list is compared.
    testing_support::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(sent("changeProxy"), std::vector<Json>{Json({{"group-name", "Proxy"}, {"proxy-name", "b"}})});
    EXPECT_EQ(state.config().currentProfile()->selectedMap().value(u"Proxy"_s), std::optional<QString>(u"b"_s));

    // From the tray: at once, no debounce, and with closing connections off
    // no connection is closed.
    providers::notifier(providers::appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.closeConnections = false});
    });
    const std::size_t closed = harness.requests("closeConnections").size();
    const auto tray = driveTask(controller->changeProxy(u"Other"_s, u"b"_s));
    ASSERT_TRUE(tray.done);
    // Only the last entry is looked at, because the earlier debounced request is still in the
    // list.
    EXPECT_EQ(sent("changeProxy").back(), (Json{{"group-name", "Other"}, {"proxy-name", "b"}}));
    testing_support::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(harness.requests("closeConnections").size(), closed);

    // Without a current profile nothing is remembered.
    providers::notifier(providers::currentProfileIdProvider)->setValue(std::nullopt);
    const models::ImmutableList<models::Profile> profiles = state.config().profiles();
    controller->updateCurrentSelectedMap(u"Proxy"_s, u"a"_s);
    EXPECT_TRUE(state.config().profiles().sharesStorageWith(profiles));
}

TEST_F(ControllerTest, choicesInTwoGroupsWithinTheDebounceBothReachTheCore)
{
    useProfile();
    makeControllerWithContainer();
    startProxy();

    // The choices fall at 0, 200 and 400 ms, and the clock stands at 600 ms after the loop.
    // Nothing has been sent by then, just 200 ms after the last choice. At 1000 ms the batch goes
    // out with one request per group: Proxy with its later choice b, in its first place, then
    // Other.
    for (const auto &[group, proxy] : {std::pair{u"Proxy"_s, u"a"_s}, {u"Other"_s, u"a"_s}, {u"Proxy"_s, u"b"_s}}) {
        controller->updateCurrentSelectedMap(group, proxy);
        controller->changeProxyDebounce(group, proxy);
        time->advance(200ms);
    }
    EXPECT_TRUE(harness.requests("changeProxy").empty());
    time->advance(400ms);
    ASSERT_TRUE(harness.waitForRequest("changeProxy", 2));
    const auto changes = sent("changeProxy");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (Json{{"group-name", "Proxy"}, {"proxy-name", "b"}}));
    EXPECT_EQ(changes[1], (Json{{"group-name", "Other"}, {"proxy-name", "a"}}));
    // The profile was updated directly by updateCurrentSelectedMap(), independent of the debounce,
    // and holds the last choice of both groups.
    EXPECT_EQ(state.config().currentProfile()->selectedMap(),
              (models::ImmutableMap<QString, QString>{{u"Proxy"_s, u"b"_s}, {u"Other"_s, u"a"_s}}));
    // Closing connections is on by default: one request per change.
    ASSERT_TRUE(harness.waitForRequest("closeConnections", 2));

    // The groups are fetched again afterwards and show both choices.
    const std::size_t fetched = harness.requests("getProxies").size();
    testing_support::waitUntil([] { return false; }, 50ms);
    time->advance(600ms);
    ASSERT_TRUE(harness.waitForRequest("getProxies", fetched + 1));
    // The request is recorded before its answer has reached the app state, so the state is polled
    // until the choice for Other shows.
    ASSERT_TRUE(waitUntil([&] {
        for (const models::Group &group : state.appState().groups()) {
            if (group.name() == u"Other"_s) {
                return group.now() == std::optional<QString>(u"a"_s);
            }
        }
        return false;
    }));
}
