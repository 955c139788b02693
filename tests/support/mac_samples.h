#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "common/system_settings_journal.h"

namespace testing_support {

// Output of the macOS network tools as they print it.
namespace mac_samples {

inline constexpr char listingHeader[] = "An asterisk (*) denotes that a network service is disabled.\n";

// "-listallnetworkservices": the header, then every service, the disabled
// ones marked with a leading "*".
[[nodiscard]] QByteArray serviceListing(const QStringList &enabled, const QStringList &disabled = {});
// "-getwebproxy" and its siblings.
[[nodiscard]] QByteArray proxyOutput(const common::ProxySetting &setting);
// "-getproxybypassdomains".
[[nodiscard]] QByteArray bypassOutput(const QString &service, const QStringList &domains);
// "-getdnsservers".
[[nodiscard]] QByteArray dnsOutput(const QString &service, const QStringList &servers);
// What networksetup prints for a service it does not know.
[[nodiscard]] QByteArray unknownService(const QString &service);
// "route -n get default" over `device`.
[[nodiscard]] QByteArray routeOutput(const QString &device);

struct OrderedService
{
    QString name;
    QString hardwarePort;
    QString device;
};
// "-listnetworkserviceorder".
[[nodiscard]] QByteArray serviceOrder(const QList<OrderedService> &services);

} // namespace mac_samples

} // namespace testing_support
