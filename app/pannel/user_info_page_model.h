#pragma once

#include <QtCore/QObject>

#include <qcoro/qcorotask.h>

#include "pannel/account_sync.h"
#include "pannel/user_state.h"
#include "providers/property_value.h"

namespace pannel {

// The account entry of the shell: which screen it shows (a spinner, the
// sign-in form or the account) and the account sync behind it. Made, it
// loads the cached account and subscription, syncs them when signed in and
// syncs again every 30 minutes until a tick finds the user signed out.
class UserInfoPageModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserInfoPageModel)
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(bool syncing READ isSyncing NOTIFY syncingChanged)
    // The one sync of the entry, which the account content refreshes with.
    Q_PROPERTY(pannel::AccountSync *accountSync READ accountSync CONSTANT)

public:
    enum class Screen {
        Loading,
        SignIn,
        Account
    };
    Q_ENUM(Screen)

    explicit UserInfoPageModel(QObject *parent = nullptr);
    // Ends the page and its timer; work in flight finishes without it.
    ~UserInfoPageModel() override;

    // The creation steps and the timer; the view calls it once.
    Q_INVOKABLE void start();
    // Pull-to-refresh: the account sync.
    Q_INVOKABLE void refresh();

    // The creation steps, ending with them (tests wait for them).
    [[nodiscard]] QCoro::Task<void> startTask();
    // Fetches the account and the subscription together, then makes sure
    // the subscription profile exists; nothing unless signed in with a
    // token, or while a sync runs. Never fails.
    [[nodiscard]] QCoro::Task<void> syncUserDataFromRemote();

    [[nodiscard]] Screen screen() const;
    [[nodiscard]] bool isSyncing() const { return _sync->isSyncing(); }
    [[nodiscard]] bool isTimerArmed() const { return _sync->isArmed(); }
    [[nodiscard]] AccountSync *accountSync() const { return _sync; }

Q_SIGNALS:
    void screenChanged();
    void syncingChanged();

private:
    AccountSync *_sync;
    providers::PropertyValue<UserInfoState> _userInfo;
    providers::PropertyValue<bool> _loggedIn;
};

} // namespace pannel
