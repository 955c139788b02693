#pragma once

// What the proxy cards of one view show beyond their proxy: the
// description, the delay, whether the card is the group's selection and
// whether the user pinned it. One resolver serves all cards for each change
// of the core's groups or of the stored choices; delay results are
// coalesced per frame and reach only the cards whose proxy really uses the
// tested one (group cards included), through a name-to-cards index.

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QtCore/QString>

#include "common/scheduler.h"
#include "models/common.h"
#include "models/proxy_ordering.h"
#include "providers/property_value.h"

namespace app::proxies {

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

    explicit CardStates(Changed changed);
    ~CardStates();
    CardStates(const CardStates &) = delete;
    CardStates &operator=(const CardStates &) = delete;

    // Replaces the cards; their facts are computed at once and not reported.
    void setCards(std::vector<CardSource> cards);
    [[nodiscard]] std::size_t size() const { return _cards.size(); }
    [[nodiscard]] const CardSource &card(std::size_t index) const { return _cards[index]; }
    [[nodiscard]] const CardFacts &facts(std::size_t index) const { return _facts[index]; }

    // Delivers the delay results that arrived since the last frame now.
    void flushDelays();

    // The frame over which delay results are collected.
    static constexpr common::Duration frame{16};

private:
    [[nodiscard]] CardFacts _compute(const models::GroupIndex &index, const CardSource &card) const;
    void _recomputeAll(bool report);
    void _scheduleDelays();

    Changed _changed;
    std::vector<CardSource> _cards;
    std::vector<CardFacts> _facts;
    // The final proxy name to the cards that show its delay.
    std::unordered_map<QString, std::vector<std::size_t>, models::Hash<QString>> _byFinalName;
    models::DelayMap _shownDelays;
    common::Timer _delayFrame;
    providers::PropertyValue<models::ImmutableList<models::Group>> _groups;
    providers::PropertyValue<models::SelectedMap> _selectedMap;
    providers::PropertyValue<QString> _testUrl;
    providers::PropertyValue<models::DelayMap> _delays;
};

} // namespace app::proxies
