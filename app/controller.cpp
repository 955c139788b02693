/*
 * Drives the core process and the application state around it: starting and stopping, connecting,
 * applying a profile, switching modes and proxies, and passing core events on. The work flows
 * through coroutines that read the global state, ask the core controller, and write the answers
 * into the runtime and settings providers. A profile apply runs in a fixed order of configuration,
 * groups and external providers, and a core restart ends in the same apply. Since state can change
 * at each suspension, the coroutines check or read it again after waiting. Bursts of requests are
 * merged by the debouncer, one tag per kind of work.
 */
#include "controller.h"

#include <exception>

#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/fixed_list.h"
#include "common/future_ext.h"
#include "common/kestrix_http_overrides.h"
#include "common/scheduler.h"
#include "common/utils.h"
#include "core/core_controller.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "system.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Every awaited task is made in a named local first: GCC 12 destroys the
// temporaries of a co_await expression (such as a lambda with captures)
// twice when the expression suspends.

namespace app {

namespace {

// Not owned: set through setInstance() and reset by the destructor of the controller it points to.
AppController *currentController = nullptr;

// The local IP is looked up this long after it was cleared.
constexpr common::Duration localIpPause = 300ms;
// The log and connection lists start afresh with this capacity whenever the
// setup inputs change.
constexpr qsizetype changedProfileListCapacity = 500;
// The group the core offers for the global mode.
const QString globalGroupName = u"GLOBAL"_s;

// A coroutine that finishes without suspending, so that a plain synchronous call can stand where a
// task is expected, as in _updateTasks().
QCoro::Task<void> done()
{
    co_return;
}

core::GlobalState &state()
{
    return core::globalState();
}

// The callbacks read the state when the generator calls them, not when it is built, so one
// generator kept for the controller's lifetime works with the settings of the moment.
core::ConfigGenerator makeGenerator(std::chrono::milliseconds scriptTimeLimit)
{
    core::ConfigGenerator::Dependencies dependencies;
    dependencies.getConfig = [](const QString &profileId) { return core::coreController().getConfig(profileId); };
    dependencies.settings = [] { return core::generationSettingsOf(state().config(), state().ua()); };
    dependencies.setupParams = [] { return core::getSetupParams(state().config()); };
    // The text is the encoding of setupParams() at this same moment; the
    // core controller encodes the record itself.
    dependencies.setupCore = [](const QString &) {
        return core::coreController().setupConfig(core::getSetupParams(state().config()));
    };
    dependencies.scriptTimeLimit = scriptTimeLimit;
    return core::ConfigGenerator(std::move(dependencies));
}

} // namespace

// _generator takes its limit from _options, as the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so _options has to be declared before
// _generator.
AppController::AppController(AppControllerOptions options)
    : _options(std::move(options)), _generator(makeGenerator(_options.scriptTimeLimit))
{
}

AppController::~AppController()
{
    // Pending debounced calls reach into this controller.
    common::Debouncer &debouncer = common::debouncer();
    // The address check is not in this list: its callback captures nothing and touches a provider
    // alone, so it may still run after the controller is gone. A new debounced call that captures
    // `this` needs its tag here.
    for (const FunctionTag tag : {FunctionTag::applyProfile, FunctionTag::updateGroups, FunctionTag::updateClashConfig,
                                  FunctionTag::changeProxy, FunctionTag::updateDelay, FunctionTag::loadedProvider}) {
        debouncer.cancel(tag);
    }
    // A controller installed after this one stays in place; the pointer is cleared just when it
    // would dangle.
    if (currentController == this) {
        currentController = nullptr;
    }
}

// setInstance() must have been called with a live controller before. The assertion stops a debug
// build; with assertions compiled out, a null pointer would be dereferenced.
AppController &AppController::instance()
{
    Q_ASSERT_X(currentController, "appController", "no application controller installed");
    return *currentController;
}

// Takes no ownership: the caller keeps the controller alive for as long as it is installed. Null
// uninstalls it.
void AppController::setInstance(AppController *controller)
{
    currentController = controller;
}

// --- Run control -------------------------------------------------------------

QCoro::Task<void> AppController::updateStatus(bool isStart)
{
    if (isStart) {
        auto start = _start();
        co_await std::move(start);
    } else {
        auto stop = _stop();
        co_await std::move(stop);
    }
}

void AppController::updateStart()
{
    // The direction is settled here and captured as a value, so the detached task carries out the
    // toggle as it was asked for, even if the running state changes before it gets to act.
    const bool start = !_isStart();
    common::detach(safeRun([this, start] { return updateStatus(start); }));
}

QCoro::Task<void> AppController::_start()
{
    // Connecting the core applies the profile as part of its initialisation.
    const bool wasConnected = core::coreController().isCompleted();
    // Has to come after wasConnected is read, since it connects the core and would make the answer
    // true in both cases. If it throws, handleStart() is not reached.
    auto connect = tryStartCore();
    co_await std::move(connect);
    auto handleStart = state().handleStart(_updateTasks());
    const bool listening = co_await std::move(handleStart);
    if (!listening) {
        // Nothing listens: no running time (so the system proxy stays as it
        // is), no loop, and the caller shows why.
        if (!state().startTime()) {
            providers::notifier(providers::runTimeProvider)->setValue(std::nullopt);
        }
        throw common::Error(l10n::appLocalizations().coreListenerNotStarted());
    }
    // Three cases: a core connected just now has already applied the profile in _initCore(), so
    // the address check is enough; a core connected earlier whose setup inputs differ from the
    // last recorded ones needs an apply, which asks for the address check itself; with equal
    // inputs nothing is applied again.
    if (!wasConnected) {
        addCheckIpNumDebounce();
    } else if (_currentSetupState().needSetup(state().lastSetupState())) {
        applyProfileDebounce();
    } else {
        addCheckIpNumDebounce();
    }
}

QCoro::Task<void> AppController::_stop()
{
    // The running time goes first: the running state turns off at once, so
    // the system proxy is cleared before the core is even asked.
    providers::notifier(providers::runTimeProvider)->setValue(std::nullopt);
    auto handleStop = state().handleStop();
    co_await std::move(handleStop);
    if (state().startTime()) {
        // Started again while the core took its time to stop: that run
        // keeps its traffic.
        co_return;
    }
    // The core's counters and the displayed samples are reset together, so the next run does not
    // begin with totals of the one just ended.
    core::coreController().resetTraffic();
    providers::notifier(providers::trafficsProvider)->clear();
    providers::notifier(providers::totalTrafficProvider)->setValue(models::Traffic());
    addCheckIpNumDebounce();
}

std::vector<std::function<QCoro::Task<void>()>> AppController::_updateTasks()
{
    // The tasks handed to handleStart() for a run. Both capture `this`, so the controller has to
    // outlive the run. The run time needs no answer from the core and is wrapped with done() to
    // fit the signature.
    return {
        [this] {
            updateRunTime();
            return done();
        },
        [this] { return updateTraffic(); },
    };
}

QCoro::Task<void> AppController::tryStartCore()
{
    // A connected core is left alone, which makes the call cheap to repeat; restartCore() is the
    // way to replace a core that is connected.
    if (core::coreController().isCompleted()) {
        co_return;
    }
    // The end of the old connection is no crash to show.
    state().setIsCoreRestarting(true);
    auto reconnect = _reconnectCore();
    co_await std::move(reconnect);
}

QCoro::Task<void> AppController::restartCore()
{
    // Raised before the shutdown, so that the connection lost on purpose is already marked as
    // such. The run time is left as it is, and that is how _reconnectCore() knows that a run has
    // to be resumed.
    state().setIsCoreRestarting(true);
    auto shutdown = core::coreController().shutdown();
    co_await std::move(shutdown);
    auto reconnect = _reconnectCore();
    co_await std::move(reconnect);
}

// Connects, initialises and applies, in that order, then resumes a run that was active. On a first
// start no run time is set yet, so this returns early and _start() calls handleStart() with its
// update tasks. After a restart in mid-run the run time is still there, and handleStart() is
// called here without tasks.
QCoro::Task<void> AppController::_reconnectCore()
{
    auto connect = _connectCore();
    co_await std::move(connect);
    auto init = _initCore();
    co_await std::move(init);
    providers::notifier(providers::initProvider)->setValue(true);
    if (!_isStart()) {
        co_return;
    }
    // The proxy was running: the new core takes the run over.
    auto handleStart = state().handleStart();
    if (!co_await std::move(handleStart)) {
        // Nothing listens on the proxy port any more: the run ends, so the
        // system proxy is cleared instead of pointing at nothing.
        auto stop = _stop();
        co_await std::move(stop);
        throw common::Error(l10n::appLocalizations().coreListenerNotStarted());
    }
}

// The connect step reports through the two hooks; success is judged afterwards by isCompleted().
// The exception keeps _reconnectCore() from initialising a core that is not there.
QCoro::Task<void> AppController::_connectCore()
{
    core::ConnectStepHooks hooks{
        .setCoreStatus = [](CoreStatus status) { providers::notifier(providers::coreStatusProvider)->setValue(status); },
        .showMessage = [](QString text) { state().showNotifier(text); },
    };
    auto step = core::connectCore(&core::coreController(), std::move(hooks));
    co_await std::move(step);
    if (!core::coreController().isCompleted()) {
        throw common::Error(l10n::appLocalizations().coreNotConnected());
    }
}

// Calls init() just for a core that does not report itself initialised. A missing confirmation is
// logged and the profile is applied all the same, so an initialisation problem does not by itself
// end the connection sequence.
QCoro::Task<void> AppController::_initCore()
{
    core::CoreController &controller = core::coreController();
    auto isInit = controller.isInit();
    const bool initialised = co_await std::move(isInit);
    if (!initialised) {
        auto init = controller.init(state().appState().version());
        if (!co_await std::move(init)) {
            common::commonPrint().log(u"The core did not confirm its initialisation"_s, LogLevel::warning);
        }
    }
    auto apply = applyProfile();
    co_await std::move(apply);
}

// Settles whether TUN may be on in the core and stores the outcome in realTunEnableProvider, which
// callers read afterwards. Success means "go on", even when its value is false; an error means
// "drop this apply", because a restart is applying the profile anew. With TUN wanted and not yet
// in effect the user may be asked; wanted and in effect gives true at once; not wanted gives false
// at once.
QCoro::Task<models::Result<bool>> AppController::_requestAdmin(bool enable)
{
    const bool realTunEnable = state().appState().realTunEnable();
    if (enable && !realTunEnable) {
        if (_adminRequest) {
            // One authorisation at a time: this apply takes the outcome of
            // the one in flight.
            auto shared = _adminRequest->future();
            co_return co_await shared;
        }
        auto authorize = _authorizeAndApply(enable);
        co_return co_await std::move(authorize);
    }
    // Turning TUN off, or TUN already in effect: never a prompt.
    providers::notifier(providers::realTunEnableProvider)->setValue(enable);
    co_return models::Result<bool>::success(enable);
}

QCoro::Task<models::Result<bool>> AppController::_authorizeAndApply(bool enable)
{
    common::Completer<models::Result<bool>> request;
    // Published before the first suspension, so that a second apply arriving while the
    // authorisation is open finds it in _requestAdmin() and waits for the same outcome instead of
    // asking again.
    _adminRequest = request;
    auto authorize = app::system().authorizeCore();
    const AuthorizeCode code = co_await std::move(authorize);
    if (code == AuthorizeCode::success) {
        // Every apply waiting on this one drops its work: the core must run
        // again from the changed executable, and the restart applies anew.
        const auto dropped = models::Result<bool>::error(QString());
        // Must be cleared before restartCore(): the restart applies the profile, which comes back
        // to _requestAdmin(). If the finished request were still stored, that apply would take its
        // "dropped" result and the new core would be left without a configuration.
        _adminRequest.reset();
        request.complete(dropped);
        auto restart = restartCore();
        co_await std::move(restart);
        co_return dropped;
    }
    // Refused or failed: TUN stays off in the core, the setting stays on, and
    // the next apply asks again.
    const bool realTunEnable = code == AuthorizeCode::none && enable;
    providers::notifier(providers::realTunEnableProvider)->setValue(realTunEnable);
    const auto result = models::Result<bool>::success(realTunEnable);
    _adminRequest.reset();
    request.complete(result);
    co_return result;
}

// Derives the run time from the start time on each call instead of counting ticks, so late or
// skipped ticks add no error. Started at 1,000,000 ms and now at 1,003,500 ms gives 3,500. Without
// a start time the value becomes empty, which _isStart() reads as stopped.
void AppController::updateRunTime()
{
    const std::optional<QDateTime> &startTime = state().startTime();
    std::optional<qint64> runTime;
    if (startTime) {
        runTime = common::scheduler().nowMs() - startTime->toMSecsSinceEpoch();
    }
    providers::notifier(providers::runTimeProvider)->setValue(runTime);
}

// Makes two requests in turn, the current sample and then the total. The start time is checked
// after each one, since a stop may happen during either wait and a late answer would fill the
// cleared displays again.
QCoro::Task<void> AppController::updateTraffic()
{
    const bool onlyStatisticsProxy = state().config().appSetting().onlyStatisticsProxy();
    core::CoreController &controller = core::coreController();
    auto traffic = controller.getTraffic(onlyStatisticsProxy);
    const models::Traffic sample = co_await std::move(traffic);
    if (!state().startTime()) {
        // Stopped meanwhile: the stop has cleared the samples for good.
        co_return;
    }
    providers::notifier(providers::trafficsProvider)->addTraffic(sample);
    auto totalTraffic = controller.getTotalTraffic(onlyStatisticsProxy);
    const models::Traffic total = co_await std::move(totalTraffic);
    if (!state().startTime()) {
        co_return;
    }
    providers::notifier(providers::totalTrafficProvider)->setValue(total);
}

void AppController::addLog(const models::Log &log)
{
    // A plain copy is the same list object: the line goes in place.
    common::FixedList<models::Log> logs = state().appState().logs();
    logs.add(log);
}

QCoro::Task<void> AppController::updateLocalIp()
{
    // The old address is dropped before the pause, so that it is not shown as current while the
    // network may still be changing. An address source given in the options takes the place of the
    // system lookup.
    providers::notifier(providers::localIpProvider)->setValue(std::nullopt);
    auto pause = common::delay(localIpPause);
    co_await std::move(pause);
    const QString address =
        _options.localIpAddress ? _options.localIpAddress() : common::Utils::getLocalIpAddress();
    providers::notifier(providers::localIpProvider)->setValue(address);
}

// Raises a counter instead of checking the address itself; whoever watches the provider sees the
// change. It follows starts, stops, applies, mode changes and proxy changes, which can come in
// quick succession and are therefore debounced.
void AppController::addCheckIpNumDebounce()
{
    common::debouncer().call(FunctionTag::addCheckIpNum,
                             [] { providers::notifier(providers::checkIpNumProvider)->add(); });
}

void AppController::updateBrightness()
{
    if (_options.platformBrightness) {
        providers::notifier(providers::systemBrightnessProvider)->setValue(_options.platformBrightness());
    }
}

void AppController::setDelay(const models::Delay &delay)
{
    providers::notifier(providers::delayDataSourceProvider)->setDelay(delay);
}

QString AppController::getRealTestUrl(const std::optional<QString> &testUrl) const
{
    return providers::read(providers::getRealTestUrlProvider(testUrl));
}

void AppController::_loadingStart()
{
    providers::notifier(providers::loadingProvider)->start();
}

void AppController::_loadingStop()
{
    providers::notifier(providers::loadingProvider)->stop();
}

// The title goes to the log alone: without one, a failure "timeout" is logged as "null===>
// timeout". The user sees the failure text, as a notice when silent or when no dialog function was
// given, otherwise in a dialog under a general heading.
void AppController::_reportFailure(const std::optional<QString> &title, const QString &failure, bool silence)
{
    common::commonPrint().log(title.value_or(u"null"_s) + u"===> "_s + failure, LogLevel::warning);
    if (silence || !_options.showMessage) {
        state().showNotifier(failure);
    } else {
        _options.showMessage(l10n::appLocalizations().tip(), failure);
    }
}

// Rethrows the stored exception to sort it by type. The handlers are tried in order, so the
// application's own error keeps its message unchanged, while what() is read as UTF-8. The pointer
// must not be null, as rethrowing a null exception_ptr is undefined.
QString AppController::_failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const common::Error &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return u"Unknown error"_s;
    }
}

// --- Profile application and groups ------------------------------------------

void AppController::applyProfileDebounce(bool silence)
{
    common::debouncer().call(FunctionTag::applyProfile, [this, silence] {
        common::detach(safeRun([this, silence] { return applyProfile(silence); }));
    });
}

QCoro::Task<void> AppController::applyProfile(bool silence)
{
    // In the silent case an exception leaving _applySteps() goes straight to the caller, past the
    // address check below. The other case runs the same steps through safeRun() with the loading
    // display.
    if (silence) {
        auto steps = _applySteps();
        co_await std::move(steps);
    } else {
        auto steps = safeRun([this] { return _applySteps(); }, {.needLoading = true});
        co_await std::move(steps);
    }
    addCheckIpNumDebounce();
}

// The order matters: groups and external providers are read back from the core, so the
// configuration has to be handed over first, or the lists would describe the previous one.
QCoro::Task<void> AppController::_applySteps()
{
    auto setup = setupClashConfig();
    co_await std::move(setup);
    auto groups = updateGroups();
    co_await std::move(groups);
    auto providers = updateProviders();
    co_await std::move(providers);
}

QCoro::Task<void> AppController::setupClashConfig()
{
    auto setup = safeRun([this] { return _setupClashConfig(); }, {.needLoading = true});
    co_await std::move(setup);
}

// Brings the profile up to date, settles TUN, puts the rules together, has the generator set up
// the core, and records the inputs last. An exception on the way leaves the last recorded setup
// untouched.
QCoro::Task<void> AppController::_setupClashConfig()
{
    if (const std::optional<models::Profile> profile = _currentProfile();
        profile && _options.checkAndUpdateProfile) {
        auto check = _options.checkAndUpdateProfile(*profile);
        co_await std::move(check);
    }
    // Read after the profile check has been awaited, so that settings changed during that wait are
    // part of this apply.
    const models::ClashConfig patch = state().config().patchClashConfig();
    auto admin = _requestAdmin(patch.tun().enable());
    const models::Result<bool> allowed = co_await std::move(admin);
    if (!allowed.isSuccess()) {
        // The core is being restarted after a granted authorisation; the
        // restart applies the profile again.
        co_return;
    }
    // Taken from the state and not from the patch, since _requestAdmin() has just stored what is
    // really permitted: a patch with TUN on and a refused authorisation gives false here.
    const bool realTunEnable = state().appState().realTunEnable();

    // The DIRECT rules of the account and update hosts come before every
    // other rule; the patch's own rules follow.
    std::vector<QString> rules;
    // The core takes the first rule that matches, so position decides. With a bypass rule B and
    // patch rules R1, R2 the list is B, R1, R2; behind a catch-all R1, B would have no effect.
    for (const QString &rule : _authBypassRuleStrings()) {
        rules.push_back(rule);
    }
    for (const QString &rule : patch.rule()) {
        rules.push_back(rule);
    }
    const models::ClashConfig effective = patch.copyWith({
        .tun = patch.tun().copyWith({.enable = realTunEnable}),
        .rule = models::ImmutableList<QString>(std::move(rules)),
    });

    // Captured before the generation is awaited. If the settings change meanwhile, the inputs
    // recorded below are still those this apply began with, so the next start sees the difference
    // and applies again.
    const models::SetupState setup = _currentSetupState();
    auto generation = _generator.setupConfig(effective, setup);
    const QString answer = co_await std::move(generation);
    // The generator answers with an empty text on success and with the failure message otherwise.
    if (!answer.isEmpty()) {
        throw common::Error(answer);
    }
    // Recorded only once the core runs this configuration, so that a failed
    // apply is made again at the next start.
    state().setLastSetupState(setup);
}

// Collects hosts from the built-in panel addresses, the panel in use and the update downloads, in
// that order, and turns them into rules. Values without a host are skipped, and two addresses on
// the same host count once.
QStringList AppController::_authBypassRuleStrings() const
{
    QStringList hosts;
    const auto add = [&hosts](const QString &value) {
        const QString host = common::KestrixHttpOverrides::extractHost(value);
        if (!host.isEmpty() && !hosts.contains(host)) {
            hosts.append(host);
        }
    };
    if (_options.builtInPanelAddresses) {
        for (const QString &address : _options.builtInPanelAddresses()) {
            add(address);
        }
    }
    add(state().panelBaseUrl());
    for (const QString &host : common::KestrixHttpOverrides::updateDownloadHosts()) {
        add(host);
    }
    QStringList rules = common::KestrixHttpOverrides::bypassRuleStrings(hosts);
    // Different hosts can still lead to the same rule text, so the finished rules are made unique
    // as well.
    rules.removeDuplicates();
    return rules;
}

QCoro::Task<void> AppController::updateGroups()
{
    common::commonPrint().log(u"updateGroups"_s);
    const models::Config &config = state().config();
    // The inputs are copied into locals before the wait, so each attempt asks with the same values
    // even if the settings change between attempts. Without a profile the selection map is empty.
    const ProxiesSortType sortType = config.proxiesStyle().sortType();
    const models::DelayMap delayMap = state().appState().delayMap();
    const QString testUrl = config.appSetting().testUrl();
    const std::optional<models::Profile> profile = _currentProfile();
    const models::SelectedMap selectedMap = profile ? profile->selectedMap() : models::SelectedMap();

    models::ImmutableList<models::Group> groups;
    try {
        auto fetch = common::retry(
            [testUrl, delayMap, selectedMap, sortType] {
                return core::coreController().getProxiesGroups(testUrl, delayMap, selectedMap, sortType);
            },
            [](models::ImmutableList<models::Group> list) { return list.empty(); });
        groups = co_await std::move(fetch);
    } catch (const std::exception &error) {
        // No groups rather than stale ones.
        common::commonPrint().log(u"updateGroups failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
    // Reached after a failure too, with the list still empty, so this coroutine always replaces
    // the groups shown.
    providers::notifier(providers::groupsProvider)->setValue(std::move(groups));
}

void AppController::updateGroupsDebounce()
{
    common::debouncer().call(FunctionTag::updateGroups, [this] { common::detach(updateGroups()); });
}

QCoro::Task<void> AppController::updateProviders()
{
    auto fetch = core::coreController().getExternalProviders();
    models::ImmutableList<models::ExternalProvider> list = co_await std::move(fetch);
    // Set after the answer has arrived: if the request throws, the previous list stays, unlike in
    // updateGroups().
    providers::notifier(providers::providersProvider)->setValue(std::move(list));
}

// Does nothing without a profile or when the name is already stored, which spares the watchers of
// the profile a needless update. A profile with no group name yet differs from any name and is
// written.
void AppController::updateCurrentGroupName(const QString &groupName)
{
    const std::optional<models::Profile> profile = _currentProfile();
    if (!profile || profile->currentGroupName() == groupName) {
        return;
    }
    setProfile(profile->copyWith({.currentGroupName = groupName}));
}

void AppController::updateCurrentUnfoldSet(const models::ImmutableSet<QString> &unfoldSet)
{
    const std::optional<models::Profile> profile = _currentProfile();
    if (!profile) {
        return;
    }
    setProfile(profile->copyWith({.unfoldSet = unfoldSet}));
}

void AppController::setProfile(const models::Profile &profile)
{
    providers::notifier(providers::profilesProvider)->setProfile(profile);
}

models::ImmutableList<models::Group> AppController::getCurrentGroups() const
{
    return providers::read(providers::currentGroupsStateProvider).value();
}

std::optional<QString> AppController::getCurrentGroupName() const
{
    const std::optional<models::Profile> profile = _currentProfile();
    return profile ? profile->currentGroupName() : std::nullopt;
}

std::optional<QString> AppController::getSelectedProxyName(const QString &groupName) const
{
    return providers::read(providers::getSelectedProxyNameProvider(groupName));
}

qint64 AppController::getProxiesColumns() const
{
    return providers::read(providers::getProxiesColumnsProvider);
}

void AppController::addSortNum()
{
    providers::notifier(providers::sortNumProvider)->add();
}

std::optional<models::Profile> AppController::_currentProfile() const
{
    return state().config().currentProfile();
}

models::SetupState AppController::_currentSetupState() const
{
    // The same inputs whether or not there is a profile, so that a start
    // compares like with like.
    const std::optional<models::Profile> profile = _currentProfile();
    return core::getSetupState(state().config(), profile ? profile->id() : QString());
}

// Presence counts, not the value: a run time of 0 ms, right after the start, already means
// running.
bool AppController::_isStart() const
{
    return state().appState().runTime().has_value();
}

// --- Runtime settings --------------------------------------------------------

void AppController::updateTun()
{
    // The toggle is worked out inside the updater from the value it is given, not from a copy read
    // earlier, so two quick calls cancel out. This changes the wanted setting; whether TUN is
    // really on is settled later by _requestAdmin().
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([](const models::ClashConfig &patch) -> std::optional<models::ClashConfig> {
            return patch.copyWithTun({.enable = !patch.tun().enable()});
        });
}

void AppController::updateSystemProxy()
{
    providers::notifier(providers::networkSettingProvider)->updateState([](const models::NetworkProps &props) {
        return props.copyWith({.systemProxy = !props.systemProxy()});
    });
}

void AppController::updateAutoLaunch()
{
    providers::notifier(providers::appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.autoLaunch = !props.autoLaunch()});
    });
}

void AppController::updateSpeedStatistics()
{
    // The setting behind this switch is showTrayTitle; no separate flag for the statistics is
    // changed here.
    providers::notifier(providers::appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.showTrayTitle = !props.showTrayTitle()});
    });
}

void AppController::changeMode(Mode mode)
{
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([mode](const models::ClashConfig &patch) -> std::optional<models::ClashConfig> {
            return patch.copyWith({.mode = mode});
        });
    // Global mode has a group of its own, which becomes the current one so that the selection
    // matches the mode. The name is stored in the profile, so without a profile just the mode
    // changes.
    if (mode == Mode::global) {
        updateCurrentGroupName(globalGroupName);
    }
    addCheckIpNumDebounce();
}

// Steps through rule, global, direct and back to rule, so three calls end where they began. The
// start value of `next` covers a mode outside these three.
void AppController::updateMode()
{
    providers::notifier(providers::patchClashConfigProvider)
        ->updateState([](const models::ClashConfig &patch) -> std::optional<models::ClashConfig> {
            Mode next = Mode::rule;
            switch (patch.mode()) {
            case Mode::rule:
                next = Mode::global;
                break;
            case Mode::global:
                next = Mode::direct;
                break;
            case Mode::direct:
                next = Mode::rule;
                break;
            }
            return patch.copyWith({.mode = next});
        });
}

// Without a way to ask for the visibility nothing happens. An unknown visibility is treated like a
// visible window and leads to hiding; a definite "not visible" is needed to show it.
void AppController::updateVisible()
{
    if (!_options.isWindowVisible) {
        return;
    }
    const std::optional<bool> visible = _options.isWindowVisible();
    if (!visible || *visible) {
        if (_options.hideWindow) {
            _options.hideWindow();
        }
    } else if (_options.showWindow) {
        _options.showWindow();
    }
}

void AppController::updateViewSize(const QSizeF &size)
{
    providers::notifier(providers::viewSizeProvider)->setValue(size);
}

void AppController::backBlock()
{
    providers::notifier(providers::backBlockProvider)->block();
}

void AppController::unBackBlock()
{
    providers::notifier(providers::backBlockProvider)->unblock();
}

void AppController::updateClashConfigDebounce()
{
    common::debouncer().call(FunctionTag::updateClashConfig, [this] { common::detach(updateClashConfig()); });
}

QCoro::Task<void> AppController::updateClashConfig()
{
    auto update = safeRun([this] { return _updateClashConfig(); }, {.needLoading = true});
    co_await std::move(update);
}

// The lighter counterpart of _setupClashConfig(): it sends the changed parameters to the running
// core without going through the generator, and does not touch the recorded setup state. TUN
// passes through the same authorisation.
QCoro::Task<void> AppController::_updateClashConfig()
{
    const models::UpdateParams params = providers::read(providers::updateParamsProvider);
    auto admin = _requestAdmin(params.tun().enable());
    const models::Result<bool> allowed = co_await std::move(admin);
    // The restart that follows a granted authorisation applies the whole profile, so these
    // parameters need not be sent here.
    if (!allowed.isSuccess()) {
        co_return;
    }
    const bool realTunEnable = state().appState().realTunEnable();
    auto update = core::coreController().updateConfig(params.copyWithTun({.enable = realTunEnable}));
    const std::optional<QString> answer = co_await std::move(update);
    // Three outcomes: no value means that the core did not answer, a text is its error message,
    // and an empty text is success.
    if (!answer) {
        throw common::Error(l10n::appLocalizations().coreSettingsNoAnswer());
    }
    if (!answer->isEmpty()) {
        throw common::Error(*answer);
    }
}

void AppController::handleChangeProfile()
{
    // Cleared before the apply starts, because updateGroups() passes the delay map along when it
    // asks for the groups; delays measured under the old profile would otherwise go into that
    // request.
    providers::notifier(providers::delayDataSourceProvider)->setValue(models::DelayMap());
    // Not awaited; it shows its own failures.
    common::detach(applyProfile());
    // New list objects instead of emptied ones: copies of a FixedList share their contents, so
    // clearing in place would also empty the copies others still hold.
    providers::notifier(providers::logsProvider)->setValue(common::FixedList<models::Log>(changedProfileListCapacity));
    providers::notifier(providers::requestsProvider)
        ->setValue(common::FixedList<models::TrackerInfo>(changedProfileListCapacity));
}

// --- Proxy selection and providers -------------------------------------------

QCoro::Task<void> AppController::changeProxy(QString groupName, QString proxyName)
{
    auto change = core::coreController().changeProxy(models::ChangeProxyParams(groupName, proxyName));
    co_await std::move(change);
    // Comes after the core has taken the new choice, so that connections opened again go through
    // the new proxy and not the old one.
    if (state().config().appSetting().closeConnections()) {
        core::coreController().closeConnections();
    }
    addCheckIpNumDebounce();
}

void AppController::changeProxyDebounce(const QString &groupName, const QString &proxyName)
{
    // One pending choice per group: a newer choice in the same group
    // replaces it, a choice in another group joins it.
    bool replaced = false;
    // Choices (A, x), (B, y), (A, z) leave (A, z), (B, y): the replaced entry keeps its place, and
    // the core is not asked to switch to x at all.
    for (auto &[group, proxy] : _pendingProxyChanges) {
        if (group == groupName) {
            proxy = proxyName;
            replaced = true;
        }
    }
    if (!replaced) {
        _pendingProxyChanges.emplace_back(groupName, proxyName);
    }
    common::debouncer().call(FunctionTag::changeProxy, [this] { common::detach(_flushProxyChanges()); });
}

QCoro::Task<void> AppController::_flushProxyChanges()
{
    // Takes the whole list and leaves an empty one before the first wait. Choices made while the
    // core is being asked go into the new list for the next flush, and the loop does not run over
    // a vector that changes under it.
    const std::vector<std::pair<QString, QString>> changes = std::exchange(_pendingProxyChanges, {});
    for (const auto &[group, proxy] : changes) {
        // Caught for each entry, so that a failed change in one group does not keep the others
        // from being made.
        try {
            auto change = changeProxy(group, proxy);
            co_await std::move(change);
        } catch (const std::exception &error) {
            common::commonPrint().log(u"changeProxy failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
        }
    }
    // Asked for once after the whole batch, so the groups are fetched with the outcome of all its
    // changes.
    updateGroupsDebounce();
}

// Remembers the choice in the profile; telling the core is the separate job of changeProxy(). An
// unchanged choice is not written again.
void AppController::updateCurrentSelectedMap(const QString &groupName, const QString &proxyName)
{
    const std::optional<models::Profile> profile = _currentProfile();
    if (!profile || profile->selectedMap().value(groupName) == proxyName) {
        return;
    }
    setProfile(profile->copyWith({.selectedMap = profile->selectedMap().with(groupName, proxyName)}));
}

void AppController::setProvider(const models::ExternalProvider &provider)
{
    providers::notifier(providers::providersProvider)->setProvider(provider);
}

// --- Core events -------------------------------------------------------------

core::CoreEventTargets AppController::coreEventTargets()
{
    // Some of these callbacks capture `this`, so the returned targets must not be called once the
    // controller is destroyed. The others reach the providers and the global state directly.
    core::CoreEventTargets targets;
    targets.addLog = [](const models::Log &log) { providers::notifier(providers::logsProvider)->addLog(log); };
    targets.addRequest = [](const models::TrackerInfo &request) {
        providers::notifier(providers::requestsProvider)->addRequest(request);
    };
    targets.setDelay = [this](const models::Delay &delay) { setDelay(delay); };
    targets.setProvider = [](const std::optional<models::ExternalProvider> &provider) {
        providers::notifier(providers::providersProvider)->setProvider(provider);
    };
    targets.updateGroupsDebounce = [this] { updateGroupsDebounce(); };
    targets.coreStatus = [] { return state().appState().coreStatus(); };
    targets.setCoreStatus = [](CoreStatus status) {
        providers::notifier(providers::coreStatusProvider)->setValue(status);
    };
    // Without a function to ask, the application counts as being in the foreground.
    targets.isForeground = [this] { return _options.isForeground ? _options.isForeground() : true; };
    targets.showMessage = [](const QString &text) { state().showNotifier(text); };
    return targets;
}

} // namespace app
