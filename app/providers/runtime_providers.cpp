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
    core::GlobalState &state = core::globalState();
    state.setAppState(state.appState().copyWith(changes));
}

} // namespace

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
    if (!isAttached() || !provider) {
        return;
    }
    std::vector<models::ExternalProvider> providers = value().toVector();
    for (models::ExternalProvider &existing : providers) {
        if (existing.name() == provider->name()) {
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

qint64 Counter::add()
{
    const qint64 previous = state();
    setState(previous + 1);
    return previous;
}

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
    if (!_keepAlive.isActive() && isAttached()) {
        _keepAlive = container().listen(backBlockProvider, [](const std::optional<bool> &, const bool &) {});
    }
    setValue(true);
}

void BackBlock::unblock()
{
    if (_count > 0) {
        --_count;
    }
    setValue(_count > 0);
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
    if (_stopTimer) {
        _stopTimer->cancel();
        _stopTimer.reset();
    }
    _lastStartMs = common::scheduler().monotonicMs();
    ++_starts;
    setValue(true);
}

void Loading::stop()
{
    if (_lastStartMs) {
        const qint64 elapsed = common::scheduler().monotonicMs() - *_lastStartMs;
        if (elapsed < minimumShowMs) {
            // The timer keeps this notifier alive: after a disposal its
            // store still reaches the mirror.
            _stopTimer = common::scheduler().singleShot(common::Duration(minimumShowMs - elapsed),
                                                        [self = shared_from_this(), seen = _starts] {
                self->_stopTimer.reset();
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
    if (_batches++ == 0 && !_keepAlive.isActive() && attached) {
        // Gathered results must not go with a notifier that nothing watches.
        _keepAlive = attached->listen(delayDataSourceProvider,
                                      [](const std::optional<models::DelayMap> &, const models::DelayMap &) {});
    }
    // The results of the turn that opens the batch (a list test marks every
    // proxy as running) are applied at the next turn.
    if (_flushPosted) {
        return;
    }
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        return;
    }
    _flushPosted = true;
    QMetaObject::invokeMethod(
        application,
        [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->_flushPosted = false;
            self->flush();
        }
        },
        Qt::QueuedConnection);
}

void DelayDataSource::endBatch()
{
    if (_batches > 0 && --_batches == 0) {
        flush();
        _keepAlive.close();
        return;
    }
    flush();
}

void DelayDataSource::clear()
{
    _pending.clear();
    setValue(models::DelayMap());
}

void DelayDataSource::_postFlush()
{
    if (_flushPosted) {
        return;
    }
    _flushPosted = true;
    // Fire and forget: the flush finds the results gathered by then.
    common::scheduler().singleShot(delayFrame, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->_flushPosted = false;
            self->flush();
        }
    });
}

void DelayDataSource::flush()
{
    if (_pending.empty()) {
        return;
    }
    using Inner = models::ImmutableMap<QString, std::optional<qint64>>;
    const std::vector<models::Delay> pending = std::exchange(_pending, {});
    const models::DelayMap current = state();

    // The results per URL (there are few URLs), each kept only when it
    // differs from the value before it.
    struct UrlResults
    {
        QString url;
        std::vector<Inner::Entry> kept;
        std::unordered_map<QString, std::optional<qint64>, models::Hash<QString>> latest;
    };
    std::vector<UrlResults> byUrl;
    for (const models::Delay &delay : pending) {
        auto found =
            std::find_if(byUrl.begin(), byUrl.end(), [&](const UrlResults &r) { return r.url == delay.url(); });
        if (found == byUrl.end()) {
            byUrl.push_back({delay.url(), {}, {}});
            found = std::prev(byUrl.end());
        }
        std::optional<qint64> previous;
        if (const auto latest = found->latest.find(delay.name()); latest != found->latest.end()) {
            previous = latest->second;
        } else if (const Inner *inner = current.find(delay.url())) {
            const std::optional<qint64> *stored = inner->find(delay.name());
            previous = stored ? *stored : std::nullopt;
        }
        if (previous == delay.value()) {
            continue;
        }
        found->latest[delay.name()] = delay.value();
        found->kept.emplace_back(delay.name(), delay.value());
    }

    // One copy per URL: a key given again keeps its place and takes the last
    // value.
    std::vector<models::DelayMap::Entry> changed;
    for (UrlResults &results : byUrl) {
        if (results.kept.empty()) {
            continue;
        }
        const Inner *inner = current.find(results.url);
        std::vector<Inner::Entry> entries = inner ? inner->entries() : std::vector<Inner::Entry>();
        entries.insert(entries.end(), std::make_move_iterator(results.kept.begin()),
                       std::make_move_iterator(results.kept.end()));
        Inner next(std::move(entries));
        if (!inner || !(next == *inner)) {
            changed.emplace_back(results.url, std::move(next));
        }
    }
    if (changed.empty()) {
        return;
    }
    std::vector<models::DelayMap::Entry> outer = current.entries();
    outer.insert(outer.end(), std::make_move_iterator(changed.begin()), std::make_move_iterator(changed.end()));
    setValue(models::DelayMap(std::move(outer)));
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
    writeAppState({.queryMap = core::globalState().appState().queryMap().with(tag, text)});
        }})
{ }

SelectedItems::SelectedItems()
    : MirroredFamilySlice(FamilyMirror<models::ImmutableSet<QString>, QString>{
        [](const QString &key) {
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
    writeAppState({.selectedItemMap = item.isEmpty() ? map.without(key) : map.with(key, item)});
      }})
{ }

LoginState::LoginState() : _state(&core::globalState())
{
    _listenerId =
        _state->loginStateListenable().addListener([this, alive = std::weak_ptr<bool>(_alive)](const bool &signedIn) {
            if (alive.lock()) {
                setValue(signedIn);
            }
        });
}

LoginState::~LoginState()
{
    _state->loginStateListenable().removeListener(_listenerId);
}

bool LoginState::build() const
{
    return _state->loginStateListenable().value();
}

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
const SliceFamily<Query, QueryTag> queryProvider{u"queryProvider"_s};
const SliceFamily<SelectedItems, QString> selectedItemsProvider{u"selectedItemsProvider"_s};
const SliceFamily<SelectedItem, QString> selectedItemProvider{u"selectedItemProvider"_s};

const SliceProvider<LoginState> loginStateProvider{u"loginStateProvider"_s};

} // namespace providers
