#include "stack_harness.h"

#include <algorithm>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "common/kestrix_http_overrides.h"
#include "common/theme/color_scheme.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "harness_parts.h"
#include "l10n/l10n.h"
#include "models/config.h"
#include "network_quiet.h"
#include "pannel/user_state.h"
#include "providers/settings_providers.h"

namespace views_testing {

namespace {

// The seed colour of the screens' scheme.
constexpr theme::Argb harnessSeed = 0xFF6750A4;

// How long, in virtual time, the core link and the network stay at rest
// before waitForRest takes them for settled.
constexpr qint64 restSpanMs = 3000;

// Serves as the profile's id, the current profile id and the YAML file's base name, which have to
// agree.
const QString profileId = u"p1"_s;

} // namespace

StackHarness::StackHarness(bool dark, QObject *parent) : QObject(parent), _parts(std::make_unique<HarnessParts>())
{
    HarnessParts &parts = *_parts;
    common::KestrixHttpOverrides::resetHosts();
    parts.state.setPanelBaseUrl(parts.panel.origin());
    parts.state.setAppState(parts.state.appState().copyWith({.version = 14}));
    parts.state.setBuildNumber(100);
    parts.state.setPackageInfo({u"Qel"_s, u"1.0.0"_s, u"100"_s});
    // The core counts as authorised, so switching TUN on asks for nothing.
    parts.commands.script(u"stat"_s, "root:admin -rwsr-x---\n");
    parts.messages.install(parts.state);
    // Status messages are logged as they become current; a change to an empty text is not a
    // notice.
    connect(&parts.messages, &manager::StatusManagerState::currentChanged, this, [this] {
        const QString text = _parts->messages.currentText();
        if (!text.isEmpty()) {
            _notices.append(text);
            Q_EMIT noticesChanged();
        }
    });

    // The current profile, so the proxy can start.
    QDir().mkpath(parts.harness.homeDir() + u"/profiles"_s);
    QFile file(parts.harness.homeDir() + u"/profiles/"_s + profileId + u".yaml"_s);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(profileYaml);
    }
    // Closing flushes the YAML, so it is on disk before the core is made below.
    file.close();
    const models::Profile profile(profileId, std::chrono::microseconds(0),
                                  models::ProfileFields{.label = u"Profile"_s});
    // Back at the top hides the window rather than ending the test.
    const models::Config &config = parts.state.config();
    // The second copyWith starts from the existing app settings, so minimizeOnExit is the one
    // setting changed there.
    parts.state.setConfig(
        config.copyWith({.profiles = models::ImmutableList<models::Profile>({profile}), .currentProfileId = profileId})
            .copyWith({.appSetting = config.appSetting().copyWith({.minimizeOnExit = true})}));

    core::CoreServiceOptions serviceOptions;
    serviceOptions.corePath = standin::StandinHarness::corePath();
    serviceOptions.socketPath = parts.harness.socketPath();
    serviceOptions.environment = parts.harness.environment();
    core::CoreController &coreController = parts.stack.makeCore(std::move(serviceOptions));
    app::AppControllerOptions options;
    // Controller messages join the same list as the status messages, as "title: text".
    options.showMessage = [this](const QString &title, const QString &text) {
        _notices.append(title + u": "_s + text);
        Q_EMIT noticesChanged();
    };
    options.localIpAddress = [] { return u"192.168.1.20"_s; };
    options.hideWindow = [this] {
        ++_hides;
        Q_EMIT hidesChanged();
    };
    // Does nothing, so an exit asked for by the controller leaves the test process running.
    options.exitOptions.exit = [](int) {};
    options.updateDialogs = parts.updateDialogs;
    options.openUrl = [this](const QUrl &url) { _recordOpenedUrl(url); };
    // Evaluated at each call, so a test can set `executable` after construction; while it is empty
    // the test binary's own path is used.
    options.executablePath = [this] {
        return _parts->executable.isEmpty() ? QCoreApplication::applicationFilePath() : _parts->executable;
    };
    // Counts the request and completes without suspending, so whoever awaits it goes on at once in
    // a process that still runs.
    options.exitForUpdate = [this]() -> QCoro::Task<void> {
        ++_exitsForUpdate;
        Q_EMIT exitsForUpdateChanged();
        co_return;
    };
    // The root is made further down, so it is looked up when the prompt is asked for. This must
    // not be called before that point or after _tearDown has reset the root.
    options.showReloginPrompt = [this](QString message) { return _parts->root->showReloginPrompt(std::move(message)); };
    // The account's subscription, as the application hands it to the controller.
    options.userSubscribe = []() -> std::optional<app::SubscriptionSnapshot> {
        const std::optional<pannel::UserSubscribe> &subscription =
            providers::container().read(pannel::userSubscribeProvider).subscription;
        // Having no subscription is reported as nullopt, distinct from a snapshot with zero
        // traffic.
        if (!subscription) {
            return std::nullopt;
        }
        return app::SubscriptionSnapshot{.planId = subscription->planId,
                                         .token = subscription->token,
                                         .expiredAt = subscription->expiredAt,
                                         .u = subscription->u,
                                         .d = subscription->d,
                                         .transferEnable = subscription->transferEnable,
                                         .planName = subscription->plan.name};
    };
    // The instance, the account effects and the core container below are all built on this
    // controller, so they have to be released before it.
    parts.controller = std::make_unique<app::AppController>(std::move(options));
    parts.controllerInstance.emplace(*parts.controller);
    parts.accountEffects = std::make_unique<app::ControllerAccountEffects>(*parts.controller);
    parts.accountEffectsInstalled.emplace(*parts.accountEffects, parts.state);
    parts.coreContainer =
        std::make_unique<app::CoreContainer>(*parts.controller, parts.stack.events(), coreController, parts.state);

    // The view kit's colours, texts and type scale; the facades.
    l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s));
    parts.lookup.load(u"en"_s);
    parts.colors.setScheme(
        theme::colorSchemeFromSeed(harnessSeed, dark ? theme::Brightness::dark : theme::Brightness::light));
    parts.kit = widgets::KitServices{
        .theme = &parts.colors,
        .lookup = &parts.lookup,
        .typography = &parts.typography,
        .backBlock = [] { app::appController().backBlock(); },
        .unBackBlock = [] { app::appController().unBackBlock(); },
        // Transitions end at once: tests wait on state.
        .motionFactor = 0.0,
    };
    parts.localeListener = parts.stack.container().listen(
        providers::appSettingProvider,
        [this](const std::optional<models::AppSettingProps> &previous, const models::AppSettingProps &next) {
        // `previous` is empty when there is no earlier value, and the texts loaded above then
        // stay. Other setting changes do not reload them, and a locale that is unset falls back to
        // "en".
        if (previous && previous->locale() != next.locale()) {
            _parts->lookup.load(next.locale().value_or(u"en"_s));
        }
        });
    parts.stateFacade = std::make_unique<providers::AppStateFacade>(parts.stack.container());
    parts.stateFacadeInstance.emplace(*parts.stateFacade);
    parts.root = std::make_unique<app::RootView>(parts.rootColors, parts.rootLookup, parts.messages);
    parts.rootInstance.emplace(*parts.root);
    _real.start();
    _followRealTime.setInterval(5);
    // Moves virtual time up to twice the real time elapsed. With _moved at 90 and 50 ms elapsed,
    // the target is 100 and the clock advances by 10, so a late tick catches up. _moved counts
    // just the time moved here, which means that calls to advance() come on top.
    connect(&_followRealTime, &QTimer::timeout, this, [this] {
        const qint64 target = _real.elapsed() * 2;
        if (target > _moved) {
            _parts->time->advance(common::Duration(target - _moved));
            _moved = target;
        }
    });
    _followRealTime.start();
}

// Defined here, where harness_parts.h makes HarnessParts a complete type for destroying _parts. It
// does not call _tearDown.
StackHarness::~StackHarness() = default;

// Releases users before what they use, and each installed instance before the object it refers to:
// views and facades, then the core container, the core itself, and the controller last.
void StackHarness::_tearDown()
{
    HarnessParts &parts = *_parts;
    // As at the end of a run: what awaits a reply resumes while its owners live.
    common::KestrixHttpOverrides::abortRequestsInFlight();
    parts.progressHandle.reset();
    parts.progress.reset();
    parts.rootInstance.reset();
    parts.root.reset();
    parts.stateFacadeInstance.reset();
    parts.stateFacade.reset();
    parts.coreContainer.reset();
    // Virtual time still follows real time while the core shuts down.
    QCoro::waitFor(parts.stack.coreService()->shutdown());
    // Stopped only now: waitFor runs an event loop, in which this timer's ticks let the shutdown's
    // virtual timers fire.
    _followRealTime.stop();
    parts.accountEffectsInstalled.reset();
    parts.accountEffects.reset();
    parts.controllerInstance.reset();
    parts.controller.reset();
    if (parts.updateChecks) {
        parts.updateChecks->stop();
    }
}

// Swaps the live colours from the same seed and leaves the theme mode setting alone; a caller who
// wants both to agree changes that too.
void StackHarness::setDark(bool dark)
{
    _parts->colors.setScheme(
        theme::colorSchemeFromSeed(harnessSeed, dark ? theme::Brightness::dark : theme::Brightness::light));
}

void StackHarness::advance(int milliseconds)
{
    _parts->time->advance(common::Duration(milliseconds));
}

// Answers -1 when no timer is waiting and 0 when one is already due. At 1000 with timers due at
// 1250 and 1100, it answers 100.
qint64 StackHarness::nextTimerInMs() const
{
    const std::vector<qint64> due = _parts->time->dueTimes();
    if (due.empty()) {
        return -1;
    }
    return std::max<qint64>(0, *std::min_element(due.begin(), due.end()) - _parts->time->nowMs());
}

void StackHarness::holdClock(bool held)
{
    setFollowsRealTime(!held);
}

void StackHarness::setFollowsRealTime(bool follows)
{
    // Returning early matters when already following: resetting _moved then would drop the time
    // since the last tick.
    if (follows == _followRealTime.isActive()) {
        return;
    }
    // Held from 1000 to 5000 ms of real time, _moved goes from 2000 to 10000 on release, so a tick
    // at 5005 advances by 10 instead of 8010.
    if (follows) {
        // The time spent held is not made up.
        _moved = _real.elapsed() * 2;
        _followRealTime.start();
    } else {
        _followRealTime.stop();
    }
}

// Steps virtual time from timer to timer across restSpanMs, waiting for quiet before each step and
// once more at the end. With the clock held at 10000 and timers due at 10400 and 14000, it
// advances by 400, then by 2600 to 13000, checks again and returns true; the timer at 14000 is not
// reached.
bool StackHarness::waitForRest()
{
    const core::CoreService *service = _parts->stack.coreService();
    // Without a core service only the network has to be quiet.
    const auto atRest = [service] {
        return testing_support::networkIsQuiet()
               && (service == nullptr || (!service->isConnecting() && service->requestsInFlight().isEmpty()));
    };
    // At rest, and still at rest once every timer due in the next moments
    // has fired: a chain that waits on a timer between two steps is not
    // taken for over in that gap.
    testing_support::VirtualScheduler &time = *_parts->time;
    const qint64 until = time.nowMs() + restSpanMs;
    // One real-time budget for all rounds: each wait gets what is left of the 20 seconds, and
    // false means the stack did not settle within it.
    const QDeadlineTimer real(std::chrono::seconds(20));
    for (;;) {
        if (!testing_support::waitForQuiet(atRest, std::chrono::milliseconds(real.remainingTime()))) {
            return false;
        }
        const qint64 now = time.nowMs();
        if (now >= until) {
            return true;
        }
        const std::vector<qint64> due = time.dueTimes();
        // The clamp keeps an overdue timer from giving a negative step and a distant one from
        // going past the span. Its bounds are in order because `now >= until` has already
        // returned.
        const qint64 next = due.empty() ? until : std::clamp(due.front(), now, until);
        time.advance(common::Duration(next - now));
    }
}

standin::StandinHarness &StackHarness::standin() const
{
    return _parts->harness;
}

// Saves the item's whole window, not just the item, and creates the target folder first. False for
// null, for an object that is no item, for an item outside a window, or when saving fails.
bool StackHarness::grab(QObject *item, const QString &path) const
{
    auto *quickItem = qobject_cast<QQuickItem *>(item);
    if (!quickItem || !quickItem->window()) {
        return false;
    }
    const QImage image = quickItem->window()->grabWindow();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path);
}

QString StackHarness::serveText(const QString &path, const QString &body)
{
    // The server is made on first use and then shared by all served paths, so their requests can
    // be counted in one place.
    if (!_parts->server) {
        _parts->server = std::make_unique<testing_support::FakeHttpServer>();
    }
    _parts->server->route("GET", path.toUtf8(), testing_support::FakeResponse::text(body.toUtf8()));
    return _parts->server->url(path).toString();
}

// serveText makes sure the server exists and gives the address; the path is then routed again with
// the same body under an HTML content type.
QString StackHarness::serveHtml(const QString &path, const QString &body)
{
    const QString address = serveText(path, body);
    testing_support::FakeResponse page = testing_support::FakeResponse::text(body.toUtf8());
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    _parts->server->route("GET", path.toUtf8(), page);
    return address;
}

// Answers 0 when nothing has been served yet, without starting a server.
int StackHarness::servedRequests(const QString &path) const
{
    return _parts->server ? int(_parts->server->requestsTo(path.toUtf8()).size()) : 0;
}

// Stands in for opening a browser: the controller's openUrl ends here, and tests read the list.
void StackHarness::_recordOpenedUrl(const QUrl &url)
{
    _openedUrls.append(url.toString());
    Q_EMIT openedUrlsChanged();
}

} // namespace views_testing
