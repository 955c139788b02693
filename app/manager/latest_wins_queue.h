#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"

namespace manager {

// Runs one pass at a time for the latest wanted value: while a pass runs, a
// new request replaces the one waiting, so a burst of requests runs at most
// one more pass, for the last value. The pass must not raise; it may outlive
// the queue, but no new pass starts once the queue is gone.
template<typename T>
class LatestWinsQueue
{
public:
    // Takes the value by value (it is read after the pass's first suspension).
    using Pass = std::function<QCoro::Task<void>(T)>;

    explicit LatestWinsQueue(Pass pass) : _state(std::make_shared<State>()) { _state->pass = std::move(pass); }
    ~LatestWinsQueue() { _state->open = false; }
    LatestWinsQueue(const LatestWinsQueue &) = delete;
    LatestWinsQueue &operator=(const LatestWinsQueue &) = delete;

    void request(T value)
    {
        _state->wanted = std::move(value);
        if (_state->running) {
            return;
        }
        _state->running = true;
        common::detach(_drain(_state));
    }

    // Whether a pass is running.
    [[nodiscard]] bool isBusy() const { return _state->running; }

private:
    struct State
    {
        std::optional<T> wanted;
        bool running = false;
        bool open = true;
        Pass pass;
    };

    static QCoro::Task<void> _drain(std::shared_ptr<State> state)
    {
        while (state->open && state->wanted) {
            T value = std::move(*state->wanted);
            state->wanted.reset();
            auto pass = state->pass(std::move(value));
            co_await std::move(pass);
        }
        state->running = false;
    }

    std::shared_ptr<State> _state;
};

} // namespace manager
