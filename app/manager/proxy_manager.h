#pragma once

#include "manager/latest_wins_queue.h"
#include "models/selector.h"
#include "providers/providers.h"

namespace manager {

// Keeps the system proxy in step with the derived proxy state: set while the
// proxy runs with the system-proxy setting on, given back in every other
// state (the first state, delivered at once, gives back what a run that did
// not end cleanly left behind).
//
// Sets and restores run one after another on one queue where the latest
// wanted state wins: while a pass runs, every new state replaces the one
// waiting, so a burst of changes runs at most one more pass, for the last
// state. A pass that fails is shown as a status message; the next change of
// state tries again.
class ProxyManager
{
public:
    ProxyManager();
    ProxyManager(const ProxyManager &) = delete;
    ProxyManager &operator=(const ProxyManager &) = delete;

    // Whether a pass is running; the passes still to come are at most one.
    [[nodiscard]] bool isBusy() const;

private:
    void _updateProxy(const models::ProxyState &state);

    LatestWinsQueue<models::ProxyState> _queue;
    providers::Subscription _subscription;
};

} // namespace manager
