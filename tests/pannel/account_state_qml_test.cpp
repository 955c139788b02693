// Qt Quick Test runner for the account state facade: registers the facade
// as the singleton the views use, over a fresh container, preferences in a
// temporary directory and virtual time, and a driver that writes the
// account state from C++ as a fetch does.
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlEngine>

#include "common/constants.h"
#include "common/credential_store.h"
#include "common/preferences.h"
#include "core/global_state.h"
#include "pannel/account_state_facade.h"
#include "pannel/user_state.h"
#include "quick_test_main.h"
#include "virtual_scheduler.h"

// Writes the account state the way the notifiers' fetches do.
class Driver : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A subscription of plan "Gold" ending `secondsFromNow` from now, with
    // `used` of `limit` bytes spent.
    Q_INVOKABLE void setSubscription(qint64 secondsFromNow, qint64 used, qint64 limit)
    {
        pannel::UserSubscribe subscription{.planId = 3,
                                           .token = QStringLiteral("secret-token"),
                                           .expiredAt = common::scheduler().nowMs() / 1000 + secondsFromNow,
                                           .u = used,
                                           .transferEnable = limit};
        subscription.plan.name = QStringLiteral("Gold");
        providers::notifier(pannel::userSubscribeProvider)->setValue({false, subscription});
    }
    Q_INVOKABLE void setSubscriptionLoading(bool loading)
    {
        auto notifier = providers::notifier(pannel::userSubscribeProvider);
        notifier->setValue(notifier->state().copyWith(loading));
    }
    Q_INVOKABLE void clear() { pannel::clearAccountState(); }
    // Caches a user record as a fetch stores it.
    Q_INVOKABLE void cacheUserInfo(const QString &email)
    {
        const pannel::UserInfo info{.email = email, .balance = 1250};
        common::detach(
            common::preferences().saveStringByKey(common::preference_keys::userInfo, pannel::jsonText(info.toJson())));
    }
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        _time = std::make_unique<testing_support::ScopedVirtualTime>();
        _state = std::make_unique<core::GlobalState>();
        core::GlobalState::setInstance(_state.get());
        _credentials = std::make_unique<common::FileCredentialStore>(_storage.filePath(QStringLiteral("credentials")));
        _preferences = std::make_unique<common::Preferences>(
            common::PreferencesOptions{_storage.filePath(QStringLiteral("preferences.json")), _credentials.get()});
        common::Preferences::setInstance(_preferences.get());
        _container = std::make_unique<providers::ScopedContainer>();
        auto *facade = new pannel::AccountStateFacade(**_container, engine);
        qmlRegisterSingletonInstance("Qel.Account", 1, 0, "AccountState", facade);
        qmlRegisterSingletonInstance("Qel.Account", 1, 0, "Driver", new Driver(engine));
    }

private:
    QTemporaryDir _storage;
    std::unique_ptr<testing_support::ScopedVirtualTime> _time;
    std::unique_ptr<core::GlobalState> _state;
    std::unique_ptr<common::FileCredentialStore> _credentials;
    std::unique_ptr<common::Preferences> _preferences;
    std::unique_ptr<providers::ScopedContainer> _container;
};

QEL_QUICK_TEST_MAIN(account_state, Setup)

#include "account_state_qml_test.moc"
