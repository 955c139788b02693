#pragma once

// What the proxy cards of one view show beyond their proxy: the
// description, the delay, whether the card is the group's selection and
// whether the user pinned it. A card's state is worked out when it is first
// read and kept; the cards of a view are only a count and a way to make each
// one, so a view of many thousands costs nothing until its cards are drawn.
// One resolver serves all cards for each change of the core's groups; on
// such a change, or one of the stored choices, the kept states of the cards
// still shown are worked out again (and those that differ reported), the
// others dropped. Delay results are coalesced per frame and reach only the
// kept cards whose proxy really uses the tested one (group cards included),
// through a name-to-cards index.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QtCore/QString>

#include "common/scheduler.h"
#include "models/common.h"
#include "models/proxy_ordering.h"
#include "providers/property_value.h"

namespace app {

// One card: the group it lies in and its proxy.
struct CardSource
{
    QString groupName;
    GroupType groupType = GroupType::Selector;
    std::optional<QString> testUrl;
    models::Proxy proxy{QString(), QString()};
};

struct CardFacts
{
    QString desc;
    std::optional<qint64> delay;
    bool selected = false;
    bool pinned = false;
    // The proxy really used and the URL its delay lives under.
    QString finalName;
    QString delayUrl;

    friend bool operator==(const CardFacts &, const CardFacts &) = default;
};

class CardStates
{
public:
    // Which facts changed for the cards named.
    enum class Change {
        delay,
        all,
    };
    using Changed = std::function<void(const std::vector<std::size_t> &cards, Change change)>;

    // Makes the card of an index below the count.
    using Source = std::function<CardSource(std::size_t card)>;

    explicit CardStates(Changed changed);
    ~CardStates();
    CardStates(const CardStates &) = delete;
    CardStates &operator=(const CardStates &) = delete;

    // Replaces the cards: `count` of them, made by `source` when first read
    // (it must stay valid until the next call). Kept states are dropped, and
    // every card counts as shown.
    void setCards(std::size_t count, Source source);
    [[nodiscard]] std::size_t size() const { return _count; }
    [[nodiscard]] const CardSource &card(std::size_t index) const { return _kept(index).source; }
    [[nodiscard]] const CardFacts &facts(std::size_t index) const { return _kept(index).facts; }
    // The cards [first, last) are those the view shows now: a change of the
    // groups or choices works out only their states again.
    void setShown(std::size_t first, std::size_t last);

    // Delivers the delay results that arrived since the last frame now.
    void flushDelays();

    // The frame over which delay results are collected.
    static constexpr common::Duration frame{16};

private:
    struct Kept
    {
        CardSource source;
        CardFacts facts;
    };

    [[nodiscard]] const Kept &_kept(std::size_t index) const;
    [[nodiscard]] const models::GroupIndex &_index() const;
    [[nodiscard]] CardFacts _compute(const CardSource &card) const;
    void _groupsChanged();
    void _recomputeShown();
    void _scheduleDelays();

    Changed _changed;
    std::size_t _count = 0;
    Source _source;
    std::size_t _shownFirst = 0;
    std::size_t _shownLast = 0;
    // The states worked out so far, by card; node-based, so references
    // handed out stay valid until the card is dropped.
    mutable std::unordered_map<std::size_t, Kept> _cache;
    // The final proxy name to the kept cards that show its delay.
    mutable std::unordered_map<QString, std::vector<std::size_t>, models::Hash<QString>> _byFinalName;
    // The groups' resolver, made on first use after each change of groups.
    mutable std::unique_ptr<models::GroupIndex> _groupIndex;
    models::DelayMap _shownDelays;
    common::Timer _delayFrame;
    providers::PropertyValue<models::ImmutableList<models::Group>> _groups;
    providers::PropertyValue<models::SelectedMap> _selectedMap;
    providers::PropertyValue<QString> _testUrl;
    providers::PropertyValue<models::DelayMap> _delays;
};

} // namespace app
