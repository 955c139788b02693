#pragma once

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "controller.h"
#include "providers/providers.h"
#include "subscription_reminder.h"

namespace pannel {
struct UserSubscribe;
}

namespace app {

// The subscription fields the controller and the reminder read.
[[nodiscard]] SubscriptionSnapshot subscriptionSnapshot(const pannel::UserSubscribe &subscription);

// What the root reaches outside the state. Every member is optional:
// without it that reaction does nothing.
struct ApplicationStateHooks
{
    // The per-user services started at sign-in and stopped at sign-out.
    std::function<void()> startSupportUnread;
    std::function<void()> stopSupportUnread;
    std::function<void()> startDedicatedSync;
    std::function<void()> stopDedicatedSync;
    // Hands the machines still being provisioned to the sync watcher.
    std::function<QCoro::Task<void>()> resumeDedicatedWatch;
    // Tells the usage statistics the sign-in flag.
    std::function<void(bool)> statisticsLoggedIn;
    // Starts the account client's panel discovery.
    std::function<QCoro::Task<void>()> initializeAccountClient;
    // Loads the subscription cached at the last run.
    std::function<QCoro::Task<void>()> loadSubscription;
    // The account subscription held now.
    std::function<std::optional<SubscriptionSnapshot>()> currentSubscription;
    // Calls back with the subscription at every change of the account's
    // subscription state; gives what keeps the listener.
    std::function<providers::Subscription(std::function<void(std::optional<SubscriptionSnapshot>)>)> listenSubscription;
    // The dialogs of the root, each completing when closed.
    std::function<QCoro::Task<void>(SubscriptionReminderTexts)> showSubscriptionReminder;
    std::function<QCoro::Task<void>()> showLoginReminder;
    // Runs the first connection's sync (the subscription, then its
    // profile); ends within a bounded time, its failure in the state.
    std::function<QCoro::Task<void>()> syncFirstConnect;
    // True while the first connection syncs (no periodic profile update then).
    std::function<bool()> isFirstConnectSyncing;
    // The current time in milliseconds since the epoch.
    std::function<qint64()> nowMs;
};

// The root's logic for the life of the user interface: the services that
// run while an account is signed in, the first connection's sync when a
// signed-in profile list is empty, the subscription reminder, the sign-in reminder, the periodic
// profile update and the controller's start after the first frame.
class ApplicationState
{
public:
    ApplicationState(AppController &controller, ApplicationStateHooks hooks,
                     providers::ProviderContainer &container = providers::container());
    ~ApplicationState();
    ApplicationState(const ApplicationState &) = delete;
    ApplicationState &operator=(const ApplicationState &) = delete;

    // The controller start after the first frame: init, the deep links,
    // then ready: the profile list and a held subscription are considered
    // and the sign-in reminder shows when signed out (once per run).
    QCoro::Task<void> startAfterFirstFrame();

    [[nodiscard]] bool isReady() const { return _ready; }
    [[nodiscard]] const SubscriptionReminder &reminder() const { return _reminder; }

private:
    void _handleLogin(bool signedIn);
    void _handleProfileState(const models::ImmutableList<models::Profile> &profiles);
    QCoro::Task<void> _showLoginPromptIfNeeded();

    AppController &_controller;
    ApplicationStateHooks _hooks;
    providers::ProviderContainer &_container;
    SubscriptionReminder _reminder;
    bool _ready = false;
    bool _loginPromptShown = false;
    providers::Subscription _loginListener;
    providers::Subscription _profilesListener;
    providers::Subscription _subscriptionListener;
};

} // namespace app
