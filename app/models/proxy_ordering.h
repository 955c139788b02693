#pragma once

// The proxy that a selection really uses through nested groups, its delay,
// and the order of each group's members. Pure computations over copied
// values, so that sorting can run on a background worker.

#include <optional>
#include <unordered_map>

#include "models/common.h"
#include "models/selector.h"

namespace models {

// Test URL to (proxy name to delay in milliseconds, none when untested).
using DelayMap = ImmutableMap<QString, ImmutableMap<QString, std::optional<qint64>>>;
// Group name to the member the user selected.
using SelectedMap = ImmutableMap<QString, QString>;

// The groups by name (the first of a name wins) with the walk over them.
// Holds the list it indexes, so one index serves every row of a change of
// the groups.
class GroupIndex
{
public:
    explicit GroupIndex(ImmutableList<Group> groups);
    GroupIndex(const GroupIndex &) = delete;
    GroupIndex &operator=(const GroupIndex &) = delete;

    // The group of that name, or null.
    [[nodiscard]] const Group *find(const QString &name) const;
    // See computeRealSelectedProxyState.
    [[nodiscard]] SelectedProxyState resolve(const QString &proxyName, const SelectedMap &selectedMap) const;
    // See computeProxyDelayState.
    [[nodiscard]] DelayState delayState(const DelayMap &delayMap, const QString &proxyName,
                                        const SelectedMap &selectedMap, const QString &testUrl) const;

private:
    static bool _isMember(const Group &group, const QString &name);

    ImmutableList<Group> _groups;
    std::unordered_map<QString, const Group *, Hash<QString>> _byName;
};

// The groups in the same order, each with its members ordered by the sort
// type: as reported, by name (code unit by code unit), or by delay.
[[nodiscard]] ImmutableList<Group> computeSort(const QString &testUrl, const DelayMap &delayMap,
                                               const ImmutableList<Group> &groups, const SelectedMap &selectedMap,
                                               ProxiesSortType sortType);

// Follows the selections from the name through nested groups to the proxy
// really used, with the test URL of the last group crossed. A stored choice
// that is not a member of its group is ignored, and a selection chain that
// leads back to a group already crossed stops there.
[[nodiscard]] SelectedProxyState computeRealSelectedProxyState(const QString &proxyName,
                                                               const ImmutableList<Group> &groups,
                                                               const SelectedMap &selectedMap);

// The delay that orders the proxy: that of the proxy really used, under the
// test URL of the last group crossed, else the given one; 0 when untested.
[[nodiscard]] DelayState computeProxyDelayState(const DelayMap &delayMap, const ImmutableList<Group> &groups,
                                                const QString &proxyName, const SelectedMap &selectedMap,
                                                const QString &testUrl);

} // namespace models
