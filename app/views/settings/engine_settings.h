/*
 * Declares a QML object that exposes the engine patch as plain properties, holding no setting of
 * its own. Its single piece of state is the watched patch, from which getters compute their answer
 * at each call. Simple getters are inline here, while those that convert enums or lists sit in the
 * source file with the setters. Setters go through one of three write helpers, one for each
 * nesting level: patch, DNS record and fallback filter. A new setting therefore needs a property,
 * a getter and a setter using the helper of its level, with changed as its notifier.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include "models/clash_config.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// The engine settings of the basic configuration and DNS pages: one typed
// property per field of the stored engine patch they show. Reading gives
// the stored value; writing stores that one field through the patch's
// update, so every watcher hears it and nothing else of the patch changes.
// A value the field cannot hold (an unknown name, a keep-alive interval
// below one second) is refused: nothing is stored and the user is told.
class QEL_EXPORT EngineSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(EngineSettings)

    Q_PROPERTY(QString logLevel READ logLevel WRITE setLogLevel NOTIFY changed)
    Q_PROPERTY(QStringList logLevels READ logLevels CONSTANT)
    // Seconds.
    Q_PROPERTY(int keepAliveInterval READ keepAliveInterval WRITE setKeepAliveInterval NOTIFY changed)
    // Written by the port dialog, five ports at once.
    Q_PROPERTY(int mixedPort READ mixedPort NOTIFY changed)
    Q_PROPERTY(bool ipv6 READ ipv6 WRITE setIpv6 NOTIFY changed)
    Q_PROPERTY(bool allowLan READ allowLan WRITE setAllowLan NOTIFY changed)
    Q_PROPERTY(bool unifiedDelay READ unifiedDelay WRITE setUnifiedDelay NOTIFY changed)
    Q_PROPERTY(bool tcpConcurrent READ tcpConcurrent WRITE setTcpConcurrent NOTIFY changed)
    // The process lookup always on (else off).
    Q_PROPERTY(bool findProcessAlways READ findProcessAlways WRITE setFindProcessAlways NOTIFY changed)
    // The memory-conserving geo data loader (else the standard one).
    Q_PROPERTY(bool geodataMemConservative READ geodataMemConservative WRITE setGeodataMemConservative NOTIFY changed)
    // The engine's controller open on 127.0.0.1:9090.
    Q_PROPERTY(bool externalControllerOpen READ externalControllerOpen WRITE setExternalControllerOpen NOTIFY changed)

    Q_PROPERTY(bool dnsEnable READ dnsEnable WRITE setDnsEnable NOTIFY changed)
    Q_PROPERTY(QString dnsListen READ dnsListen WRITE setDnsListen NOTIFY changed)
    Q_PROPERTY(bool dnsUseHosts READ dnsUseHosts WRITE setDnsUseHosts NOTIFY changed)
    Q_PROPERTY(bool dnsUseSystemHosts READ dnsUseSystemHosts WRITE setDnsUseSystemHosts NOTIFY changed)
    Q_PROPERTY(bool dnsIpv6 READ dnsIpv6 WRITE setDnsIpv6 NOTIFY changed)
    Q_PROPERTY(bool dnsRespectRules READ dnsRespectRules WRITE setDnsRespectRules NOTIFY changed)
    Q_PROPERTY(bool dnsPreferH3 READ dnsPreferH3 WRITE setDnsPreferH3 NOTIFY changed)
    // The mode by name ("normal", "fakeIp", "redirHost", "hosts").
    Q_PROPERTY(QString dnsMode READ dnsMode WRITE setDnsMode NOTIFY changed)
    Q_PROPERTY(QStringList dnsModes READ dnsModes CONSTANT)
    Q_PROPERTY(QString dnsFakeIpRange READ dnsFakeIpRange WRITE setDnsFakeIpRange NOTIFY changed)
    Q_PROPERTY(QStringList dnsFakeIpFilter READ dnsFakeIpFilter WRITE setDnsFakeIpFilter NOTIFY changed)
    Q_PROPERTY(QStringList dnsDefaultNameserver READ dnsDefaultNameserver WRITE setDnsDefaultNameserver NOTIFY changed)
    Q_PROPERTY(QStringList dnsNameserver READ dnsNameserver WRITE setDnsNameserver NOTIFY changed)
    Q_PROPERTY(QStringList dnsFallback READ dnsFallback WRITE setDnsFallback NOTIFY changed)
    Q_PROPERTY(QStringList dnsProxyServerNameserver READ dnsProxyServerNameserver WRITE setDnsProxyServerNameserver
                   NOTIFY changed)

    // The DNS fallback filter.
    Q_PROPERTY(bool filterGeoip READ filterGeoip WRITE setFilterGeoip NOTIFY changed)
    Q_PROPERTY(QString filterGeoipCode READ filterGeoipCode WRITE setFilterGeoipCode NOTIFY changed)
    Q_PROPERTY(QStringList filterGeosite READ filterGeosite WRITE setFilterGeosite NOTIFY changed)
    Q_PROPERTY(QStringList filterIpcidr READ filterIpcidr WRITE setFilterIpcidr NOTIFY changed)
    Q_PROPERTY(QStringList filterDomain READ filterDomain WRITE setFilterDomain NOTIFY changed)

public:
    // The parent may be null, as it is when QML creates the element; it only matters for QObject
    // ownership.
    explicit EngineSettings(QObject *parent = nullptr);
    ~EngineSettings() override;

    // Gives the enum member's name, the same form setLogLevel takes, so a value read can be
    // written back.
    [[nodiscard]] QString logLevel() const;
    // An unknown name leaves the stored level as it was, so a control bound to the property should
    // offer only names from logLevels.
    void setLogLevel(const QString &name);
    // Static and constant, because the names come from the enum and not from the patch.
    [[nodiscard]] static QStringList logLevels();
    // The cast fits the model's number to the int the property declares. The lower limit of the
    // setter is not applied here, so a stored value is shown as it is.
    [[nodiscard]] int keepAliveInterval() const { return static_cast<int>(_patch.value().keepAliveInterval()); }
    void setKeepAliveInterval(int seconds);
    // Has no setter on purpose of the property being read-only; it still follows the patch through
    // changed.
    [[nodiscard]] int mixedPort() const { return static_cast<int>(_patch.value().mixedPort()); }
    [[nodiscard]] bool ipv6() const { return _patch.value().ipv6(); }
    void setIpv6(bool value);
    [[nodiscard]] bool allowLan() const { return _patch.value().allowLan(); }
    void setAllowLan(bool value);
    [[nodiscard]] bool unifiedDelay() const { return _patch.value().unifiedDelay(); }
    void setUnifiedDelay(bool value);
    [[nodiscard]] bool tcpConcurrent() const { return _patch.value().tcpConcurrent(); }
    void setTcpConcurrent(bool value);
    // True for exactly one mode, so false does not tell which of the others is stored.
    [[nodiscard]] bool findProcessAlways() const;
    // Stores one of two modes; writing false over a third mode replaces it with off.
    void setFindProcessAlways(bool value);
    [[nodiscard]] bool geodataMemConservative() const;
    // Stores one of two loaders, and false picks the standard one.
    void setGeodataMemConservative(bool value);
    [[nodiscard]] bool externalControllerOpen() const;
    // Maps the switch to the open or close status; the address is not part of what is written.
    void setExternalControllerOpen(bool value);

    // From here on the getters read the DNS record, and their setters go through _writeDns, so
    // fields at the top level of the patch are untouched.
    [[nodiscard]] bool dnsEnable() const { return _dns().enable(); }
    void setDnsEnable(bool value);
    [[nodiscard]] QString dnsListen() const { return _dns().listen(); }
    void setDnsListen(const QString &value);
    [[nodiscard]] bool dnsUseHosts() const { return _dns().useHosts(); }
    void setDnsUseHosts(bool value);
    [[nodiscard]] bool dnsUseSystemHosts() const { return _dns().useSystemHosts(); }
    void setDnsUseSystemHosts(bool value);
    // A separate field from ipv6 above: this one lives in the DNS record, and writing either
    // leaves the other alone.
    [[nodiscard]] bool dnsIpv6() const { return _dns().ipv6(); }
    void setDnsIpv6(bool value);
    [[nodiscard]] bool dnsRespectRules() const { return _dns().respectRules(); }
    void setDnsRespectRules(bool value);
    [[nodiscard]] bool dnsPreferH3() const { return _dns().preferH3(); }
    void setDnsPreferH3(bool value);
    [[nodiscard]] QString dnsMode() const;
    // Takes names as dnsModes lists them; another name is refused and the stored mode stays.
    void setDnsMode(const QString &name);
    [[nodiscard]] static QStringList dnsModes();
    [[nodiscard]] QString dnsFakeIpRange() const { return _dns().fakeIpRange(); }
    // No check is made that the text is a valid range, so a caller that needs this has to check
    // first.
    void setDnsFakeIpRange(const QString &value);
    [[nodiscard]] QStringList dnsFakeIpFilter() const;
    // Replaces the whole list. The same holds for the list setters that follow: there is no way
    // here to add or remove a single entry.
    void setDnsFakeIpFilter(const QStringList &value);
    [[nodiscard]] QStringList dnsDefaultNameserver() const;
    void setDnsDefaultNameserver(const QStringList &value);
    [[nodiscard]] QStringList dnsNameserver() const;
    void setDnsNameserver(const QStringList &value);
    [[nodiscard]] QStringList dnsFallback() const;
    void setDnsFallback(const QStringList &value);
    [[nodiscard]] QStringList dnsProxyServerNameserver() const;
    void setDnsProxyServerNameserver(const QStringList &value);

    // From here on the getters read the filter nested in the DNS record, and their setters go
    // through _writeFilter.
    [[nodiscard]] bool filterGeoip() const { return _dns().fallbackFilter().geoip(); }
    void setFilterGeoip(bool value);
    [[nodiscard]] QString filterGeoipCode() const { return _dns().fallbackFilter().geoipCode(); }
    // The code is stored apart from the filterGeoip switch, so turning that off does not lose it.
    void setFilterGeoipCode(const QString &value);
    [[nodiscard]] QStringList filterGeosite() const;
    void setFilterGeosite(const QStringList &value);
    [[nodiscard]] QStringList filterIpcidr() const;
    void setFilterIpcidr(const QStringList &value);
    [[nodiscard]] QStringList filterDomain() const;
    void setFilterDomain(const QStringList &value);

Q_SIGNALS:
    // Notifies for every property that is not constant. It carries no hint of which field changed,
    // so listeners have to read again what they need.
    void changed();

private:
    // The reference points into the watched patch, so use it within the expression and do not keep
    // it across a write.
    [[nodiscard]] const models::Dns &_dns() const { return _patch.value().dns(); }
    // Pass only the fields to change; a field left unset in the record keeps its stored value.
    void _write(const models::ClashConfigChanges &changes);
    // Changes fields of the DNS record. Setting fallbackFilter through it would replace the whole
    // filter, which is why _writeFilter exists.
    void _writeDns(const models::DnsChanges &changes);
    // Merges the changes into the current filter first, then stores the result as part of the DNS
    // record.
    void _writeFilter(const models::FallbackFilterChanges &changes);
    // Logs the refused value and tells the user; nothing is stored.
    static void _refuse(const QString &what);

    // Serves reading and notification only; writes go to the provider, and their result arrives
    // back through this member.
    providers::PropertyValue<models::ClashConfig> _patch;
};

} // namespace app
