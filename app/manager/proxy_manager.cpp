/*
 * Applies each new proxy state to the operating system through ProxyPlatform. The subscription
 * filters out unequal-only changes and passes the rest to _queue, which runs runPass for one state
 * at a time. A pass either sets or restores the system proxy and reports a failure through the
 * global notifier.
 */
#include "proxy_manager.h"

#include <exception>

#include <qcoro/qcorotask.h>

#include "common/common_print.h"
#include "common/future_ext.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "plugins/system_proxy.h"
#include "providers/derived_providers.h"

using namespace Qt::StringLiterals;

namespace manager {

namespace {

// Takes the state by value and uses no ProxyManager member, so a pass already running can finish
// after the manager is gone.
QCoro::Task<void> runPass(models::ProxyState state)
{
    plugins::ProxyPlatform &proxy = plugins::ProxyPlatform::instance();
    // Both conditions are needed: a running proxy with the setting off takes the stopProxy branch.
    const bool set = state.isStart() && state.systemProxy();
    const int port = static_cast<int>(state.port());
    // Stays unset when the platform call throws, so value_or(false) below treats that like a
    // reported failure.
    std::optional<bool> done;
    try {
        if (set) {
            const auto &domains = state.bassDomain();
            auto pass = proxy.startProxy(port, QStringList(domains.begin(), domains.end()));
            done = co_await std::move(pass);
        } else {
            auto pass = proxy.stopProxy(port);
            done = co_await std::move(pass);
        }
    } catch (const std::exception &error) {
        common::commonPrint().log(u"system proxy pass failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
    if (done.value_or(false)) {
        co_return;
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    core::globalState().showNotifier(set ? texts.systemProxySetFailed() : texts.systemProxyRestoreFailed());
}

} // namespace

// The first state arrives while _subscription is being built, so _queue must be declared before
// it.
ProxyManager::ProxyManager()
    : _queue(runPass),
      _subscription(providers::listen(
          providers::proxyStateProvider,
          [this](const std::optional<models::ProxyState> &previous, const models::ProxyState &next) {
    if (previous && *previous == next) {
        return;
    }
    _updateProxy(next);
          },
          {.fireImmediately = true}))
{ }

bool ProxyManager::isBusy() const
{
    return _queue.isBusy();
}

void ProxyManager::_updateProxy(const models::ProxyState &state)
{
    _queue.request(state);
}

} // namespace manager
