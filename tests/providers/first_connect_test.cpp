// The first-connection stages after sign-in and their retries.
#include <gtest/gtest.h>

#include "common/future_ext.h"
#include "log_capture.h"
#include "providers/first_connect_notifier.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using providers::FirstConnectErrorKind;
using providers::FirstConnectInputs;
using providers::FirstConnectNotifier;
using providers::FirstConnectStage;
using providers::FirstConnectState;
using providers::SyncPhase;
using testing_support::watch;
using Kind = FirstConnectErrorKind;

namespace {

// The fields are the login, the subscription and whether a profile exists. The middle one has
// three cases: nothing known yet, usable, or present but not usable.
constexpr FirstConnectInputs signedOut{false, std::nullopt, false};
constexpr FirstConnectInputs noSubscription{true, std::nullopt, false};
constexpr FirstConnectInputs usable{true, true, false};
constexpr FirstConnectInputs unusable{true, false, false};
constexpr FirstConnectInputs withProfile{true, true, true};

// The two jobs of the notifier are replaced by coroutines that count their start and then wait for
// a completer, so a test decides when and how a job ends and can look at the state in between.
class FirstConnectTest : public ::testing::Test
{
protected:
    // Built on first use, and again after a test has reset the pointer. The links read the
    // fixture's members at call time, so later changes to inputs reach a notifier that already
    // exists.
    FirstConnectNotifier &notifier()
    {
        if (!_notifier) {
            _notifier = std::make_unique<FirstConnectNotifier>(providers::FirstConnectLinks{
                .inputs = [this] { return inputs; },
                .autoAddProfileFromURL = [this]() -> QCoro::Task<bool> {
                    // Counted before the wait, so the tests can tell that a job has started while
                    // its answer is still open.
                    ++adds;
                    auto answer = addAnswer.future();
                    co_return co_await answer;
                },
                .fetchSubscription = [this]() -> QCoro::Task<Kind> {
                    ++fetches;
                    auto answer = fetchAnswer.future();
                    co_return co_await answer;
                },
            });
        }
        return *_notifier;
    }
    // Sets the inputs and derives the state again, as the provider does.
    const FirstConnectState &with(FirstConnectInputs next)
    {
        // The inputs must be replaced before the refresh, because the notifier reads them back
        // through its link.
        inputs = next;
        notifier().refresh();
        return notifier().state();
    }

    testing_support::LogCapture logs;
    FirstConnectInputs inputs = signedOut;
    int adds = 0;
    int fetches = 0;
    common::Completer<bool> addAnswer;
    common::Completer<Kind> fetchAnswer;
    // Declared last and therefore destroyed first, while the inputs and completers its links refer
    // to still exist.
    std::unique_ptr<FirstConnectNotifier> _notifier;
};

TEST_F(FirstConnectTest, stageFollowsTheLoginTheSubscriptionAndTheProfiles)
{
    // The expected state lists stage, phase, error kind, whether a retry is offered, and the
    // failed attempts. All rows go through one notifier, so a leftover from an earlier row would
    // show in a later one.
    const struct
    {
        const char *name;
        FirstConnectInputs inputs;
        FirstConnectState expected;
    } rows[] = {
        {"signed out", signedOut, {FirstConnectStage::unauthenticated, std::nullopt, Kind::none, false, 0}},
        {"no subscription yet",
         noSubscription,
         {FirstConnectStage::syncing, SyncPhase::subscription, Kind::none, false, 0}},
        {"usable, no profile", usable, {FirstConnectStage::syncing, SyncPhase::profile, Kind::none, false, 0}},
        {"expired or used up",
         unusable,
         {FirstConnectStage::syncing, SyncPhase::profile, Kind::subscriptionInvalid, false, 0}},
        {"a profile", withProfile, {FirstConnectStage::ready, std::nullopt, Kind::none, false, 0}},
        // Any profile counts, even with a subscription that cannot be used.
        {"a profile by hand", {true, false, true}, {FirstConnectStage::ready, std::nullopt, Kind::none, false, 0}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(with(row.inputs), row.expected) << row.name;
    }
}

TEST_F(FirstConnectTest, aRetryOfAnUnusableSubscriptionOnlyDerivesAgain)
{
    with(unusable);
    auto retry = watch(notifier().retry());
    ASSERT_TRUE(retry.done());
    // Neither job can repair an expired or used-up subscription, so the retry ends at once without
    // starting one and no attempt is counted.
    EXPECT_EQ(adds, 0);
    EXPECT_EQ(fetches, 0);
    EXPECT_EQ(notifier().state(),
              (FirstConnectState{FirstConnectStage::syncing, SyncPhase::profile, Kind::subscriptionInvalid, false, 0}));
}

TEST_F(FirstConnectTest, aRefusedAuthorisationIsRetryableAndNamedAfterSignOut)
{
    with(noSubscription);
    auto retry = watch(notifier().retry());
    // A second retry joins the first.
    auto joined = watch(notifier().retry());
    // Two retries were asked for but one fetch runs; its answer finishes both.
    EXPECT_EQ(fetches, 1);
    fetchAnswer.complete(Kind::authInvalid);
    ASSERT_TRUE(retry.done() && joined.done());
    // The joined retries count as one failed attempt, not two.
    EXPECT_EQ(notifier().state(),
              (FirstConnectState{FirstConnectStage::syncing, SyncPhase::subscription, Kind::authInvalid, true, 1}));
    // Signing out drops the phase, the retry offer and the count, but keeps the error kind so the
    // signed-out state can still say why.
    EXPECT_EQ(with(signedOut),
              (FirstConnectState{FirstConnectStage::unauthenticated, std::nullopt, Kind::authInvalid, false, 0}));
}

TEST_F(FirstConnectTest, aRetryShowsProgressThenCountsEachFailedAddOnce)
{
    with(usable);
    // A failure can be reported without a retry running; it counts as the first attempt.
    notifier().reportProfileFetchFailure();
    EXPECT_EQ(notifier().state(),
              (FirstConnectState{FirstConnectStage::syncing, SyncPhase::profile, Kind::networkTransient, true, 1}));

    std::vector<FirstConnectState> published;
    // Attached after the first failure, so the list holds only what the retry publishes.
    notifier().listenable().addListener([&](const FirstConnectState &state) { published.push_back(state); });
    auto retry = watch(notifier().retry());
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE(published.empty());
    // While the retry runs, the error and the retry offer are gone, but the count stays at 1.
    EXPECT_EQ(published.back(),
              (FirstConnectState{FirstConnectStage::syncing, SyncPhase::profile, Kind::none, false, 1}));
    // The add fails and reports its download failure itself.
    notifier().reportProfileFetchFailure();
    addAnswer.complete(false);
    ASSERT_TRUE(retry.done());
    EXPECT_EQ(adds, 1);
    // The reported failure and the false answer describe the same add, so the count goes from 1 to
    // 2 and not to 3.
    EXPECT_EQ(notifier().state(),
              (FirstConnectState{FirstConnectStage::syncing, SyncPhase::profile, Kind::networkTransient, true, 2}));

    // Adding any profile clears the stored failure for good.
    with(withProfile);
    EXPECT_EQ(with(usable), (FirstConnectState{FirstConnectStage::syncing, SyncPhase::profile, Kind::none, false, 0}));
}

TEST_F(FirstConnectTest, retriesOutsideTheSyncDoNothingAndAThrowingJobEndsInTheState)
{
    with(withProfile);
    EXPECT_TRUE(watch(notifier().retry()).done());
    with(signedOut);
    EXPECT_TRUE(watch(notifier().retry()).done());
    // Both counters only grow, so a zero sum shows that neither job was started in the ready or
    // the signed-out stage.
    EXPECT_EQ(fetches + adds, 0);

    with(noSubscription);
    auto retry = watch(notifier().retry());
    fetchAnswer.completeError(std::make_exception_ptr(std::runtime_error("socket closed")));
    ASSERT_TRUE(retry.done());
    // The exception does not travel out through the retry's task; the caller finds it as a
    // transient network failure in the state.
    EXPECT_FALSE(retry.outcome().error);
    EXPECT_EQ(notifier().state().errorKind, Kind::networkTransient);
    EXPECT_EQ(notifier().state().attempts, 1);
}

TEST_F(FirstConnectTest, aSyncWithoutAnAnswerEndsInBoundedTimeWithARetryableFailure)
{
    // Set up before any retry starts, so the step limit runs on virtual time and the test need not
    // really wait.
    testing_support::ScopedVirtualTime time;
    const struct
    {
        const char *name;
        FirstConnectInputs inputs;
        SyncPhase phase;
    } rows[] = {
        {"the subscription's fetch", noSubscription, SyncPhase::subscription},
        {"the profile's add", usable, SyncPhase::profile},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh notifier starts the row with no attempts. It goes before the completers are
        // replaced, since its retries were waiting on answers that never came.
        _notifier.reset();
        fetchAnswer = {};
        addAnswer = {};
        with(row.inputs);
        auto sync = watch(notifier().retry());
        // One second short of the limit the sync must still be open; the second advance reaches
        // the limit exactly and ends it.
        time->advance(providers::firstConnectStepLimit - std::chrono::seconds(1));
        EXPECT_FALSE(sync.done());
        EXPECT_EQ(notifier().state(), (FirstConnectState{FirstConnectStage::syncing, row.phase, Kind::none, false, 0}));
        time->advance(std::chrono::seconds(1));
        ASSERT_TRUE(sync.done());
        EXPECT_EQ(notifier().state(),
                  (FirstConnectState{FirstConnectStage::syncing, row.phase, Kind::networkTransient, true, 1}));
        // The retry the failure offers starts afresh.
        auto again = watch(notifier().retry());
        EXPECT_FALSE(again.done());
        EXPECT_EQ(notifier().state().errorKind, Kind::none);
        // The second retry gets the full limit again, counted from its own start.
        time->advance(providers::firstConnectStepLimit);
        ASSERT_TRUE(again.done());
        // Two timeouts in a row add up: the second failure counts on from the first.
        EXPECT_EQ(notifier().state().attempts, 2);
    }
}

TEST_F(FirstConnectTest, aFetchedSubscriptionGoesOnToItsProfileInTheSameSync)
{
    with(noSubscription);
    auto sync = watch(notifier().retry());
    ASSERT_EQ(fetches, 1);
    // The fetch stores the subscription, which the inputs then show.
    inputs = usable;
    fetchAnswer.complete(Kind::none);
    // The fetch has succeeded but the sync stays open, because the profile's add has started in
    // its place.
    EXPECT_FALSE(sync.done());
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(notifier().state(),
              (FirstConnectState{FirstConnectStage::syncing, SyncPhase::profile, Kind::none, false, 0}));
    // As with the fetch, the inputs change before the answer, so the state derived at the end
    // already finds the profile.
    inputs = withProfile;
    addAnswer.complete(true);
    ASSERT_TRUE(sync.done());
    EXPECT_EQ(notifier().state().stage, FirstConnectStage::ready);
}

} // namespace
