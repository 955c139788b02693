/*
 * Loads the cached account state, fetches it anew and has the subscription profile ensured, on
 * request or on a timer tick. The public methods hand a guarded pointer and a copy of the page to
 * static coroutines, so a run can finish after the object is gone. One flag admits a single run at
 * a time.
 */
#include "account_sync.h"

#include <exception>

#include "common/common_print.h"
#include "common/error_text.h"
#include "common/future_ext.h"
#include "core/global_state.h"
#include "pannel/pannel_constants.h"
#include "pannel/subscription_sync.h"
#include "pannel/user_state.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel {

AccountSync::AccountSync(QObject *parent) : QObject(parent) { }

AccountSync::~AccountSync()
{
    _page.end();
    // The tick captures `this`, so the timer must not outlive the object.
    if (_timer) {
        _timer->cancel();
    }
}

void AccountSync::arm()
{
    // A cancelled timer is still set here, so arming again after a signed-out tick does nothing.
    if (_timer) {
        return;
    }
    _timer = common::scheduler().periodic(account::accountSyncInterval, [this] { _tick(); });
}

void AccountSync::_tick()
{
    if (core::globalState().isLoggedIn()) {
        common::detach(sync());
        return;
    }
    // Signed out: no more ticks for the life of this page.
    _timer->cancel();
}

QCoro::Task<void> AccountSync::loadAndSync()
{
    return _loadAndSync(this, _page);
}

QCoro::Task<void> AccountSync::sync()
{
    return _sync(this, _page);
}

QCoro::Task<void> AccountSync::_loadAndSync(QPointer<AccountSync> self, PageLifetime page)
{
    try {
        auto info = providers::notifier(userInfoProvider)->loadUserInfo();
        co_await std::move(info);
    } catch (const std::exception &error) {
        // Unreadable cached user info costs a log line, and the subscription is still loaded. That
        // load stands outside the try, so an exception from it would reach the caller.
        common::commonPrint().log(u"the cached user info is ignored: "_s + common::errorText(error), LogLevel::warning);
    }
    auto subscription = providers::notifier(userSubscribeProvider)->loadSubscription();
    co_await std::move(subscription);
    // The object may have gone or the user signed out during the waits above, so this is checked
    // only now.
    if (self && page.isShown() && core::globalState().isLoggedIn()) {
        auto sync = _sync(self, page);
        co_await std::move(sync);
    }
}

QCoro::Task<void> AccountSync::_sync(QPointer<AccountSync> self, PageLifetime page)
{
    const core::GlobalState &state = core::globalState();
    if (!self || self->_syncing || !state.isLoggedIn() || !state.accessToken()) {
        co_return;
    }
    // Set before the first wait, so a call that arrives while this run is suspended returns at the
    // check above.
    self->_syncing = true;
    Q_EMIT self->syncingChanged();
    try {
        // Both fetches never fail; the profile step neither.
        auto info = providers::notifier(userInfoProvider)->fetchUserInfo();
        auto subscribe = providers::notifier(userSubscribeProvider)->fetchSubscription();
        co_await std::move(info);
        (void)co_await std::move(subscribe);
        // The state is read only after both waits, so the profile step gets the subscription as
        // the fetch left it.
        auto ensure = ensureSubscriptionProfile(providers::notifier(userSubscribeProvider)->state().subscription);
        co_await std::move(ensure);
    } catch (...) {
        // A refresh fails silently: the held account stays on show.
    }
    if (self && page.isShown()) {
        self->_syncing = false;
        Q_EMIT self->syncingChanged();
    }
}

} // namespace pannel
