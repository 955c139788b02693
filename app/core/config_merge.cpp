#include "core/config_merge.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/common_print.h"
#include "common/extensions.h"
#include "common/future_ext.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace core {

QString RuleFailure::text() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    return line ? texts.ruleMalformedTip(*line) : texts.profileRulesNotListTip();
}

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

template<QelEnum E>
std::string nameOf(E value)
{
    return std::string(enumNameView(value));
}

Json textList(const models::ImmutableList<QString> &items)
{
    Json list = Json::array();
    for (const QString &item : items) {
        list.push_back(utf8(item));
    }
    return list;
}

// The object under `key`, created empty when the key is missing or holds
// something that is not an object.
// Gives an object room for `extra` more keys without copying its values.
// The entries of an ordered map cannot be moved (their keys are const), so
// a map that grows copies every value: for a large profile one new key at
// the top copied all its proxies and rules, doubling the merge's memory.
// Here only the keys are copied and the values moved.
void reserveKeys(Json &object, std::size_t extra)
{
    auto &entries = object.get_ref<Json::object_t &>();
    if (entries.capacity() >= entries.size() + extra) {
        return;
    }
    Json::object_t roomier;
    roomier.reserve(entries.size() + extra);
    for (auto &entry : entries) {
        roomier.emplace_back(entry.first, std::move(entry.second));
    }
    entries = std::move(roomier);
}

Json &objectAt(Json &parent, const char *key)
{
    Json &value = parent[key];
    if (!value.is_object()) {
        value = Json::object();
    }
    return value;
}

// The text form of a scalar: 443 gives "443", a text stays itself.
std::string textForm(const Json &value)
{
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isSeparator(QChar c)
{
    return c == u',' || c == u';' || c.isSpace();
}

// Downloaded providers read and write files under the profile's
// own provider directory, named by the digest of their address.
void pointProvidersAt(Json &config, const char *key, const QString &directory)
{
    const auto found = config.find(key);
    if (found == config.end() || !found->is_object()) {
        return;
    }
    for (Json &provider : *found) {
        if (!provider.is_object()) {
            continue;
        }
        const auto type = provider.find("type");
        const auto url = provider.find("url");
        if (type == provider.end() || *type != "http" || url == provider.end() || !url->is_string()) {
            continue;
        }
        const QString address = QString::fromStdString(url->get_ref<const std::string &>());
        provider["path"] = utf8(directory + u'/' + common::StringExtension::toMd5(address));
    }
}

void setSnifferPortsAsTexts(Json &config)
{
    const auto sniffer = config.find("sniffer");
    if (sniffer == config.end() || !sniffer->is_object()) {
        return;
    }
    const auto sniff = sniffer->find("sniff");
    if (sniff == sniffer->end() || !sniff->is_structured()) {
        return;
    }
    for (Json &entry : *sniff) {
        if (!entry.is_object()) {
            continue;
        }
        const auto ports = entry.find("ports");
        if (ports == entry.end() || !ports->is_array()) {
            continue;
        }
        for (Json &port : *ports) {
            if (!port.is_string()) {
                port = textForm(port);
            }
        }
    }
}

void appendSystemNameserver(Json &dns)
{
    Json &nameserver = dns["nameserver"];
    if (nameserver.is_string()) {
        nameserver = Json::array({std::move(nameserver)});
    } else if (!nameserver.is_array()) {
        nameserver = Json::array();
    }
    for (const Json &entry : nameserver) {
        if (entry == "system://") {
            return;
        }
    }
    nameserver.push_back("system://");
}

// The profile's DNS stays while it is on and the user does not override it;
// otherwise the patch's DNS replaces it, with "system://" as the last resolver
// when the profile had no DNS of its own. Appending the system DNS adds
// "system://" once.
void mergeDns(Json &config, const MergeInputs &inputs)
{
    Json &dns = objectAt(config, "dns");
    const auto enable = dns.find("enable");
    const bool profileDnsOn = enable != dns.end() && enable->is_boolean() && enable->get<bool>();
    if (inputs.overrideDns || !profileDnsOn) {
        const models::Dns &patchDns = inputs.patch.dns();
        Json replacement = patchDns.toJson();
        if (!profileDnsOn) {
            replacement["nameserver"].push_back("system://");
        }
        Json policy = Json::object();
        for (const auto &[pattern, resolver] : patchDns.nameserverPolicy()) {
            policy[utf8(pattern)] = splitAddressValue(resolver);
        }
        replacement["nameserver-policy"] = std::move(policy);
        dns = std::move(replacement);
    }
    if (inputs.appendSystemDns) {
        appendSystemNameserver(dns);
    }
}

QString lineOf(const Json &rule)
{
    return QString::fromStdString(textForm(rule));
}

models::ParsedRule parseRule(const QString &line, const QString &what)
{
    try {
        return models::ParsedRule::parseString(line);
    } catch (const models::RuleFormatError &) {
        common::commonPrint().log(u"Malformed %1 rule: \"%2\""_s.arg(what, line), LogLevel::warning);
        throw RuleFailure{line};
    }
}

// The policy of the profile's final MATCH rule: the profile's lines read from
// the last to the first, the first MATCH met with a target gives it.
std::optional<QString> finalMatchTarget(const Json &profileRules)
{
    for (auto it = profileRules.rbegin(); it != profileRules.rend(); ++it) {
        const models::ParsedRule parsed = parseRule(lineOf(*it), u"profile"_s);
        if (parsed.ruleAction() == RuleAction::MATCH && parsed.ruleTarget() && !parsed.ruleTarget()->isEmpty()) {
            return parsed.ruleTarget();
        }
    }
    return std::nullopt;
}

// The added lines, with a MATCH target turned into the profile's
// final policy when the profile has one.
std::vector<std::string> addedLines(const models::ImmutableList<models::Rule> &addedRules, const Json &profileRules)
{
    std::vector<models::ParsedRule> parsed;
    parsed.reserve(addedRules.size());
    bool anyMatch = false;
    for (const models::Rule &rule : addedRules) {
        parsed.push_back(parseRule(rule.value(), u"added"_s));
        const auto &target = parsed.back().ruleTarget();
        anyMatch = anyMatch || (target && target->toUpper() == u"MATCH"_s);
    }
    const std::optional<QString> finalTarget = anyMatch ? finalMatchTarget(profileRules) : std::nullopt;
    std::vector<std::string> lines;
    lines.reserve(addedRules.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const auto &target = parsed[i].ruleTarget();
        if (finalTarget && target && target->toUpper() == u"MATCH"_s) {
            lines.push_back(utf8(parsed[i].copyWith({.ruleTarget = *finalTarget}).value()));
        } else {
            lines.push_back(utf8(addedRules[i].value()));
        }
    }
    return lines;
}

// The rule lines: the patch's (the service's own hosts first), the added
// ones, then the profile's.
void mergeRules(Json &config, const MergeInputs &inputs)
{
    Json profileRules = Json::array();
    if (const auto found = config.find("rules"); found != config.end()) {
        if (found->is_array()) {
            profileRules = std::move(*found);
        } else if (!found->is_null()) {
            throw RuleFailure{std::nullopt};
        }
        config.erase("rules");
    }
    const std::vector<std::string> added =
        inputs.addedRules.empty() ? std::vector<std::string>() : addedLines(inputs.addedRules, profileRules);

    Json rules = Json::array();
    auto &items = rules.get_ref<Json::array_t &>();
    items.reserve(inputs.patch.rule().size() + added.size() + profileRules.size());
    for (const QString &line : inputs.patch.rule()) {
        items.emplace_back(utf8(line));
    }
    for (const std::string &line : added) {
        items.emplace_back(line);
    }
    for (Json &line : profileRules) {
        if (line.is_string()) {
            items.push_back(std::move(line));
        } else {
            items.emplace_back(textForm(line));
        }
    }
    config["rules"] = std::move(rules);
}

} // namespace

const std::vector<std::string_view> &removedControlKeys()
{
    static const std::vector<std::string_view> keys = {
        "external-controller-tls", "external-controller-unix", "external-controller-pipe", "secret",
        "external-ui-name",        "external-doh-server",
    };
    return keys;
}

Json splitAddressValue(const QString &value)
{
    Json pieces = Json::array();
    qsizetype start = -1;
    for (qsizetype i = 0; i <= value.size(); ++i) {
        const bool boundary = i == value.size() || isSeparator(value.at(i));
        if (boundary) {
            if (start >= 0) {
                pieces.push_back(utf8(value.mid(start, i - start)));
                start = -1;
            }
        } else if (start < 0) {
            start = i;
        }
    }
    if (pieces.size() > 1) {
        return pieces;
    }
    return utf8(value);
}

Json mergeConfig(Json config, const MergeInputs &inputs)
{
    if (!config.is_object()) {
        config = Json::object();
    }
    // Room for every key set below, so that setting them copies nothing.
    reserveKeys(config, 40);
    const models::ClashConfig &patch = inputs.patch;

    // The controller is the user's choice alone; no other way to control
    // the core survives from the profile.
    config["external-controller"] = std::string(enumJsonText(patch.externalController()));
    for (const std::string_view key : removedControlKeys()) {
        config.erase(std::string(key));
    }
    if (!inputs.controllerSecret.isEmpty()) {
        config["secret"] = utf8(inputs.controllerSecret);
    }
    config["external-ui"] = "";
    config["interface-name"] = "";
    config["external-ui-url"] = "";

    // Switches, ports and modes from the patch.
    config["tcp-concurrent"] = patch.tcpConcurrent();
    config["unified-delay"] = patch.unifiedDelay();
    config["ipv6"] = patch.ipv6();
    config["log-level"] = nameOf(patch.logLevel());
    config["keep-alive-interval"] = patch.keepAliveInterval();
    config["mixed-port"] = patch.mixedPort();
    config["port"] = patch.port();
    config["socks-port"] = patch.socksPort();
    config["redir-port"] = patch.redirPort();
    config["tproxy-port"] = patch.tproxyPort();
    config["find-process-mode"] = nameOf(patch.findProcessMode());
    config["allow-lan"] = patch.allowLan();
    config["mode"] = nameOf(patch.mode());

    // The TUN keys the application controls; the profile's others stay.
    {
        Json &tun = objectAt(config, "tun");
        const models::Tun &realTun = inputs.realTun;
        tun["enable"] = realTun.enable();
        tun["device"] = utf8(realTun.device());
        tun["dns-hijack"] = textList(realTun.dnsHijack());
        tun["stack"] = nameOf(realTun.stack());
        tun["route-address"] = textList(realTun.routeAddress());
        tun["auto-route"] = realTun.autoRoute();
    }

    config["geodata-loader"] = nameOf(patch.geodataLoader());
    setSnifferPortsAsTexts(config);
    objectAt(config, "profile");

    const QString providersDir = inputs.profilesDir + u"/providers/"_s + inputs.profileId;
    pointProvidersAt(config, "proxy-providers", providersDir + u"/proxies"_s);
    pointProvidersAt(config, "rule-providers", providersDir + u"/rules"_s);

    // The application keeps the proxy selections itself.
    config["profile"]["store-selected"] = false;
    config["geox-url"] = patch.geoXUrl().toJson();
    config["global-ua"] = utf8(inputs.userAgent);

    // The patch's hosts win over the profile's; the profile's others stay.
    {
        Json &hosts = objectAt(config, "hosts");
        for (const auto &[host, address] : patch.hosts()) {
            hosts[utf8(host)] = splitAddressValue(address);
        }
    }

    mergeDns(config, inputs);
    mergeRules(config, inputs);
    return config;
}

} // namespace core
