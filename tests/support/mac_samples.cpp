/*
 * Renders plain values as the UTF-8 text that networksetup and route print. Each function depends
 * on its arguments alone, and the two service listings begin with the same header line. The bypass
 * and DNS outputs switch from one entry per line to a sentence when their list is empty.
 */
#include "mac_samples.h"

namespace testing_support {

namespace mac_samples {

// Enabled "Wi-Fi" and disabled "Bluetooth" give the header, then "Wi-Fi", then "*Bluetooth".
QByteArray serviceListing(const QStringList &enabled, const QStringList &disabled)
{
    QByteArray listing = listingHeader;
    for (const QString &service : enabled) {
        listing += service.toUtf8() + '\n';
    }
    for (const QString &service : disabled) {
        listing += '*' + service.toUtf8() + '\n';
    }
    return listing;
}

QByteArray proxyOutput(const common::ProxySetting &setting)
{
    // The QByteArray around the conditional makes "+" join text; two plain char pointers cannot be
    // added. Server and port are printed even when the setting is disabled.
    return "Enabled: " + QByteArray(setting.enabled ? "Yes" : "No") + "\nServer: " + setting.server.toUtf8()
           + "\nPort: " + QByteArray::number(setting.port) + "\nAuthenticated Proxy Enabled: 0\n";
}

QByteArray bypassOutput(const QString &service, const QStringList &domains)
{
    // Without this case an empty list would come out as a lone newline.
    if (domains.isEmpty()) {
        return "There aren't any bypass domains set on " + service.toUtf8() + ".\n";
    }
    return domains.join(u'\n').toUtf8() + '\n';
}

QByteArray dnsOutput(const QString &service, const QStringList &servers)
{
    if (servers.isEmpty()) {
        return "There aren't any DNS Servers set on " + service.toUtf8() + ".\n";
    }
    return servers.join(u'\n').toUtf8() + '\n';
}

QByteArray unknownService(const QString &service)
{
    return service.toUtf8() + " is not a recognized network service.\n** Error: The parameters were not valid.\n";
}

QByteArray routeOutput(const QString &device)
{
    return "   route to: default\n"
           "destination: default\n"
           "       mask: default\n"
           "    gateway: 192.168.1.1\n"
           "  interface: "
           + device.toUtf8()
           + "\n"
             "      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING,GLOBAL>\n"
             " recvpipe  sendpipe  ssthresh  rtt,msec    rttvar  hopcount      mtu     expire\n"
             "       0         0         0         0         0         0      1500         0 \n";
}

QByteArray serviceOrder(const QList<OrderedService> &services)
{
    QByteArray order = listingHeader;
    int position = 0;
    for (const OrderedService &service : services) {
        // The blank line goes between entries only, so none follows the header or the last entry.
        if (position > 0) {
            order += '\n';
        }
        // The position is raised before printing, so numbering starts at (1).
        order += '(' + QByteArray::number(++position) + ") " + service.name.toUtf8() + "\n(Hardware Port: "
                 + service.hardwarePort.toUtf8() + ", Device: " + service.device.toUtf8() + ")\n";
    }
    return order;
}

} // namespace mac_samples

} // namespace testing_support
