/*
 * Carries out the sign-out after a rejected sign-in as one guarded sequence of callbacks. The stop
 * step runs under a time limit; the later steps each swallow their own exceptions, so the sequence
 * reaches its end.
 */
#include "auth_response_handler.h"

#include "common/common_print.h"
#include "common/future_ext.h"
#include "common/preferences.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

// Waits for `step` at most `limit`; its failure or lateness is ignored.
QCoro::Task<void> runBounded(AuthResponseHandler::AsyncStep step, Duration limit)
{
    Completer<bool> done;
    Timer timer = scheduler().singleShot(limit, [done]() mutable { done.complete(false); });
    // The step and the completer are passed as parameters, not captured, because the coroutine's
    // frame keeps its own copies after this lambda is gone. A step that overruns the limit is not
    // cancelled and goes on detached. One that throws still counts as finished.
    detach([](AuthResponseHandler::AsyncStep stepCopy, Completer<bool> target) -> QCoro::Task<void> {
        try {
            co_await stepCopy();
        } catch (...) {
        }
        target.complete(true);
    }(step, done));
    const bool finished = co_await done.future();
    timer->cancel();
    if (!finished) {
        commonPrint().log(u"sign-out: the stop step did not end in time"_s, LogLevel::warning);
    }
}

} // namespace

AuthResponseHandler::AuthResponseHandler()
    : _clearCredentials([]() -> QCoro::Task<void> { co_await preferences().clearAccountTokens(); })
{ }

QCoro::Task<void> AuthResponseHandler::onAuthInvalidated()
{
    if (_isHandling) {
        co_return;
    }
    // Set before the first suspension, so a second rejection arriving during a wait returns at
    // once. It is cleared only after the last step.
    _isHandling = true;
    _invalidationCount += 1;
    commonPrint().log(u"sign-in rejected, signing out"_s, LogLevel::warning);
    if (_stopConnection) {
        co_await runBounded(_stopConnection, timeout);
    }
    if (_clearCredentials) {
        try {
            co_await _clearCredentials();
        } catch (...) {
        }
    }
    if (_logout) {
        try {
            _logout();
        } catch (...) {
        }
    }
    if (_notifyUser) {
        try {
            _notifyUser();
        } catch (...) {
        }
    }
    _isHandling = false;
}

void AuthResponseHandler::startInvalidation()
{
    onAuthInvalidated();
}

AuthResponseHandler &AuthResponseHandler::fallbackInstance()
{
    common::missingProcessInstance("authorisation response handler");
}

} // namespace common
