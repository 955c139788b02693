#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <qcoro/qcorotask.h>

#include "common/exit_sequence.h"
#include "common/future_ext.h"
#include "common/process_instance.h"
#include "common/scheduler.h"
#include "common/shared_job.h"
#include "controller/proxy_choice_batch.h"
#include "controller/tun_authorization.h"
#include "controller/update_flow.h"
#include "core/config_generation.h"
#include "core/core_manager.h"
#include "enum/enum.h"
#include "models/clash_config.h"
#include "models/common.h"
#include "models/core.h"
#include "models/profile.h"
#include "models/result.h"
#include "models/selector.h"
#include "pannel/subscription_sync.h"
#include "qel_export.h"
#include "updater/update_dialogs.h"
#include "updater/update_log.h"
#include "updater/update_models.h"

namespace app {

// The parts of the signed-in account's subscription that the profile sync
// reads (the account client's record is mapped onto it).
struct SubscriptionSnapshot
{
    qint64 planId = 0;
    QString token;
    // Epoch seconds; 0: no end.
    qint64 expiredAt = 0;
    // Bytes uploaded and downloaded.
    qint64 u = 0;
    qint64 d = 0;
    // The byte quota; 0 or less: no quota.
    qint64 transferEnable = 0;
    QString planName;
};

using SubscriptionUsability = pannel::SubscriptionUsability;

// The account's rule (pannel::subscriptionUsability) for the snapshot.
[[nodiscard]] SubscriptionUsability subscriptionUsability(const SubscriptionSnapshot &subscription, qint64 nowMs);

// The address of the subscription profile: the panel's address,
// "/api/v1/client/subscribe?token=" and the token percent-encoded as a query
// value (everything but letters, digits and "-._~"), so no token can change
// the address's structure. The only builder of that address.
[[nodiscard]] QString subscriptionProfileUrl(const QString &panelBaseUrl, const QString &token);

// How addProfileFormURL adds a profile.
struct AddProfileOptions
{
    // Busy indicator while downloading, back to the first page before and
    // to the profiles page after.
    bool navigate = true;
    // Which existing profiles the new one replaces. None unless asked: only
    // the subscription sync replaces the older subscription profiles.
    ReplaceScope replace = ReplaceScope::none;
    // A download refused for its access (401, 403) asks the user to sign in
    // again (once per run).
    bool showReloginOnFail = false;
    // A short message says the profile was added, or updated when a profile
    // of the same address was there before.
    bool confirm = false;
};

// A modal question: a title over a text whose middle run is emphasised
// (an address), with a confirm and a cancel button.
struct MessageRequest
{
    QString title;
    QString text;
    QString emphasised;
    QString textAfter;
};

// The profiles are updated on their own this often.
inline constexpr common::Duration profileAutoUpdateInterval = std::chrono::seconds(1200);

// How AppController::safeRun runs a task.
struct SafeRunOptions
{
    // Only for the log line of a failure.
    std::optional<QString> title;
    // Shows the busy indicator while the task runs; a failure is then always
    // shown as a transient message.
    bool needLoading = false;
    // A failure is shown as a transient message (true) or a dialog (false).
    bool silence = true;
};

// What the controller needs of the parts of the application around it. Every
// member is optional: without it the operation that needs it does nothing
// more than the rest of its work.
struct AppControllerOptions
{
    // Downloads the current profile's file when it is missing and the profile
    // has an address, and gives what to store (none when nothing was
    // downloaded); fails with the download's error. By default
    // core::ProfileExtension::checkAndUpdate.
    std::function<QCoro::Task<std::optional<models::Profile>>(models::Profile)> checkAndUpdateProfile;
    // The account's subscription as loaded; none while it is not.
    std::function<std::optional<SubscriptionSnapshot>()> userSubscribe;
    // The account client's base address, for the panel host when the global
    // state has no panel address yet.
    std::function<QString()> panelBaseUrl;
    // Tells the first-connection state that adding the subscription failed.
    std::function<void()> reportProfileFetchFailure;
    // Closes every route above the first one of the root navigator.
    std::function<void()> popToFirstRoute;
    // The sign-in-again dialog with the message; true when the user chose
    // to sign in again. Without it (no view to show it in) nothing is shown.
    std::function<QCoro::Task<bool>(QString message)> showReloginPrompt;
    // The exit's watchdog and how it ends the process.
    common::ExitSequenceOptions exitOptions;
    // The account client's built-in panel addresses (the initial and the
    // fallback one), which always go direct.
    std::function<QStringList()> builtInPanelAddresses;
    // A message dialog with a title; without it the text becomes a
    // transient status message.
    std::function<void(const QString &title, const QString &text)> showMessage;
    // The window service: whether the main window is visible (none when it
    // cannot tell), show and hide.
    std::function<std::optional<bool>()> isWindowVisible;
    std::function<void()> showWindow;
    std::function<void()> hideWindow;
    // The platform's brightness.
    std::function<SystemBrightness()> platformBrightness;
    // The local IP address (the one of the machine's interfaces that
    // Utils::getLocalIpAddress picks, unless a test gives another source).
    std::function<QString()> localIpAddress;
    // True while the application is in the foreground.
    std::function<bool()> isForeground;
    // How long a user script may run inside a configuration generation.
    std::chrono::milliseconds scriptTimeLimit = core::defaultScriptTimeLimit;

    // --- What the start after the first frame reaches (init) ---
    // Sends the user-interface toolkit's error reports to the log.
    std::function<void()> installErrorHandler;
    // The tray service: rebuilds the status-bar menu and title.
    std::function<void(const models::TrayState &)> updateTrayMenu;
    // The launch-at-login service: brings the login item in line.
    std::function<QCoro::Task<void>(bool enabled)> updateAutoLaunchStatus;
    // A modal question: true for confirm, false for cancel, none when
    // dismissed. Without it every question counts as dismissed.
    std::function<QCoro::Task<std::optional<bool>>(MessageRequest request)> askMessage;
    // Writes the update health marker (the core is connected by then).
    std::function<QCoro::Task<void>()> writeUpdateHealthyMarker;
    // Starts the update checks.
    std::function<void()> startUpdateChecks;
    // Hands every "install-config" address to the callback (the deep-link
    // listener); by default core::LinkManager's, when one is installed.
    std::function<void(std::function<void(const QString &url)>)> listenForLinks;

    // --- The update flow ---
    // The update prompts and the download's progress dialog; without them
    // (no view) decisions are logged and nothing is shown.
    std::shared_ptr<updater::UpdateDialogs> updateDialogs;
    // Opens an address or a folder with the system's default handler.
    std::function<void(const QUrl &url)> openUrl;
    // The running executable; QCoreApplication::applicationFilePath by default.
    std::function<QString()> executablePath;
    // Ends the application once the installer runs; handleExit by default.
    std::function<QCoro::Task<void>()> exitForUpdate;
};

// The application controller: every user-level action of the running
// application goes through it. Its members are defined per area in
// app/controller/: run_control.cpp, core_wrappers.cpp,
// profile_application.cpp, profile_sync.cpp, exit_persistence.cpp,
// runtime_settings.cpp and proxy_selection.cpp (construction and safeRun's
// reporting in app_controller.cpp). It reads the slices and derived states at the
// moment of an operation (it never watches), writes slices through their
// notifiers, and reaches the core through the process-wide core controller.
//
// Everything runs on the application's event loop. Work is serialised by
// awaiting each step, by the debouncer's keys and by the one-second loop.
// Operations that are started without being awaited never let a failure
// escape: they log it and show it.
class QEL_EXPORT AppController : public common::ProcessInstance<AppController>
{
public:
    explicit AppController(AppControllerOptions options = {});
    ~AppController();
    AppController(const AppController &) = delete;
    AppController &operator=(const AppController &) = delete;

    // --- Start after the first frame ----------------------------------------

    // Brings the application into its working state, in this order: the
    // error handler; the tray, one profile update pass, launch at login and
    // the window (started, not awaited); the preferences check (an unusable
    // store ends the application); the core's connection (a failure is shown
    // and the start goes on); the health marker; the core's set-up and the
    // profile; the proxy's start state; then the initialised flag, and the
    // update checks are started.
    QCoro::Task<void> init();
    // Listens for deep links: each "install-config" address is offered as a
    // new profile and added when the user confirms.
    void initLink();
    // Asks to add a profile from the address; adds it when confirmed.
    QCoro::Task<void> handleInstallConfigLink(QString url);
    // Rebuilds the tray from the current tray state (not awaited).
    void updateTray();

    // --- Run control -------------------------------------------------------

    // Starts (connects the core when needed, starts its listener and the
    // one-second loop, applies the profile when its setup inputs changed) or
    // stops the proxy. A start whose listener does not come up leaves nothing
    // running and fails with a message.
    QCoro::Task<void> updateStatus(bool isStart);
    // Starts the proxy when it is stopped, stops it when it runs; a failure
    // is shown.
    void updateStart();
    // Connects and initialises the core when its connection is not
    // established; nothing when it is.
    QCoro::Task<void> tryStartCore();
    // Shuts the core down, connects it again and initialises it. A running
    // proxy whose listener does not come up on the new core is stopped, and
    // the restart fails with a message.
    QCoro::Task<void> restartCore();
    // One tick of the running time.
    void updateRunTime();
    // One poll of the traffic.
    QCoro::Task<void> updateTraffic();

    // Runs a task; a failure is logged and shown, and the caller gets none
    // (false for a task without a value).
    template<typename Factory>
    auto safeRun(Factory task, SafeRunOptions options = {});

    // Appends one of the application's own log lines to the log list in
    // place, telling nobody.
    void addLog(const models::Log &log);
    // Clears the local IP, then after 300 ms sets the address found.
    QCoro::Task<void> updateLocalIp();
    // Asks for a connection check, 600 ms after the last request.
    void addCheckIpNumDebounce();
    void updateBrightness();
    // Stores a delay result under its test address and proxy name.
    void setDelay(const models::Delay &delay);
    // The given test address when it is not empty, else the one of the
    // application settings.
    [[nodiscard]] QString getRealTestUrl(const std::optional<QString> &testUrl = std::nullopt) const;

    // --- Profile application and groups ------------------------------------

    // applyProfile through the debouncer (key applyProfile, 600 ms).
    void applyProfileDebounce(bool silence = false);
    // Sets the configuration up in the core, then refreshes the groups and
    // the providers. Silent: a failure reaches the caller; otherwise it is
    // shown with the busy indicator on.
    QCoro::Task<void> applyProfile(bool silence = false);
    // Generates the configuration and has the core load it; a failure is
    // shown.
    QCoro::Task<void> setupClashConfig();
    // Fetches the sorted groups; up to three tries while the core gives none.
    QCoro::Task<void> updateGroups();
    void updateGroupsDebounce();
    QCoro::Task<void> updateProviders();
    void updateCurrentGroupName(const QString &groupName);
    void updateCurrentUnfoldSet(const models::ImmutableSet<QString> &unfoldSet);
    void setProfile(const models::Profile &profile);
    [[nodiscard]] models::ImmutableList<models::Group> getCurrentGroups() const;
    [[nodiscard]] std::optional<QString> getCurrentGroupName() const;
    [[nodiscard]] std::optional<QString> getSelectedProxyName(const QString &groupName) const;
    [[nodiscard]] qint64 getProxiesColumns() const;
    void addSortNum();

    // --- Profiles and subscription sync --------------------------------------

    // Downloads the address as a new profile, stores it and makes it current,
    // then deletes the profiles it replaces. One download per address text:
    // an add of an address whose add runs joins it. False when the download
    // failed (shown as a status message).
    QCoro::Task<bool> addProfileFormURL(QString url, AddProfileOptions options = {});
    // Stores the profile and makes it the current one.
    void addProfile(const models::Profile &profile);
    void toProfiles();
    // Shows a page of the home view (the current page label).
    void toPage(PageLabel label);
    // Removes the profile and (in the background) its files; a deleted
    // current profile gives way to the first one left, and with none left the
    // proxy stops.
    QCoro::Task<void> deleteProfile(QString id);
    QCoro::Task<void> deleteAllProfiles();
    // Deletes the profile's file and has the core delete its provider
    // directory; failures are logged.
    QCoro::Task<void> clearEffect(QString id);
    // Downloads the profile again and stores what came; the current profile
    // is applied again. A failure reaches the caller and changes nothing.
    QCoro::Task<void> updateProfile(models::Profile profile);
    // Updates every profile that is due, one after another; failures are
    // logged and the pass goes on.
    QCoro::Task<void> autoUpdateProfiles();
    // Automatic update on, an address, and never downloaded or last
    // downloaded more than its interval before `nowMs`.
    [[nodiscard]] static bool isProfileDue(const models::Profile &profile, qint64 nowMs);
    // An update pass every 1200 s, each armed after the previous one ended;
    // a pass is skipped while `skipPass` holds.
    void startProfileAutoUpdate(std::function<bool()> skipPass = {});
    void stopProfileAutoUpdate();
    // Adds the signed-in account's subscription as a profile, replacing the
    // older subscription profiles.
    QCoro::Task<bool> autoAddProfileFromURL();
    // The subscription's profile replaces the older subscription profiles,
    // with no page change; one replacement at a time.
    QCoro::Task<bool> replaceProfileFromSubscription(SubscriptionSnapshot subscription);
    [[nodiscard]] static bool isSubscriptionValid(const SubscriptionSnapshot &subscription);
    [[nodiscard]] static bool isTrialSubscription(const SubscriptionSnapshot &subscription);
    // Remembers the plan of the synced subscription; 0 stores nothing.
    QCoro::Task<void> recordSyncedPlanId(qint64 planId);
    // The sign-in-again dialog, at most once per run and only while signed in.
    QCoro::Task<void> showReloginPromptIfNeeded(QString message);
    void resetReloginPrompt();

    // --- Exit and persistence --------------------------------------------------

    // Writes the configuration to the preferences; never fails (logged).
    QCoro::Task<void> savePreferences();
    void savePreferencesDebounce();
    // The window's close request: nothing while back is blocked; hides the
    // window after a save with minimize-on-exit; else the exit.
    QCoro::Task<void> handleBackOrExit();
    // The orderly exit: save, system proxy, DNS, core, socket, each in its
    // own guard, and the process ends within 3 s. Only the first call runs.
    QCoro::Task<void> handleExit();

    // --- Runtime settings ----------------------------------------------------

    void updateTun();
    void updateSystemProxy();
    void updateAutoLaunch();
    void updateSpeedStatistics();
    // Sets the outbound mode; the global mode makes "GLOBAL" the current group.
    void changeMode(Mode mode);
    // The next mode of the cycle rule, global, direct.
    void updateMode();
    void updateVisible();
    void updateViewSize(const QSizeF &size);
    void backBlock();
    void unBackBlock();
    // updateClashConfig through the debouncer (key updateClashConfig, 600 ms).
    void updateClashConfigDebounce();
    // Sends the runtime engine parameters to the core; a failure is shown.
    QCoro::Task<void> updateClashConfig();
    // The setup inputs changed: forgets delays, logs and connections and
    // applies the profile again (not awaited).
    void handleChangeProfile();

    // --- Proxy selection and providers -------------------------------------

    // Selects the proxy in the group in the core, then closes the
    // connections when the setting asks for it and asks for a connection
    // check.
    QCoro::Task<void> changeProxy(QString groupName, QString proxyName);
    // Collects choices for 600 ms after the last one; then every pending
    // choice, one per group, reaches the core and the groups are refreshed.
    void changeProxyDebounce(const QString &groupName, const QString &proxyName);
    // Remembers the choice in the current profile.
    void updateCurrentSelectedMap(const QString &groupName, const QString &proxyName);
    void setProvider(const models::ExternalProvider &provider);

    // --- Core events -------------------------------------------------------

    // Where the reactions to the core's events write: the runtime slices and
    // this controller.
    [[nodiscard]] core::CoreEventTargets coreEventTargets();

    // --- Account session ---------------------------------------------------

    // Clears the signed-in user's session state at sign-out: the account
    // record and the subscription (through ControllerAccountEffects).
    void clearUserSession();

    // --- Updates ------------------------------------------------------------

    // The update flow (checks, prompts, download, hand-off to the installer).
    [[nodiscard]] UpdateFlow &updateFlow() { return _updateFlow; }

    // Nothing installed: the process ends naming the application controller.
    [[nodiscard]] static AppController &fallbackInstance();

private:
    template<typename T>
    using SafeRunValue = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    // An unusable preference store: asks whether to remove its file, then exits.
    QCoro::Task<void> _handlePreference();
    // Starts the proxy when it ran or auto-run is on; else stops it.
    QCoro::Task<void> _initStatus();

    // The per-second tasks of the running proxy.
    [[nodiscard]] std::vector<std::function<QCoro::Task<void>()>> _updateTasks();
    QCoro::Task<void> _connectCore();
    // The connect step, the initialisation, and a running proxy's listener
    // and loop on the new core; a run whose listener does not come back ends.
    QCoro::Task<void> _reconnectCore();
    QCoro::Task<void> _initCore();
    QCoro::Task<void> _start();
    QCoro::Task<void> _stop();
    // The core crashed while the proxy ran: the run ends as a stop does,
    // without asking the core, which is gone.
    void _endRunAfterCrash();
    void _clearTraffic();
    QCoro::Task<void> _applySteps();
    QCoro::Task<void> _setupClashConfig();
    QCoro::Task<void> _updateClashConfig();
    QCoro::Task<void> _flushProxyChanges();
    [[nodiscard]] QStringList _authBypassRuleStrings() const;
    [[nodiscard]] models::SetupState _currentSetupState() const;
    [[nodiscard]] std::optional<models::Profile> _currentProfile() const;
    [[nodiscard]] bool _isStart() const;

    QCoro::Task<bool> _addProfileJob(QString url, AddProfileOptions options);
    QCoro::Task<bool> _replaceFromSubscription(SubscriptionSnapshot subscription);
    [[nodiscard]] std::vector<models::Profile>
    _profilesToReplace(const models::Profile &profile, const models::ImmutableList<models::Profile> &profiles,
                       ReplaceScope scope) const;
    [[nodiscard]] static std::optional<QString> _hostOf(const QString &text);
    [[nodiscard]] QString _newProfileId();
    // Puts what a download brought onto the stored profile; false when the
    // profile is gone meanwhile.
    bool _storeDownloaded(const models::Profile &downloaded);
    void _armProfileAutoUpdate();
    [[nodiscard]] std::vector<common::ExitStep> _exitSteps();

    void _loadingStart();
    void _loadingStop();
    void _reportFailure(const std::optional<QString> &title, const QString &failure, bool silence);
    [[nodiscard]] static QString _failureText(std::exception_ptr error);

    AppControllerOptions _options;
    core::ConfigGenerator _generator;
    TunAuthorization _tunAuthorization;
    ProxyChoiceBatch _proxyChoices;
    common::SharedJobs<QString, bool> _pendingUrlJobs;
    common::SharedJob<bool> _pendingSubscriptionReplace;
    bool _reloginPromptShown = false;
    qint64 _lastProfileId = 0;
    common::Timer _autoUpdateTimer;
    std::function<bool()> _skipAutoUpdatePass;
    bool _exiting = false;
    UpdateFlow _updateFlow;
};

template<typename Factory>
auto AppController::safeRun(Factory task, SafeRunOptions options)
{
    using T = typename std::invoke_result_t<Factory &>::value_type;
    return [](AppController *self, Factory factory, SafeRunOptions runOptions) -> QCoro::Task<SafeRunValue<T>> {
        const bool silence = runOptions.needLoading || runOptions.silence;
        if (runOptions.needLoading) {
            self->_loadingStart();
        }
        SafeRunValue<T> value{};
        std::exception_ptr failure;
        try {
            auto run = factory();
            if constexpr (std::is_void_v<T>) {
                co_await std::move(run);
                value = true;
            } else {
                value = co_await std::move(run);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            self->_reportFailure(runOptions.title, _failureText(failure), silence);
        }
        self->_loadingStop();
        co_return value;
    }(this, std::move(task), std::move(options));
}

[[nodiscard]] inline AppController &appController()
{
    return AppController::instance();
}

} // namespace app
