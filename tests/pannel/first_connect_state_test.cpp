// The first-connection state as the container holds it: derived again when
// the login flag, the account's subscription or the profiles change, with
// the retries and failures of the notifier, against the loopback panel.
#include "pannel/first_connect_state.h"

#include "common/constants.h"
#include "models/profile.h"
#include "pannel/user_state.h"
#include "pannel_fixture.h"
#include "providers/container.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;
using providers::FirstConnectErrorKind;
using providers::FirstConnectStage;
using providers::FirstConnectState;
using providers::SyncPhase;

namespace {

class FirstConnectStateTest : public pannel_testing::PanelTest
{
protected:
    FirstConnectStateTest()
    {
        effects.onAddSubscriptionProfile = [this]() -> QCoro::Task<bool> {
            ++adds;
            co_return addSucceeds;
        };
        effectsInstalled.emplace(effects, state);
        seen = container->listen(pannel::firstConnectStateProvider,
                                 [this](const auto &, const FirstConnectState &next) { published.push_back(next); });
    }

    [[nodiscard]] FirstConnectState current() { return container->read(pannel::firstConnectStateProvider); }
    void signIn()
    {
        store(common::preference_keys::accessToken, u"access-1"_s);
        state.login(u"access-1"_s);
    }
    void retry() { run(providers::notifier(pannel::firstConnectStateProvider)->notifier().retry()); }
    void addProfile()
    {
        providers::notifier(providers::profilesProvider)
            ->setProfile(models::Profile(u"p1"_s, std::chrono::microseconds(0), {}));
    }

    providers::ScopedContainer container;
    providers::Subscription seen;
    std::vector<FirstConnectState> published;
    int adds = 0;
    pannel_testing::ScriptedAccountEffects effects;
    std::optional<pannel::AccountEffectsInstalled> effectsInstalled;
    bool addSucceeds = false;
};

TEST_F(FirstConnectStateTest, followsSignInSubscriptionAndProfilesWithTheFailuresInBetween)
{
    EXPECT_EQ(current().stage, FirstConnectStage::unauthenticated);

    signIn();
    EXPECT_EQ(current(), (FirstConnectState{FirstConnectStage::syncing, SyncPhase::subscription,
                                            FirstConnectErrorKind::none, false, 0}));

    // The panel is down: the retry fails and offers itself again.
    panel.failWithHtml("GET", "/api/v1/user/getSubscribe", 502);
    retry();
    EXPECT_EQ(current(), (FirstConnectState{FirstConnectStage::syncing, SyncPhase::subscription,
                                            FirstConnectErrorKind::networkTransient, true, 1}));

    // The panel answers: the subscription is loaded and the same sync goes on
    // to add its profile, which fails here and offers a retry.
    panel.serveFixture("GET", "/api/v1/user/getSubscribe", u"subscribe.json"_s);
    retry();
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(current().stage, FirstConnectStage::syncing);
    EXPECT_EQ(current().syncPhase, SyncPhase::profile);
    EXPECT_EQ(current().errorKind, FirstConnectErrorKind::networkTransient);
    EXPECT_TRUE(current().retryable);

    // A failure the download reports counts too; the retry adds again.
    const int attempts = current().attempts;
    pannel::reportFirstConnectProfileFailure();
    EXPECT_EQ(current().attempts, attempts + 1);
    retry();
    EXPECT_EQ(adds, 2);

    // Any profile makes it ready and clears the failures.
    addProfile();
    EXPECT_EQ(current(),
              (FirstConnectState{FirstConnectStage::ready, std::nullopt, FirstConnectErrorKind::none, false, 0}));
    EXPECT_EQ(published.back(), current());

    state.logout();
    EXPECT_EQ(current().stage, FirstConnectStage::unauthenticated);
    EXPECT_EQ(published.back().stage, FirstConnectStage::unauthenticated);
}

TEST_F(FirstConnectStateTest, aRefusedAuthorisationIsStillNamedAfterTheSignOut)
{
    signIn();
    panel.rejectSignIn("GET", "/api/v1/user/getSubscribe");
    retry();
    // The 401 signed the user out; the state says why.
    EXPECT_EQ(signOuts, 1);
    EXPECT_EQ(current(), (FirstConnectState{FirstConnectStage::unauthenticated, std::nullopt,
                                            FirstConnectErrorKind::authInvalid, false, 0}));
}

} // namespace
