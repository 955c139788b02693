#include "system_proxy.h"

#include <exception>
#include <vector>

#include "common/command_runner.h"
#include "common/common_print.h"
#include "common/future_ext.h"

using namespace Qt::StringLiterals;

namespace plugins {

namespace {

// Looked up on PATH (/usr/sbin on macOS).
const QString networksetup = u"networksetup"_s;
const QString localHost = u"127.0.0.1"_s;

QCoro::Task<QStringList> listEnabledServices()
{
    auto run = common::commandRunner().run(networksetup, {u"-listallnetworkservices"_s});
    const common::CommandResult listing = co_await std::move(run);
    if (!listing.failure.isEmpty()) {
        throw common::Error(listing.failure);
    }
    co_return Proxy::enabledServices(QString::fromUtf8(listing.standardOutput));
}

// Starts every run of one service together and waits for all of them. A run
// that cannot be started raises; exit codes are not looked at.
QCoro::Task<void> runTogether(std::vector<QStringList> runs)
{
    std::vector<QCoro::Task<common::CommandResult>> started;
    started.reserve(runs.size());
    for (const QStringList &arguments : runs) {
        started.push_back(common::commandRunner().run(networksetup, arguments));
    }
    QString failure;
    for (auto &task : started) {
        const common::CommandResult result = co_await std::move(task);
        if (failure.isEmpty() && !result.failure.isEmpty() && result.exitCode < 0) {
            failure = result.failure;
        }
    }
    if (!failure.isEmpty()) {
        throw common::Error(failure);
    }
}

template<typename RunsOf>
QCoro::Task<std::optional<bool>> forEachService(RunsOf runsOf, const QString &what)
{
    try {
        auto list = listEnabledServices();
        const QStringList services = co_await std::move(list);
        for (const QString &service : services) {
            auto runs = runTogether(runsOf(service));
            co_await std::move(runs);
        }
    } catch (const std::exception &error) {
        common::commonPrint().log(what + u" failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
        co_return false;
    }
    co_return true;
}

} // namespace

QStringList Proxy::enabledServices(const QString &listing)
{
    QStringList services;
    for (const QString &line : listing.split(u'\n')) {
        if (!line.contains(u'*') && !line.isEmpty()) {
            services.append(line);
        }
    }
    return services;
}

QCoro::Task<std::optional<bool>> Proxy::startProxy(int port, QStringList bypassDomains)
{
    const QString portText = QString::number(port);
    const QString bypass = bypassDomains.join(u',');
    auto run = forEachService(
        [&](const QString &service) {
        return std::vector<QStringList>{
            {u"-setwebproxystate"_s, service, u"on"_s},
            {u"-setwebproxy"_s, service, localHost, portText},
            {u"-setsecurewebproxystate"_s, service, u"on"_s},
            {u"-setsecurewebproxy"_s, service, localHost, portText},
            {u"-setsocksfirewallproxystate"_s, service, u"on"_s},
            {u"-setsocksfirewallproxy"_s, service, localHost, portText},
            {u"-setproxybypassdomains"_s, service, bypass},
        };
        },
        u"set system proxy"_s);
    co_return co_await std::move(run);
}

QCoro::Task<std::optional<bool>> Proxy::stopProxy()
{
    auto run = forEachService(
        [](const QString &service) {
        return std::vector<QStringList>{
            {u"-setautoproxystate"_s, service, u"off"_s},      {u"-setwebproxystate"_s, service, u"off"_s},
            {u"-setsecurewebproxystate"_s, service, u"off"_s}, {u"-setsocksfirewallproxystate"_s, service, u"off"_s},
            {u"-setproxybypassdomains"_s, service, QString()},
        };
        },
        u"clear system proxy"_s);
    co_return co_await std::move(run);
}

ProxyPlatform &ProxyPlatform::fallbackInstance()
{
    common::missingProcessInstance("system proxy");
}

} // namespace plugins
