// The sync watcher against scripted machine lists on virtual time: goals
// reached, vanished and timed out, new machines matched to expectations,
// the subscription refresh with its retries and delayed notices, polling,
// and the application's subscription refresher.
#include "dedicated_fixture.h"
#include "pannel/subscription_sync.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace pannel::dedicated;
using dedicated_testing::machineJson;
using Outcome = DedicatedSyncOutcome;

namespace {

// The constructor starts the watcher, so the first list a test fetches is already open to
// adoption. Tests then alternate list() with a step of virtual time, and read the outcome from the
// watcher's state, the notices, the refresher's call count and the balance reloads.
class SyncWatcherTest : public dedicated_testing::DedicatedTest
{
protected:
    SyncWatcherTest() { watcher()->start(); }

    // The panel lists exactly these machines and the notifier fetches them.
    void list(const QList<QByteArray> &machines)
    {
        QByteArray json = "[";
        for (const QByteArray &machine : machines) {
            // The opening bracket makes the size 1, so the comma is left out only before the first
            // machine: two machines give "[a,b]" and none gives "[]".
            json += (json.size() > 1 ? "," : "") + machine;
        }
        panel.setDedicatedMachines(json + "]");
        // The panel's answer has to be in place before this fetch, and settle() comes last so that
        // work set off by the new list is done before the caller checks.
        run(notifier()->refreshMachines(true));
        settle();
    }

    // True for an id with any kind of goal, so a machine that has failed and now waits for its
    // reclaim still counts as watched.
    [[nodiscard]] bool watched(qint64 id)
    {
        for (const auto &[key, goal] : watcher()->state().goals) {
            if (key == id) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(SyncWatcherTest, provisioningBecomesActiveThenReadyAfterTheRefresh)
{
    list({machineJson(1, "provisioning")});
    EXPECT_TRUE(watched(1)) << "adopted from the list";
    list({machineJson(1, "active")});
    EXPECT_FALSE(watched(1));
    EXPECT_EQ(refresher->calls, 1);
    EXPECT_EQ(notices, (QList<Notice>{{Outcome::ready, u"Japan"_s}}));
}

TEST_F(SyncWatcherTest, aMachineThatVanishesOrFailsIsReported)
{
    list({machineJson(1, "provisioning"), machineJson(2, "provisioning")});
    // Machine 1 is missing from this list and machine 2 is marked failed. Both count as failures
    // with a balance reload each, but only machine 2 stays watched, because it is still listed and
    // can be reclaimed later.
    list({machineJson(2, "failed")});
    EXPECT_EQ(notices, (QList<Notice>{{Outcome::failed, u"Japan"_s}, {Outcome::failed, u"Japan"_s}}));
    EXPECT_EQ(balanceReloads, 2);
    EXPECT_FALSE(watched(1));
    // An assertion that ends the test here, because first() below needs a goal in the list.
    ASSERT_TRUE(watched(2));
    EXPECT_EQ(watcher()->state().goals.first().second, DedicatedSyncGoal::awaitReclaim());
    EXPECT_EQ(watcher()->pollInterval(), common::Duration(60s)) << "only failed machines wait";

    list({});
    EXPECT_FALSE(watched(2));
    EXPECT_EQ(balanceReloads, 3);
    EXPECT_EQ(notices.size(), 2) << "the reclaim shows nothing";
    EXPECT_EQ(watcher()->pollInterval(), std::nullopt);
}

TEST_F(SyncWatcherTest, refundedMachineIsGoneOnlyOnANewerList)
{
    list({machineJson(1, "active")});
    watcher()->watch(1, DedicatedSyncGoal::gone());
    EXPECT_TRUE(watched(1));
    // Only the panel's answer changes here and nothing fetches it, so the goal has to stay open
    // until list() brings the newer answer.
    panel.setDedicatedMachines("[]");
    EXPECT_TRUE(watched(1)) << "the list held before the refund still has it";
    list({});
    EXPECT_FALSE(watched(1));
    EXPECT_EQ(notices, (QList<Notice>{{Outcome::removed, u"Japan"_s}}));

    list({machineJson(2, "active")});
    watcher()->watch(2, DedicatedSyncGoal::gone());
    // The panel goes on listing machine 2, so the goal can't be reached and 300 s use up its time.
    // The one notice is still that of machine 1.
    advance(300s);
    EXPECT_FALSE(watched(2)) << "no newer list: the watch ends silently";
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(SyncWatcherTest, ipChangedWithAndWithoutAPreviousTime)
{
    list({machineJson(1, "active"), machineJson(2, "active", R"("ip_changed_at":1000)")});
    // Without a previous time, the first reported time is enough: 500 reaches this goal. Machine 2
    // starts from 1000, so 1000 leaves it open and 2000 reaches it.
    watcher()->watch(1, DedicatedSyncGoal::ipChanged(std::nullopt));
    watcher()->watch(2, DedicatedSyncGoal::ipChanged(1000));
    EXPECT_TRUE(watched(1));
    EXPECT_TRUE(watched(2)) << "an unchanged time does not reach the goal";

    list({machineJson(1, "active", R"("ip_changed_at":500)"), machineJson(2, "active", R"("ip_changed_at":1000)")});
    EXPECT_FALSE(watched(1));
    EXPECT_TRUE(watched(2));
    list({machineJson(1, "active", R"("ip_changed_at":500)"), machineJson(2, "active", R"("ip_changed_at":2000)")});
    EXPECT_FALSE(watched(2));
    EXPECT_EQ(notices, (QList<Notice>{{Outcome::ipUpdated, u"Japan"_s}, {Outcome::ipUpdated, u"Japan"_s}}));
}

TEST_F(SyncWatcherTest, aLargerBudgetMovesTheDeadline)
{
    time->advance(12h);
    list({machineJson(1, "active")});
    watcher()->watch(1, DedicatedSyncGoal::becomeActive());
    EXPECT_FALSE(watched(1)) << "already active: achieved at once";

    list({machineJson(2, "provisioning", R"("provisioning_budget_minutes":30)")});
    // The deadline is the budget of 30 minutes plus 10 minutes of slack: at 39:59 the machine is
    // still watched, at 40:00 it is not.
    advance(39min + 59s);
    EXPECT_TRUE(watched(2));
    advance(1s);
    EXPECT_FALSE(watched(2)) << "12:40";

    watcher()->reset();
    list({machineJson(3, "provisioning", R"("provisioning_budget_minutes":30)")});
    // The deadline counts from the start of the watch, not from the list that brings the larger
    // budget. At minute 20 the budget grows to 45, which with the slack ends the watch at minute
    // 55: 20 + 20 + 14:59 is still inside, one second more is not.
    advance(20min);
    list({machineJson(3, "provisioning", R"("provisioning_budget_minutes":45)")});
    advance(20min);
    EXPECT_TRUE(watched(3)) << "12:40 is no longer the end";
    advance(14min + 59s);
    EXPECT_TRUE(watched(3));
    advance(1s);
    EXPECT_FALSE(watched(3)) << "12:55";
    list({machineJson(3, "provisioning", R"("provisioning_budget_minutes":45)")});
    EXPECT_FALSE(watched(3)) << "a timed-out machine is not adopted again";
}

TEST_F(SyncWatcherTest, aBudgetBeyondReasonKeepsTheDefaultDeadline)
{
    time->advance(12h);
    // This is the largest signed 64-bit number, sent as a string. Turning that many minutes into a
    // smaller unit would overflow, so the watcher must fall back to its default instead of
    // computing with it.
    list({machineJson(1, "provisioning", R"("provisioning_budget_minutes":"9223372036854775807")")});
    watcher()->watch(1, DedicatedSyncGoal::becomeActive());
    advance(39min + 59s);
    EXPECT_TRUE(watched(1));
    advance(1s);
    EXPECT_FALSE(watched(1)) << "30 minutes and the slack";
}

TEST_F(SyncWatcherTest, oneNewMachineMeetsOneExpectation)
{
    list({machineJson(1, "active"), machineJson(2, "active"), machineJson(3, "provisioning")});
    // list() has already adopted machine 3. The reset drops that goal, so the next call has to
    // find the machine through the expectation.
    watcher()->reset();
    watcher()->start();
    // The ids are the machines known beforehand, which leaves 3 as the new one. It is in the list
    // already held, so the expectation is met at once and the waiting count stays 0.
    watcher()->watchForNewMachine({1, 2});
    EXPECT_TRUE(watched(3));
    EXPECT_EQ(watcher()->state().awaitingNewMachines, 0);
    watcher()->watchForNewMachine({1, 2});
    EXPECT_EQ(watcher()->state().awaitingNewMachines, 1) << "3 is claimed";
    // An open expectation polls at the fast 20 s although no machine may have a goal yet.
    EXPECT_EQ(watcher()->pollInterval(), common::Duration(20s));
    advance(40min);
    EXPECT_EQ(watcher()->state().awaitingNewMachines, 0) << "expired silently";
}

TEST_F(SyncWatcherTest, failingRefreshesAreRetriedThenRecordedAndFlushedAfterASuccess)
{
    // One answer for the first attempt and one for each of the three retries. Once these are used
    // up, a refresh succeeds, which the last part of the test relies on.
    refresher->answers = {false, false, false, false};
    list({machineJson(1, "provisioning")});
    list({machineJson(1, "active")});
    EXPECT_EQ(refresher->calls, 1);
    const struct
    {
        // The wait counts from the previous attempt, and calls is the total once that retry has
        // run.
        std::chrono::seconds wait;
        int calls;
    } retries[] = {{30s, 2}, {60s, 3}, {120s, 4}};
    for (const auto &retry : retries) {
        // Stopping one second short shows that no retry comes early: the first leaves the count at
        // 1 after 29 s and makes it 2 after 30 s.
        advance(retry.wait - 1s);
        EXPECT_EQ(refresher->calls, retry.calls - 1);
        advance(1s);
        EXPECT_EQ(refresher->calls, retry.calls);
    }
    // The failure is told once, after the last retry. The result that was due, ready for Japan, is
    // kept in syncFailures.
    EXPECT_EQ(notices, (QList<Notice>{{Outcome::subscriptionFailed, u"Japan"_s}}));
    ASSERT_EQ(watcher()->state().syncFailures.size(), 1);
    EXPECT_EQ(watcher()->state().syncFailures.first().second, (DedicatedSyncFailure{Outcome::ready, u"Japan"_s}));
    advance(10min);
    EXPECT_EQ(refresher->calls, 4);

    // Another region gives the second machine its own name, so the order of the two notices can be
    // told apart. Machine 1 stays listed so that it doesn't vanish.
    list({machineJson(1, "active"), machineJson(2, "provisioning", R"("region_country":"SG")")});
    list({machineJson(1, "active"), machineJson(2, "active", R"("region_country":"SG")")});
    EXPECT_EQ(notices.mid(1), (QList<Notice>{{Outcome::ready, u"Singapore"_s}, {Outcome::ready, u"Japan"_s}}))
        << "the new result first, then the delayed one";
    EXPECT_TRUE(watcher()->state().syncFailures.isEmpty());
}

TEST_F(SyncWatcherTest, retryFailedSyncFlushesOrTellsTheFailure)
{
    // Four failures go to the automatic attempts and the fifth to the first manual retry, so the
    // second manual retry succeeds.
    refresher->answers = {false, false, false, false, false};
    list({machineJson(1, "provisioning")});
    list({machineJson(1, "active")});
    // The three waits of 30, 60 and 120 s add up to 210 s.
    advanceInSteps(210s, 10s);
    ASSERT_EQ(watcher()->state().syncFailures.size(), 1);
    run(watcher()->retryFailedSync());
    EXPECT_EQ(notices.last(), (Notice{Outcome::subscriptionFailed, QString()}));
    run(watcher()->retryFailedSync());
    EXPECT_EQ(notices.last(), (Notice{Outcome::ready, u"Japan"_s}));
    EXPECT_TRUE(watcher()->state().syncFailures.isEmpty());
}

TEST_F(SyncWatcherTest, resetDuringARetryWaitShowsNothing)
{
    refresher->answers = {false};
    list({machineJson(1, "provisioning")});
    list({machineJson(1, "active")});
    EXPECT_EQ(refresher->calls, 1);
    // The first retry is due 30 s after the failure, so the reset falls within that wait and must
    // cancel both the retry and the ready notice.
    watcher()->reset();
    advance(10min);
    EXPECT_EQ(refresher->calls, 1);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(SyncWatcherTest, pollsWhileItWaitsAndNotAfterStop)
{
    list({machineJson(1, "provisioning")});
    EXPECT_EQ(notifier()->currentInterval(), common::Duration(20s));
    // Drops the fetches made by list(), so that only the three polls are counted.
    panel.server().clearRequests();
    advance(20s);
    advance(20s);
    advance(20s);
    EXPECT_EQ(requestsOf("/fetch"), 3);

    watcher()->stop();
    EXPECT_EQ(watcher()->pollInterval(), std::nullopt);
    EXPECT_FALSE(notifier()->isPolling());
    EXPECT_TRUE(watched(1)) << "stop keeps the entries";
    list({machineJson(1, "provisioning"), machineJson(4, "provisioning")});
    EXPECT_FALSE(watched(4)) << "no adoption while stopped";
}

class SubscriptionRefresherTest : public dedicated_testing::DedicatedTest
{
protected:
    // The profile link is static and outlives the test. Its callbacks refer to the test's local
    // variables, so it must be cleared before another test can refresh.
    ~SubscriptionRefresherTest() override { AppSubscriptionRefresher::setProfileLink(std::nullopt); }
};

TEST_F(SubscriptionRefresherTest, updatesTheMatchingProfileOrAddsTheAddress)
{
    QStringList actions;
    AppSubscriptionRefresher::setProfileLink(SubscriptionProfileLink{
        .updateProfile = [&](models::Profile profile) -> QCoro::Task<void> {
            actions.append(u"update "_s + profile.url());
            co_return;
        },
        .addSubscriptionProfile = [&](QString url) -> QCoro::Task<bool> {
            actions.append(u"add "_s + url);
            co_return true;
        },
    });
    using Result = pannel::UserSubscribeNotifier::Result;
    const QString panelAddress = u"https://panel.example"_s;
    const struct
    {
        const char *name;
        Result result;
        QString panel;
        // An empty token means there is no profile yet, and an empty action means that neither
        // callback may run.
        QString existingToken;
        bool refreshed;
        QString action;
    } cases[] = {
        {"not ok", common::FetchResultTransient{}, panelAddress, QString(), false, QString()},
        {"empty token", common::FetchResultOk<pannel::UserSubscribe>{{.token = QString()}}, panelAddress, QString(),
         false, QString()},
        {"no panel address", common::FetchResultOk<pannel::UserSubscribe>{{.token = u"t1"_s}}, QString(), QString(),
         false, QString()},
        {"matching address", common::FetchResultOk<pannel::UserSubscribe>{{.token = u"t1"_s}}, panelAddress, u"t1"_s,
         true, u"update https://panel.example/api/v1/client/subscribe?token=t1"_s},
        {"new address", common::FetchResultOk<pannel::UserSubscribe>{{.token = u"t2"_s}}, panelAddress, u"t1"_s, true,
         u"add https://panel.example/api/v1/client/subscribe?token=t2"_s},
        {"token with & and +", common::FetchResultOk<pannel::UserSubscribe>{{.token = u"a&b+c"_s}}, panelAddress,
         u"a&b+c"_s, true, u"update https://panel.example/api/v1/client/subscribe?token=a%26b%2Bc"_s},
        {"token with #", common::FetchResultOk<pannel::UserSubscribe>{{.token = u"x#y"_s}}, panelAddress, QString(),
         true, u"add https://panel.example/api/v1/client/subscribe?token=x%23y"_s},
    };
    for (const auto &c : cases) {
        actions.clear();
        QList<models::Profile> profiles;
        if (!c.existingToken.isEmpty()) {
            // The address is built with the same function for the stored profile, so a token such
            // as "a&b+c" has to match in its escaped form, a%26b%2Bc.
            profiles.append(models::Profile::normal(pannel::subscriptionProfileUrl(panelAddress, c.existingToken)));
        }
        // The callbacks hold references to this round's case and profiles, so the refresher lives
        // for one round only.
        AppSubscriptionRefresher refresher({
            .fetchSubscription = [&]() -> QCoro::Task<Result> { co_return c.result; },
            .panelAddress = [&] { return c.panel; },
            .profiles = [&] { return profiles; },
        });
        EXPECT_EQ(run(refresher.refresh()).value, c.refreshed) << c.name;
        EXPECT_EQ(actions, c.action.isEmpty() ? QStringList() : QStringList{c.action}) << c.name;
    }
    // The raw token must not appear in the logs.
    EXPECT_FALSE(logs.contains(u"a&b+c"_s));

    // With no link installed, even a good token and address give false, since there is nobody to
    // update or add a profile.
    AppSubscriptionRefresher::setProfileLink(std::nullopt);
    AppSubscriptionRefresher withoutController({
        .fetchSubscription = []() -> QCoro::Task<Result> {
            co_return common::FetchResultOk<pannel::UserSubscribe>{{.token = u"t"_s}};
        },
        .panelAddress = [&] { return panelAddress; },
        .profiles = [] { return QList<models::Profile>(); },
    });
    EXPECT_EQ(run(withoutController.refresh()).value, false);
}

} // namespace
