/*
 * Finds the network service that carries the default route and reads or changes its DNS servers.
 * The route command names the device, and the service order maps it to a service name. Turning the
 * feature on records the present servers in the journal, then appends fallbackResolver; turning it
 * off writes the recorded servers back and then removes a resolver left without a record.
 * Throughout, an empty optional means that the answer could not be had, while an empty list means
 * that no servers are set.
 */
#include "mac_os.h"

#include <exception>
#include <map>

#include <QtCore/QRegularExpression>

#include "common/command_runner.h"
#include "common/common_print.h"
#include "common/network_setup.h"
#include "common/system_settings_journal.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

const QString noDnsServersPrefix = u"There aren't any DNS Servers set on"_s;

QCoro::Task<std::optional<QStringList>> readDns(QString service)
{
    auto reading = network_setup::read({u"-getdnsservers"_s, service});
    const std::optional<QString> output = co_await std::move(reading);
    if (!output) {
        co_return std::nullopt;
    }
    co_return MacOS::parseDnsServers(*output);
}

QCoro::Task<bool> writeDns(QString service, QStringList servers)
{
    auto writing = network_setup::changeTogether(
        {QStringList{u"-setdnsservers"_s, service} + network_setup::listArguments(servers)});
    co_return co_await std::move(writing);
}

} // namespace

std::optional<QString> MacOS::deviceFromRoute(const QString &routeOutput)
{
    for (const QString &line : routeOutput.split(u'\n')) {
        if (!line.contains(u"interface:"_s)) {
            continue;
        }
        // "interface: en0" splits into two parts and gives "en0"; any other shape counts as
        // unreadable.
        const QStringList parts = line.trimmed().split(u' ');
        if (parts.size() != 2) {
            return std::nullopt;
        }
        return parts.at(1);
    }
    return std::nullopt;
}

// The block "(1) Wi-Fi" followed by "(Hardware Port: Wi-Fi, Device: en0)" gives "Wi-Fi" for en0.
// Lines ahead of the numbered one are passed over, so a heading in the same block does not matter.
std::optional<QString> MacOS::serviceForDevice(const QString &serviceOrder, const QString &device)
{
    static const QRegularExpression blankLine(uR"(\n\s*\n)"_s);
    static const QRegularExpression positionLine(uR"(^\(\d+\).*)"_s);
    // With the closing parenthesis: "en1" must not find "en10".
    const QString marker = u"Device: "_s + device + u')';
    for (const QString &block : serviceOrder.split(blankLine)) {
        if (!block.contains(marker)) {
            continue;
        }
        for (const QString &line : block.split(u'\n')) {
            if (!positionLine.match(line).hasMatch()) {
                continue;
            }
            const QString trimmed = line.trimmed();
            // Cut at the first space only, since service names may hold spaces: "(2) USB LAN"
            // gives "USB LAN".
            const qsizetype space = trimmed.indexOf(u' ');
            const QString name = space < 0 ? QString() : trimmed.mid(space + 1);
            if (name.isEmpty()) {
                return std::nullopt;
            }
            return name;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QStringList MacOS::parseDnsServers(const QString &output)
{
    const QString trimmed = output.trimmed();
    // The command answers with a sentence when no servers are set; without this check it would be
    // taken for a server.
    if (trimmed.isEmpty() || trimmed.startsWith(noDnsServersPrefix)) {
        return {};
    }
    QStringList servers;
    for (const QString &line : trimmed.split(u'\n')) {
        if (const QString server = line.trimmed(); !server.isEmpty()) {
            servers.append(server);
        }
    }
    return servers;
}

QCoro::Task<std::optional<QString>> MacOS::defaultServiceName() const
{
    auto route = commandRunner().run(u"route"_s, {u"-n"_s, u"get"_s, u"default"_s}, network_setup::runTimeout);
    const CommandResult routeResult = co_await std::move(route);
    if (!routeResult.isSuccess()) {
        co_return std::nullopt;
    }
    const std::optional<QString> device = deviceFromRoute(QString::fromUtf8(routeResult.standardOutput));
    if (!device) {
        co_return std::nullopt;
    }
    auto order = network_setup::read({u"-listnetworkserviceorder"_s});
    const std::optional<QString> orderText = co_await std::move(order);
    if (!orderText) {
        co_return std::nullopt;
    }
    co_return serviceForDevice(*orderText, *device);
}

QCoro::Task<std::optional<QStringList>> MacOS::systemDns() const
{
    auto name = defaultServiceName();
    const std::optional<QString> service = co_await std::move(name);
    if (!service) {
        co_return std::nullopt;
    }
    auto servers = readDns(*service);
    co_return co_await std::move(servers);
}

// Standard exceptions end here as a log line, so a caller awaiting this learns nothing of a
// failure.
QCoro::Task<void> MacOS::updateDns(bool restore)
{
    try {
        if (restore) {
            // Restoring comes first because it drops the records it has settled;
            // clearResolverLeftover leaves alone any service that still has one.
            auto restoring = restoreDns();
            co_await std::move(restoring);
            auto clearing = clearResolverLeftover();
            co_await std::move(clearing);
            co_return;
        }
        auto name = defaultServiceName();
        const std::optional<QString> service = co_await std::move(name);
        if (!service) {
            commonPrint().log(u"system DNS not set: no service carries the default route"_s);
            co_return;
        }
        auto read = readDns(*service);
        const std::optional<QStringList> current = co_await std::move(read);
        // An unread list must not pass for an empty one: the journal would record no servers, and
        // the write would drop the real ones.
        if (!current) {
            commonPrint().log(u"system DNS not set: the servers of "_s + *service + u" could not be read"_s,
                              LogLevel::warning);
            co_return;
        }
        // Going on would record a list that already holds the resolver as the one to restore.
        if (current->contains(fallbackResolver)) {
            co_return;
        }
        // Recorded before the system is changed, so that a run cut short after the write can still
        // be undone. Without a record nothing is written.
        if (!systemSettingsJournal().recordDns(*service, *current)) {
            co_return;
        }
        // The resolver goes last, behind the servers already set; clearResolverLeftover relies on
        // that position.
        auto set = writeDns(*service, *current + QStringList{fallbackResolver});
        co_await std::move(set);
    } catch (const std::exception &error) {
        commonPrint().log(u"system DNS update failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
}

QCoro::Task<void> MacOS::clearResolverLeftover() const
{
    auto name = defaultServiceName();
    const std::optional<QString> service = co_await std::move(name);
    if (!service) {
        co_return;
    }
    if (const std::optional<JournalEntry> entry = systemSettingsJournal().entry(*service); entry && entry->dnsServers) {
        co_return; // its restore failed: the record stays for the next try
    }
    auto read = readDns(*service);
    const std::optional<QStringList> current = co_await std::move(read);
    // Only a resolver in last place is taken for one that updateDns appended; anywhere else it
    // stays.
    if (!current || current->isEmpty() || current->last() != fallbackResolver) {
        co_return;
    }
    commonPrint().log(u"system DNS: removing the resolver an earlier run left on "_s + *service);
    // Drops just the last entry; if the resolver stood alone, the list written is empty.
    auto write = writeDns(*service, current->first(current->size() - 1));
    co_await std::move(write);
}

QCoro::Task<bool> MacOS::restoreDns()
{
    SystemSettingsJournal &journal = systemSettingsJournal();
    // A copy: the journal changes while the services are restored.
    const std::map<QString, JournalEntry> entries = journal.entries();
    bool done = true;
    // A service that fails does not stop the others: its record is kept and the result becomes
    // false.
    for (const auto &[service, entry] : entries) {
        if (!entry.dnsServers) {
            continue;
        }
        auto write = writeDns(service, *entry.dnsServers);
        if (co_await std::move(write)) {
            // forgetDns stands first so that it runs even when an earlier service has already made
            // the result false.
            done = journal.forgetDns(service) && done;
        } else {
            commonPrint().log(u"system DNS of "_s + service + u" not restored; kept for the next try"_s,
                              LogLevel::warning);
            done = false;
        }
    }
    co_return done;
}

MacOS &MacOS::fallbackInstance()
{
    common::missingProcessInstance("macOS commands");
}

} // namespace common
