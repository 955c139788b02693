#include "main_window.h"

#include "common/host_channels.h"
#include "common/method_channel.h"
#include "pelvane_plugin.h"

namespace runner {

MainWindow::MainWindow(common::BinaryMessenger &messenger, LaunchAtLogin launchAtLogin) : _messenger(messenger)
{
    launchAtLogin.serve(_messenger);
    registerGeneratedPlugins(_messenger);
}

MainWindow::~MainWindow()
{
    _messenger.setHandler(common::host_channels::launchAtLogin, {});
    PelvanePlugin::unregister();
}

} // namespace runner
