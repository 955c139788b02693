/*
 * Points the Mac's network services at a local proxy with `networksetup` and later gives back what
 * they had. Starting goes through the enabled services: for each one the original values are taken
 * from the journal or read, recorded, and only then replaced. Stopping writes the journal back
 * first and then looks for leftovers on services without a record. The journal is what links the
 * two, so the order of record, change, restore and forget has to stay. A service that reports
 * failure makes the result false, but the loop goes on to the next one.
 */
#include "system_proxy.h"

#include <exception>
#include <vector>

#include "common/common_print.h"
#include "common/network_setup.h"
#include "common/system_settings_journal.h"

using namespace Qt::StringLiterals;
using common::ProxySetting;
using common::ServiceProxySettings;
namespace network_setup = common::network_setup;

namespace plugins {

namespace {

const QString localHost = u"127.0.0.1"_s;
// Compared as a whole line, because its asterisk is not at the start and the test for disabled
// services would let it through as a service name.
const QString listingHeader = u"An asterisk (*) denotes that a network service is disabled."_s;

// The options of one kind of proxy: the state switch and the server setter.
struct ProxyKind
{
    QString stateOption;
    QString serverOption;
    ProxySetting ServiceProxySettings::*setting;
};

// Each row ties two options to the field they write, so the loops below treat the three kinds
// alike through the member pointer.
const ProxyKind proxyKinds[] = {
    {u"-setwebproxystate"_s, u"-setwebproxy"_s, &ServiceProxySettings::web},
    {u"-setsecurewebproxystate"_s, u"-setsecurewebproxy"_s, &ServiceProxySettings::secureWeb},
    {u"-setsocksfirewallproxystate"_s, u"-setsocksfirewallproxy"_s, &ServiceProxySettings::socks},
};

bool pointsAt(const ProxySetting &setting, int port)
{
    return setting.enabled && setting.server == localHost && setting.port == port;
}

// The values to journal for a service read before the first change. A proxy
// that already points at us is a leftover of an earlier run: it goes back to
// off, never to our own address.
ServiceProxySettings originalOf(ServiceProxySettings current, int port)
{
    for (const ProxyKind &kind : proxyKinds) {
        if (pointsAt(current.*kind.setting, port)) {
            current.*kind.setting = ProxySetting{};
        }
    }
    return current;
}

QStringList bypassRun(const QString &service, const QStringList &domains)
{
    return QStringList{u"-setproxybypassdomains"_s, service} + network_setup::listArguments(domains);
}

// Gives seven runs: two for each of the three kinds and one for the bypass list. They may finish
// in any order, since both runs of a kind leave its proxy switched on.
std::vector<QStringList> setRuns(const QString &service, const QString &port, const QStringList &bypassDomains)
{
    std::vector<QStringList> runs;
    for (const ProxyKind &kind : proxyKinds) {
        runs.push_back({kind.stateOption, service, u"on"_s});
        runs.push_back({kind.serverOption, service, localHost, port});
    }
    runs.push_back(bypassRun(service, bypassDomains));
    return runs;
}

// Nothing means the listing could not be read, which callers report as false. An empty list is a
// valid answer: starting then changes nothing and gives true.
QCoro::Task<std::optional<QStringList>> listEnabledServices()
{
    auto reading = network_setup::read({u"-listallnetworkservices"_s});
    const std::optional<QString> listing = co_await std::move(reading);
    if (!listing) {
        co_return std::nullopt;
    }
    co_return Proxy::enabledServices(*listing);
}

// Writes back one service's journalled proxies: first the servers and the
// bypass list (setting a server switches its proxy on), then each proxy's
// switch as it was.
QCoro::Task<bool> restoreService(QString service, ServiceProxySettings original)
{
    std::vector<QStringList> values;
    std::vector<QStringList> switches;
    for (const ProxyKind &kind : proxyKinds) {
        const ProxySetting &setting = original.*kind.setting;
        // Without a server there is no address to write back; the switch is still written, so a
        // proxy that was off goes off.
        if (!setting.server.isEmpty()) {
            values.push_back({kind.serverOption, service, setting.server, QString::number(setting.port)});
        }
        switches.push_back({kind.stateOption, service, setting.enabled ? u"on"_s : u"off"_s});
    }
    values.push_back(bypassRun(service, original.bypassDomains));
    auto writeValues = network_setup::changeTogether(std::move(values));
    // The switches are not touched after a failure here. The caller then keeps the record, so the
    // next try repeats both batches.
    if (!co_await std::move(writeValues)) {
        co_return false;
    }
    auto writeSwitches = network_setup::changeTogether(std::move(switches));
    co_return co_await std::move(writeSwitches);
}

// A service Qel holds no record of: only the proxies that still point at
// our port are turned off.
QCoro::Task<bool> clearLeftovers(QString service, int port)
{
    auto reading = network_setup::readProxySettings(service);
    const std::optional<ServiceProxySettings> current = co_await std::move(reading);
    if (!current) {
        co_return false;
    }
    std::vector<QStringList> runs;
    for (const ProxyKind &kind : proxyKinds) {
        if (pointsAt((*current).*kind.setting, port)) {
            runs.push_back({kind.stateOption, service, u"off"_s});
        }
    }
    // Nothing points at our port, so there is nothing to give back: a success without any run.
    if (runs.empty()) {
        co_return true;
    }
    common::commonPrint().log(u"system proxy: turning off what an earlier run left on "_s + service);
    auto clearing = network_setup::changeTogether(std::move(runs));
    co_return co_await std::move(clearing);
}

QCoro::Task<bool> setService(QString service, int port, QStringList bypassDomains)
{
    common::SystemSettingsJournal &journal = common::systemSettingsJournal();
    const std::optional<common::JournalEntry> entry = journal.entry(service);
    ServiceProxySettings original;
    if (entry && entry->proxy) {
        original = *entry->proxy;
    } else {
        auto reading = network_setup::readProxySettings(service);
        const std::optional<ServiceProxySettings> current = co_await std::move(reading);
        if (!current) {
            common::commonPrint().log(u"system proxy: "_s + service + u" left alone, its settings could not be read"_s,
                                      LogLevel::warning);
            co_return false;
        }
        original = originalOf(*current, port);
    }
    // Recorded before the change, so that a run that dies in between still leaves the values to
    // restore. Without a record the service is not changed.
    if (!journal.recordProxy(service, original, port)) {
        co_return false;
    }
    auto setting = network_setup::changeTogether(setRuns(service, QString::number(port), bypassDomains));
    co_return co_await std::move(setting);
}

} // namespace

QStringList Proxy::enabledServices(const QString &listing)
{
    QStringList services;
    for (const QString &line : listing.split(u'\n')) {
        // Trimming serves only the test for empty lines: the name is kept as listed because it is
        // passed back as the service argument. The header followed by "Wi-Fi" and "*Thunderbolt
        // Bridge" gives just "Wi-Fi".
        if (!line.trimmed().isEmpty() && !line.startsWith(u'*') && line != listingHeader) {
            services.append(line);
        }
    }
    return services;
}

QCoro::Task<std::optional<bool>> Proxy::startProxy(int port, QStringList bypassDomains)
{
    try {
        auto listing = listEnabledServices();
        const std::optional<QStringList> services = co_await std::move(listing);
        if (!services) {
            co_return false;
        }
        bool done = true;
        for (const QString &service : *services) {
            auto setting = setService(service, port, bypassDomains);
            // The await stands before `&& done` on purpose: the other way round, the first failure
            // would short-circuit the rest and leave the remaining services unset.
            done = co_await std::move(setting) && done;
        }
        co_return done;
    } catch (const std::exception &error) {
        common::commonPrint().log(u"set system proxy failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
    co_return false;
}

QCoro::Task<std::optional<bool>> Proxy::stopProxy(int port)
{
    try {
        // Comes before the leftovers, as those are cleared only on services whose record is gone
        // by then.
        auto restoring = restoreJournal();
        bool done = co_await std::move(restoring);
        auto listing = listEnabledServices();
        const std::optional<QStringList> services = co_await std::move(listing);
        if (!services) {
            co_return false;
        }
        for (const QString &service : *services) {
            // A service whose restore failed keeps its record for the next try.
            const std::optional<common::JournalEntry> entry = common::systemSettingsJournal().entry(service);
            if (entry && entry->proxy) {
                continue;
            }
            auto clearing = clearLeftovers(service, port);
            done = co_await std::move(clearing) && done;
        }
        co_return done;
    } catch (const std::exception &error) {
        common::commonPrint().log(u"clear system proxy failed: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
    co_return false;
}

QCoro::Task<bool> Proxy::restoreJournal()
{
    common::SystemSettingsJournal &journal = common::systemSettingsJournal();
    // A copy: the journal changes while the services are restored.
    const std::map<QString, common::JournalEntry> entries = journal.entries();
    bool done = true;
    for (const auto &[service, entry] : entries) {
        // An entry can exist without proxy values; it is passed over and stays in the journal.
        if (!entry.proxy) {
            continue;
        }
        auto restoring = restoreService(service, *entry.proxy);
        if (co_await std::move(restoring)) {
            // The record goes only after both batches succeeded. `forgetProxy` is called before
            // `done` is looked at, so an earlier failure does not keep a restored service in the
            // journal.
            done = journal.forgetProxy(service) && done;
        } else {
            common::commonPrint().log(u"system proxy of "_s + service + u" not restored; kept for the next try"_s,
                                      LogLevel::warning);
            done = false;
        }
    }
    co_return done;
}

ProxyPlatform &ProxyPlatform::fallbackInstance()
{
    common::missingProcessInstance("system proxy");
}

} // namespace plugins
