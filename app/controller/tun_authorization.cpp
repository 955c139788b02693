#include "controller/tun_authorization.h"

#include <utility>

namespace app {

TunAuthorization::TunAuthorization(Hooks hooks) : _hooks(std::move(hooks)) { }

QCoro::Task<ApplyOutcome> TunAuthorization::request(bool enable)
{
    if (!enable || _hooks.isRealTunEnabled()) {
        // Turning TUN off, or TUN already in effect: never a prompt.
        _hooks.setRealTunEnabled(enable);
        co_return ApplyOutcome::applied;
    }
    if (_inFlight) {
        // One authorisation at a time: this apply takes the outcome of the
        // one in flight.
        co_return co_await _inFlight->future();
    }
    co_return co_await _authorize();
}

QCoro::Task<ApplyOutcome> TunAuthorization::_authorize()
{
    common::Completer<ApplyOutcome> shared;
    _inFlight = shared;
    const AuthorizeCode code = co_await _hooks.authorizeCore();
    _inFlight.reset();
    if (code == AuthorizeCode::success) {
        // The core must run again from the changed executable.
        shared.complete(ApplyOutcome::dropped);
        co_await _hooks.restartCore();
        co_return ApplyOutcome::dropped;
    }
    // Authorised already (none), or refused or failed (error).
    _hooks.setRealTunEnabled(code == AuthorizeCode::none);
    shared.complete(ApplyOutcome::applied);
    co_return ApplyOutcome::applied;
}

} // namespace app
