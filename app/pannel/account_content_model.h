#pragma once

#include <functional>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"
#include "pannel/account_sync.h"
#include "pannel/page_seams.h"
#include "pannel/user_model.h"
#include "providers/subscription.h"

namespace pannel {

// What the account card shows of the held account and subscription.
struct AccountValues
{
    QString avatarLetter;
    QString email;
    QString planTag;
    QString expiryTag;
    QString balance;
    QString traffic;
};

// "No expiry" for none or 0, the plan-expired text before `nowMs`, else
// the local "yyyy-MM-dd HH:mm".
[[nodiscard]] QString accountExpiryText(std::optional<qint64> seconds, qint64 nowMs);
[[nodiscard]] AccountValues accountValuesOf(const std::optional<UserInfo> &info,
                                            const std::optional<UserSubscribe> &subscription, qint64 nowMs);

// The signed-in account page: the held account and subscription as texts,
// the three settings the panel keeps, the top-up, and the sign-out after a
// confirmation. Its refreshes run through an AccountSync: the account
// entry's, when it is given one (which loaded and armed it already), else
// one of its own that syncs at opening and every 1800 s while signed in.
class AccountContentModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountContentModel)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString planTag READ planTag NOTIFY changed)
    Q_PROPERTY(QString expiryTag READ expiryTag NOTIFY changed)
    Q_PROPERTY(QString balance READ balance NOTIFY changed)
    Q_PROPERTY(QString traffic READ traffic NOTIFY changed)
    Q_PROPERTY(bool autoRenewal READ autoRenewal NOTIFY changed)
    Q_PROPERTY(bool remindExpire READ remindExpire NOTIFY changed)
    Q_PROPERTY(bool remindTraffic READ remindTraffic NOTIFY changed)
    // One settings update in flight: the three switches are disabled.
    Q_PROPERTY(bool settingsBusy READ settingsBusy NOTIFY changed)
    Q_PROPERTY(bool topUpBusy READ topUpBusy NOTIFY changed)
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)
    Q_PROPERTY(pannel::AccountSync *accountSync READ accountSync WRITE setAccountSync NOTIFY changed)

public:
    static constexpr common::Duration syncInterval = std::chrono::seconds(1800);
    // Deletes every profile at sign-out (the controller's).
    using DeleteProfiles = std::function<QCoro::Task<void>()>;

    explicit AccountContentModel(QObject *parent = nullptr);
    ~AccountContentModel() override;

    // Once: takes the seams, follows the account state and arms the timer
    // of its own sync.
    void attach(PageSeams seams, DeleteProfiles deleteProfiles);
    // With its own sync: the cached copies, then a sync when signed in.
    // Nothing with the entry's, which did that.
    [[nodiscard]] QCoro::Task<void> load();
    [[nodiscard]] AccountSync *accountSync() const { return _sync; }
    // Runs the refreshes through `sync` from now on; its own goes.
    void setAccountSync(AccountSync *sync);
    Q_INVOKABLE void start();

    [[nodiscard]] QString avatarLetter() const { return _values.avatarLetter; }
    [[nodiscard]] QString email() const { return _values.email; }
    [[nodiscard]] QString planTag() const { return _values.planTag; }
    [[nodiscard]] QString expiryTag() const { return _values.expiryTag; }
    [[nodiscard]] QString balance() const { return _values.balance; }
    [[nodiscard]] QString traffic() const { return _values.traffic; }
    [[nodiscard]] bool autoRenewal() const;
    [[nodiscard]] bool remindExpire() const;
    [[nodiscard]] bool remindTraffic() const;
    [[nodiscard]] bool settingsBusy() const { return _settingsBusy; }
    [[nodiscard]] bool topUpBusy() const { return _topUpBusy; }
    [[nodiscard]] bool syncing() const { return _sync && _sync->isSyncing(); }

    // Fetches the account and the subscription together, then makes sure
    // the subscription profile is there; once at a time, signed in only.
    [[nodiscard]] QCoro::Task<void> sync();
    Q_INVOKABLE void pullToRefresh();
    // key: "auto_renewal", "remind_expire" or "remind_traffic".
    [[nodiscard]] QCoro::Task<void> updateSetting(QString key, bool on);
    Q_INVOKABLE void setSetting(const QString &key, bool on);
    // The typed amount in yuan; at least 10 with at most two decimals.
    [[nodiscard]] QCoro::Task<void> topUp(QString amount);
    Q_INVOKABLE void startTopUp(const QString &amount);
    [[nodiscard]] QCoro::Task<void> signOut();
    Q_INVOKABLE void confirmSignOut();
    // What auto-renewal does, with one button that closes it.
    [[nodiscard]] QCoro::Task<void> autoRenewHelp();
    Q_INVOKABLE void showAutoRenewHelp();
    Q_INVOKABLE void openPage(const QString &routeName);

Q_SIGNALS:
    void changed();
    // A top-up order was made and its payment page opened: the amount
    // field has done its work.
    void topUpOrdered();

private:
    void _refresh();
    void _tell(const QString &text, MessageTone tone = MessageTone::normal) const;

    PageSeams _seams;
    DeleteProfiles _deleteProfiles;
    std::optional<UserInfo> _info;
    AccountValues _values;
    bool _settingsBusy = false;
    bool _topUpBusy = false;
    bool _attached = false;
    QPointer<AccountSync> _sync;
    bool _ownSync = true;
    providers::Subscription _infoListener;
    providers::Subscription _subscriptionListener;
};

} // namespace pannel
