/*
 * Holds one process-wide plug-in, set by registration and empty before it and after `unregister`,
 * through which the host hands its quit request to the application logic.
 */
#include "pelvane_plugin.h"

#include <memory>

#include "common/future_ext.h"
#include "common/host_channels.h"
#include "common/method_channel.h"

namespace runner {

namespace {

std::unique_ptr<PelvanePlugin> &sharedInstance()
{
    static std::unique_ptr<PelvanePlugin> instance;
    return instance;
}

} // namespace

PelvanePlugin::PelvanePlugin(common::BinaryMessenger &messenger) : _messenger(messenger) { }

PelvanePlugin *PelvanePlugin::shared()
{
    return sharedInstance().get();
}

void PelvanePlugin::registerWith(common::BinaryMessenger &messenger)
{
    // A second registration destroys the former instance, so a pointer from `shared()` must not be
    // kept across one.
    sharedInstance() = std::make_unique<PelvanePlugin>(messenger);
}

void PelvanePlugin::unregister()
{
    sharedInstance().reset();
}

bool PelvanePlugin::quitRequest()
{
    namespace names = common::host_channels;
    if (!_messenger.hasHandler(names::pelvane)) {
        return false;
    }
    const common::MethodChannel channel(names::pelvane, &_messenger);
    // The answer is not waited for: true means sent, not agreed.
    common::detach(channel.invokeMethod(names::shouldTerminate));
    return true;
}

void registerGeneratedPlugins(common::BinaryMessenger &messenger)
{
    PelvanePlugin::registerWith(messenger);
}

} // namespace runner
