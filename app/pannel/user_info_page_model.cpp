#include "user_info_page_model.h"

#include <exception>

#include "common/common_print.h"
#include "common/error_text.h"
#include "common/future_ext.h"
#include "core/global_state.h"
#include "pannel/pannel_constants.h"
#include "pannel/subscription_sync.h"
#include "providers/runtime_providers.h"

using namespace Qt::StringLiterals;

namespace pannel {

UserInfoPageModel::UserInfoPageModel(QObject *parent)
    : QObject(parent),
      _userInfo(this, &UserInfoPageModel::screenChanged, userInfoProvider),
      _loggedIn(this, &UserInfoPageModel::screenChanged, providers::loginStateProvider)
{ }

UserInfoPageModel::~UserInfoPageModel()
{
    _page.end();
    if (_timer) {
        _timer->cancel();
    }
}

void UserInfoPageModel::start()
{
    common::detach(startTask());
}

QCoro::Task<void> UserInfoPageModel::startTask()
{
    _timer = common::scheduler().periodic(account::accountSyncInterval, [this] { _tick(); });
    return _create(this, _page);
}

void UserInfoPageModel::refresh()
{
    common::detach(syncUserDataFromRemote());
}

QCoro::Task<void> UserInfoPageModel::syncUserDataFromRemote()
{
    return _sync(this, _page);
}

UserInfoPageModel::Screen UserInfoPageModel::screen() const
{
    const UserInfoState &info = _userInfo.value();
    if (info.isLoading && !info.userInfo) {
        return Screen::Loading;
    }
    if (!_loggedIn.value() || !info.userInfo) {
        return Screen::SignIn;
    }
    return Screen::Account;
}

void UserInfoPageModel::_tick()
{
    if (core::globalState().isLoggedIn()) {
        refresh();
        return;
    }
    // Signed out: no more ticks for the life of this page.
    _timer->cancel();
}

QCoro::Task<void> UserInfoPageModel::_create(QPointer<UserInfoPageModel> self, PageLifetime page)
{
    try {
        auto info = providers::notifier(userInfoProvider)->loadUserInfo();
        co_await std::move(info);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"the cached user info is ignored: "_s + common::errorText(error), LogLevel::warning);
    }
    auto subscription = providers::notifier(userSubscribeProvider)->loadSubscription();
    co_await std::move(subscription);
    if (self && page.isShown() && core::globalState().isLoggedIn()) {
        auto sync = _sync(self, page);
        co_await std::move(sync);
    }
}

QCoro::Task<void> UserInfoPageModel::_sync(QPointer<UserInfoPageModel> self, PageLifetime page)
{
    const core::GlobalState &state = core::globalState();
    if (!self || self->_syncing || !state.isLoggedIn() || !state.accessToken()) {
        co_return;
    }
    self->_syncing = true;
    Q_EMIT self->syncingChanged();
    // Both fetches never fail; the profile step neither.
    auto info = providers::notifier(userInfoProvider)->fetchUserInfo();
    auto subscribe = providers::notifier(userSubscribeProvider)->fetchSubscription();
    co_await std::move(info);
    co_await std::move(subscribe);
    auto ensure = ensureSubscriptionProfile(providers::notifier(userSubscribeProvider)->state().subscription);
    co_await std::move(ensure);
    if (self && page.isShown()) {
        self->_syncing = false;
        Q_EMIT self->syncingChanged();
    }
}

} // namespace pannel
