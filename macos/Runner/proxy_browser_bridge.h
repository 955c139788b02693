#pragma once

#include <memory>

#include "browser_discovery.h"
#include "common/scheduler.h"

namespace common {
class BinaryMessenger;
}

namespace runner {

class SerialQueue;

// The browser launcher channel "qel/proxy_browser": finds an installed
// browser, opens it on the local SOCKS port and quits the instances it may
// touch. Discovery, launches and quits run one at a time on the bridge's own
// queue; replies go back on the main thread while the bridge is active.
class ProxyBrowserBridge final
{
public:
    struct Options
    {
        // How long a started browser has to show up as the only root.
        common::Duration launchConfirmation{2000};
        common::Duration launchPoll{50};
        // How long the quit waits for the instances to end.
        common::Duration quitWait{15000};
        common::Duration quitPoll{100};
    };

    ProxyBrowserBridge(common::BinaryMessenger &messenger, std::shared_ptr<BrowserSystem> system);
    ProxyBrowserBridge(common::BinaryMessenger &messenger, std::shared_ptr<BrowserSystem> system, Options options);
    // Deactivates the bridge and waits for the job that runs now to notice.
    ~ProxyBrowserBridge();
    ProxyBrowserBridge(const ProxyBrowserBridge &) = delete;
    ProxyBrowserBridge &operator=(const ProxyBrowserBridge &) = delete;

    // Ends the bridge's work for good: no call is taken any more, a launch
    // or quit in progress gives up at its next look, and replies still on
    // their way are dropped.
    void deactivate();

    struct State;

private:
    common::BinaryMessenger &_messenger;
    std::unique_ptr<SerialQueue> _queue;
    std::shared_ptr<State> _state;
};

} // namespace runner
