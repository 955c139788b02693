/*
 * Turns YAML text into JSON and builds from a parsed profile three lists, of proxies, groups and
 * providers, which the rest of Model reads and changes. Model::load runs validateProfile first and
 * relies on its checks, then fills local lists and moves them into the members at the end, so an
 * error leaves the earlier lists in place. The choice made in a group lives in its now field,
 * which changeProxy writes and delayTarget follows. Provider counts come from files or inline
 * entries; updateProvider reads the file again and sideLoadProvider replaces it. The Model methods
 * that change state return an error text, empty on success.
 */
#include "standin_model.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <stdexcept>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <yaml-cpp/yaml.h>

using namespace Qt::StringLiterals;

namespace standin {

namespace {

// The group that load builds itself. validateProfile reserves the same word, so a profile cannot
// define a second one.
const std::string globalGroup = "GLOBAL";

// Tries the forms from the narrowest to the widest: null, boolean, integer, real, and text when
// nothing fits. Integers must come before reals, because realForm also matches "12" and would turn
// it into a double.
Json scalarToJson(const YAML::Node &node)
{
    const std::string &text = node.Scalar();
    // Quoted and explicitly tagged scalars are texts.
    if (node.Tag() != "?") {
        // yaml-cpp tags a plain scalar "?" and a quoted one "!". A quoted "0123" therefore keeps
        // its leading zero, while a plain 0123 goes on and becomes the number 123.
        return text;
    }
    if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") {
        return nullptr;
    }
    // Just these spellings are booleans; words such as yes and on stay texts.
    if (text == "true" || text == "True" || text == "TRUE") {
        return true;
    }
    if (text == "false" || text == "False" || text == "FALSE") {
        return false;
    }
    // The patterns are static because this function runs for every scalar of a document and
    // building a regex is slow.
    static const std::regex decimal(R"([-+]?[0-9]+)");
    static const std::regex hex(R"(0x[0-9a-fA-F]+)");
    static const std::regex octal(R"(0o[0-7]+)");
    // Takes ".5", "5." and "1e3". Forms such as ".inf" do not match and stay texts.
    static const std::regex realForm(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)");
    // A number beyond a double's range stays the text it was.
    auto real = [&]() -> Json {
        try {
            return std::stod(text);
        } catch (const std::out_of_range &) {
            return text;
        }
    };
    // Gives nothing when the value overflows long long or a character is left over, so the caller
    // can choose another reading instead of using a cut-off number.
    auto parseInt = [&](std::string_view digits, int base) -> std::optional<long long> {
        long long value = 0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
            return std::nullopt;
        }
        return value;
    };
    if (std::regex_match(text, decimal)) {
        std::string_view digits(text);
        bool negative = false;
        // from_chars refuses a leading plus, so the sign is taken off first and applied to the
        // result: "-12" is parsed as 12 and returned as -12.
        if (digits.front() == '+' || digits.front() == '-') {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        if (const auto value = parseInt(digits, 10)) {
            return negative ? -*value : *value;
        }
        // Too large for long long: 9223372036854775808 is one above the limit and becomes a
        // double.
        return real();
    }
    // The prefix is cut off before parsing, so "0x1F" gives 31. A value that overflows falls
    // through to the end and stays a text, since realForm does not match the prefix.
    if (std::regex_match(text, hex)) {
        if (const auto value = parseInt(std::string_view(text).substr(2), 16)) {
            return *value;
        }
    }
    if (std::regex_match(text, octal)) {
        if (const auto value = parseInt(std::string_view(text).substr(2), 8)) {
            return *value;
        }
    }
    if (std::regex_match(text, realForm)) {
        return real();
    }
    return text;
}

// Converts a node and everything below it by recursion. A missing value becomes null, and an
// anchored node is written out in full at every alias.
Json nodeToJson(const YAML::Node &node)
{
    switch (node.Type()) {
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
        return nullptr;
    case YAML::NodeType::Scalar:
        return scalarToJson(node);
    case YAML::NodeType::Sequence: {
        Json array = Json::array();
        for (const auto &item : node) {
            array.push_back(nodeToJson(item));
        }
        return array;
    }
    case YAML::NodeType::Map: {
        Json object = Json::object();
        Json merged = Json::object();
        for (const auto &entry : node) {
            // JSON keys must be texts, so a key that is a list or a map is used in its dumped YAML
            // form.
            const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : YAML::Dump(entry.first);
            // A merge key brings in the entries of another map. They are collected apart, because
            // the map's own keys must win wherever the merge stands.
            if (key == "<<" && entry.second.IsMap()) {
                const Json base = nodeToJson(entry.second);
                for (const auto &[mergedKey, value] : base.items()) {
                    merged[mergedKey] = value;
                }
                continue;
            }
            object[key] = nodeToJson(entry.second);
        }
        // Fills in only what the map lacks: merging {port: 1, udp: true} into a map with port: 2
        // keeps port 2 and adds udp. Merged keys come after the map's own.
        for (auto &[key, value] : merged.items()) {
            if (!object.contains(key)) {
                object[key] = value;
            }
        }
        return object;
    }
    }
    return nullptr;
}

// A missing key and a value of another kind both read as empty. An unquoted "name: 123" is a
// number, so validateProfile reports that entry as having no name.
std::string textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return {};
    }
    return found->get<std::string>();
}

// A switch of a profile entry: on only when it is the boolean true (a
// profile's "udp: 1" or "udp: yes" is not read as a boolean here).
bool flagOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Accepts a number or a text, so 443 and "443" give the same port. Anything else, a text that is
// no number included, gives 0.
int portOf(const Json &object)
{
    const auto found = object.find("port");
    if (found == object.end()) {
        return 0;
    }
    if (found->is_number_integer()) {
        return found->get<int>();
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>()).toInt();
    }
    return 0;
}

// Keeps the order of the profile, which matters because load takes the first member as the default
// choice. Items that are not texts are skipped.
std::vector<std::string> memberNames(const Json &group)
{
    std::vector<std::string> names;
    const auto found = group.find("proxies");
    if (found != group.end() && found->is_array()) {
        for (const auto &item : *found) {
            if (item.is_string()) {
                names.push_back(item.get<std::string>());
            }
        }
    }
    return names;
}

// Entries of a provider file: "proxies" of a proxy provider, "payload" of a rule provider.
int countEntries(const Json &content, bool ruleProvider)
{
    // An empty file parses to null and so counts as no entries.
    if (!content.is_object()) {
        return 0;
    }
    const auto found = content.find(ruleProvider ? "payload" : "proxies");
    return found != content.end() && found->is_array() ? static_cast<int>(found->size()) : 0;
}

// Appends an entry to an object without looking for the key first: the
// names of a profile are unique, and a lookup per entry makes a map of tens
// of thousands of proxies take seconds.
void appendMember(Json &object, const std::string &key, Json value)
{
    // The object type of ordered_json is a vector of pairs, which is why emplace_back works. It
    // does not check for duplicates, so callers must pass distinct keys; for profile names
    // validateProfile ensures that. The value must already be an object, or get_ref throws.
    object.get_ref<Json::object_t &>().emplace_back(key, std::move(value));
}

} // namespace

// Rethrows parser errors as a plain std::runtime_error, so callers need no yaml-cpp type. An empty
// text is no error and gives null.
Json parseYamlText(const std::string &text)
{
    try {
        return nodeToJson(YAML::Load(text));
    } catch (const YAML::Exception &error) {
        throw std::runtime_error(error.what());
    }
}

// Throws both for a file that cannot be opened and for one that does not parse. load turns either
// into a count of 0, while updateProvider returns the message.
Json loadYamlFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("open " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    return parseYamlText(file.readAll().toStdString());
}

// The table holds the names that capitalising alone would not give, such as "ss", next to some
// that it would. An unknown word is no error: it gets a capital first letter, so "mieru" gives
// "Mieru".
std::string proxyClassName(const std::string &typeWord)
{
    static const std::map<std::string, std::string> names = {
        {"ss", "Shadowsocks"}, {"ssr", "ShadowsocksR"},  {"vmess", "Vmess"},         {"vless", "Vless"},
        {"trojan", "Trojan"},  {"http", "Http"},         {"socks5", "Socks5"},       {"snell", "Snell"},
        {"tuic", "Tuic"},      {"hysteria", "Hysteria"}, {"hysteria2", "Hysteria2"}, {"wireguard", "WireGuard"},
        {"direct", "Direct"},  {"reject", "Reject"},
    };
    const auto found = names.find(typeWord);
    if (found != names.end()) {
        return found->second;
    }
    std::string name = typeWord;
    if (!name.empty() && name.front() >= 'a' && name.front() <= 'z') {
        name.front() = static_cast<char>(name.front() - 'a' + 'A');
    }
    return name;
}

// Unlike a proxy type, an unknown group kind gives nothing, and validateProfile then refuses the
// profile.
std::optional<std::string> groupClassName(const std::string &kindWord)
{
    static const std::map<std::string, std::string> names = {
        {"select", "Selector"},          {"url-test", "URLTest"}, {"fallback", "Fallback"},
        {"load-balance", "LoadBalance"}, {"relay", "Relay"},
    };
    const auto found = names.find(kindWord);
    if (found == names.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool isLoopbackHost(const std::string &host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string engineTime(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    std::string text = local.toString(u"yyyy-MM-ddTHH:mm:ss"_s).toStdString();
    // Adding 1,000,000,000 keeps the leading zeros, and substr drops the extra 1. For 50 ms the
    // sum is 1050000000, the digits are "050000000", and without the trailing zeros ".05" is
    // appended. A whole second leaves no digits and so no dot.
    std::string nanos = std::to_string(1'000'000'000LL + (ms % 1000) * 1'000'000LL).substr(1);
    while (!nanos.empty() && nanos.back() == '0') {
        nanos.pop_back();
    }
    if (!nanos.empty()) {
        text += "." + nanos;
    }
    const int offset = local.offsetFromUtc();
    if (offset == 0) {
        return text + "Z";
    }
    // The sign is printed apart, so the division works on a positive number: an offset of -12600
    // seconds is 210 minutes and prints as "-03:30".
    const int minutes = std::abs(offset) / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text + zone;
}

// Stops at the first problem and returns its text. load and proxiesObject depend on what is
// checked here, above all on names being present and unique.
std::string validateProfile(const Json &profile)
{
    if (!profile.is_object()) {
        return "invalid config: the document is not a map";
    }
    // One set serves proxies and groups, so a group cannot share a proxy's name and neither can
    // take a built-in one. It is also the list of names that a group may use as members.
    std::set<std::string> known = {"DIRECT", "REJECT", "GLOBAL"};
    // A key with nothing after it is null and counts as absent. contains must come first, because
    // reading a missing key of a const object with [] is not allowed.
    if (profile.contains("proxies") && !profile["proxies"].is_null()) {
        if (!profile["proxies"].is_array()) {
            return "proxies: not a list";
        }
        int index = 0;
        for (const auto &proxy : profile["proxies"]) {
            const std::string name = proxy.is_object() ? textOf(proxy, "name") : std::string();
            if (name.empty()) {
                return "proxy " + std::to_string(index) + ": missing name";
            }
            if (textOf(proxy, "type").empty()) {
                return "proxy " + name + ": missing type";
            }
            if (!known.insert(name).second) {
                return "proxy " + name + " is duplicated";
            }
            ++index;
        }
    }
    if (profile.contains("proxy-groups") && !profile["proxy-groups"].is_null()) {
        if (!profile["proxy-groups"].is_array()) {
            return "proxy-groups: not a list";
        }
        int index = 0;
        for (const auto &group : profile["proxy-groups"]) {
            const std::string name = group.is_object() ? textOf(group, "name") : std::string();
            if (name.empty()) {
                return "proxy group " + std::to_string(index) + ": missing name";
            }
            if (!groupClassName(textOf(group, "type"))) {
                return "proxy group " + name + ": unsupported type \"" + textOf(group, "type") + "\"";
            }
            if (!known.insert(name).second) {
                return "proxy group " + name + " is duplicated";
            }
            ++index;
        }
        // Members need a second pass, since a group may name another group that stands further
        // down in the profile.
        for (const auto &group : profile["proxy-groups"]) {
            for (const auto &member : memberNames(group)) {
                if (!known.contains(member)) {
                    return "proxy group " + textOf(group, "name") + ": proxy " + member + " not found";
                }
            }
        }
    }
    // Only the outer kind is checked, so load has to test whether each definition is a map.
    for (const char *key : {"proxy-providers", "rule-providers"}) {
        if (profile.contains(key) && !profile[key].is_null() && !profile[key].is_object()) {
            return std::string(key) + ": not a map";
        }
    }
    return {};
}

std::string Model::load(const Json &profile, const Json &selectedMap, const QString &homeDir, qint64 nowMs)
{
    if (const std::string error = validateProfile(profile); !error.empty()) {
        return error;
    }
    std::vector<ProxyEntry> proxies;
    if (profile.contains("proxies") && profile["proxies"].is_array()) {
        for (const auto &proxy : profile["proxies"]) {
            proxies.push_back({textOf(proxy, "name"), proxyClassName(textOf(proxy, "type")), textOf(proxy, "server"),
                               portOf(proxy), flagOf(proxy, "udp")});
        }
    }
    // Gives an empty text when nothing usable was saved. No member has an empty name, so the
    // caller then takes its default.
    auto selectionFor = [&](const std::string &group) -> std::string {
        if (selectedMap.is_object() && selectedMap.contains(group) && selectedMap[group].is_string()) {
            return selectedMap[group].get<std::string>();
        }
        return {};
    };
    std::vector<GroupEntry> groups;
    if (profile.contains("proxy-groups") && profile["proxy-groups"].is_array()) {
        for (const auto &group : profile["proxy-groups"]) {
            GroupEntry entry;
            entry.name = textOf(group, "name");
            // The result is used without a test because validateProfile has already refused
            // unknown kinds.
            entry.type = *groupClassName(textOf(group, "type"));
            entry.members = memberNames(group);
            if (group.contains("hidden") && group["hidden"].is_boolean()) {
                entry.hidden = group["hidden"].get<bool>();
            }
            entry.testUrl = textOf(group, "url");
            entry.icon = textOf(group, "icon");
            // LoadBalance and Relay groups keep an empty now, so proxiesObject leaves the key out
            // and delayTarget finds no target for them.
            if (entry.type == "Selector" || entry.type == "URLTest" || entry.type == "Fallback") {
                const std::string selected = selectionFor(entry.name);
                const bool isMember =
                    std::find(entry.members.begin(), entry.members.end(), selected) != entry.members.end();
                // Only a Selector honours the saved choice, and only while it is still a member.
                // With members A and B, a saved "C" gives A; a URLTest or Fallback group gives A
                // even when B was saved.
                if (entry.type == "Selector" && isMember) {
                    entry.now = selected;
                } else if (!entry.members.empty()) {
                    entry.now = entry.members.front();
                }
            }
            groups.push_back(std::move(entry));
        }
    }
    // Members are the groups, then the proxies, then the two built-in names. The list is filled
    // before this group joins the others, so it does not contain itself.
    GroupEntry global{globalGroup, "Selector", {}, {}, false, {}, {}};
    for (const auto &group : groups) {
        global.members.push_back(group.name);
    }
    for (const auto &proxy : proxies) {
        global.members.push_back(proxy.name);
    }
    global.members.push_back("DIRECT");
    global.members.push_back("REJECT");
    const std::string globalSelection = selectionFor(globalGroup);
    // front is valid even for an empty profile, as DIRECT and REJECT are in the list by now.
    global.now = std::find(global.members.begin(), global.members.end(), globalSelection) != global.members.end()
                     ? globalSelection
                     : global.members.front();
    groups.push_back(std::move(global));

    std::vector<ProviderEntry> providers;
    // Proxy providers come before rule providers. Lookups by name take the first match, so the
    // proxy provider is found when both kinds use one name.
    for (const bool rule : {false, true}) {
        const char *key = rule ? "rule-providers" : "proxy-providers";
        if (!profile.contains(key) || !profile[key].is_object()) {
            continue;
        }
        for (const auto &[name, definition] : profile[key].items()) {
            ProviderEntry provider;
            provider.name = name;
            provider.isRuleProvider = rule;
            const std::string vehicle = definition.is_object() ? textOf(definition, "type") : std::string();
            // A missing or unknown type counts as a file. Nothing is fetched for "http": its count
            // comes from the file at its path, if there is one.
            provider.vehicleType = vehicle == "http" ? "HTTP" : vehicle == "inline" ? "Inline" : "File";
            QString path = QString::fromStdString(definition.is_object() ? textOf(definition, "path") : std::string());
            // A relative path is meant from the home directory. An empty one must stay empty,
            // because it marks a provider without a file.
            if (!path.isEmpty() && QDir::isRelativePath(path)) {
                path = QDir(homeDir).filePath(path);
            }
            provider.path = QDir::cleanPath(path).toStdString();
            provider.updatedAtMs = nowMs;
            if (vehicle == "inline") {
                provider.count = countEntries(definition, rule);
            } else if (!path.isEmpty() && QFileInfo::exists(path)) {
                // A provider file that cannot be read does not fail the load; the provider is kept
                // with a count of 0.
                try {
                    provider.count = countEntries(loadYamlFile(path), rule);
                } catch (const std::exception &) {
                    provider.count = 0;
                }
                // The time of the file replaces nowMs, so a file left from an earlier run shows
                // its real age.
                provider.updatedAtMs = QFileInfo(path).lastModified().toMSecsSinceEpoch();
            }
            providers.push_back(std::move(provider));
        }
    }
    // No error can be returned from here on, so old and new state never mix.
    _proxies = std::move(proxies);
    _groups = std::move(groups);
    _providers = std::move(providers);
    _loaded = true;
    return {};
}

Json Model::proxiesObject() const
{
    Json object = Json::object();
    if (!_loaded) {
        return object;
    }
    // Room for every entry plus the two built-in ones, which are not in _proxies, so the vector
    // need not grow while it is filled.
    object.get_ref<Json::object_t &>().reserve(_proxies.size() + _groups.size() + 2);
    appendMember(object, "DIRECT",
                 Json{{"name", "DIRECT"}, {"type", "Direct"}, {"udp", true}, {"history", Json::array()}});
    appendMember(object, "REJECT",
                 Json{{"name", "REJECT"}, {"type", "Reject"}, {"udp", true}, {"history", Json::array()}});
    for (const auto &proxy : _proxies) {
        appendMember(object, proxy.name,
                     Json{{"name", proxy.name}, {"type", proxy.type}, {"udp", proxy.udp}, {"history", Json::array()}});
    }
    for (const auto &group : _groups) {
        // The keys now, testUrl and icon are added only when they have a value; an empty text is
        // not reported.
        Json entry = Json{{"name", group.name}, {"type", group.type}, {"all", group.members}};
        if (!group.now.empty()) {
            entry["now"] = group.now;
        }
        entry["hidden"] = group.hidden;
        if (!group.testUrl.empty()) {
            entry["testUrl"] = group.testUrl;
        }
        if (!group.icon.empty()) {
            entry["icon"] = group.icon;
        }
        entry["udp"] = false;
        entry["history"] = Json::array();
        appendMember(object, group.name, std::move(entry));
    }
    return object;
}

// Works for GLOBAL too, since load adds it as a Selector. The group changes only after both checks
// pass; before a load no group is found.
std::string Model::changeProxy(const std::string &groupName, const std::string &proxyName)
{
    for (auto &group : _groups) {
        if (group.name != groupName) {
            continue;
        }
        if (group.type != "Selector") {
            return "proxy group " + groupName + " is not a selector";
        }
        if (std::find(group.members.begin(), group.members.end(), proxyName) == group.members.end()) {
            return "proxy " + proxyName + " not found in group " + groupName;
        }
        group.now = proxyName;
        return {};
    }
    return "proxy group " + groupName + " not found";
}

std::optional<DelayTarget> Model::delayTarget(const std::string &name) const
{
    std::string current = name;
    // Follow groups to the proxy in use; a cycle or a deep chain gives up.
    for (int depth = 0; depth < 16; ++depth) {
        const auto group =
            std::find_if(_groups.begin(), _groups.end(), [&](const auto &g) { return g.name == current; });
        // Groups are looked up before proxies, and a hit uses up one pass. The proxy needs a pass
        // of its own, so at most 15 groups can be followed.
        if (group != _groups.end()) {
            if (group->now.empty()) {
                return std::nullopt;
            }
            current = group->now;
            continue;
        }
        const auto proxy =
            std::find_if(_proxies.begin(), _proxies.end(), [&](const auto &p) { return p.name == current; });
        // DIRECT and REJECT end here as well: they are not in _proxies and have no server to test.
        if (proxy == _proxies.end()) {
            return std::nullopt;
        }
        return DelayTarget{proxy->name, proxy->server, proxy->port};
    }
    return std::nullopt;
}

// isUpdating is fixed at false because updateProvider finishes its work before it returns.
Json Model::_providerJson(const ProviderEntry &provider)
{
    return Json{{"name", provider.name},
                {"type", provider.isRuleProvider ? "Rule" : "Proxy"},
                {"path", provider.path},
                {"count", provider.count},
                {"isUpdating", false},
                {"vehicle-type", provider.vehicleType},
                {"update-at", engineTime(provider.updatedAtMs)}};
}

// A member may itself be a group; its name is passed on unresolved. A member of two such groups is
// listed twice, perhaps with different addresses.
std::vector<std::pair<std::string, std::string>> Model::healthCheckTargets(const std::string &testUrl) const
{
    std::vector<std::pair<std::string, std::string>> targets;
    for (const auto &group : _groups) {
        if (group.type != "URLTest" && group.type != "Fallback") {
            continue;
        }
        for (const auto &member : group.members) {
            targets.emplace_back(member, group.testUrl.empty() ? testUrl : group.testUrl);
        }
    }
    return targets;
}

std::vector<std::string> Model::providerNames() const
{
    std::vector<std::string> names;
    for (const auto &provider : _providers) {
        names.push_back(provider.name);
    }
    return names;
}

Json Model::providersArray() const
{
    Json array = Json::array();
    for (const auto &provider : _providers) {
        array.push_back(_providerJson(provider));
    }
    return array;
}

std::optional<Json> Model::providerObject(const std::string &name) const
{
    for (const auto &provider : _providers) {
        if (provider.name == name) {
            return _providerJson(provider);
        }
    }
    return std::nullopt;
}

std::string Model::updateProvider(const std::string &name, qint64 nowMs)
{
    for (auto &provider : _providers) {
        if (provider.name != name) {
            continue;
        }
        const QString path = QString::fromStdString(provider.path);
        // Without a file the old count stays and only the time moves on. A file that does not
        // parse returns its error before the time is touched.
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            try {
                provider.count = countEntries(loadYamlFile(path), provider.isRuleProvider);
            } catch (const std::exception &error) {
                return error.what();
            }
        }
        provider.updatedAtMs = nowMs;
        return {};
    }
    return "provider " + name + " not found";
}

std::string Model::sideLoadProvider(const std::string &name, const std::string &content, qint64 nowMs)
{
    for (auto &provider : _providers) {
        if (provider.name != name) {
            continue;
        }
        Json parsed;
        // Parsing comes before writing, so content that does not parse never replaces the file on
        // disk.
        try {
            parsed = parseYamlText(content);
        } catch (const std::exception &error) {
            return error.what();
        }
        if (!provider.path.empty()) {
            const QString path = QString::fromStdString(provider.path);
            // The directory may not exist yet. The result is not checked here, as a failure shows
            // up when the file is opened.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(content.data(), static_cast<qint64>(content.size())) < 0) {
                return "write " + provider.path + ": " + file.errorString().toStdString();
            }
        }
        // Set only after the write, so a failed one leaves the old count and time. A provider
        // without a path changes in memory alone.
        provider.count = countEntries(parsed, provider.isRuleProvider);
        provider.updatedAtMs = nowMs;
        return {};
    }
    return "provider " + name + " not found";
}

} // namespace standin
