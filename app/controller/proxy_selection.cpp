// Proxy selection: a choice reaches the core (closing the connections when
// the setting asks for it), batched per group behind the debounce; the
// choice remembered in the profile; the providers' records.
#include "common/debouncer.h"
#include "common/future_ext.h"
#include "controller.h"
#include "controller/controller_parts.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "providers/runtime_providers.h"

namespace app {

using controller_parts::state;

// The connections are closed only once the core call has finished; if it throws, neither the
// closing nor the IP check is reached.
QCoro::Task<void> AppController::changeProxy(const QString &groupName, const QString &proxyName)
{
    auto change = core::coreController().changeProxy(models::ChangeProxyParams(groupName, proxyName));
    co_await std::move(change);
    if (state().config().appSetting().closeConnections()) {
        core::coreController().closeConnections();
    }
    addCheckIpNumDebounce();
}

void AppController::changeProxyDebounce(const QString &groupName, const QString &proxyName)
{
    // The debounce has one tag for all groups, so the batch holds the choices: picking in group A
    // and then in group B still sends both.
    _proxyChoices.add(groupName, proxyName);
    common::debouncer().call(FunctionTag::changeProxy, [this] { common::detach(_flushProxyChanges()); });
}

QCoro::Task<void> AppController::_flushProxyChanges()
{
    // changeProxy takes its arguments by reference; they point into the list in flush's own frame,
    // which lives until each send has finished.
    auto flush = _proxyChoices.flush(
        [this](const QString &groupName, const QString &proxyName) { return changeProxy(groupName, proxyName); });
    co_await std::move(flush);
    // One refresh serves the whole batch, and it also runs when a choice failed with a
    // std::exception, since flush catches those.
    updateGroupsDebounce();
}

void AppController::updateCurrentSelectedMap(const QString &groupName, const QString &proxyName)
{
    const std::optional<models::Profile> profile = _currentProfile();
    if (!profile || profile->selectedMap().value(groupName) == proxyName) {
        return;
    }
    setProfile(profile->copyWith({.selectedMap = profile->selectedMap().with(groupName, proxyName)}));
}

void AppController::setProvider(const models::ExternalProvider &provider)
{
    providers::notifier(providers::providersProvider)->setProvider(provider);
}

} // namespace app
