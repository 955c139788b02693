/*
 * Subscribes to two derived states and to the status item's clicks, and passes each on. The
 * subscriptions split the work by cost: one leads to a full menu rebuild, the other touches just
 * the title, so frequent traffic samples need not rebuild the menu.
 */
#include "tray_manager.h"

#include "common/window.h"
#include "providers/derived_providers.h"

namespace manager {

TrayManager::TrayManager(Tray *tray, std::function<void()> updateTray, providers::ProviderContainer &container)
    : _tray(tray)
{
    // The first menu is built by the controller's start; these hear changes.
    _trayState = container.listen(providers::trayStateProvider,
                                  [updateTray = std::move(updateTray)](const auto &, const auto &) {
        if (updateTray) {
            updateTray();
        }
    });
    _trayTitle =
        container.listen(providers::trayTitleStateProvider, [this](const auto &, const models::TrayTitleState &next) {
            if (_tray) {
                _tray->updateTrayTitle(next.showTrayTitle(), next.traffic());
            }
        });
    if (_tray) {
        _tray->service().addListener(this);
    }
}

TrayManager::~TrayManager()
{
    // The service keeps a plain pointer to this object, so the tray must still be alive here.
    if (_tray) {
        _tray->service().removeListener(this);
    }
}

void TrayManager::onTrayIconMouseDown()
{
    if (common::Window *window = common::Window::installedInstance()) {
        window->show();
    }
}

void TrayManager::onTrayIconRightMouseDown()
{
    if (_tray) {
        _tray->service().popUpContextMenu();
    }
}

void TrayManager::onTrayMenuItemClick(const TrayMenuItem &)
{
    if (common::Render *render = common::Render::installedInstance()) {
        render->active();
    }
}

} // namespace manager
