#include "mac_machine.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace testing_support {

namespace {

const QString networksetup = u"networksetup"_s;

} // namespace

// The journal's path comes from the temporary directory, so `directory` must stay declared before
// `journal`.
MacMachine::MacMachine()
    : standins({networksetup, u"route"_s}), journal(directory.filePath(u"system_settings_journal.json"_s))
{ }

MacMachine::~MacMachine() = default;

void MacMachine::setServices(const QStringList &enabled, const QStringList &disabled)
{
    standins.scriptFor(networksetup, {u"-listallnetworkservices"_s}, mac_samples::serviceListing(enabled, disabled));
    // A disabled service gets its line in the listing but no scripted proxy or DNS reads.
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
        // value(0) is empty for a run without arguments, which is therefore skipped.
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
        // Matches the second argument: {"-setdnsservers", "Wi-Fi", ...} belongs to "Wi-Fi".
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
