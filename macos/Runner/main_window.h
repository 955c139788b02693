#pragma once

#include <memory>

#include "launch_at_login.h"

namespace common {
class BinaryMessenger;
}

namespace runner {

class OperationsIPv6Bridge;
class ProxyBrowserBridge;

// The host side of the main window: the channels the host answers and the
// plug-in registration, set up on the engine's messenger before the root
// view loads and taken down with the window.
class MainWindow
{
public:
    MainWindow(common::BinaryMessenger &messenger, LaunchAtLogin launchAtLogin);
    ~MainWindow();
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

private:
    common::BinaryMessenger &_messenger;
    std::unique_ptr<ProxyBrowserBridge> _proxyBrowserBridge;
    std::unique_ptr<OperationsIPv6Bridge> _operationsIPv6Bridge;
};

} // namespace runner
