/*
 * Reads the dashboard's switch values from the settings providers and writes changes back to them.
 * Each property binds one selected field of a provider to its change signal. The setters store
 * nothing in the model: they write to the provider, and the new value reaches the getter through
 * that binding.
 */
#include "switch_card_models.h"

#include "controller_facade.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"

namespace app {

OutboundModeModel::OutboundModeModel(QObject *parent)
    : QObject(parent),
      _mode(this, &OutboundModeModel::modeChanged,
            providers::patchClashConfigProvider.select([](const models::ClashConfig &config) { return config.mode(); }))
{ }

OutboundModeModel::~OutboundModeModel() = default;

void OutboundModeModel::choose(int mode)
{
    // QML passes a plain int, so the range is checked before the cast. The test relies on rule
    // being the first and direct the last value of Mode; anything outside is ignored and the mode
    // stays.
    if (mode < static_cast<int>(Mode::rule) || mode > static_cast<int>(Mode::direct)) {
        return;
    }
    ControllerFacade::setMode(static_cast<Mode>(mode));
}

QuickOptionsModel::QuickOptionsModel(QObject *parent)
    : QObject(parent),
      _tun(this, &QuickOptionsModel::tunChanged,
           providers::patchClashConfigProvider.select(
               [](const models::ClashConfig &config) { return config.tun().enable(); })),
      _systemProxy(this, &QuickOptionsModel::systemProxyChanged,
                   providers::networkSettingProvider.select(
                       [](const models::NetworkProps &props) { return props.systemProxy(); })),
      _vpn(this, &QuickOptionsModel::vpnChanged,
           providers::vpnSettingProvider.select([](const models::VpnProps &props) { return props.enable(); }))
{ }

QuickOptionsModel::~QuickOptionsModel() = default;

void QuickOptionsModel::setTun(bool enable)
{
    // The field sits one level down, so two copies are nested: the inner one keeps the other TUN
    // settings, the outer one the rest of the config.
    providers::notifier(providers::patchClashConfigProvider)->updateState([enable](const models::ClashConfig &config) {
        return std::optional<models::ClashConfig>(config.copyWith({.tun = config.tun().copyWith({.enable = enable})}));
    });
}

void QuickOptionsModel::setSystemProxy(bool enable)
{
    providers::notifier(providers::networkSettingProvider)->updateState([enable](const models::NetworkProps &props) {
        return props.copyWith({.systemProxy = enable});
    });
}

void QuickOptionsModel::setVpn(bool enable)
{
    providers::notifier(providers::vpnSettingProvider)->update([enable](const models::VpnProps &props) {
        return props.copyWith({.enable = enable});
    });
}

} // namespace app
