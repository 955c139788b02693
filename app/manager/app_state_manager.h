#pragma once

#include <functional>

#include <QtCore/QMetaObject>
#include <QtCore/Qt>

#include "manager/latest_wins_queue.h"
#include "providers/config_save.h"
#include "providers/providers.h"

namespace manager {

// What the application state manager calls outside the state. Every member
// is optional; without it that reaction does nothing.
struct AppStateManagerHooks
{
    // The controller's debounced refresh of the proxy groups.
    std::function<void()> updateGroupsDebounce;
    // The controller's update of the brightness slice.
    std::function<void()> updateBrightness;
    // Resumes the rendering of the window.
    std::function<void()> resumeRender;
    // Runs the callback after the next frame; without it, at the next turn
    // of the event loop.
    std::function<void(std::function<void()>)> afterNextFrame;
    // Asks for the configuration to be saved (3 s after the last change).
    std::function<void()> requestSave = providers::savePreferencesDebounce;
    // The system DNS follows the automatic system-DNS inputs only where a
    // window controller exists (desktop).
    bool hasWindow = true;
};

// Keeps four things in step with the state for the life of the application:
// - a change of the IP-check inputs, or the card being added, starts an IP
//   check (also at once when the dashboard shows the card);
// - the configuration is saved 3 s after the last change;
// - the proxy groups are fetched again when the proxies page, its re-sort
//   counter or its sort type change;
// - while the proxy runs with TUN really on and the automatic system-DNS
//   setting on, the fallback resolver is added to the system DNS; in every
//   other state the journalled servers are given back. These updates run
//   one at a time, the latest wanted state winning.
// It also reacts to the application's lifecycle: coming back to the
// foreground resumes rendering and, after the next frame, retries a failed
// IP check.
class AppStateManager
{
public:
    explicit AppStateManager(AppStateManagerHooks hooks = {});
    ~AppStateManager();
    AppStateManager(const AppStateManager &) = delete;
    AppStateManager &operator=(const AppStateManager &) = delete;

    // The lifecycle handler; connected to the application object's state
    // when it has one.
    void handleLifecycle(Qt::ApplicationState state);
    void handleBrightnessChange();
    // A pointer moving over the application.
    void handlePointerMove();

    // Whether a system DNS update is running.
    [[nodiscard]] bool isDnsBusy() const { return _dnsQueue.isBusy(); }

private:
    AppStateManagerHooks _hooks;
    LatestWinsQueue<bool> _dnsQueue;
    providers::Subscription _checkIp;
    providers::ConfigSaveListener _configSave;
    providers::Subscription _needUpdateGroups;
    providers::Subscription _autoSetSystemDns;
    QMetaObject::Connection _lifecycle;
};

} // namespace manager
