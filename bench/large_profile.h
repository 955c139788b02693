/*
 * Builds the three lists in memory as JSON arrays whose content depends on nothing but the
 * arguments, so repeated runs work on the same data. The proxies are made first because the groups
 * copy their names, and the rules then point to the groups by number. The caller puts the arrays
 * under the keys its configuration needs. `proxyCount` must be above zero if groups are wanted,
 * and `groupCount` if rules are, since both serve as divisors.
 */
#pragma once

// The proxies, groups and rules of a generated subscription of the shape
// large real-world ones have, shared by the benchmarks that write or
// generate engine configurations.

#include <string>

#include <nlohmann/json.hpp>

namespace bench_support {

// The ordered JSON type keeps keys in the order of insertion, so an entry is written with its name
// first.
struct LargeProfileParts
{
    nlohmann::ordered_json proxies;
    nlohmann::ordered_json groups;
    nlohmann::ordered_json rules;
};

inline LargeProfileParts makeLargeProfileParts(int proxyCount, int groupCount, int ruleCount,
                                               const std::string &finalTarget)
{
    using Json = nlohmann::ordered_json;
    // Starting from arrays rather than null makes a list with no entries come out as `[]`.
    LargeProfileParts parts{Json::array(), Json::array(), Json::array()};
    for (int i = 0; i < proxyCount; ++i) {
        const std::string name = "\xF0\x9F\x87\xAD\xF0\x9F\x87\xB0 Hong Kong " + std::to_string(i) + " | x1.5";
        Json proxy = {{"name", name},
                      {"type", i % 3 == 0 ? "ss" : (i % 3 == 1 ? "vmess" : "trojan")},
                      {"server", "node" + std::to_string(i) + ".example.com"},
                      {"port", 10000 + i % 50000},
                      {"udp", true}};
        // The kinds alternate: proxy 0 is ss, 1 vmess, 2 trojan, 3 ss again. Each gets the fields
        // of its kind.
        if (i % 3 == 0) {
            proxy["cipher"] = "aes-256-gcm";
            proxy["password"] = "p@ss:word#" + std::to_string(i);
        } else if (i % 3 == 1) {
            // The sum keeps twelve digits, the length of a UUID's last part.
            proxy["uuid"] = "0b8b3c8e-2d4f-4a8e-9d5c-" + std::to_string(100000000000 + i);
            proxy["alterId"] = 0;
            proxy["network"] = "ws";
            proxy["ws-opts"] = {{"path", "/ws?ed=2048"}, {"headers", {{"Host", "cdn.example.com"}}}};
        } else {
            proxy["password"] = "trojan-" + std::to_string(i);
            proxy["sni"] = "*.example.com";
            proxy["skip-cert-verify"] = false;
        }
        parts.proxies.push_back(std::move(proxy));
    }
    for (int g = 0; g < groupCount; ++g) {
        Json members = Json::array();
        for (int m = 0; m < 50; ++m) {
            // Each group takes the next 50 proxies and wraps at the end: with 300 proxies, group 6
            // starts again at proxy 0. With fewer than 50, a group repeats names.
            members.push_back(parts.proxies[static_cast<std::size_t>((g * 50 + m) % proxyCount)]["name"]);
        }
        parts.groups.push_back({{"name", "Group " + std::to_string(g)},
                                {"type", g % 2 == 0 ? "select" : "url-test"},
                                {"url", "http://www.gstatic.com/generate_204"},
                                {"interval", 300},
                                {"proxies", std::move(members)}});
    }
    for (int r = 0; r < ruleCount; ++r) {
        parts.rules.push_back("DOMAIN-SUFFIX,site" + std::to_string(r) + ".example.com,Group "
                              + std::to_string(r % groupCount));
    }
    // Rules are tried in order, so the catch-all has to be last. It comes on top of `ruleCount`.
    parts.rules.push_back("MATCH," + finalTarget);
    return parts;
}

} // namespace bench_support
