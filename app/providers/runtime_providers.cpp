/*
 * Ties the runtime slices to fields of the global AppState and implements the operations that are
 * more than a plain store. A mirrored slice hands its base a pair of lambdas, one reading its
 * field and one building the change that writes it, so a setValue() ends up in
 * globalState().appState(). The notifiers that replace list or map contents build a new object
 * first and store it whole. BackBlock and DelayDataSource also listen to their own providers,
 * which keeps them from being disposed while a block or a batch is open. LoginState has no mirror
 * and follows a listenable instead.
 */
#include "runtime_providers.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include "core/global_state.h"

using namespace Qt::StringLiterals;

namespace providers {

using models::AppState;
using models::AppStateChanges;

namespace {

// Within a batch, delay results are applied at most once in this time.
constexpr common::Duration delayFrame{16};

// Writes a copy of globalState().appState() with one map field replaced.
void writeAppState(const AppStateChanges &changes)
{
    // The copy starts from the state as it is now, so fields written by other slices a moment ago
    // are carried over.
    core::GlobalState &state = core::globalState();
    state.setAppState(state.appState().copyWith(changes));
}

} // namespace

// The reader picks one field out of an AppState; the writer names that same field in an otherwise
// default change set. The two must name the same field, or the slice would read one value and
// write another. The other appStateMirror() constructors follow this pattern.
RealTunEnable::RealTunEnable()
    : MirroredSlice(appStateMirror<bool>([](const AppState &state) { return state.realTunEnable(); },
                                         [](const bool &value) { return AppStateChanges{.realTunEnable = value}; }))
{ }

Logs::Logs()
    : MirroredSlice(appStateMirror<common::FixedList<models::Log>>([](const AppState &state) { return state.logs(); },
                                                                   [](const common::FixedList<models::Log> &value) {
    return AppStateChanges{.logs = value};
      }))
{ }

void Logs::addLog(const models::Log &log)
{
    // The line goes into a copy, because bounded lists notify when a new list object is stored.
    // Adding to the current list in place would also alter what holders of the earlier value see.
    common::FixedList<models::Log> next = state().copyWith();
    next.add(log);
    setValue(std::move(next));
}

Requests::Requests()
    : MirroredSlice(appStateMirror<common::FixedList<models::TrackerInfo>>(
        [](const AppState &state) { return state.requests(); },
        [](const common::FixedList<models::TrackerInfo> &value) { return AppStateChanges{.requests = value}; }))
{ }

void Requests::addRequest(const models::TrackerInfo &request)
{
    // Copy, add, store, as in Logs::addLog() and for the same reason.
    common::FixedList<models::TrackerInfo> next = state().copyWith();
    next.add(request);
    setValue(std::move(next));
}

Providers::Providers()
    : CollectionSlice(appStateMirror<models::ImmutableList<models::ExternalProvider>>(
        [](const AppState &state) { return state.providers(); },
        [](const models::ImmutableList<models::ExternalProvider> &value) {
    return AppStateChanges{.providers = value};
        }))
{ }

models::ImmutableList<models::ExternalProvider> Providers::value() const
{
    return core::globalState().appState().providers();
}

void Providers::setProvider(const std::optional<models::ExternalProvider> &provider)
{
    // Checked before anything is read: value() and the mirror work without a container, so a late
    // answer would otherwise still be written.
    if (!isAttached() || !provider) {
        return;
    }
    // Works on a vector copy, since the immutable list itself can't be changed in place.
    std::vector<models::ExternalProvider> providers = value().toVector();
    for (models::ExternalProvider &existing : providers) {
        if (existing.name() == provider->name()) {
            // Only the first entry of that name is replaced, at its old position, so the order of
            // the list stays the same. Without a match the loop ends and nothing is stored.
            existing = *provider;
            setValue(models::ImmutableList<models::ExternalProvider>(std::move(providers)));
            return;
        }
    }
}

SystemBrightnessNotifier::SystemBrightnessNotifier()
    : MirroredSlice(appStateMirror<SystemBrightness>([](const AppState &state) { return state.brightness(); },
                                                     [](const SystemBrightness &value) {
    return AppStateChanges{.brightness = value};
      }))
{ }

Traffics::Traffics()
    : MirroredSlice(appStateMirror<common::FixedList<models::Traffic>>(
        [](const AppState &state) { return state.traffics(); },
        [](const common::FixedList<models::Traffic> &value) { return AppStateChanges{.traffics = value}; }))
{ }

void Traffics::addTraffic(const models::Traffic &traffic)
{
    // A new list object per sample, so that storing it counts as a change.
    common::FixedList<models::Traffic> next = state().copyWith();
    next.add(traffic);
    setValue(std::move(next));
}

void Traffics::clear()
{
    // A list of its own: the samples that earlier values show stay theirs.
    setValue(common::FixedList<models::Traffic>(state().maxLength()));
}

TotalTraffic::TotalTraffic()
    : MirroredSlice(appStateMirror<models::Traffic>([](const AppState &state) { return state.totalTraffic(); },
                                                    [](const models::Traffic &value) {
    return AppStateChanges{.totalTraffic = value};
      }))
{ }

LocalIp::LocalIp()
    : MirroredSlice(appStateMirror<std::optional<QString>>([](const AppState &state) { return state.localIp(); },
                                                           [](const std::optional<QString> &value) {
    return AppStateChanges{.localIp = value};
      }))
{ }

RunTime::RunTime()
    : MirroredSlice(appStateMirror<std::optional<qint64>>([](const AppState &state) { return state.runTime(); },
                                                          [](const std::optional<qint64> &value) {
    return AppStateChanges{.runTime = value};
      }))
{ }

ViewSize::ViewSize()
    : MirroredSlice(appStateMirror<QSizeF>([](const AppState &state) { return state.viewSize(); },
                                           [](const QSizeF &value) { return AppStateChanges{.viewSize = value}; }))
{ }

SideWidth::SideWidth()
    : MirroredSlice(appStateMirror<double>([](const AppState &state) { return state.sideWidth(); },
                                           [](const double &value) { return AppStateChanges{.sideWidth = value}; }))
{ }

Init::Init()
    : MirroredSlice(appStateMirror<bool>([](const AppState &state) { return state.isInit(); },
                                         [](const bool &value) { return AppStateChanges{.isInit = value}; }))
{ }

CurrentPageLabel::CurrentPageLabel()
    : MirroredSlice(
        appStateMirror<PageLabel>([](const AppState &state) { return state.pageLabel(); },
                                  [](const PageLabel &value) { return AppStateChanges{.pageLabel = value}; }))
{ }

// With 4 stored, this stores 5 and returns 4. As the number differs after each call, watchers are
// told each time, which a flag set to true twice would not do.
qint64 Counter::add()
{
    const qint64 previous = state();
    setState(previous + 1);
    return previous;
}

// The mirror goes through the constructor Counter inherits from MirroredSlice; add() then works on
// whichever field the mirror names.
SortNum::SortNum()
    : Counter(appStateMirror<qint64>([](const AppState &state) { return state.sortNum(); },
                                     [](const qint64 &value) { return AppStateChanges{.sortNum = value}; }))
{ }

CheckIpNum::CheckIpNum()
    : Counter(appStateMirror<qint64>([](const AppState &state) { return state.checkIpNum(); },
                                     [](const qint64 &value) { return AppStateChanges{.checkIpNum = value}; }))
{ }

BackBlock::BackBlock()
    : MirroredSlice(appStateMirror<bool>([](const AppState &state) { return state.backBlock(); },
                                         [](const bool &value) { return AppStateChanges{.backBlock = value}; }))
{ }

void BackBlock::block()
{
    ++_count;
    // Listening to its own provider with an empty callback holds the slice in the container. One
    // subscription serves all blocks, so a second block() opens no other; a detached notifier has
    // no container to listen in and just counts.
    if (!_keepAlive.isActive() && isAttached()) {
        _keepAlive = container().listen(backBlockProvider, [](const std::optional<bool> &, const bool &) {});
    }
    setValue(true);
}

void BackBlock::unblock()
{
    // A surplus unblock() must not take the count below 0, or the next block() would bring it only
    // to 0 and the one after that would be needed to count as a block.
    if (_count > 0) {
        --_count;
    }
    // After two block() calls the first unblock() leaves the count at 1 and the flag true; the
    // second brings 0 and false.
    setValue(_count > 0);
    // Closed last, once the value is written, because this may be the subscription that keeps the
    // slice alive.
    if (_count == 0) {
        _keepAlive.close();
    }
}

Loading::Loading()
    : MirroredSlice(appStateMirror<bool>([](const AppState &state) { return state.loading(); },
                                         [](const bool &value) { return AppStateChanges{.loading = value}; }))
{ }

void Loading::start()
{
    // A switch-off still waiting from an earlier stop() belongs to the previous run and would cut
    // this one short.
    if (_stopTimer) {
        _stopTimer->cancel();
        _stopTimer.reset();
    }
    // Each start begins the minimum time anew, also when the indicator is already on. The
    // monotonic clock keeps the measure free of changes to the wall clock.
    _lastStartMs = common::scheduler().monotonicMs();
    // Lets a waiting switch-off tell whether it is still about the latest start.
    ++_starts;
    setValue(true);
}

void Loading::stop()
{
    if (_lastStartMs) {
        // A start at 5000 and a stop at 5300 give 300 elapsed, so the timer runs for 700 ms and
        // the indicator goes off at about 6000.
        const qint64 elapsed = common::scheduler().monotonicMs() - *_lastStartMs;
        if (elapsed < minimumShowMs) {
            // The timer keeps this notifier alive: after a disposal its
            // store still reaches the mirror.
            _stopTimer = common::scheduler().singleShot(common::Duration(minimumShowMs - elapsed),
                                                        [self = shared_from_this(), seen = _starts] {
                self->_stopTimer.reset();
                // The count was taken when stop() ran. If start() has run since, the numbers
                // differ and the indicator stays on for the newer run.
                if (self->_starts == seen) {
                    self->setValue(false);
                }
            });
            return;
        }
    }
    setValue(false);
}

Version::Version()
    : MirroredSlice(appStateMirror<qint64>([](const AppState &state) { return state.version(); },
                                           [](const qint64 &value) { return AppStateChanges{.version = value}; }))
{ }

Groups::Groups()
    : CollectionSlice(appStateMirror<models::ImmutableList<models::Group>>(
        [](const AppState &state) { return state.groups(); },
        [](const models::ImmutableList<models::Group> &value) { return AppStateChanges{.groups = value}; }))
{ }

DelayDataSource::DelayDataSource()
    : CollectionSlice(appStateMirror<models::DelayMap>([](const AppState &state) { return state.delayMap(); },
                                                       [](const models::DelayMap &value) {
    return AppStateChanges{.delayMap = value};
      }))
{ }

void DelayDataSource::setDelay(const models::Delay &delay)
{
    // Results take the same path in and out of a batch: gathered here, then applied by _apply().
    // Outside a batch the flush follows at once.
    _pending.push_back(delay);
    if (_batches > 0) {
        _postFlush();
    } else {
        flush();
    }
}

void DelayDataSource::beginBatch()
{
    ProviderContainer *attached = attachedContainer();
    // The increment stands first in the condition so that nested calls are counted whatever the
    // other tests give. Only the outermost call opens the subscription.
    if (_batches++ == 0 && !_keepAlive.isActive() && attached) {
        // Gathered results must not go with a notifier that nothing watches.
        _keepAlive = attached->listen(delayDataSourceProvider,
                                      [](const std::optional<models::DelayMap> &, const models::DelayMap &) {});
    }
    // The results of the turn that opens the batch (a list test marks every
    // proxy as running) are applied at the next turn.
    _postTurn();
}

void DelayDataSource::endBatch()
{
    // Inner calls only lower the count and flush below. A call with no batch open leaves the count
    // at 0 and flushes too.
    if (_batches > 0 && --_batches == 0) {
        // The gathered results are stored before the subscription is closed, as closing it may let
        // the notifier go.
        flush();
        _keepAlive.close();
        return;
    }
    flush();
}

void DelayDataSource::clear()
{
    _pending.clear();
    // The record of applications goes too, so changesBetween() can't trace a path from a map
    // before the clearing to one after it.
    _applied.clear();
    setValue(models::DelayMap());
}

void DelayDataSource::_postTurn()
{
    // One flag serves both ways of posting, so at most one flush is waiting at a time, whether for
    // the next turn or the next frame.
    if (_flushPosted) {
        return;
    }
    QCoreApplication *application = QCoreApplication::instance();
    // Without an application there is no event loop object to post to. The flag stays down, so the
    // next setDelay() in the batch schedules the frame timer instead.
    if (!application) {
        return;
    }
    _flushPosted = true;
    QMetaObject::invokeMethod(
        application,
        [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            // Lowered before _apply(), which calls _postFlush() when results are left over; with
            // the flag still up that call would return and the rest would be stranded.
            self->_flushPosted = false;
            self->_apply(resultsPerFrame);
        }
        },
        Qt::QueuedConnection);
}

void DelayDataSource::_postFlush()
{
    if (_flushPosted) {
        return;
    }
    _flushPosted = true;
    // Fire and forget: the flush finds the results gathered by then.
    common::scheduler().singleShot(delayFrame, [weak = weak_from_this()] {
        // The weak pointer means a waiting flush doesn't prolong the notifier's life; if it is
        // gone, nothing is done.
        if (const auto self = weak.lock()) {
            self->_flushPosted = false;
            self->_apply(resultsPerFrame);
        }
    });
}

void DelayDataSource::flush()
{
    _apply(_pending.size());
}

bool DelayDataSource::flushFrame()
{
    _apply(resultsPerFrame);
    // When this is true a further flush is already posted, so the caller need not call again for
    // the rest to be applied.
    return !_pending.empty();
}

void DelayDataSource::_apply(std::size_t limit)
{
    // A posted flush can arrive after endBatch() or clear() has emptied the list.
    if (_pending.empty()) {
        return;
    }
    using Inner = models::ImmutableMap<QString, std::optional<qint64>>;
    std::vector<models::Delay> taken;
    // With 2500 waiting and a limit of 1000, this call takes 1000 and posts a flush for the other
    // 1500, which go as 1000 and then 500. flush() passes the full size and so takes them all.
    // Either way the results leave `_pending` before setValue() notifies, so a listener may call
    // setDelay().
    if (limit >= _pending.size()) {
        taken = std::exchange(_pending, {});
    } else {
        const auto cut = _pending.begin() + static_cast<std::ptrdiff_t>(limit);
        taken.assign(std::make_move_iterator(_pending.begin()), std::make_move_iterator(cut));
        _pending.erase(_pending.begin(), cut);
        // The rest follow next frame.
        _postFlush();
    }
    // This copy must last to the end of the function: the `stored` pointers below point into it.
    const models::DelayMap current = state();

    // The latest result per URL and name (there are few URLs), kept only
    // when it differs from the value stored.
    struct UrlResults
    {
        QString url;
        // Null when the map has nothing for this URL yet.
        const Inner *stored = nullptr;
        std::unordered_map<QString, std::optional<qint64>, models::Hash<QString>> latest;
        // The names in the order first seen, since an unordered_map gives no dependable order of
        // its own.
        std::vector<QString> order;
    };
    std::vector<UrlResults> byUrl;
    for (const models::Delay &delay : taken) {
        auto found =
            std::find_if(byUrl.begin(), byUrl.end(), [&](const UrlResults &r) { return r.url == delay.url(); });
        if (found == byUrl.end()) {
            byUrl.push_back({delay.url(), current.find(delay.url()), {}, {}});
            // push_back() may move the elements, so the iterator is taken afresh.
            found = std::prev(byUrl.end());
        }
        // try_emplace() leaves an existing value alone, so a repeated name is overwritten below.
        // Results of 120 and then 95 for one proxy leave 95 and a single place in `order`.
        const auto [latest, added] = found->latest.try_emplace(delay.name(), delay.value());
        if (added) {
            found->order.push_back(delay.name());
        } else {
            latest->second = delay.value();
        }
    }

    // Only the entries changed are written; the rest of each map is shared.
    std::vector<models::DelayMap::Entry> changed;
    std::vector<Key> keys;
    for (UrlResults &results : byUrl) {
        std::vector<Inner::Entry> entries;
        for (const QString &name : results.order) {
            const std::optional<qint64> &value = results.latest.at(name);
            // There are two levels of absence: a null pointer for no entry, and an entry holding
            // none. Both compare as none, so a failed result for a proxy without an entry adds
            // nothing.
            const std::optional<qint64> *stored = results.stored ? results.stored->find(name) : nullptr;
            // No entry reads as none.
            if ((stored ? *stored : std::nullopt) == value) {
                continue;
            }
            entries.emplace_back(name, value);
            keys.push_back({results.url, name});
        }
        // A URL whose results all match the stored ones keeps its inner map and isn't copied.
        if (entries.empty()) {
            continue;
        }
        changed.emplace_back(results.url, results.stored ? results.stored->withEntries(std::move(entries))
                                                         : Inner(std::move(entries)));
    }
    // No store, no notification and no record when nothing differs.
    if (changed.empty()) {
        return;
    }
    models::DelayMap next = current.withEntries(std::move(changed));
    // Enough applications for a reader that looks a few frames back.
    constexpr std::size_t kept = 64;
    if (_applied.size() == kept) {
        _applied.pop_front();
    }
    // Recorded before the store, so a watcher called from setValue() can already ask
    // changesBetween() about this step.
    _applied.push_back({current, next, std::move(keys)});
    setValue(std::move(next));
}

std::optional<std::vector<DelayDataSource::Key>> DelayDataSource::changesBetween(const models::DelayMap &from,
                                                                                 const models::DelayMap &to) const
{
    // Maps are compared by shared storage, not by content, which is cheap for large maps. Two
    // equal maps built separately therefore don't match here.
    if (from.sharesStorageWith(to)) {
        return std::vector<Key>();
    }
    // The latest application that started from `from`, then each one after
    // it, as long as each starts where the one before ended.
    auto first = _applied.rend();
    // Searches from the newest, so if the map passed through the same storage more than once, the
    // shortest way forward is tried.
    for (auto at = _applied.rbegin(); at != _applied.rend(); ++at) {
        if (at->from.sharesStorageWith(from)) {
            first = at;
            break;
        }
    }
    if (first == _applied.rend()) {
        return std::nullopt;
    }
    std::vector<Key> keys;
    const models::DelayMap *reached = &from;
    // A reverse iterator's base() is one past its element, so std::prev() gives the matching
    // application itself. With steps A to B, B to C and C to D, asking from B to D starts at the
    // second, collects its keys, then adds those of the third and returns.
    for (auto at = std::prev(first.base()); at != _applied.end(); ++at) {
        // A gap means the map was written by something other than _apply() in between, and the
        // recorded keys would miss that change.
        if (!at->from.sharesStorageWith(*reached)) {
            return std::nullopt;
        }
        keys.insert(keys.end(), at->keys.begin(), at->keys.end());
        reached = &at->to;
        if (reached->sharesStorageWith(to)) {
            return keys;
        }
    }
    return std::nullopt;
}

CoreStatusNotifier::CoreStatusNotifier()
    : MirroredSlice(
        appStateMirror<CoreStatus>([](const AppState &state) { return state.coreStatus(); },
                                   [](const CoreStatus &value) { return AppStateChanges{.coreStatus = value}; }))
{ }

Query::Query()
    : MirroredFamilySlice(FamilyMirror<QString, QueryTag>{
        [](const QueryTag &tag) { return core::globalState().appState().queryMap().value(tag).value_or(QString()); },
        [](const QueryTag &tag, const QString &text) {
    // A family shares one map field, so a write replaces the single entry of its tag and stores
    // the resulting map as a whole.
    writeAppState({.queryMap = core::globalState().appState().queryMap().with(tag, text)});
        }})
{ }

SelectedItems::SelectedItems()
    : MirroredFamilySlice(FamilyMirror<models::ImmutableSet<QString>, QString>{
        [](const QString &key) {
    // A missing key reads as the empty set, which is why the writer can drop empty selections
    // without changing what is read back.
    return core::globalState().appState().selectedItemsMap().value(key).value_or(models::ImmutableSet<QString>());
        },
        [](const QString &key, const models::ImmutableSet<QString> &items) {
    const auto &map = core::globalState().appState().selectedItemsMap();
    writeAppState({.selectedItemsMap = items.empty() ? map.without(key) : map.with(key, items)});
      }})
{ }

SelectedItem::SelectedItem()
    : MirroredFamilySlice(FamilyMirror<QString, QString>{[](const QString &key) {
    return core::globalState().appState().selectedItemMap().value(key).value_or(QString());
                                                         },
                                                         [](const QString &key, const QString &item) {
    const auto &map = core::globalState().appState().selectedItemMap();
    // The new map is built in full before writeAppState() replaces the state that `map` may refer
    // into.
    writeAppState({.selectedItemMap = item.isEmpty() ? map.without(key) : map.with(key, item)});
      }})
{ }

LoginState::LoginState() : _state(&core::globalState())
{
    // The listener holds a plain `this` plus a weak pointer to `_alive`, a member that goes with
    // the notifier. Once it has expired the callback leaves `this` untouched.
    _listenerId =
        _state->loginStateListenable().addListener([this, alive = std::weak_ptr<bool>(_alive)](const bool &signedIn) {
            if (alive.lock()) {
                setValue(signedIn);
            }
        });
}

LoginState::~LoginState()
{
    // Uses the pointer kept since construction, so the listener is removed from the same object it
    // was added to.
    _state->loginStateListenable().removeListener(_listenerId);
}

bool LoginState::build() const
{
    // The listener only reports later changes; the starting value is read here.
    return _state->loginStateListenable().value();
}

// The strings repeat the variable names and have to be kept in step by hand when one is renamed.
const SliceProvider<RealTunEnable> realTunEnableProvider{u"realTunEnableProvider"_s};
const SliceProvider<Logs> logsProvider{u"logsProvider"_s};
const SliceProvider<Requests> requestsProvider{u"requestsProvider"_s};
const SliceProvider<Providers> providersProvider{u"providersProvider"_s};
const SliceProvider<SystemBrightnessNotifier> systemBrightnessProvider{u"systemBrightnessProvider"_s};
const SliceProvider<Traffics> trafficsProvider{u"trafficsProvider"_s};
const SliceProvider<TotalTraffic> totalTrafficProvider{u"totalTrafficProvider"_s};
const SliceProvider<LocalIp> localIpProvider{u"localIpProvider"_s};
const SliceProvider<RunTime> runTimeProvider{u"runTimeProvider"_s};
const SliceProvider<ViewSize> viewSizeProvider{u"viewSizeProvider"_s};
const SliceProvider<SideWidth> sideWidthProvider{u"sideWidthProvider"_s};
const SliceProvider<Init> initProvider{u"initProvider"_s};
const SliceProvider<CurrentPageLabel> currentPageLabelProvider{u"currentPageLabelProvider"_s};
const SliceProvider<SortNum> sortNumProvider{u"sortNumProvider"_s};
const SliceProvider<CheckIpNum> checkIpNumProvider{u"checkIpNumProvider"_s};
const SliceProvider<BackBlock> backBlockProvider{u"backBlockProvider"_s};
const SliceProvider<Loading> loadingProvider{u"loadingProvider"_s};
const SliceProvider<Version> versionProvider{u"versionProvider"_s};
const SliceProvider<Groups> groupsProvider{u"groupsProvider"_s};
const SliceProvider<DelayDataSource> delayDataSourceProvider{u"delayDataSourceProvider"_s};
const SliceProvider<CoreStatusNotifier> coreStatusProvider{u"coreStatusProvider"_s};
// Families take a key as well, a tag or a text, and hold a slice for each key in use.
const SliceFamily<Query, QueryTag> queryProvider{u"queryProvider"_s};
const SliceFamily<SelectedItems, QString> selectedItemsProvider{u"selectedItemsProvider"_s};
const SliceFamily<SelectedItem, QString> selectedItemProvider{u"selectedItemProvider"_s};

const SliceProvider<LoginState> loginStateProvider{u"loginStateProvider"_s};

} // namespace providers
