/*
 * Works out what the proxy cards of a view show and tells the owner which cards changed. A first
 * read goes through `_kept`, which makes the card, computes its facts and files it under its final
 * proxy name. Changes of groups, choices or the test URL lead to `_recomputeShown`, while delay
 * changes wait for a frame and reach `flushDelays`. Both paths need `_cache` and `_byFinalName` to
 * name the same cards, so the two are filled and cleared together.
 */
#include "card_states.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "enum/enum.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

bool isComputedSelected(GroupType type)
{
    return type == GroupType::URLTest || type == GroupType::Fallback;
}

std::optional<qint64> delayIn(const models::DelayMap &delays, const QString &url, const QString &name)
{
    const auto *inner = delays.find(url);
    const std::optional<qint64> *delay = inner ? inner->find(name) : nullptr;
    return delay ? *delay : std::nullopt;
}

} // namespace

CardStates::CardStates(Changed changed)
    : _changed(std::move(changed)),
      _groups(providers::groupsProvider, [this] { _groupsChanged(); }),
      _selectedMap(providers::selectedMapProvider, [this] { _recomputeShown(); }),
      _testUrl(providers::getRealTestUrlProvider(std::nullopt), [this] { _recomputeShown(); }),
      _delays(providers::delayDataSourceProvider, [this] { _scheduleDelays(); })
{
    // Set in the body because `_shownDelays` is declared before `_delays`, which does not exist
    // yet when the earlier member is initialised.
    _shownDelays = _delays.value();
}

CardStates::~CardStates()
{
    // The timer's callback captures `this`, so it must not fire after the destructor.
    if (_delayFrame) {
        _delayFrame->cancel();
    }
}

void CardStates::setCards(std::size_t count, Source source)
{
    _count = count;
    _source = std::move(source);
    _cache.clear();
    _byFinalName.clear();
    _shownFirst = 0;
    _shownLast = count;
}

// Stores the range without dropping anything: a kept card that left it stays in the cache until
// the next recompute.
void CardStates::setShown(std::size_t first, std::size_t last)
{
    _shownFirst = first;
    _shownLast = last;
}

const CardStates::Kept &CardStates::_kept(std::size_t index) const
{
    if (const auto found = _cache.find(index); found != _cache.end()) {
        return found->second;
    }
    CardSource source = _source(index);
    CardFacts facts = _compute(source);
    // Filed before the emplace below, which moves `facts` and its name away.
    _byFinalName[facts.finalName].push_back(index);
    return _cache.emplace(index, Kept{std::move(source), std::move(facts)}).first->second;
}

const models::GroupIndex &CardStates::_index() const
{
    if (!_groupIndex) {
        _groupIndex = std::make_unique<models::GroupIndex>(_groups.value());
    }
    return *_groupIndex;
}

CardFacts CardStates::_compute(const CardSource &card) const
{
    const models::GroupIndex &index = _index();
    CardFacts facts;
    const models::Proxy &proxy = card.proxy;
    const models::SelectedProxyState real = index.resolve(proxy.name(), _selectedMap.value());
    facts.finalName = real.proxyName();
    facts.delayUrl = real.testUrl() && !real.testUrl()->isEmpty() ? *real.testUrl()
                     : card.testUrl && !card.testUrl->isEmpty()   ? *card.testUrl
                                                                  : _testUrl.value();
    // Read from the delivered snapshot rather than `_delays`, so a card first read between two
    // flushes agrees with its neighbours.
    facts.delay = delayIn(_shownDelays, facts.delayUrl, facts.finalName);

    facts.desc = proxy.type();
    // For a group card of type T the text becomes T(A) when the final name is A, and T(*) when it
    // is empty.
    if (enumFromName<GroupType>(proxy.type()) && index.find(proxy.name())) {
        facts.desc += u'(' + (facts.finalName.isEmpty() ? u"*"_s : facts.finalName) + u')';
    }

    const std::optional<QString> stored = _selectedMap.value().value(card.groupName);
    if (const models::Group *group = index.find(card.groupName)) {
        facts.selected = group->getCurrentSelectedName(stored.value_or(QString())) == proxy.name();
    }
    // With no stored choice the optional is empty and equals no name, so nothing is pinned.
    facts.pinned = isComputedSelected(card.groupType) && stored == proxy.name();
    return facts;
}

void CardStates::_groupsChanged()
{
    // Must go first: the recompute fetches the resolver through `_index`, which would otherwise
    // hand back the one built from the old groups.
    _groupIndex.reset();
    _recomputeShown();
}

void CardStates::_recomputeShown()
{
    std::vector<std::size_t> changed;
    // Rebuilt from nothing because a new choice can change a card's final name, and dropped cards
    // must leave it too.
    _byFinalName.clear();
    for (auto it = _cache.begin(); it != _cache.end();) {
        const std::size_t card = it->first;
        if (card < _shownFirst || card >= _shownLast) {
            it = _cache.erase(it);
            continue;
        }
        CardFacts facts = _compute(it->second.source);
        _byFinalName[facts.finalName].push_back(card);
        if (facts != it->second.facts) {
            it->second.facts = std::move(facts);
            changed.push_back(card);
        }
        ++it;
    }
    std::sort(changed.begin(), changed.end());
    // Reported even when no kept card changed: cards not kept may have (a
    // new choice out of view), and with them what the owner shows of the
    // groups (a header's selected proxy, the selected row's offset).
    if (_changed) {
        _changed(changed, Change::all);
    }
}

void CardStates::_scheduleDelays()
{
    // A pending timer is left to run instead of being restarted, so steady results cannot push
    // delivery back: changes at 0, 5 and 12 ms go out together about 16 ms after the first.
    if (_delayFrame && _delayFrame->isActive()) {
        return;
    }
    _delayFrame = common::scheduler().singleShot(frame, [this] { flushDelays(); });
}

void CardStates::flushDelays()
{
    if (_delayFrame) {
        _delayFrame->cancel();
    }
    const models::DelayMap next = _delays.value();
    // The snapshot advances before the callback, so cards first read from inside it already use
    // the new results.
    const models::DelayMap previous = std::exchange(_shownDelays, next);
    // The proxy names whose result changed under some URL: from the delay
    // source when it applied the change (the cost of a frame follows the
    // results in it), else by comparing the maps.
    std::unordered_set<QString, models::Hash<QString>> names;
    const std::optional<std::vector<providers::DelayDataSource::Key>> keys =
        providers::notifier(providers::delayDataSourceProvider)->changesBetween(previous, next);
    if (keys) {
        for (const providers::DelayDataSource::Key &key : *keys) {
            names.insert(key.name);
        }
    } else {
        const auto collect = [&names](const models::DelayMap &from, const models::DelayMap &other) {
            for (const auto &[url, delays] : from) {
                const auto *otherDelays = other.find(url);
                for (const auto &[name, delay] : delays) {
                    const std::optional<qint64> *otherDelay = otherDelays ? otherDelays->find(name) : nullptr;
                    if (!otherDelay || *otherDelay != delay) {
                        names.insert(name);
                    }
                }
            }
        };
        // One direction is not enough: going from {A: 50} to {B: 30} under one URL, this pass
        // finds B and the next one finds A, which was removed.
        collect(next, previous);
        collect(previous, next);
    }
    std::vector<std::size_t> changed;
    for (const QString &name : names) {
        const auto found = _byFinalName.find(name);
        if (found == _byFinalName.end()) {
            continue;
        }
        for (const std::size_t card : found->second) {
            CardFacts &facts = _cache.at(card).facts;
            // The name may have changed under a URL this card does not use, so its own URL
            // decides.
            const std::optional<qint64> delay = delayIn(next, facts.delayUrl, facts.finalName);
            if (delay != facts.delay) {
                facts.delay = delay;
                changed.push_back(card);
            }
        }
    }
    if (!changed.empty() && _changed) {
        std::sort(changed.begin(), changed.end());
        _changed(changed, Change::delay);
    }
}

} // namespace app
