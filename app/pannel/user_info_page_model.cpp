/*
 * Chooses the account screen from two watched values, the account state and the login state, and
 * passes loading and refreshing on to one AccountSync. The void calls detach the tasks that the
 * awaitable versions return.
 */
#include "user_info_page_model.h"

#include "common/future_ext.h"
#include "core/global_state.h"
#include "providers/runtime_providers.h"

namespace pannel {

UserInfoPageModel::UserInfoPageModel(QObject *parent)
    : QObject(parent),
      _sync(new AccountSync(this)),
      _userInfo(this, &UserInfoPageModel::screenChanged, userInfoProvider),
      _loggedIn(this, &UserInfoPageModel::screenChanged, providers::loginStateProvider)
{
    connect(_sync, &AccountSync::syncingChanged, this, &UserInfoPageModel::syncingChanged);
}

UserInfoPageModel::~UserInfoPageModel() = default;

void UserInfoPageModel::start()
{
    common::detach(startTask());
}

QCoro::Task<void> UserInfoPageModel::startTask()
{
    _sync->arm();
    return _sync->loadAndSync();
}

void UserInfoPageModel::refresh()
{
    common::detach(syncUserDataFromRemote());
}

QCoro::Task<void> UserInfoPageModel::syncUserDataFromRemote()
{
    return _sync->sync();
}

UserInfoPageModel::Screen UserInfoPageModel::screen() const
{
    const UserInfoState &info = _userInfo.value();
    // Loading counts only while no account is held, so a refresh keeps a known account on screen
    // instead of returning to the spinner.
    if (info.isLoading && !info.userInfo) {
        return Screen::Loading;
    }
    if (!_loggedIn.value() || !info.userInfo) {
        return Screen::SignIn;
    }
    return Screen::Account;
}

} // namespace pannel
