#pragma once

#include "models/selector.h"
#include "providers/providers.h"

namespace manager {

// Keeps the system proxy in step with the derived proxy state: set while the
// proxy runs with the system-proxy setting on, cleared in every other state.
// The first state, delivered at once, clears what an earlier run left behind.
class ProxyManager
{
public:
    ProxyManager();
    ProxyManager(const ProxyManager &) = delete;
    ProxyManager &operator=(const ProxyManager &) = delete;

private:
    void _updateProxy(const models::ProxyState &state);

    providers::Subscription _subscription;
};

} // namespace manager
