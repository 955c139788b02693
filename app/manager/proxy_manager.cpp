#include "proxy_manager.h"

#include "common/future_ext.h"
#include "plugins/system_proxy.h"
#include "providers/derived_providers.h"

namespace manager {

ProxyManager::ProxyManager()
    : _subscription(providers::listen(
        providers::proxyStateProvider,
        [this](const std::optional<models::ProxyState> &previous, const models::ProxyState &next) {
    if (previous && *previous == next) {
        return;
    }
    _updateProxy(next);
        },
        {.fireImmediately = true}))
{ }

void ProxyManager::_updateProxy(const models::ProxyState &state)
{
    plugins::ProxyPlatform &proxy = plugins::ProxyPlatform::instance();
    // Started, not awaited: the next change of state repairs a failed one.
    if (state.isStart() && state.systemProxy()) {
        const auto &domains = state.bassDomain();
        common::detach(proxy.startProxy(static_cast<int>(state.port()), QStringList(domains.begin(), domains.end())));
    } else {
        common::detach(proxy.stopProxy());
    }
}

} // namespace manager
