// The root's logic: the per-user services with the sign-in, the first
// connection's sync from the profile list, and the reminders after the first frame.
#include "application_state.h"

#include "common/credential_store.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "controller_fixture.h"
#include "l10n/l10n.h"
#include "providers/settings_providers.h"

using namespace controller_testing;

class ApplicationStateTest : public ControllerTest
{
protected:
    void makeRoot(std::optional<app::SubscriptionSnapshot> subscription = std::nullopt)
    {
        app::AppControllerOptions options;
        options.showReloginPrompt = [this](QString message) -> QCoro::Task<bool> {
            seen.append(u"relogin: "_s + message);
            co_return false;
        };
        makeController(std::move(options));
        app::ApplicationStateHooks hooks;
        hooks.startSupportUnread = [this] { seen.append(u"support start"_s); };
        hooks.stopSupportUnread = [this] { seen.append(u"support stop"_s); };
        hooks.startDedicatedSync = [this] { seen.append(u"dedicated start"_s); };
        hooks.stopDedicatedSync = [this] { seen.append(u"dedicated stop"_s); };
        hooks.currentSubscription = [subscription] { return subscription; };
        hooks.showLoginReminder = [this]() -> QCoro::Task<void> {
            seen.append(u"login reminder"_s);
            co_return;
        };
        hooks.syncFirstConnect = [this]() -> QCoro::Task<void> {
            seen.append(u"sync"_s);
            co_return;
        };
        root = std::make_unique<app::ApplicationState>(*controller, std::move(hooks));
    }

    void startAfterFirstFrame()
    {
        const auto started = driveTask(root->startAfterFirstFrame());
        ASSERT_TRUE(started.done);
        ASSERT_FALSE(started.error) << started.errorText().toStdString();
        ASSERT_TRUE(root->isReady());
    }

    void TearDown() override
    {
        root.reset();
        ControllerTest::TearDown();
    }

    [[nodiscard]] QStringList prompts() const { return seen.filter(u"relogin: "_s); }

    // Signing in and out writes the account keys: into the scratch area.
    testing_support::StoredState stored{harness.rootPath()};
    common::Preferences &preferences = stored.preferences();
    std::unique_ptr<app::ApplicationState> root;
    QStringList seen;
};

TEST_F(ApplicationStateTest, aSignedOutStartStopsThePerUserServicesAndRemindsToSignInOnce)
{
    makeRoot();
    EXPECT_EQ(seen, (QStringList{u"support stop"_s, u"dedicated stop"_s}));
    startAfterFirstFrame();
    EXPECT_EQ(seen.count(u"login reminder"_s), 1);
    EXPECT_TRUE(prompts().isEmpty());

    // Signing in starts both services; signing out stops them again.
    seen.clear();
    state.login(u"token"_s);
    state.logout();
    EXPECT_EQ(seen, (QStringList{u"support start"_s, u"dedicated start"_s, u"support stop"_s, u"dedicated stop"_s}));
}

TEST_F(ApplicationStateTest, aSignedInStartWithoutProfilesSyncsInsteadOfAskingToSignInAgain)
{
    // Whatever the subscription held (none when the panel was never
    // reached), the subscription and its profile are fetched; signing in
    // again would not help a panel out of reach.
    const struct
    {
        const char *name;
        std::optional<app::SubscriptionSnapshot> subscription;
    } cases[] = {
        {"no subscription", std::nullopt},
        {"a usable subscription", app::SubscriptionSnapshot{.u = 1, .transferEnable = 100}},
        {"a used-up subscription", app::SubscriptionSnapshot{.u = 100, .transferEnable = 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        state.restoreLogin(u"token"_s, true);
        root.reset();
        makeRoot(c.subscription);
        EXPECT_EQ(seen.mid(0, 2), (QStringList{u"support start"_s, u"dedicated start"_s}));
        EXPECT_EQ(seen.count(u"sync"_s), 0);
        startAfterFirstFrame();
        EXPECT_TRUE(prompts().isEmpty());
        EXPECT_EQ(seen.count(u"sync"_s), 1);
        EXPECT_EQ(seen.count(u"login reminder"_s), 0);
        TearDown();
    }
}

TEST_F(ApplicationStateTest, anEmptiedProfileListSyncsAgainAndNeverAsksToSignIn)
{
    state.restoreLogin(u"token"_s, true);
    makeRoot(app::SubscriptionSnapshot{.transferEnable = 0});
    // Before the controller start, changes are ignored.
    providers::notifier(providers::profilesProvider)->setProfile(models::Profile(u"1"_s, 3600s, {}));
    providers::notifier(providers::profilesProvider)->deleteProfileById(u"1"_s);
    EXPECT_EQ(seen.count(u"sync"_s), 0);
    startAfterFirstFrame();
    EXPECT_EQ(seen.count(u"sync"_s), 1);
    // Deleting the last profile syncs again; a profile in place syncs nothing.
    providers::notifier(providers::profilesProvider)->setProfile(models::Profile(u"2"_s, 3600s, {}));
    EXPECT_EQ(seen.count(u"sync"_s), 1);
    providers::notifier(providers::profilesProvider)->deleteProfileById(u"2"_s);
    EXPECT_EQ(seen.count(u"sync"_s), 2);
    EXPECT_TRUE(prompts().isEmpty());
    // Signed out, an empty list syncs nothing.
    state.logout();
    providers::notifier(providers::profilesProvider)->setProfile(models::Profile(u"3"_s, 3600s, {}));
    providers::notifier(providers::profilesProvider)->deleteProfileById(u"3"_s);
    EXPECT_EQ(seen.count(u"sync"_s), 2);
}
