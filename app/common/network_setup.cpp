/*
 * Runs `networksetup` and turns its text into values or a success flag. Reads and changes both go
 * through the command runner and have their results judged by failureOf(); a failure is logged and
 * becomes none or false. Reading the proxies of a service chains four reads one after the other
 * and gives a result only when all of them succeed, while changes are all started before the first
 * is awaited.
 */
#include "network_setup.h"

#include "common/command_runner.h"
#include "common/common_print.h"

using namespace Qt::StringLiterals;

namespace common::network_setup {

namespace {

// Only the part before the service name, so that the sentence is recognised for every service.
const QString noBypassDomainsPrefix = u"There aren't any bypass domains set on"_s;

void logFailure(const QStringList &arguments, const QString &reason)
{
    commonPrint().log(program + u' ' + arguments.value(0) + u" failed: "_s + reason.trimmed(), LogLevel::warning);
}

// Why a finished run does not count as done; empty when it does.
QString failureOf(const CommandResult &result)
{
    if (!result.failure.isEmpty()) {
        return result.failure;
    }
    const QString output = QString::fromUtf8(result.standardOutput);
    const QString errors = QString::fromUtf8(result.standardError);
    if (result.exitCode != 0) {
        // The number is filled in before the tool's text is appended, so a "%1" in that text stays
        // as it is.
        return u"exit code %1 "_s.arg(result.exitCode) + errors + output;
    }
    // An exit code of 0 is not enough: a run that exits with 0 but prints "** Error" on either
    // stream gives that text as its failure.
    if (reportsError(output) || reportsError(errors)) {
        return output + errors;
    }
    return {};
}

} // namespace

bool reportsError(const QString &output)
{
    return output.contains(u"** Error"_s) || output.contains(u"is not a recognized network service"_s);
}

QCoro::Task<std::optional<QString>> read(QStringList arguments)
{
    auto run = commandRunner().run(program, arguments, runTimeout);
    const CommandResult result = co_await std::move(run);
    if (const QString failure = failureOf(result); !failure.isEmpty()) {
        logFailure(arguments, failure);
        co_return std::nullopt;
    }
    co_return QString::fromUtf8(result.standardOutput);
}

QCoro::Task<bool> changeTogether(std::vector<QStringList> runs)
{
    std::vector<QCoro::Task<CommandResult>> started;
    started.reserve(runs.size());
    for (const QStringList &arguments : runs) {
        started.push_back(commandRunner().run(program, arguments, runTimeout));
    }
    bool done = true;
    for (std::size_t i = 0; i < started.size(); ++i) {
        // A failed run does not end the loop, so every run has finished when the result is given.
        // No runs at all give true.
        const CommandResult result = co_await std::move(started[i]);
        if (const QString failure = failureOf(result); !failure.isEmpty()) {
            logFailure(runs[i], failure);
            done = false;
        }
    }
    co_return done;
}

std::optional<ProxySetting> parseProxySetting(const QString &output)
{
    // Kept apart from the setting so that a missing "Enabled" line can be told from "No".
    std::optional<bool> enabled;
    ProxySetting setting;
    for (const QString &line : output.split(u'\n')) {
        // The first colon splits the line, so the value may hold more of them: "Server: ::1" gives
        // the key "Server" and the value "::1".
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            continue;
        }
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        // Keys must match in full; a line such as "Authenticated Proxy Enabled: 0" is passed over
        // instead of being rejected for its value.
        if (key == u"Enabled"_s) {
            if (value != u"Yes"_s && value != u"No"_s) {
                return std::nullopt;
            }
            enabled = value == u"Yes"_s;
        } else if (key == u"Server"_s) {
            setting.server = value;
        } else if (key == u"Port"_s) {
            bool ok = false;
            const int port = value.toInt(&ok);
            // "Port: 0" is accepted, while "Port: 70000" and a port without a number make the
            // whole output unusable.
            if (!ok || port < 0 || port > 65535) {
                return std::nullopt;
            }
            setting.port = port;
        }
    }
    if (!enabled) {
        return std::nullopt;
    }
    setting.enabled = *enabled;
    return setting;
}

QStringList parseBypassDomains(const QString &output)
{
    if (output.trimmed().startsWith(noBypassDomainsPrefix)) {
        return {};
    }
    QStringList domains;
    for (const QString &line : output.split(u'\n')) {
        // The text after the last line break is empty and must not become a domain: "a\nb\n" gives
        // two entries, not three.
        if (const QString domain = line.trimmed(); !domain.isEmpty()) {
            domains.append(domain);
        }
    }
    return domains;
}

QStringList listArguments(const QStringList &items)
{
    return items.isEmpty() ? QStringList{emptyList} : items;
}

QCoro::Task<std::optional<ServiceProxySettings>> readProxySettings(QString service)
{
    ServiceProxySettings settings;
    // Each option is paired with the member its output fills, so the loop below treats the three
    // alike.
    const std::pair<QString, ProxySetting *> kinds[] = {{u"-getwebproxy"_s, &settings.web},
                                                        {u"-getsecurewebproxy"_s, &settings.secureWeb},
                                                        {u"-getsocksfirewallproxy"_s, &settings.socks}};
    for (const auto &[option, target] : kinds) {
        auto reading = read({option, service});
        const std::optional<QString> output = co_await std::move(reading);
        if (!output) {
            co_return std::nullopt;
        }
        const std::optional<ProxySetting> setting = parseProxySetting(*output);
        if (!setting) {
            logFailure({option}, u"unexpected output"_s);
            // No partial result is given: a kind that was not read would look like one with
            // default values.
            co_return std::nullopt;
        }
        *target = *setting;
    }
    auto reading = read({u"-getproxybypassdomains"_s, service});
    const std::optional<QString> domains = co_await std::move(reading);
    if (!domains) {
        co_return std::nullopt;
    }
    settings.bypassDomains = parseBypassDomains(*domains);
    co_return settings;
}

} // namespace common::network_setup
