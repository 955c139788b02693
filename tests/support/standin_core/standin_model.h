#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QString>

#include <nlohmann/json.hpp>

// The small model the stand-in core keeps: the profile it loaded (groups,
// proxies, providers), the selections made in it and its traffic counters.
// It routes no traffic.
namespace standin {

using Json = nlohmann::ordered_json;

// Reads a YAML document into JSON: plain scalars become null, booleans and
// numbers where they read as such, quoted scalars stay texts. A syntax error
// raises std::runtime_error with the parser's message.
[[nodiscard]] Json parseYamlText(const std::string &text);
[[nodiscard]] Json loadYamlFile(const QString &path);

// Checks a parsed profile the way the engine would before loading it: a map,
// proxies with a name and a type, groups of a known kind whose members exist.
// Gives the error text, empty when the profile is usable.
[[nodiscard]] std::string validateProfile(const Json &profile);

// The engine's class name for a proxy type word of a profile ("ss" gives
// "Shadowsocks") and for a group kind word ("url-test" gives "URLTest").
[[nodiscard]] std::string proxyClassName(const std::string &typeWord);
[[nodiscard]] std::optional<std::string> groupClassName(const std::string &kindWord);

[[nodiscard]] bool isLoopbackHost(const std::string &host);

// A time as the engine writes it: local time with nanoseconds (trailing
// zeros left out) and the zone offset, "Z" for UTC.
[[nodiscard]] std::string engineTime(qint64 ms);

struct ProxyEntry
{
    std::string name;
    std::string type; // engine class name
    std::string server;
    int port = 0;
    bool udp = false;
};

struct GroupEntry
{
    std::string name;
    std::string type; // engine class name
    std::vector<std::string> members;
    std::string now;
    // As an engine reports it for every group: false unless the profile hides it.
    bool hidden = false;
    std::string testUrl;
    std::string icon;
};

struct ProviderEntry
{
    std::string name;
    bool isRuleProvider = false;
    std::string vehicleType; // "HTTP", "File", "Inline"
    std::string path;
    int count = 0;
    qint64 updatedAtMs = 0;
};

// Where a delay test goes: a loopback address and port, or nothing.
struct DelayTarget
{
    std::string proxyName; // the proxy really tested after following groups
    std::string host;
    int port = 0;
};

class Model
{
public:
    // Loads a parsed profile with the given selections (group to proxy).
    // Gives the error text, empty when loaded. A failed load keeps the old state.
    std::string load(const Json &profile, const Json &selectedMap, const QString &homeDir, qint64 nowMs);

    [[nodiscard]] bool isLoaded() const { return _loaded; }

    // Every proxy and group by name, GLOBAL included, as the engine reports them.
    [[nodiscard]] Json proxiesObject() const;

    // Selects `proxyName` in the selector group `groupName`; the error text or empty.
    std::string changeProxy(const std::string &groupName, const std::string &proxyName);

    // Follows groups to the proxy in use; none when the name is unknown.
    [[nodiscard]] std::optional<DelayTarget> delayTarget(const std::string &name) const;

    // The members that a health check of the url-test and fallback groups
    // tests, each with the group's test address (or the given one).
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> healthCheckTargets(const std::string &testUrl) const;
    [[nodiscard]] std::vector<std::string> providerNames() const;

    [[nodiscard]] Json providersArray() const;
    [[nodiscard]] std::optional<Json> providerObject(const std::string &name) const;
    std::string updateProvider(const std::string &name, qint64 nowMs);
    std::string sideLoadProvider(const std::string &name, const std::string &content, qint64 nowMs);

private:
    [[nodiscard]] static Json _providerJson(const ProviderEntry &provider);

    bool _loaded = false;
    std::vector<ProxyEntry> _proxies;
    std::vector<GroupEntry> _groups;
    std::vector<ProviderEntry> _providers;
};

} // namespace standin
