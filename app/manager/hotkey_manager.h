#pragma once

#include <functional>

#include "enum/enum.h"
#include "manager/global_shortcut_service.h"
#include "manager/latest_wins_queue.h"
#include "models/common.h"
#include "providers/providers.h"

namespace manager {

// What the five hotkey actions do (the controller's operations). Every
// member is optional.
struct HotKeyActionHooks
{
    // Starts the proxy when stopped, stops it when running.
    std::function<void()> updateStart;
    // Hides the window when visible (or unknown), shows it otherwise.
    std::function<void()> updateVisible;
    // The next mode of the cycle rule, global, direct.
    std::function<void()> updateMode;
    std::function<void()> updateSystemProxy;
    std::function<void()> updateTun;
};

// Keeps the shortcut registrations equal to the user's bindings: the first
// list and every list unequal to the one before replace every registration
// with the bindings that have a key and at least one modifier, each under a
// new identifier. Updates run one after another and the latest list wins,
// so two quick edits never leave the first edit's registrations behind.
// A refused registration is logged; the others still take effect. Nothing
// is unregistered when the manager goes: the registrations end with the
// process.
class HotKeyManager
{
public:
    HotKeyManager(GlobalShortcutService &service, HotKeyActionHooks hooks,
                  providers::ProviderContainer &container = providers::container());
    HotKeyManager(const HotKeyManager &) = delete;
    HotKeyManager &operator=(const HotKeyManager &) = delete;

    // Runs the action a shortcut is bound to.
    void handleHotKeyAction(HotAction action) const;

    // Whether an update is running.
    [[nodiscard]] bool isBusy() const { return _updates.isBusy(); }

private:
    QCoro::Task<void> _updateHotKeys(models::ImmutableList<models::HotKeyAction> bindings);

    GlobalShortcutService &_service;
    HotKeyActionHooks _hooks;
    LatestWinsQueue<models::ImmutableList<models::HotKeyAction>> _updates;
    providers::Subscription _subscription;
};

} // namespace manager
