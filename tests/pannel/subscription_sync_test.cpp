// When the subscription profile is recorded, replaced or added: the plan
// rule, the usability of a subscription, the profile address and the
// decision to ask the controller for the profile.
#include "pannel/subscription_sync.h"

#include <gtest/gtest.h>

#include "common/process_instance.h"
#include "core/global_state.h"
#include "pannel/account_effects.h"
#include "pannel_fixture.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using pannel::PlanSyncAction;
using pannel::SubscriptionUsability;
using pannel::UserSubscribe;

// planSyncActionFor compares the plan id, as text, with the last synced text. Plan 0 gives none
// whether or not something was stored, an absent or empty record gives record, and a differing
// text gives resync. So "07" counts as a change for plan 7, although both read as the same number.
TEST(SubscriptionSyncTest, thePlanIsRecordedFirstAndReplacedOnlyWhenItChanges)
{
    const struct
    {
        qint64 planId;
        std::optional<QString> lastSynced;
        PlanSyncAction action;
    } rows[] = {
        {0, std::nullopt, PlanSyncAction::none},   {0, u"7"_s, PlanSyncAction::none},
        {7, std::nullopt, PlanSyncAction::record}, {7, u""_s, PlanSyncAction::record},
        {7, u"7"_s, PlanSyncAction::none},         {8, u"7"_s, PlanSyncAction::resync},
        {7, u"07"_s, PlanSyncAction::resync},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(pannel::planSyncActionFor(row.planId, row.lastSynced), row.action)
            << row.planId << " after " << row.lastSynced.value_or(u"none"_s).toStdString();
    }
}

// A subscription that is both used up and expired reports trafficExhausted, so the order of the
// two checks decides which reason is given. Traffic is u + d against transferEnable: 5 + 5 reaches
// 10 and is exhausted, 5 + 4 = 9 is still usable, and a limit of 0 or -1 switches the check off.
TEST(SubscriptionSyncTest, trafficIsTestedBeforeTheExpiry)
{
    const qint64 now = 1'767'225'600'000;
    // The clock is in milliseconds but expiredAt is in seconds, so the rows are built around
    // 1767225600. An expiry equal to that second is still usable, while 1767225599 has expired.
    const qint64 nowSeconds = now / 1000;
    const struct
    {
        const char *name;
        UserSubscribe subscription;
        SubscriptionUsability usability;
    } rows[] = {
        {"no limit, no expiry", {.expiredAt = 0, .u = 5, .d = 5, .transferEnable = 0}, SubscriptionUsability::usable},
        {"limit reached and expired",
         {.expiredAt = nowSeconds - 1, .u = 5, .d = 5, .transferEnable = 10},
         SubscriptionUsability::trafficExhausted},
        {"one byte left", {.u = 5, .d = 4, .transferEnable = 10}, SubscriptionUsability::usable},
        {"a negative limit is none", {.u = 5, .d = 5, .transferEnable = -1}, SubscriptionUsability::usable},
        {"expired a second ago", {.expiredAt = nowSeconds - 1}, SubscriptionUsability::expired},
        {"expires now", {.expiredAt = nowSeconds}, SubscriptionUsability::usable},
        {"expires later",
         {.expiredAt = nowSeconds + 3600, .u = 1, .transferEnable = 10},
         SubscriptionUsability::usable},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(pannel::subscriptionUsability(row.subscription, now), row.usability) << row.name;
    }

    // isSubscriptionValid takes no time argument and reads the current clock, so virtual time has
    // to be installed before the calls.
    testing_support::ScopedVirtualTime time;
    EXPECT_TRUE(pannel::isSubscriptionValid({.expiredAt = time->nowMs() / 1000 + 1}));
    EXPECT_FALSE(pannel::isSubscriptionValid({.expiredAt = time->nowMs() / 1000 - 1}));
}

TEST(SubscriptionSyncTest, theProfileAddressCarriesTheTokenAsAQueryValue)
{
    EXPECT_EQ(pannel::subscriptionProfileUrl(u"https://panel.example"_s, u"abc123"_s),
              u"https://panel.example/api/v1/client/subscribe?token=abc123"_s);
    // Reserved characters must be escaped or the token would be cut or altered: a bare & would
    // start another parameter, and a + can be read as a space.
    EXPECT_EQ(pannel::subscriptionProfileUrl(u"https://panel.example"_s, u"a+b/c=&x y"_s),
              u"https://panel.example/api/v1/client/subscribe?token=a%2Bb%2Fc%3D%26x%20y"_s);
}

TEST(SubscriptionSyncTest, theControllerIsAskedOnlyForAUsableSubscriptionWithoutItsProfile)
{
    testing_support::ScopedVirtualTime time;
    core::GlobalState state;
    const common::ScopedInstance stateInstalled{state};
    // The effect increments this through a reference, so it must outlive the effects that hold it.
    int added = 0;
    pannel_testing::ScriptedAccountEffects effects;
    effects.onAddSubscriptionProfile = [&]() -> QCoro::Task<bool> {
        ++added;
        co_return true;
    };
    // Declared after effects and state, hence destroyed before them; the installation never refers
    // to a dead object.
    const pannel::AccountEffectsInstalled effectsInstalled{effects, state};
    state.setPanelBaseUrl(u"https://panel.example"_s);
    // A profile is recognised by its whole address, so both the panel and the token have to match.
    // That is why tok-1 on another panel still leads to a request.
    const QString existing = pannel::subscriptionProfileUrl(u"https://panel.example"_s, u"tok-1"_s);
    state.setConfig(state.config().copyWith(
        {.profiles = models::ImmutableList<models::Profile>{models::Profile::normal(existing)}}));

    const UserSubscribe usable{.planId = 7, .token = u"tok-1"_s};
    const struct
    {
        const char *name;
        std::optional<UserSubscribe> subscription;
        QString panel;
        int added;
    } rows[] = {
        {"no subscription", std::nullopt, u"https://panel.example"_s, 0},
        {"its profile exists", usable, u"https://panel.example"_s, 0},
        {"another token", UserSubscribe{.planId = 7, .token = u"tok-2"_s}, u"https://panel.example"_s, 1},
        {"expired", UserSubscribe{.token = u"tok-2"_s, .expiredAt = 1}, u"https://panel.example"_s, 0},
        {"traffic used up", UserSubscribe{.token = u"tok-2"_s, .u = 1, .transferEnable = 1}, u"https://panel.example"_s,
         0},
        {"no token", UserSubscribe{.planId = 7}, u"https://panel.example"_s, 0},
        {"no panel address", UserSubscribe{.token = u"tok-2"_s}, QString(), 0},
        {"another panel", usable, u"https://other.example"_s, 1},
    };
    for (const auto &row : rows) {
        // The scripted effect counts the request but adds no profile to the state, so after this
        // reset the rows do not influence one another.
        added = 0;
        state.setPanelBaseUrl(row.panel);
        const auto outcome = testing_support::runTask(pannel::ensureSubscriptionProfile(row.subscription));
        EXPECT_TRUE(outcome.done) << row.name;
        EXPECT_EQ(added, row.added) << row.name;
    }
}
