/*
 * Resolves a name through nested groups to the proxy in use, looks up that proxy's delay and sorts
 * group members by name or delay. GroupIndex does the walking: delayState relies on resolve, and
 * computeSort asks one index for the delay of each member. The free functions at the end build an
 * index for a single question. Nothing here changes its input; sorted groups are returned as new
 * copies.
 */
#include "models/proxy_ordering.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace models {

namespace {

// Compares raw UTF-16 units without locale or case rules, so "Z" (0x5A) comes before "a" (0x61).
bool codeUnitLess(const QString &a, const QString &b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

} // namespace

GroupIndex::GroupIndex(ImmutableList<Group> groups) : _groups(std::move(groups))
{
    _byName.reserve(_groups.size());
    for (const Group &group : _groups) {
        // The pointers refer to elements of the index's own list, not of the caller's, so they
        // stay valid as long as the index does. This is also why the class cannot be copied. A
        // repeated name is not inserted again.
        _byName.emplace(group.name(), &group);
    }
}

const Group *GroupIndex::find(const QString &name) const
{
    const auto found = _byName.find(name);
    return found == _byName.end() ? nullptr : found->second;
}

SelectedProxyState GroupIndex::resolve(const QString &proxyName, const SelectedMap &selectedMap) const
{
    QString name = proxyName;
    bool isGroup = false;
    std::optional<QString> testUrl;
    std::unordered_set<QString, Hash<QString>> visited;
    while (!name.isEmpty()) {
        isGroup = true;
        const auto found = _byName.find(name);
        // The walk ends at a name that is no group or at a group met before. With A selecting B
        // and B selecting A, it visits A and B, returns to A, fails to insert it and stops with A
        // and the test URL of B.
        if (found == _byName.end() || !visited.insert(name).second) {
            break;
        }
        const Group &group = *found->second;
        QString stored = selectedMap.value(group.name()).value_or(QString());
        // A stored choice can name a proxy the group does not contain; it is cleared so that the
        // group sees no stored choice.
        if (!stored.isEmpty() && !_isMember(group, stored)) {
            stored.clear();
        }
        const QString member = group.getCurrentSelectedName(stored);
        if (member.isEmpty()) {
            break;
        }
        name = member;
        // Taken over even when it is absent, so an inner group without a test URL discards the one
        // of the outer group. A group without a current member never gets here and leaves the
        // earlier URL in place.
        testUrl = group.testUrl();
    }
    return SelectedProxyState(name, {.group = isGroup, .testUrl = testUrl});
}

DelayState GroupIndex::delayState(const DelayMap &delayMap, const QString &proxyName, const SelectedMap &selectedMap,
                                  const QString &testUrl) const
{
    const SelectedProxyState state = resolve(proxyName, selectedMap);
    // An empty test URL counts as absent and gives way to the caller's.
    const QString url = state.testUrl() && !state.testUrl()->isEmpty() ? *state.testUrl() : testUrl;
    // Stays 0 when the URL is unknown, the proxy has no entry under it, or the entry holds no
    // delay.
    qint64 delay = 0;
    if (const auto *delays = delayMap.find(url)) {
        if (const auto *value = delays->find(state.proxyName())) {
            delay = value->value_or(0);
        }
    }
    return DelayState({.delay = delay, .group = state.group()});
}

bool GroupIndex::_isMember(const Group &group, const QString &name)
{
    return std::any_of(group.all().begin(), group.all().end(),
                       [&name](const Proxy &proxy) { return proxy.name() == name; });
}

ImmutableList<Group> computeSort(const QString &testUrl, const DelayMap &delayMap, const ImmutableList<Group> &groups,
                                 const SelectedMap &selectedMap, ProxiesSortType sortType)
{
    if (sortType == ProxiesSortType::none) {
        return groups;
    }
    const GroupIndex index(groups);
    std::vector<Group> sorted;
    sorted.reserve(groups.size());
    for (const Group &group : groups) {
        std::vector<Proxy> members = group.all().toVector();
        if (sortType == ProxiesSortType::name) {
            // A stable sort keeps members with equal names in their reported order.
            std::stable_sort(members.begin(), members.end(),
                             [](const Proxy &a, const Proxy &b) { return codeUnitLess(a.name(), b.name()); });
        } else {
            const QString url = group.testUrl() && !group.testUrl()->isEmpty() ? *group.testUrl() : testUrl;
            std::vector<std::pair<DelayState, std::size_t>> keys;
            keys.reserve(members.size());
            for (std::size_t i = 0; i < members.size(); ++i) {
                // Each delay is resolved once, before sorting, because the walk through groups
                // would be costly inside the comparison. The index stored beside it leads back to
                // the member.
                keys.emplace_back(index.delayState(delayMap, members[i].name(), selectedMap, url), i);
            }
            std::stable_sort(keys.begin(), keys.end(),
                             [](const auto &a, const auto &b) { return a.first.compareTo(b.first) < 0; });
            std::vector<Proxy> ordered;
            ordered.reserve(members.size());
            for (const auto &key : keys) {
                // Each index occurs exactly once in the keys, so no member is moved from twice.
                ordered.push_back(std::move(members[key.second]));
            }
            members = std::move(ordered);
        }
        sorted.push_back(group.copyWith({.all = ImmutableList<Proxy>(std::move(members))}));
    }
    return ImmutableList<Group>(std::move(sorted));
}

SelectedProxyState computeRealSelectedProxyState(const QString &proxyName, const ImmutableList<Group> &groups,
                                                 const SelectedMap &selectedMap)
{
    return GroupIndex(groups).resolve(proxyName, selectedMap);
}

DelayState computeProxyDelayState(const DelayMap &delayMap, const ImmutableList<Group> &groups,
                                  const QString &proxyName, const SelectedMap &selectedMap, const QString &testUrl)
{
    // The index is rebuilt on each call; for many names, a GroupIndex kept by the caller avoids
    // that.
    return GroupIndex(groups).delayState(delayMap, proxyName, selectedMap, testUrl);
}

} // namespace models
