#pragma once

#include <memory>

#include "qel_export.h"

namespace providers {

namespace detail {
class ListenerBase;
}

// A registered listener. Closing it (or destroying it) removes the listener;
// a provider left with no watcher and no listener is disposed soon after.
// Safe to close after the container is gone.
class QEL_EXPORT Subscription
{
public:
    Subscription() = default;
    ~Subscription();
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;

    void close();
    [[nodiscard]] bool isActive() const;

private:
    friend class ProviderContainer;
    explicit Subscription(std::weak_ptr<detail::ListenerBase> listener) : _listener(std::move(listener)) { }

    std::weak_ptr<detail::ListenerBase> _listener;
};

} // namespace providers
