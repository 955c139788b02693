#pragma once

#include <functional>
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "common/scoped_hook.h"
#include "providers/first_connect_notifier.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// What the start button shows: which of its four forms, and an identity
// that changes whenever the form or what it shows changes (so every start,
// stop, phase and failed attempt plays the switch again).
struct StartButtonView
{
    enum class Variant {
        startStop,
        loginCta,
        errorButton,
        progress
    };
    enum class Cta {
        login,
        authExpired,
        subscriptionExpired
    };

    Variant variant = Variant::progress;
    bool started = false;
    Cta cta = Cta::login;
    providers::FirstConnectErrorKind errorKind = providers::FirstConnectErrorKind::none;
    providers::SyncPhase phase = providers::SyncPhase::subscription;
    QString identity;

    bool operator==(const StartButtonView &) const = default;
};

// The form for a first-connection state and whether the proxy runs.
[[nodiscard]] QEL_EXPORT StartButtonView startButtonView(const providers::FirstConnectState &state, bool running);

// The start button's state: its form (`variant`), the identity the switch
// animation keys on, the texts of each form (catalogue keys), and its
// actions: start or stop, the account page, and the first connection's
// retry (one at a time; presses while one runs are ignored).
class QEL_EXPORT StartButtonModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(StartButtonModel)

    Q_PROPERTY(Variant variant READ variant NOTIFY viewChanged)
    Q_PROPERTY(QString identity READ identity NOTIFY viewChanged)
    Q_PROPERTY(bool started READ started NOTIFY viewChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString ctaKey READ ctaKey NOTIFY viewChanged)
    Q_PROPERTY(bool ctaOpensStore READ ctaOpensStore NOTIFY viewChanged)
    Q_PROPERTY(QString errorKey READ errorKey NOTIFY viewChanged)
    Q_PROPERTY(QString progressKey READ progressKey NOTIFY viewChanged)
    Q_PROPERTY(bool retrying READ retrying NOTIFY retryingChanged)

public:
    enum Variant {
        StartStop,
        LoginCta,
        ErrorButton,
        Progress
    };
    Q_ENUM(Variant)

    explicit StartButtonModel(QObject *parent = nullptr);
    ~StartButtonModel() override;

    [[nodiscard]] Variant variant() const { return static_cast<Variant>(_view.variant); }
    [[nodiscard]] QString identity() const { return _view.identity; }
    [[nodiscard]] bool started() const { return _view.started; }
    [[nodiscard]] bool running() const { return _runTime.value().has_value(); }
    // The call to action's text and whether it opens the store (else the
    // account page).
    [[nodiscard]] QString ctaKey() const;
    [[nodiscard]] bool ctaOpensStore() const { return _view.cta == StartButtonView::Cta::subscriptionExpired; }
    // The error's text; empty without an error.
    [[nodiscard]] QString errorKey() const;
    [[nodiscard]] QString progressKey() const;
    [[nodiscard]] bool retrying() const { return _retrying; }

    // Starts the proxy when stopped, stops it when running.
    Q_INVOKABLE void toggle();
    // The account page.
    Q_INVOKABLE void openAccount();
    // Retries the first connection once; ignored while a retry runs.
    Q_INVOKABLE void retry();

    // Replaces what a retry runs (the first connection's retry) for its own
    // lifetime (tests).
    using RetryAction = std::function<QCoro::Task<void>()>;
    class ScopedRetryAction : common::ScopedHook<RetryAction>
    {
    public:
        explicit ScopedRetryAction(RetryAction action);
    };

Q_SIGNALS:
    void viewChanged();
    void runningChanged();
    void retryingChanged();

private:
    void _update();

    StartButtonView _view;
    bool _retrying = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    providers::PropertyValue<providers::FirstConnectState> _state;
    providers::PropertyValue<std::optional<qint64>> _runTime;
};

} // namespace app
