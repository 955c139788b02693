#pragma once

// The runtime slices: what the process knows while it runs and never stores,
// each mirrored into one field (or, for the three families, one map entry)
// of globalState().appState(). Flags, numbers, texts and records notify when
// the value differs; the bounded lists and the collections notify whenever a
// new list or map object is stored.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QSizeF>
#include <QtCore/QString>

#include "common/fixed_list.h"
#include "common/scheduler.h"
#include "models/proxy_ordering.h"
#include "models/state.h"
#include "providers/providers.h"
#include "providers/slice_support.h"

namespace core {
class GlobalState;
}

namespace providers {

class RealTunEnable final : public MirroredSlice<bool>
{
public:
    RealTunEnable();
};

// The core's log lines, newest last, at most the list's capacity.
class Logs final : public MirroredSlice<common::FixedList<models::Log>>
{
public:
    Logs();
    // Publishes a new list object over the same items with the line appended.
    void addLog(const models::Log &log);
};

// The core's connections, newest last.
class Requests final : public MirroredSlice<common::FixedList<models::TrackerInfo>>
{
public:
    Requests();
    void addRequest(const models::TrackerInfo &request);
};

// The core's external providers.
class Providers final : public CollectionSlice<models::ImmutableList<models::ExternalProvider>>
{
public:
    Providers();
    // Replaces the provider of the same name. Nothing, not even the mirror,
    // changes when the notifier was disposed (it is called after an awaited
    // request), when the provider is none or when no provider has its name.
    void setProvider(const std::optional<models::ExternalProvider> &provider);
    // The providers in the mirror, attached or not.
    [[nodiscard]] models::ImmutableList<models::ExternalProvider> value() const;
};

class SystemBrightnessNotifier final : public MirroredSlice<SystemBrightness>
{
public:
    SystemBrightnessNotifier();
};

// The per-second traffic samples.
class Traffics final : public MirroredSlice<common::FixedList<models::Traffic>>
{
public:
    Traffics();
    void addTraffic(const models::Traffic &traffic);
    // A new empty list of the same capacity.
    void clear();
};

class TotalTraffic final : public MirroredSlice<models::Traffic>
{
public:
    TotalTraffic();
};

class LocalIp final : public MirroredSlice<std::optional<QString>>
{
public:
    LocalIp();
};

// Milliseconds since the proxy was started; none while it is stopped.
class RunTime final : public MirroredSlice<std::optional<qint64>>
{
public:
    RunTime();
};

// The window content size; a change of either number is a change.
class ViewSize final : public MirroredSlice<QSizeF>
{
public:
    ViewSize();
    [[nodiscard]] bool changed(const QSizeF &previous, const QSizeF &next) const override
    {
        return !models::sameSize(previous, next);
    }
};

// The width of the navigation side bar; NaN counts as a change every time.
class SideWidth final : public MirroredSlice<double>
{
public:
    SideWidth();
};

// The controller's start-up has finished; only true is ever stored.
class Init final : public MirroredSlice<bool>
{
public:
    Init();
};

class CurrentPageLabel final : public MirroredSlice<PageLabel>
{
public:
    CurrentPageLabel();
};

// A counter that asks for something each time it goes up.
class Counter : public MirroredSlice<qint64>
{
public:
    using MirroredSlice<qint64>::MirroredSlice;
    // Raises the number by one and gives the number it had before.
    qint64 add();
};

// Asks for the groups to be sorted again.
class SortNum final : public Counter
{
public:
    SortNum();
};

// Asks for an IP check.
class CheckIpNum final : public Counter
{
public:
    CheckIpNum();
};

// Whether the window's close request is ignored. Several views may block it
// at once: each block() is matched by one unblock(), and the flag stays on
// until the last block is lifted. While any block is in force the slice is
// kept alive, so the count is never lost to a disposal.
class BackBlock final : public MirroredSlice<bool>
{
public:
    BackBlock();
    void block();
    // Lifts one block; more lifts than blocks leave the count at 0.
    void unblock();
    [[nodiscard]] int blockCount() const { return _count; }

private:
    int _count = 0;
    Subscription _keepAlive;
};

// The busy indicator: once started it stays on for at least one second.
class Loading final : public MirroredSlice<bool>, public std::enable_shared_from_this<Loading>
{
public:
    Loading();
    void start();
    // Off at once when the last start is a second or more ago (or there was
    // none); otherwise off when that second is over, unless started again.
    void stop();

    static constexpr qint64 minimumShowMs = 1000;

private:
    std::optional<qint64> _lastStartMs;
    std::uint64_t _starts = 0;
    common::Timer _stopTimer;
};

// The macOS major version given to start-up; never written.
class Version final : public MirroredSlice<qint64>
{
public:
    Version();
};

// The proxy groups of the running core, sorted.
class Groups final : public CollectionSlice<models::ImmutableList<models::Group>>
{
public:
    Groups();
};

// Delay results: test URL to (proxy name to delay in ms, none when failed).
//
// Storing a result copies the proxies of its URL once. A list test of
// thousands of proxies therefore opens a batch: the results of its first
// turn are applied at the next one, later ones gathered and applied at most
// once a frame (one copy and one notification for all of them), and closing
// the batch applies the rest at once.
class DelayDataSource final : public CollectionSlice<models::DelayMap>,
                              public std::enable_shared_from_this<DelayDataSource>
{
public:
    // One entry of the map: a test URL and a proxy name.
    struct Key
    {
        QString url;
        QString name;
    };

    DelayDataSource();
    // Records one result; the value already stored for that URL and proxy
    // changes nothing and notifies nobody. Outside a batch it is stored at
    // once.
    void setDelay(const models::Delay &delay);
    void beginBatch();
    // Applies every gathered result, also when another batch stays open.
    void endBatch();
    // Applies the gathered results now.
    void flush();
    // Applies at most a frame's share of the gathered results now; true
    // when some are still waiting.
    bool flushFrame();
    // Empties the map, gathered results included.
    void clear();
    [[nodiscard]] bool isBatching() const { return _batches > 0; }

    // The entries that the results applied here changed between two values
    // of the map (`to` the later; an entry may come more than once); none
    // when that is not known
    // (the map was written another way, or too long ago): then only a
    // comparison of the two maps tells.
    [[nodiscard]] std::optional<std::vector<Key>> changesBetween(const models::DelayMap &from,
                                                                 const models::DelayMap &to) const;

    // Within a batch, the most results one frame applies; the rest follow
    // in the next frames, so a frame's work stays bounded.
    static constexpr std::size_t resultsPerFrame = 1000;

private:
    // One application of results: the map before, the map after, and the
    // entries it changed.
    struct Applied
    {
        models::DelayMap from;
        models::DelayMap to;
        std::vector<Key> keys;
    };

    void _postFlush();
    void _postTurn();
    void _apply(std::size_t limit);

    std::vector<models::Delay> _pending;
    std::deque<Applied> _applied;
    int _batches = 0;
    bool _flushPosted = false;
    Subscription _keepAlive;
};

class CoreStatusNotifier final : public MirroredSlice<CoreStatus>
{
public:
    CoreStatusNotifier();
};

// The search text of one list, by tag; the empty text is stored as an entry.
class Query final : public MirroredFamilySlice<QString, QueryTag>
{
public:
    Query();
};

// The selection of one editor's list, by key; an empty set removes the entry.
class SelectedItems final : public MirroredFamilySlice<models::ImmutableSet<QString>, QString>
{
public:
    SelectedItems();
    [[nodiscard]] bool changed(const models::ImmutableSet<QString> &previous,
                               const models::ImmutableSet<QString> &next) const override
    {
        return !isSameCollection(previous, next);
    }
};

// The selected item of one view, by key; the empty text removes the entry.
class SelectedItem final : public MirroredFamilySlice<QString, QString>
{
public:
    SelectedItem();
};

// The sign-in flag: follows globalState().loginStateListenable(), which
// login and logout set. Writing the slice itself changes nothing else.
class LoginState final : public Slice<bool>
{
public:
    LoginState();
    ~LoginState() override;

    [[nodiscard]] bool build() const override;
    void onUpdate(const bool &) override { }

private:
    core::GlobalState *_state;
    int _listenerId = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

extern const SliceProvider<RealTunEnable> realTunEnableProvider;
extern const SliceProvider<Logs> logsProvider;
extern const SliceProvider<Requests> requestsProvider;
extern const SliceProvider<Providers> providersProvider;
extern const SliceProvider<SystemBrightnessNotifier> systemBrightnessProvider;
extern const SliceProvider<Traffics> trafficsProvider;
extern const SliceProvider<TotalTraffic> totalTrafficProvider;
extern const SliceProvider<LocalIp> localIpProvider;
extern const SliceProvider<RunTime> runTimeProvider;
extern const SliceProvider<ViewSize> viewSizeProvider;
extern const SliceProvider<SideWidth> sideWidthProvider;
extern const SliceProvider<Init> initProvider;
extern const SliceProvider<CurrentPageLabel> currentPageLabelProvider;
extern const SliceProvider<SortNum> sortNumProvider;
extern const SliceProvider<CheckIpNum> checkIpNumProvider;
extern const SliceProvider<BackBlock> backBlockProvider;
extern const SliceProvider<Loading> loadingProvider;
extern const SliceProvider<Version> versionProvider;
extern const SliceProvider<Groups> groupsProvider;
extern const SliceProvider<DelayDataSource> delayDataSourceProvider;
extern const SliceProvider<CoreStatusNotifier> coreStatusProvider;
extern const SliceFamily<Query, QueryTag> queryProvider;
extern const SliceFamily<SelectedItems, QString> selectedItemsProvider;
extern const SliceFamily<SelectedItem, QString> selectedItemProvider;

extern const SliceProvider<LoginState> loginStateProvider;

} // namespace providers
