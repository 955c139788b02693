/*
 * Feeds the network settings rows from four watched values and writes changes back to the three
 * settings providers behind them. The stage of the first connection decides, through _gate,
 * whether the system proxy, TUN and VPN proxy switches may write at all; the remaining setters
 * skip that check. Setters derive a new record from the one the provider passes in, so other
 * fields survive. The change signals are bound to the watched values, not emitted by the setters.
 */
#include "network_rows_model.h"

#include <vector>

#include "core/global_state.h"
#include "enum/enum.h"
#include "l10n/l10n.h"
#include "pannel/first_connect_state.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"

namespace app {

NetworkRowsModel::NetworkRowsModel(QObject *parent)
    : QObject(parent),
      _stage(this, &NetworkRowsModel::isReadyChanged,
             pannel::firstConnectStateProvider.select(
                 [](const providers::FirstConnectState &state) { return state.stage; })),
      _network(this, &NetworkRowsModel::networkChanged, providers::networkSettingProvider),
      _tun(this, &NetworkRowsModel::tunChanged,
           providers::patchClashConfigProvider.select([](const models::ClashConfig &config) { return config.tun(); })),
      _vpn(this, &NetworkRowsModel::vpnChanged, providers::vpnSettingProvider)
{ }

NetworkRowsModel::~NetworkRowsModel() = default;

QStringList NetworkRowsModel::bypassDomain() const
{
    QStringList domains;
    for (const QString &domain : _network.value().bypassDomain()) {
        domains.append(domain);
    }
    return domains;
}

QString NetworkRowsModel::tunStack() const
{
    return enumName(_tun.value().stack());
}

QStringList NetworkRowsModel::tunStacks()
{
    QStringList names;
    // Names follow the order of enumValues and are the ones setTunStack accepts.
    for (const TunStack stack : enumValues<TunStack>()) {
        names.append(enumName(stack));
    }
    return names;
}

bool NetworkRowsModel::_gate(bool enable) const
{
    if (isReady()) {
        return true;
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // The hint depends on the direction asked for, as turning a switch off is held back before
    // readiness just like turning it on.
    core::globalState().showNotifier(enable ? texts.preReadyHint() : texts.preReadyHintOff());
    return false;
}

bool NetworkRowsModel::setSystemProxy(bool enable)
{
    // The gate comes before any write. False tells the caller that nothing was stored, so a switch
    // already flipped on screen can be put back.
    if (!_gate(enable)) {
        return false;
    }
    providers::notifier(providers::networkSettingProvider)->updateState([enable](const models::NetworkProps &props) {
        return props.copyWith({.systemProxy = enable});
    });
    return true;
}

bool NetworkRowsModel::setTunEnable(bool enable)
{
    if (!_gate(enable)) {
        return false;
    }
    providers::notifier(providers::patchClashConfigProvider)->update([enable](const models::ClashConfig &config) {
        // TUN is a record inside the patch, so it is copied with the new flag first and then
        // placed in a copy of the patch; the stored stack stays.
        return config.copyWith({.tun = config.tun().copyWith({.enable = enable})});
    });
    return true;
}

bool NetworkRowsModel::setVpnSystemProxy(bool enable)
{
    if (!_gate(enable)) {
        return false;
    }
    providers::notifier(providers::vpnSettingProvider)->update([enable](const models::VpnProps &props) {
        return props.copyWith({.systemProxy = enable});
    });
    return true;
}

void NetworkRowsModel::setBypassDomain(const QStringList &domains)
{
    // Copied into a vector to build the immutable list from. The new list replaces the old one
    // whole, and an empty one clears it.
    const std::vector<QString> list(domains.begin(), domains.end());
    providers::notifier(providers::networkSettingProvider)->updateState([&list](const models::NetworkProps &props) {
        return props.copyWith({.bypassDomain = models::ImmutableList<QString>(list)});
    });
}

void NetworkRowsModel::setAutoSetSystemDns(bool enable)
{
    providers::notifier(providers::networkSettingProvider)->updateState([enable](const models::NetworkProps &props) {
        return props.copyWith({.autoSetSystemDns = enable});
    });
}

void NetworkRowsModel::setAppendSystemDns(bool enable)
{
    providers::notifier(providers::networkSettingProvider)->updateState([enable](const models::NetworkProps &props) {
        return props.copyWith({.appendSystemDns = enable});
    });
}

void NetworkRowsModel::setTunStack(const QString &stack)
{
    const std::optional<TunStack> value = enumFromName<TunStack>(stack);
    // An unknown name is dropped without a message, and the stored stack stays.
    if (!value) {
        return;
    }
    providers::notifier(providers::patchClashConfigProvider)->updateState([value](const models::ClashConfig &config) {
        return std::optional<models::ClashConfig>(config.copyWith({.tun = config.tun().copyWith({.stack = *value})}));
    });
}

void NetworkRowsModel::setVpnEnable(bool enable)
{
    // Not gated, unlike the VPN system proxy switch on the same record, so it can be changed
    // before the first connection is ready.
    providers::notifier(providers::vpnSettingProvider)->update([enable](const models::VpnProps &props) {
        return props.copyWith({.enable = enable});
    });
}

} // namespace app
