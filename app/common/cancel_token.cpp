/*
 * Keeps callbacks in a state shared by all copies of a token and runs them when one copy is
 * cancelled.
 */
#include "cancel_token.h"

namespace common {

CancelToken::CancelToken() : _state(std::make_shared<State>()) { }

void CancelToken::cancel()
{
    if (_state->cancelled) {
        return;
    }
    _state->cancelled = true;
    // Taken out before running, so a callback may register or remove others without disturbing the
    // loop below.
    auto callbacks = std::move(_state->callbacks);
    _state->callbacks.clear();
    auto keepAlive = _state;
    for (auto &[registration, callback] : callbacks) {
        callback();
    }
}

bool CancelToken::isCancelled() const
{
    return _state->cancelled;
}

CancelToken::Registration CancelToken::onCancel(std::function<void()> callback)
{
    if (_state->cancelled) {
        callback();
        // 0 never matches a stored registration, as numbering starts at 1.
        return 0;
    }
    const Registration registration = _state->next++;
    _state->callbacks.emplace(registration, std::move(callback));
    return registration;
}

void CancelToken::removeCallback(Registration registration)
{
    _state->callbacks.erase(registration);
}

} // namespace common
