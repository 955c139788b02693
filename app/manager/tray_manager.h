#pragma once

#include <functional>

#include "manager/tray.h"
#include "providers/providers.h"

namespace manager {

// Keeps the status-bar item in step with the state for the life of the
// application: a change of the tray state rebuilds the menu (through
// `updateTray`, the controller's AppController::updateTray); a change of the
// title state only sets the title. Clicks: the primary button shows the
// window, the secondary one pops up the menu, and a chosen entry (after its
// own action) lets the frames flow for a while so a hidden window catches up.
class TrayManager final : public StatusItemListener
{
public:
    // Registers with `tray`'s status item (`tray` may be none).
    TrayManager(Tray *tray, std::function<void()> updateTray,
                providers::ProviderContainer &container = providers::container());
    ~TrayManager() override;
    TrayManager(const TrayManager &) = delete;
    TrayManager &operator=(const TrayManager &) = delete;

    void onTrayIconMouseDown() override;
    void onTrayIconRightMouseDown() override;
    void onTrayMenuItemClick(const TrayMenuItem &item) override;

private:
    Tray *_tray;
    providers::Subscription _trayState;
    providers::Subscription _trayTitle;
};

} // namespace manager
