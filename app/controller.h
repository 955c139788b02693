#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "common/process_instance.h"
#include "controller/proxy_choice_batch.h"
#include "controller/tun_authorization.h"
#include "core/config_generation.h"
#include "core/core_manager.h"
#include "enum/enum.h"
#include "models/clash_config.h"
#include "models/common.h"
#include "models/core.h"
#include "models/profile.h"
#include "models/result.h"
#include "models/selector.h"

namespace app {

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
    // has an address; fails with the download's error.
    std::function<QCoro::Task<void>(models::Profile)> checkAndUpdateProfile;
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
};

// The application controller: every user-level action of the running
// application goes through it. Its members are defined per area in
// app/controller/: run_control.cpp, core_wrappers.cpp,
// profile_application.cpp, runtime_settings.cpp and proxy_selection.cpp
// (construction and safeRun's reporting in app_controller.cpp). It reads the slices and derived states at the
// moment of an operation (it never watches), writes slices through their
// notifiers, and reaches the core through the process-wide core controller.
//
// Everything runs on the application's event loop. Work is serialised by
// awaiting each step, by the debouncer's keys and by the one-second loop.
// Operations that are started without being awaited never let a failure
// escape: they log it and show it.
class AppController : public common::ProcessInstance<AppController>
{
public:
    explicit AppController(AppControllerOptions options = {});
    ~AppController();
    AppController(const AppController &) = delete;
    AppController &operator=(const AppController &) = delete;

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
    QCoro::Task<void> changeProxy(const QString &groupName, const QString &proxyName);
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

    // Nothing installed: the process ends naming the application controller.
    [[nodiscard]] static AppController &fallbackInstance();

private:
    template<typename T>
    using SafeRunValue = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    // The per-second tasks of the running proxy.
    [[nodiscard]] std::vector<std::function<QCoro::Task<void>()>> _updateTasks();
    QCoro::Task<void> _connectCore();
    // The connect step, the initialisation, and a running proxy's listener
    // and loop on the new core; a run whose listener does not come back ends.
    QCoro::Task<void> _reconnectCore();
    QCoro::Task<void> _initCore();
    QCoro::Task<void> _start();
    QCoro::Task<void> _stop();
    QCoro::Task<void> _applySteps();
    QCoro::Task<void> _setupClashConfig();
    QCoro::Task<void> _updateClashConfig();
    QCoro::Task<void> _flushProxyChanges();
    [[nodiscard]] QStringList _authBypassRuleStrings() const;
    [[nodiscard]] models::SetupState _currentSetupState() const;
    [[nodiscard]] std::optional<models::Profile> _currentProfile() const;
    [[nodiscard]] bool _isStart() const;

    void _loadingStart();
    void _loadingStop();
    void _reportFailure(const std::optional<QString> &title, const QString &failure, bool silence);
    [[nodiscard]] static QString _failureText(std::exception_ptr error);

    AppControllerOptions _options;
    core::ConfigGenerator _generator;
    TunAuthorization _tunAuthorization;
    ProxyChoiceBatch _proxyChoices;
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
