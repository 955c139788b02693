/*
 * Attaches the native services to one messenger for the lifetime of the window object. The
 * constructor serves launch at login, creates the two bridges and registers the plugins; the
 * destructor undoes this.
 */
#include "main_window.h"

#include "common/host_channels.h"
#include "common/method_channel.h"
#include "network_sources.h"
#include "operations_ipv6_bridge.h"
#include "pelvane_plugin.h"
#include "proxy_browser_bridge.h"

namespace runner {

MainWindow::MainWindow(common::BinaryMessenger &messenger, LaunchAtLogin launchAtLogin) : _messenger(messenger)
{
    launchAtLogin.serve(_messenger);
    _proxyBrowserBridge = std::make_unique<ProxyBrowserBridge>(_messenger, std::make_shared<LinuxBrowserSystem>());
    _operationsIPv6Bridge = std::make_unique<OperationsIPv6Bridge>(_messenger, std::make_shared<LinuxNetworkSources>());
    registerGeneratedPlugins(_messenger);
}

MainWindow::~MainWindow()
{
    // The bridges go in reverse order of creation, while the messenger reference is still usable.
    _operationsIPv6Bridge.reset();
    _proxyBrowserBridge.reset();
    // The launch-at-login handler has no owning member here, so it is cleared by channel name.
    _messenger.setHandler(common::host_channels::launchAtLogin, {});
    PelvanePlugin::unregister();
}

} // namespace runner
