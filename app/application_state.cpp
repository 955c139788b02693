/*
 * Links sign-in, profile and subscription changes to the hooks the root supplies. The constructor
 * starts the periodic profile update and the account client, then registers listeners that last as
 * long as the object. Sign-in changes are acted on from construction, while profile changes wait
 * until startAfterFirstFrame has run the controller's init and set _ready. Tasks started through
 * startHook are detached, so the listeners do not wait for them to end.
 */
#include "application_state.h"

#include <exception>

#include <QtCore/QDateTime>

#include "common/common_print.h"
#include "common/future_ext.h"
#include "core/global_state.h"
#include "pannel/user_model.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// Runs a hook's task without waiting; a failure is logged.
void startHook(const QString &name, const std::function<QCoro::Task<void>()> &hook)
{
    if (!hook) {
        return;
    }
    // Name and hook are parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while the lambda object is a temporary gone at the end of this statement.
    common::detach([](QString hookName, std::function<QCoro::Task<void>()> run) -> QCoro::Task<void> {
        try {
            auto task = run();
            co_await std::move(task);
        } catch (const std::exception &error) {
            common::commonPrint().log(hookName + u" failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
        }
    }(name, hook));
}

} // namespace

SubscriptionSnapshot subscriptionSnapshot(const pannel::UserSubscribe &subscription)
{
    return SubscriptionSnapshot{.planId = subscription.planId,
                                .token = subscription.token,
                                .expiredAt = subscription.expiredAt,
                                .u = subscription.u,
                                .d = subscription.d,
                                .transferEnable = subscription.transferEnable,
                                .planName = subscription.plan.name};
}

// _reminder is declared after _hooks, so it is built from the member; by then the hooks parameter
// has been moved from. Without a nowMs hook the reminder uses the system clock.
ApplicationState::ApplicationState(AppController &controller, ApplicationStateHooks hooks,
                                   providers::ProviderContainer &container)
    : _controller(controller),
      _hooks(std::move(hooks)),
      _container(container),
      _reminder(SubscriptionReminder::Hooks{
          .isLoggedIn = [] { return core::globalState().isLoggedIn(); },
          .nowMs = _hooks.nowMs ? _hooks.nowMs : [] { return QDateTime::currentMSecsSinceEpoch(); },
          .show = _hooks.showSubscriptionReminder,
      })
{
    _controller.startProfileAutoUpdate(_hooks.isFirstConnectSyncing);
    startHook(u"account client"_s, _hooks.initializeAccountClient);
    if (_hooks.loadSubscription) {
        common::detach([](ApplicationState *self) -> QCoro::Task<void> {
            try {
                auto load = self->_hooks.loadSubscription();
                co_await std::move(load);
            } catch (const std::exception &) {
                // A cache that does not read counts as none.
            }
            // Reached after a failed load too, so the reminder gets whatever subscription is held
            // by then, possibly none.
            if (self->_hooks.currentSubscription) {
                self->_reminder.schedule(self->_hooks.currentSubscription());
            }
        }(this));
    }
    if (_hooks.listenSubscription) {
        _subscriptionListener = _hooks.listenSubscription(
            [this](const std::optional<SubscriptionSnapshot> &subscription) { _reminder.schedule(subscription); });
    }
    _profilesListener = _container.listen(providers::profilesProvider,
                                          [this](const std::optional<models::ImmutableList<models::Profile>> &,
                                                 const models::ImmutableList<models::Profile> &profiles) {
        _handleProfileState(profiles);
    });
    // Fires during construction: a run that begins signed in starts its services here, and one
    // that begins signed out calls the stop hooks with nothing started.
    _loginListener = _container.listen(
        providers::loginStateProvider, [this](const std::optional<bool> &, bool signedIn) { _handleLogin(signedIn); },
        providers::ListenOptions{.fireImmediately = true});
}

// The listeners are declared after _reminder and so destroyed before it, as their callbacks use
// it.
ApplicationState::~ApplicationState()
{
    _controller.stopProfileAutoUpdate();
}

// _ready must be set before the profile list is handled, or _handleProfileState returns at once;
// reading the list here makes up for changes dropped earlier. If init throws, _ready stays false
// and the later steps do not run.
QCoro::Task<void> ApplicationState::startAfterFirstFrame()
{
    auto init = _controller.init();
    co_await std::move(init);
    _controller.initLink();
    _ready = true;
    _handleProfileState(_container.read(providers::profilesProvider));
    _reminder.setReady();
    auto prompt = _showLoginPromptIfNeeded();
    co_await std::move(prompt);
}

void ApplicationState::_handleLogin(bool signedIn)
{
    if (_hooks.statisticsLoggedIn) {
        _hooks.statisticsLoggedIn(signedIn);
    }
    if (signedIn) {
        if (_hooks.startSupportUnread) {
            _hooks.startSupportUnread();
        }
        if (_hooks.startDedicatedSync) {
            _hooks.startDedicatedSync();
        }
        startHook(u"dedicated watch"_s, _hooks.resumeDedicatedWatch);
        return;
    }
    if (_hooks.stopSupportUnread) {
        _hooks.stopSupportUnread();
    }
    if (_hooks.stopDedicatedSync) {
        _hooks.stopDedicatedSync();
    }
}

// For example, signed in with 0 profiles starts the first sync; signed in with 2, or signed out
// with any number, only resets the relogin prompt.
void ApplicationState::_handleProfileState(const models::ImmutableList<models::Profile> &profiles)
{
    if (!_ready) {
        return;
    }
    if (!core::globalState().isLoggedIn() || !profiles.empty()) {
        _controller.resetReloginPrompt();
        return;
    }
    // Signed in with nothing to run: the subscription and its profile are
    // fetched now, and the start button shows how that ends. Only a refused
    // session asks to sign in again (it signs out on its own).
    startHook(u"first connection sync"_s, _hooks.syncFirstConnect);
}

// The flag is set before the dialog is awaited, so a second call while it is open returns at once,
// and a dialog that fails still counts as shown. A call skipped because the user is signed in
// leaves the flag clear.
QCoro::Task<void> ApplicationState::_showLoginPromptIfNeeded()
{
    if (_loginPromptShown || core::globalState().isLoggedIn() || !_hooks.showLoginReminder) {
        co_return;
    }
    _loginPromptShown = true;
    try {
        auto show = _hooks.showLoginReminder();
        co_await std::move(show);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"login reminder: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
}

} // namespace app
