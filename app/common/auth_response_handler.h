#pragma once

#include <functional>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "common/api_exception.h"
#include "common/constants.h"
#include "common/process_instance.h"
#include "common/scheduler.h"
#include "qel_export.h"

namespace common {

// Signs the user out once when the service rejects the sign-in (401 or
// 403) anywhere. The steps that belong to other parts of the application
// are callbacks set at start-up; each is optional, and no failing step stops
// the ones after it. A rejection that arrives while one sequence runs is
// absorbed; after it ends, a later rejection is handled again.
class QEL_EXPORT AuthResponseHandler : public common::ProcessInstance<AuthResponseHandler>
{
public:
    using AsyncStep = std::function<QCoro::Task<void>()>;
    using Step = std::function<void()>;

    // How long the sign-out waits for the stop step.
    static constexpr Duration timeout = limits::authStopTimeout;

    // Clearing the credentials removes both account tokens unless start-up
    // sets another step.
    AuthResponseHandler();

    // Stops the engine run; waited for at most `timeout`.
    void setStopConnection(AsyncStep step) { _stopConnection = std::move(step); }
    // Removes "access_token" and "user_token"; waited for.
    void setClearCredentials(AsyncStep step) { _clearCredentials = std::move(step); }
    void setLogout(Step step) { _logout = std::move(step); }
    void setNotifyUser(Step step) { _notifyUser = std::move(step); }

    // Runs stop, clear credentials, logout and notify in that order.
    // Never raises.
    QCoro::Task<void> onAuthInvalidated();
    // Starts onAuthInvalidated without waiting for it.
    void startInvalidation();

    // Counts sign-ins and sign-outs: a rejection of a call that started
    // under an older count belongs to a session that is already gone.
    [[nodiscard]] quint64 signInGeneration() const { return _signInGeneration; }
    void noteSignInChanged() { ++_signInGeneration; }

    [[nodiscard]] bool isHandling() const { return _isHandling; }
    [[nodiscard]] int invalidationCount() const { return _invalidationCount; }

    // Nothing installed: the process ends naming the authorisation response handler.
    [[nodiscard]] static AuthResponseHandler &fallbackInstance();

private:
    AsyncStep _stopConnection;
    AsyncStep _clearCredentials;
    Step _logout;
    Step _notifyUser;
    bool _isHandling = false;
    int _invalidationCount = 0;
    quint64 _signInGeneration = 0;
};

// Runs an authorised API call. When it fails with an ApiException of 401 or
// 403, the sign-out starts in the background and the same exception reaches
// the caller; every other failure passes through untouched. A rejection
// that arrives after the user signed out or in again (a call in flight
// across the change) only fails its caller, marked stale: it speaks of a
// token that is no longer the one in use.
template<typename Action>
auto callAuthAware(Action action) -> std::invoke_result_t<Action>
{
    const quint64 generation = AuthResponseHandler::instance().signInGeneration();
    try {
        co_return co_await action();
    } catch (ApiException &error) {
        AuthResponseHandler &handler = AuthResponseHandler::instance();
        if (error.isAuthRejection()) {
            if (handler.signInGeneration() == generation) {
                handler.startInvalidation();
            } else {
                error.markStale();
            }
        }
        throw;
    }
}

} // namespace common
