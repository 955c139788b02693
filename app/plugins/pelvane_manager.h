#pragma once

#include <vector>

#include "common/method_channel.h"
#include "common/process_instance.h"

namespace plugins {

// Hears the host's window-extension calls. Both notifications do nothing
// unless overridden.
class PelvaneListener
{
public:
    virtual ~PelvaneListener() = default;
    // The host asks the application to quit (its quit event or a signal);
    // the host has declined the termination itself.
    virtual void onShouldTerminate() { }
    virtual void onTaskbarCreated() { }
};

// The application's half of the window extension: it answers the host's
// calls on the channel "pelvane" and hands each one to the listeners, in the
// order they were added. A call that arrives while nobody listens does
// nothing: the host has already declined the termination, so the
// application keeps running.
class PelvaneManager : public common::ProcessInstance<PelvaneManager>
{
public:
    // Installs the channel's handler on `messenger` (none: the process-wide one).
    explicit PelvaneManager(common::BinaryMessenger *messenger = nullptr);
    ~PelvaneManager();
    PelvaneManager(const PelvaneManager &) = delete;
    PelvaneManager &operator=(const PelvaneManager &) = delete;

    void addListener(PelvaneListener *listener);
    // Removes the first occurrence; one that is not listed changes nothing.
    void removeListener(PelvaneListener *listener);

    // Optional: callers read installedInstance(), which is null where there is none.
    [[nodiscard]] static PelvaneManager &fallbackInstance();

private:
    void _methodCallHandler(const common::MethodCall &call, const common::ReplyCallback &reply);

    common::MethodChannel _channel;
    std::vector<PelvaneListener *> _listeners;
};

} // namespace plugins
