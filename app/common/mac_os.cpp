#include "mac_os.h"

#include <QtCore/QRegularExpression>

#include "common/command_runner.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

const QString noDnsServersPrefix = u"There aren't any DNS Servers set on"_s;

QCoro::Task<QString> outputOf(const QString &program, const QStringList &arguments)
{
    auto run = commandRunner().run(program, arguments);
    const CommandResult result = co_await std::move(run);
    co_return QString::fromUtf8(result.standardOutput);
}

} // namespace

std::optional<QString> MacOS::deviceFromRoute(const QString &routeOutput)
{
    for (const QString &line : routeOutput.split(u'\n')) {
        if (!line.contains(u"interface:"_s)) {
            continue;
        }
        const QStringList parts = line.trimmed().split(u' ');
        if (parts.size() != 2) {
            return std::nullopt;
        }
        return parts.at(1);
    }
    return std::nullopt;
}

std::optional<QString> MacOS::serviceForDevice(const QString &serviceOrder, const QString &device)
{
    static const QRegularExpression blankLine(uR"(\n\s*\n)"_s);
    static const QRegularExpression positionLine(uR"(^\(\d+\).*)"_s);
    const QString marker = u"Device: "_s + device;
    for (const QString &block : serviceOrder.split(blankLine)) {
        if (!block.contains(marker)) {
            continue;
        }
        for (const QString &line : block.split(u'\n')) {
            if (!positionLine.match(line).hasMatch()) {
                continue;
            }
            const QString trimmed = line.trimmed();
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
    if (trimmed.isEmpty() || trimmed.startsWith(noDnsServersPrefix)) {
        return {};
    }
    return trimmed.split(u'\n');
}

QCoro::Task<std::optional<QString>> MacOS::defaultServiceName() const
{
    auto route = outputOf(u"route"_s, {u"-n"_s, u"get"_s, u"default"_s});
    const QString routeText = co_await std::move(route);
    const std::optional<QString> device = deviceFromRoute(routeText);
    if (!device) {
        co_return std::nullopt;
    }
    auto order = outputOf(u"networksetup"_s, {u"-listnetworkserviceorder"_s});
    const QString orderText = co_await std::move(order);
    co_return serviceForDevice(orderText, *device);
}

QCoro::Task<std::optional<QStringList>> MacOS::systemDns()
{
    auto name = defaultServiceName();
    const std::optional<QString> service = co_await std::move(name);
    if (!service) {
        co_return std::nullopt;
    }
    auto servers = outputOf(u"networksetup"_s, {u"-getdnsservers"_s, *service});
    const QString serversText = co_await std::move(servers);
    _savedDns = parseDnsServers(serversText);
    // A copy: QCoro moves a member named in co_return out of the object.
    co_return std::optional<QStringList>(_savedDns);
}

QCoro::Task<void> MacOS::updateDns(bool restore)
{
    auto name = defaultServiceName();
    const std::optional<QString> service = co_await std::move(name);
    if (!service) {
        co_return;
    }
    std::optional<QStringList> servers;
    if (restore) {
        servers = _savedDns;
    } else {
        auto read = systemDns();
        const std::optional<QStringList> current = co_await std::move(read);
        if (!current || current->contains(fallbackResolver)) {
            co_return;
        }
        servers = *current;
        servers->append(fallbackResolver);
    }
    if (!servers) {
        co_return;
    }
    QStringList arguments{u"-setdnsservers"_s, *service};
    if (servers->isEmpty()) {
        arguments.append(u"Empty"_s);
    } else {
        arguments.append(*servers);
    }
    // The exit code of networksetup is not looked at.
    auto set = commandRunner().run(u"networksetup"_s, arguments);
    co_await std::move(set);
}

MacOS &MacOS::fallbackInstance()
{
    common::missingProcessInstance("macOS commands");
}

} // namespace common
