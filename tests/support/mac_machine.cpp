#include "mac_machine.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace testing_support {

namespace mac_samples {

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
    return "Enabled: " + QByteArray(setting.enabled ? "Yes" : "No") + "\nServer: " + setting.server.toUtf8()
           + "\nPort: " + QByteArray::number(setting.port) + "\nAuthenticated Proxy Enabled: 0\n";
}

QByteArray bypassOutput(const QString &service, const QStringList &domains)
{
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
        if (position > 0) {
            order += '\n';
        }
        order += '(' + QByteArray::number(++position) + ") " + service.name.toUtf8() + "\n(Hardware Port: "
                 + service.hardwarePort.toUtf8() + ", Device: " + service.device.toUtf8() + ")\n";
    }
    return order;
}

} // namespace mac_samples

namespace {

const QString networksetup = u"networksetup"_s;

} // namespace

MacMachine::MacMachine()
    : standins({networksetup, u"route"_s}), journal(directory.filePath(u"system_settings_journal.json"_s))
{ }

MacMachine::~MacMachine() = default;

void MacMachine::setServices(const QStringList &enabled, const QStringList &disabled)
{
    standins.scriptFor(networksetup, {u"-listallnetworkservices"_s}, mac_samples::serviceListing(enabled, disabled));
    for (const QString &service : enabled) {
        setProxies(service, {});
        setDns(service, {});
    }
}

void MacMachine::setProxies(const QString &service, const common::ServiceProxySettings &settings)
{
    standins.scriptFor(networksetup, {u"-getwebproxy"_s, service}, mac_samples::proxyOutput(settings.web));
    standins.scriptFor(networksetup, {u"-getsecurewebproxy"_s, service}, mac_samples::proxyOutput(settings.secureWeb));
    standins.scriptFor(networksetup, {u"-getsocksfirewallproxy"_s, service}, mac_samples::proxyOutput(settings.socks));
    standins.scriptFor(networksetup, {u"-getproxybypassdomains"_s, service},
                       mac_samples::bypassOutput(service, settings.bypassDomains));
}

void MacMachine::setDns(const QString &service, const QStringList &servers)
{
    standins.scriptFor(networksetup, {u"-getdnsservers"_s, service}, mac_samples::dnsOutput(service, servers));
}

void MacMachine::setDefaultRoute(const QString &device, const QList<mac_samples::OrderedService> &order)
{
    standins.script(u"route"_s, mac_samples::routeOutput(device));
    standins.scriptFor(networksetup, {u"-listnetworkserviceorder"_s}, mac_samples::serviceOrder(order));
}

QList<QStringList> MacMachine::networksetupRuns() const
{
    QList<QStringList> runs;
    for (const RecordedCall &call : standins.callsOf(networksetup)) {
        runs.append(call.arguments);
    }
    return runs;
}

QList<QStringList> MacMachine::changes() const
{
    QList<QStringList> runs;
    for (const QStringList &run : networksetupRuns()) {
        if (run.value(0).startsWith(u"-set"_s)) {
            runs.append(run);
        }
    }
    return runs;
}

QList<QStringList> MacMachine::sortedChangesOf(const QString &service) const
{
    QList<QStringList> runs;
    for (const QStringList &run : changes()) {
        if (run.value(1) == service) {
            runs.append(run);
        }
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

QString MacMachine::journalPath() const
{
    return journal.path();
}

} // namespace testing_support
