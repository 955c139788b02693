#pragma once

#include <functional>
#include <optional>

#include <QtCore/QString>

#include "core/core_event_manager.h"
#include "enum/enum.h"
#include "models/common.h"
#include "models/core.h"
#include "qel_export.h"

namespace core {

class CoreController;
class GlobalState;

// Where the reactions to the core's events write: the runtime slices and
// the application controller's operations, handed in by whoever wires the
// application together (and by tests).
struct CoreEventTargets
{
    std::function<void(const models::Log &)> addLog;
    std::function<void(const models::TrackerInfo &)> addRequest;
    // Stores the delay under its test address and proxy name.
    std::function<void(const models::Delay &)> setDelay;
    std::function<void(const std::optional<models::ExternalProvider> &)> setProvider;
    // The controller's debounced refresh of the groups.
    std::function<void()> updateGroupsDebounce;
    std::function<CoreStatus()> coreStatus;
    std::function<void(CoreStatus)> setCoreStatus;
    // True while the application is in the foreground.
    std::function<bool()> isForeground;
    // Shows a status message from the view's own context.
    std::function<void(const QString &)> showMessage;
    // Ends the proxy's run as a stop does, without asking the core (which
    // is gone): running time first, then the loop, then the traffic.
    std::function<void()> endRun;
};

// The reactions to the core's pushed events and to the end of its
// connection. Registers with the event manager for its whole life.
class QEL_EXPORT CoreManager final : public CoreEventListener
{
public:
    CoreManager(CoreEventManager &events, CoreController &controller, GlobalState &state, CoreEventTargets targets);
    ~CoreManager() override;
    CoreManager(const CoreManager &) = delete;
    CoreManager &operator=(const CoreManager &) = delete;

    // Stored; an error line is also shown.
    void onLog(const models::Log &log) override;
    // Stored; the groups are refreshed once, 5 s after a burst of results.
    void onDelay(const models::Delay &delay) override;
    void onRequest(const models::TrackerInfo &trackerInfo) override;
    // The provider is read again from the core; the groups are refreshed
    // once, 5 s after a burst of loads.
    void onLoaded(const QString &providerName) override;
    // Shown unless the core is being restarted on purpose or the application
    // is in the background; a connected core then counts as disconnected and
    // is shut down, unless the crash is the end of an earlier connection and
    // a newer one is attached. A crash while the proxy runs (not one of a
    // restart) ends the run.
    void onCrash(const QString &message) override;

private:
    CoreEventManager &_events;
    CoreController &_controller;
    GlobalState &_state;
    CoreEventTargets _targets;
};

} // namespace core
