/*
 * Turns property reads and writes into reads of the watched engine patch and partial updates of
 * it. Getters take their answer from _patch, converting enums to names and immutable lists to
 * string lists. Setters fill in a single field of a change record and hand it to _write, _writeDns
 * or _writeFilter, depending on how deep the field sits in the patch. These apply the record to
 * the configuration that the provider passes in, not to the copy read here. Setters do not emit
 * changed themselves; that signal is tied to the watched patch.
 */
#include "engine_settings.h"

#include <optional>

#include "enum/enum.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"
#include "setting_values.h"

using namespace Qt::StringLiterals;

namespace app {

// One signal serves the whole object, so a change to the patch makes QML read again all properties
// bound to it, not just the one written.
EngineSettings::EngineSettings(QObject *parent)
    : QObject(parent), _patch(this, &EngineSettings::changed, providers::patchClashConfigProvider)
{ }

EngineSettings::~EngineSettings() = default;

// For fields at the top level of the patch. Fields not named in the record keep their value
// through copyWith.
void EngineSettings::_write(const models::ClashConfigChanges &changes)
{
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([&changes](const models::ClashConfig &config) {
            // The record is borrowed by reference and is often a temporary of the calling setter,
            // so the callback has to run before updateState returns.
            return std::optional<models::ClashConfig>(config.copyWith(changes));
        });
}

void EngineSettings::_writeDns(const models::DnsChanges &changes)
{
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([&changes](const models::ClashConfig &config) {
            return std::optional<models::ClashConfig>(config.copyWithDns(changes));
        });
}

// The filter sits inside the DNS record, so the change is applied from the inside out: new filter,
// new DNS record, new configuration.
void EngineSettings::_writeFilter(const models::FallbackFilterChanges &changes)
{
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([&changes](const models::ClashConfig &config) {
            return std::optional<models::ClashConfig>(
                config.copyWithDns({.fallbackFilter = config.dns().fallbackFilter().copyWith(changes)}));
        });
}

void EngineSettings::_refuse(const QString &what)
{
    refuseSetting(u"engine settings"_s, what);
}

QString EngineSettings::logLevel() const
{
    return enumName(_patch.value().logLevel());
}

void EngineSettings::setLogLevel(const QString &name)
{
    // The lookup yields nothing for an unknown name, and the level is dereferenced only after that
    // case has returned.
    const std::optional<LogLevel> level = enumFromName<LogLevel>(name);
    if (!level) {
        _refuse(u"no log level \""_s + name + u'"');
        return;
    }
    _write({.logLevel = *level});
}

QStringList EngineSettings::logLevels()
{
    return enumNames<LogLevel>();
}

void EngineSettings::setKeepAliveInterval(int seconds)
{
    // Zero and negative numbers are refused, 1 is the smallest value stored, and there is no upper
    // limit here.
    if (seconds < 1) {
        _refuse(u"keep-alive interval "_s + QString::number(seconds));
        return;
    }
    _write({.keepAliveInterval = seconds});
}

void EngineSettings::setIpv6(bool value)
{
    _write({.ipv6 = value});
}

void EngineSettings::setAllowLan(bool value)
{
    _write({.allowLan = value});
}

void EngineSettings::setUnifiedDelay(bool value)
{
    _write({.unifiedDelay = value});
}

void EngineSettings::setTcpConcurrent(bool value)
{
    _write({.tcpConcurrent = value});
}

bool EngineSettings::findProcessAlways() const
{
    // Any mode other than always reads as false.
    return _patch.value().findProcessMode() == FindProcessMode::always;
}

void EngineSettings::setFindProcessAlways(bool value)
{
    // Writing false stores off, whichever mode was stored before.
    _write({.findProcessMode = value ? FindProcessMode::always : FindProcessMode::off});
}

bool EngineSettings::geodataMemConservative() const
{
    return _patch.value().geodataLoader() == GeodataLoader::memconservative;
}

void EngineSettings::setGeodataMemConservative(bool value)
{
    // The switch knows two loaders, so false names the standard one explicitly instead of leaving
    // the field out, which would keep the old value.
    _write({.geodataLoader = value ? GeodataLoader::memconservative : GeodataLoader::standard});
}

bool EngineSettings::externalControllerOpen() const
{
    return _patch.value().externalController() == ExternalControllerStatus::open;
}

void EngineSettings::setExternalControllerOpen(bool value)
{
    _write({.externalController = value ? ExternalControllerStatus::open : ExternalControllerStatus::close});
}

void EngineSettings::setDnsEnable(bool value)
{
    _writeDns({.enable = value});
}

void EngineSettings::setDnsListen(const QString &value)
{
    // The text is stored as given; no address or port form is checked here.
    _writeDns({.listen = value});
}

void EngineSettings::setDnsUseHosts(bool value)
{
    _writeDns({.useHosts = value});
}

void EngineSettings::setDnsUseSystemHosts(bool value)
{
    _writeDns({.useSystemHosts = value});
}

void EngineSettings::setDnsIpv6(bool value)
{
    _writeDns({.ipv6 = value});
}

void EngineSettings::setDnsRespectRules(bool value)
{
    _writeDns({.respectRules = value});
}

void EngineSettings::setDnsPreferH3(bool value)
{
    _writeDns({.preferH3 = value});
}

QString EngineSettings::dnsMode() const
{
    return enumName(_dns().enhancedMode());
}

void EngineSettings::setDnsMode(const QString &name)
{
    // Names must match a member of DnsMode, the same names that dnsModes offers, so a choice taken
    // from that list is accepted.
    const std::optional<DnsMode> mode = enumFromName<DnsMode>(name);
    if (!mode) {
        _refuse(u"no DNS mode \""_s + name + u'"');
        return;
    }
    _writeDns({.enhancedMode = *mode});
}

QStringList EngineSettings::dnsModes()
{
    return enumNames<DnsMode>();
}

void EngineSettings::setDnsFakeIpRange(const QString &value)
{
    _writeDns({.fakeIpRange = value});
}

QStringList EngineSettings::dnsFakeIpFilter() const
{
    return stringList(_dns().fakeIpFilter());
}

void EngineSettings::setDnsFakeIpFilter(const QStringList &value)
{
    // The list replaces the stored one whole, so a caller who wants to add an entry passes the old
    // entries too; an empty list clears it.
    _writeDns({.fakeIpFilter = immutableList(value)});
}

QStringList EngineSettings::dnsDefaultNameserver() const
{
    return stringList(_dns().defaultNameserver());
}

void EngineSettings::setDnsDefaultNameserver(const QStringList &value)
{
    // Like the other server lists below, the entries go in unchecked and in the order given.
    _writeDns({.defaultNameserver = immutableList(value)});
}

QStringList EngineSettings::dnsNameserver() const
{
    return stringList(_dns().nameserver());
}

void EngineSettings::setDnsNameserver(const QStringList &value)
{
    _writeDns({.nameserver = immutableList(value)});
}

QStringList EngineSettings::dnsFallback() const
{
    return stringList(_dns().fallback());
}

void EngineSettings::setDnsFallback(const QStringList &value)
{
    _writeDns({.fallback = immutableList(value)});
}

QStringList EngineSettings::dnsProxyServerNameserver() const
{
    return stringList(_dns().proxyServerNameserver());
}

void EngineSettings::setDnsProxyServerNameserver(const QStringList &value)
{
    _writeDns({.proxyServerNameserver = immutableList(value)});
}

void EngineSettings::setFilterGeoip(bool value)
{
    // Goes through _writeFilter rather than _writeDns, so the other filter fields, such as the
    // code and the domain list, stay.
    _writeFilter({.geoip = value});
}

void EngineSettings::setFilterGeoipCode(const QString &value)
{
    _writeFilter({.geoipCode = value});
}

QStringList EngineSettings::filterGeosite() const
{
    return stringList(_dns().fallbackFilter().geosite());
}

void EngineSettings::setFilterGeosite(const QStringList &value)
{
    _writeFilter({.geosite = immutableList(value)});
}

QStringList EngineSettings::filterIpcidr() const
{
    return stringList(_dns().fallbackFilter().ipcidr());
}

void EngineSettings::setFilterIpcidr(const QStringList &value)
{
    _writeFilter({.ipcidr = immutableList(value)});
}

QStringList EngineSettings::filterDomain() const
{
    // Reads through two nested records and makes a new string list, so changing the result does
    // not touch the patch.
    return stringList(_dns().fallbackFilter().domain());
}

void EngineSettings::setFilterDomain(const QStringList &value)
{
    _writeFilter({.domain = immutableList(value)});
}

} // namespace app
