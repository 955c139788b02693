/*
 * Relays calls from the host to the registered listeners. The constructor hooks the channel, each
 * call is offered to the listeners in the order they were added, and the host then gets a success
 * reply, whatever the method was. Listeners are held as bare pointers, so each has to be removed
 * before it is destroyed.
 */
#include "pelvane_manager.h"

#include <algorithm>

#include "common/host_channels.h"

namespace plugins {

namespace { } // namespace

PelvaneManager::PelvaneManager(common::BinaryMessenger *messenger) : _channel(common::host_channels::pelvane, messenger)
{
    _channel.setMethodCallHandler([this](const common::MethodCall &call, const common::ReplyCallback &reply) {
        _methodCallHandler(call, reply);
    });
}

PelvaneManager::~PelvaneManager()
{
    // The handler captures `this`, so it comes off the channel before the object goes. The
    // installed instance is cleared only when it is this one, which leaves another manager's
    // registration alone.
    _channel.setMethodCallHandler({});
    if (installedInstance() == this) {
        setInstance(nullptr);
    }
}

void PelvaneManager::addListener(PelvaneListener *listener)
{
    _listeners.push_back(listener);
}

void PelvaneManager::removeListener(PelvaneListener *listener)
{
    const auto found = std::find(_listeners.begin(), _listeners.end(), listener);
    if (found != _listeners.end()) {
        _listeners.erase(found);
    }
}

void PelvaneManager::_methodCallHandler(const common::MethodCall &call, const common::ReplyCallback &reply)
{
    namespace names = common::host_channels;
    // A listener may remove itself (or end the process) while it is told.
    const std::vector<PelvaneListener *> listeners = _listeners;
    for (PelvaneListener *listener : listeners) {
        if (call.method == names::taskbarCreated) {
            listener->onTaskbarCreated();
        } else if (call.method == names::shouldTerminate) {
            listener->onShouldTerminate();
        }
    }
    reply(common::MethodResult::success());
}

PelvaneManager &PelvaneManager::fallbackInstance()
{
    common::missingProcessInstance("pelvane manager");
}

} // namespace plugins
