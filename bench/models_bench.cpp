// Data model: sorting the proxy groups by delay, and reading plus writing a
// large stored configuration.
#include <benchmark/benchmark.h>

#include "models/config.h"
#include "models/proxy_ordering.h"

using namespace Qt::StringLiterals;

namespace {

// The delays are stored under this URL and sortByDelay() asks for the same one; with two different
// URLs the sort would find no delays.
const QString testUrl = u"http://www.gstatic.com/generate_204"_s;

// The inputs of computeSort(). They refer to one another by proxy and group name.
struct Groups
{
    models::ImmutableList<models::Group> groups;
    models::DelayMap delays;
    models::SelectedMap selected;
};

// 5,000 proxies in 300 groups; every tenth group also holds the next group,
// so a part of the delays is resolved through a nested selection.
Groups makeGroups()
{
    constexpr int proxyCount = 5000;
    constexpr int groupCount = 300;
    std::vector<std::vector<models::Proxy>> members(groupCount);
    std::vector<std::pair<QString, std::optional<qint64>>> delays;
    for (int i = 0; i < proxyCount; ++i) {
        const QString name = u"proxy-%1"_s.arg(i);
        // Deals the proxies out in turn: group 0 gets proxies 0, 300, 600 and so on. As 5,000 is
        // 16 times 300 plus 200, the first 200 groups get 17 proxies and the others 16.
        members[static_cast<std::size_t>(i % groupCount)].emplace_back(name, u"Shadowsocks"_s);
        // Spreads the values over -100 to 799 without randomness, so each run sorts the same
        // input: proxy 1 gets 619 and proxy 2 gets 438. Every 13th proxy, starting with proxy 0,
        // has no value instead.
        const qint64 delay = (i * 7919) % 900 - 100; // failed, untested and measured ones
        delays.emplace_back(name, i % 13 == 0 ? std::nullopt : std::optional<qint64>(delay));
    }
    std::vector<models::Group> groups;
    std::vector<std::pair<QString, QString>> selected;
    for (int g = 0; g < groupCount; ++g) {
        const QString name = u"group-%1"_s.arg(g);
        // Group 0 ends with group-1, group 10 with group-11. The group pointed to is never itself
        // a multiple of ten, so the nesting is one level deep. The second condition keeps the last
        // group from naming one that does not exist.
        if (g % 10 == 0 && g + 1 < groupCount) {
            members[static_cast<std::size_t>(g)].emplace_back(u"group-%1"_s.arg(g + 1), u"Selector"_s);
        }
        const auto &own = members[static_cast<std::size_t>(g)];
        // The selection names the first member, while `now` below names the last. In group 10
        // these are proxy-10 and the nested group-11, so the two sources disagree on purpose of
        // the data. Both calls need a group with at least one member.
        selected.emplace_back(name, own.front().name());
        groups.emplace_back(
            g % 3 == 0 ? GroupType::URLTest : GroupType::Selector, name,
            models::GroupFields{.all = models::ImmutableList<models::Proxy>(own), .now = own.back().name()});
    }
    return {models::ImmutableList<models::Group>(std::move(groups)),
            models::DelayMap{{testUrl, models::ImmutableMap<QString, std::optional<qint64>>(std::move(delays))}},
            models::SelectedMap(std::move(selected))};
}

// The input is built once, outside the measured loop, and is not changed by the iterations.
void sortByDelay(benchmark::State &state)
{
    const Groups input = makeGroups();
    for (auto _ : state) {
        auto sorted = models::computeSort(testUrl, input.delays, input.groups, input.selected, ProxiesSortType::delay);
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(sortByDelay)->Unit(benchmark::kMillisecond);

// A stored configuration with 200 profiles, each with selections, unfolded
// groups and added rules.
std::string makeStoredConfig()
{
    std::vector<models::Profile> profiles;
    for (int p = 0; p < 200; ++p) {
        std::vector<std::pair<QString, QString>> selected;
        for (int g = 0; g < 20; ++g) {
            // Group 3 selects proxy-21, for example; each profile has the same 20 selections.
            selected.emplace_back(u"group-%1"_s.arg(g), u"proxy-%1"_s.arg(g * 7));
        }
        std::vector<models::Rule> rules;
        for (int r = 0; r < 10; ++r) {
            rules.emplace_back(u"rule-%1-%2"_s.arg(p).arg(r), u"DOMAIN-SUFFIX,site%1.example,DIRECT"_s.arg(r));
        }
        // The ids count up from a fixed number, which keeps them distinct. The first one is also
        // the current profile's id below, so the two literals must stay equal.
        profiles.push_back(models::Profile(
            QString::number(1714530030000LL + p), std::chrono::hours(1),
            {.label = u"Profile %1"_s.arg(p),
             .url = u"https://panel.example.com/api/v1/client/subscribe?token=%1"_s.arg(p),
             .lastUpdateDate = models::DateTime::fromMicrosecondsSinceEpoch(1714530030123456LL + p),
             .subscriptionInfo = models::SubscriptionInfo({.total = 1LL << 40}),
             .selectedMap = models::ImmutableMap<QString, QString>(std::move(selected)),
             .unfoldSet = {u"group-1"_s, u"group-2"_s},
             .overwrite =
                 models::Overwrite({.standardOverwrite = models::StandardOverwrite(
                                        {.addedRules = models::ImmutableList<models::Rule>(std::move(rules))})})}));
    }
    const models::Config config =
        models::Config::firstStart().copyWith({.profiles = models::ImmutableList<models::Profile>(std::move(profiles)),
                                               .currentProfileId = u"1714530030000"_s});
    return config.toJson().dump();
}

// Each iteration does the full round: parse the text, build the configuration, turn it back into
// JSON and write it out. Making the stored text is not measured, and its size is reported in
// `bytes`.
void readAndWriteConfig(benchmark::State &state)
{
    const std::string stored = makeStoredConfig();
    state.counters["bytes"] = static_cast<double>(stored.size());
    for (auto _ : state) {
        const models::Config config = models::Config::compatibleFromJson(models::Json::parse(stored));
        std::string written = config.toJson().dump();
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(readAndWriteConfig)->Unit(benchmark::kMillisecond);

} // namespace
