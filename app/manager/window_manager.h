#pragma once

#include <functional>

#include "common/window.h"
#include "plugins/pelvane_manager.h"
#include "providers/providers.h"
#include "qel_export.h"

namespace manager {

// What the window manager calls outside the state. Every member is
// optional; without it that reaction does nothing.
struct WindowManagerHooks
{
    // The close button or shortcut: hide or exit by the minimize-on-exit
    // setting (AppController::handleBackOrExit).
    std::function<void()> handleBackOrExit;
    // The orderly exit (AppController::handleExit); it ends the process.
    std::function<void()> handleExit;
    // Saves the configuration 3 s after the last request.
    std::function<void()> savePreferencesDebounce;
    // Brings the login item in line with the wanted state
    // (AutoLaunch::updateStatus).
    std::function<void(bool wanted)> updateAutoLaunch;
};

// Ties the main window and the host's quit request to the state for the
// life of the application:
// - moves and resizes are written to the window settings (saved with the
//   configuration 3 s after the last change);
// - minimizing schedules a save and pauses the frames (after 5 s); restore
//   and focus resume them;
// - the close button hides the window or exits;
// - the host's "shouldTerminate" runs the orderly exit;
// - the launch-at-login setting reaches the system 600 ms after its last
//   change (debounce key autoLaunch).
class QEL_EXPORT WindowManager final : public common::WindowListener, public plugins::PelvaneListener
{
public:
    // Registers with `window` (may be none) and `pelvane` (may be none).
    WindowManager(WindowManagerHooks hooks, common::WindowService *window, plugins::PelvaneManager *pelvane,
                  providers::ProviderContainer &container = providers::container());
    ~WindowManager() override;
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    void onWindowMoved() override;
    void onWindowResized() override;
    void onWindowMinimize() override;
    void onWindowRestore() override;
    void onWindowFocus() override;
    void onWindowClose() override;

    void onShouldTerminate() override;

private:
    WindowManagerHooks _hooks;
    common::WindowService *_window;
    plugins::PelvaneManager *_pelvane;
    providers::ProviderContainer &_container;
    providers::Subscription _autoLaunch;
};

} // namespace manager
