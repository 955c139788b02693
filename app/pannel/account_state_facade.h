#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantMap>

#include "pannel/user_state.h"
#include "providers/property_value.h"
#include "providers/state_facade.h"

namespace pannel {

// The account state for the views: the user's record and subscription as
// maps in their JSON form (empty when there is none; the subscription
// without its token or the panel's address, which carries it), the loading
// flags and the subscription's usability, with the operations that load,
// fetch and ensure them. The operations return at once and never fail: the
// properties follow the outcome.
class AccountStateFacade final : public providers::StateFacade
{
    Q_OBJECT

    Q_PROPERTY(QVariantMap userInfo READ userInfo NOTIFY userInfoChanged)
    Q_PROPERTY(bool hasUserInfo READ hasUserInfo NOTIFY userInfoChanged)
    Q_PROPERTY(bool userInfoLoading READ userInfoLoading NOTIFY userInfoChanged)
    Q_PROPERTY(QVariantMap subscription READ subscription NOTIFY subscriptionChanged)
    Q_PROPERTY(bool hasSubscription READ hasSubscription NOTIFY subscriptionChanged)
    Q_PROPERTY(bool subscriptionLoading READ subscriptionLoading NOTIFY subscriptionChanged)
    Q_PROPERTY(Usability usability READ usability NOTIFY subscriptionChanged)

public:
    // NoSubscription while there is none.
    enum class Usability {
        NoSubscription,
        Usable,
        Expired,
        TrafficExhausted
    };
    Q_ENUM(Usability)

    explicit AccountStateFacade(QObject *parent = nullptr);
    explicit AccountStateFacade(providers::ProviderContainer &container, QObject *parent = nullptr);
    ~AccountStateFacade() override;
    Q_DISABLE_COPY_MOVE(AccountStateFacade)

    [[nodiscard]] QVariantMap userInfo() const;
    [[nodiscard]] bool hasUserInfo() const { return _userInfo.value().userInfo.has_value(); }
    [[nodiscard]] bool userInfoLoading() const { return _userInfo.value().isLoading; }
    [[nodiscard]] QVariantMap subscription() const;
    [[nodiscard]] bool hasSubscription() const { return _subscription.value().subscription.has_value(); }
    [[nodiscard]] bool subscriptionLoading() const { return _subscription.value().isLoading; }
    // At the time of reading.
    [[nodiscard]] Usability usability() const;

    Q_INVOKABLE void loadUserInfo();
    Q_INVOKABLE void loadSubscription();
    Q_INVOKABLE void fetchUserInfo();
    Q_INVOKABLE void fetchSubscription();
    Q_INVOKABLE void ensureSubscriptionProfile();

Q_SIGNALS:
    void userInfoChanged();
    void subscriptionChanged();

private:
    providers::PropertyValue<UserInfoState> _userInfo;
    providers::PropertyValue<UserSubscribeState> _subscription;
};

} // namespace pannel
