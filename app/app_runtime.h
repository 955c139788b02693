#pragma once

// The pieces of start-up share what a run holds: the process-wide services,
// the run's services installed in dependency order and removed in reverse,
// and the steps each piece offers the others. Only app_entry.cpp,
// app_runtime.cpp and root_loading.cpp include this.

#include <csignal>
#include <exception>
#include <functional>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QLocalServer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QSystemTrayIcon>

#include <qcoro/qcorotask.h>

#include "analytics/operations_macos_probe.h"
#include "analytics/operations_service.h"
#include "application_state.h"
#include "boot.h"
#include "clipboard_share_service.h"
#include "common/app_path.h"
#include "common/auth_response_handler.h"
#include "common/auto_launch.h"
#include "common/command_runner.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/credential_store.h"
#include "common/debouncer.h"
#include "common/exit_sequence.h"
#include "common/file_cache.h"
#include "common/future_ext.h"
#include "common/host_channels.h"
#include "common/kestrix_http_overrides.h"
#include "common/mac_os.h"
#include "common/method_channel.h"
#include "common/picker.h"
#include "common/preferences.h"
#include "common/private_file.h"
#include "common/process_instance.h"
#include "common/request.h"
#include "common/run_identity.h"
#include "common/scheduler.h"
#include "common/single_instance_lock.h"
#include "common/system_settings_journal.h"
#include "common/theme/theme_colors.h"
#include "common/theme/theme_constants.h"
#include "common/window.h"
#include "controller.h"
#include "controller/controller_account_effects.h"
#include "controller_facade.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "core/global_state.h"
#include "core/link_manager.h"
#include "core_container.h"
#include "desktop_services.h"
#include "l10n/l10n.h"
#include "l10n/localization_lookup.h"
#include "l10n/localization_runtime.h"
#include "manager/app_state_manager.h"
#include "manager/connectivity_manager.h"
#include "manager/detection_state.h"
#include "manager/global_shortcut_service.h"
#include "manager/hotkey_manager.h"
#include "manager/proxy_manager.h"
#include "manager/status_manager_state.h"
#include "manager/tray.h"
#include "manager/tray_manager.h"
#include "manager/window_manager.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/dedicated/dedicated_sync_watcher.h"
#include "pannel/first_connect_state.h"
#include "pannel/http_service.h"
#include "pannel/support/support_attachment_picker.h"
#include "pannel/support/support_unread_notifier.h"
#include "pannel/user_state.h"
#include "plugins/pelvane_manager.h"
#include "plugins/system_proxy.h"
#include "plugins/system_settings_recovery.h"
#include "providers/app_state_facade.h"
#include "providers/config_save.h"
#include "providers/container.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "qml_types.h"
#include "root_view.h"
#include "system.h"
#include "updater/update_coordinator.h"
#include "views/update/update_dialog_host.h"
#include "widgets/kit_services.h"
#include "widgets/typography.h"

namespace app::startup {

using namespace Qt::StringLiterals;

// Exit code when the core's socket cannot be served.
constexpr int coreSocketFailureExitCode = 1;
// The operating system's major version; a constant on this platform.
constexpr qint64 systemMajorVersion = 14;

// The process-wide services of the running application, each installed
// after those it uses and removed before them.
struct ProcessServices
{
    common::Installed<common::AppPath> paths;
    common::Installed<common::SingleInstanceLock> lock;
    common::Installed<common::ProcessCommandRunner> commands;
    common::Installed<common::FileCredentialStore> credentials{_homeFile(common::file_names::credentialsDir)};
    common::Installed<common::SystemSettingsJournal> journal{_homeFile(common::file_names::systemSettingsJournal)};
    common::Installed<common::Preferences> preferences;
    common::Installed<common::Request> request;
    common::Installed<pannel::PanelOrigin> panelOrigin;
    common::Installed<common::AuthResponseHandler> authResponses;
    common::Installed<common::MacOS> macOS;
    common::Installed<System> system;
    common::Installed<plugins::Proxy> systemProxy;
    common::Installed<common::BinaryMessenger> messenger;
    common::Installed<common::Debouncer> debouncer;
    common::Installed<common::Throttler> throttler;
    common::Installed<l10n::LocalizationRuntime> localization;
    common::Installed<manager::DetectionState> detection;
    common::Installed<ClipboardShareService> share;

private:
    // `name` in the application's home, or empty while there is no home.
    QString _homeFile(const QString &name)
    {
        const QString home = paths->resolvedHomeDir();
        return home.isEmpty() ? QString() : home + u'/' + name;
    }
};

extern std::unique_ptr<ProcessServices> processServices;

// What the failed start shows.
struct BootFailure
{
    QString error;
    bool resetDone = false;
    // Where the unusable preferences were set aside; empty when nowhere.
    QString copyPath;
};

// The host's quit requests before the window manager hears them: during
// the start steps a request waits for them to end; the error window of a
// failed start just ends.
class StartupTermination final : public plugins::PelvaneListener
{
public:
    void onShouldTerminate() override
    {
        common::bootLog(u"termination requested"_s);
        if (starting) {
            requested = true;
            return;
        }
        QCoreApplication::exit(0);
    }

    bool starting = true;
    bool requested = false;
};

// The desktop's services: the window, its frames, the status-bar item,
// launch at login, the file panel, the shortcuts and the connectivity.
struct Desktop
{
    QuickWindowService windowService;
    common::Render render{windowService};
    common::Window window{windowService, &render, [](int code) { common::ExitSequence::endProcess(code); }};
    SystemTrayItem trayItem;
    std::unique_ptr<manager::Tray> tray;
    common::AutoLaunch autoLaunch;
    common::Picker picker{&openFilePanel};
    manager::InProcessShortcutService shortcuts;
    manager::SystemConnectivityService connectivity;
    common::ScopedInstance<common::Render> renderInstalled{render};
    common::ScopedInstance<common::Window> windowInstalled{window};
    common::ScopedInstance<common::AutoLaunch> autoLaunchInstalled{autoLaunch};
    common::ScopedInstance<common::Picker> pickerInstalled{picker};
    // Made with the tray item, after the managers it needs.
    std::optional<common::ScopedInstance<manager::Tray>> trayInstalled;

    Desktop() = default;
    ~Desktop() { trayInstalled.reset(); }
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;
};

// The managers that carry state changes to the system and system events
// back to the state, from outside in.
struct Managers
{
    std::unique_ptr<manager::WindowManager> window;
    std::unique_ptr<manager::TrayManager> tray;
    std::unique_ptr<manager::HotKeyManager> hotKey;
    std::unique_ptr<manager::AppStateManager> appState;
    std::unique_ptr<manager::ConnectivityManager> connectivity;
    std::unique_ptr<manager::ProxyManager> proxy;

    ~Managers() { reset(); }

    void reset()
    {
        proxy.reset();
        connectivity.reset();
        appState.reset();
        hotKey.reset();
        tray.reset();
        window.reset();
    }
};

// The process-wide services of a run, installed in dependency order and
// removed in reverse once the views are gone (shutDown).
struct Runtime
{
    StartupSteps steps;
    std::unique_ptr<core::LinkManager> links;
    std::unique_ptr<core::GlobalState> state;
    // The derived states read the state above, so they go before it.
    providers::ProviderContainer container;
    common::ScopedInstance<providers::ProviderContainer> containerInstalled{container};
    core::CoreEventManager events;
    std::unique_ptr<core::CoreService> coreService;
    std::unique_ptr<core::CoreController> coreController;
    std::unique_ptr<common::FileCache> fileCache;
    std::optional<BootFailure> failure;
    // Unusable preferences were repaired at this start; the copy of the old
    // file (empty without one) is named to the user after the first frame.
    bool preferencesRepaired = false;
    QString preferencesCopy;
    QString startLink;
    std::unique_ptr<plugins::PelvaneManager> pelvane;
    StartupTermination startupTermination;

    // The root and what it drives, made when the root view loads.
    std::unique_ptr<manager::StatusManagerState> messages;
    std::unique_ptr<AppController> controller;
    // The account panel's way up through the controller.
    std::unique_ptr<ControllerAccountEffects> accountEffects;
    std::unique_ptr<pannel::AccountEffectsInstalled> accountEffectsInstalled;
    std::unique_ptr<CoreContainer> coreContainer;
    std::unique_ptr<Desktop> desktop;
    Managers managers;
    std::unique_ptr<theme::ThemeColors> theme;
    std::unique_ptr<l10n::LocalizationLookup> lookup;
    std::unique_ptr<RootView> root;
    std::unique_ptr<providers::AppStateFacade> stateFacade;
    std::unique_ptr<ControllerFacade> controllerFacade;
    std::unique_ptr<ApplicationState> application;
    // The usage statistics, once made after the root.
    std::unique_ptr<analytics::OperationsService> statistics;
    QPointer<QQuickWindow> window;
    common::Timer firstFrameFallback;
    // Completed once the first frame is shown.
    common::Completer<bool> firstFrame;

    ~Runtime();
};

// The run, from the lock to shutDown.
extern std::unique_ptr<Runtime> runtime;

// --- app_runtime.cpp: the run's services, installed and torn down.

// The socket beside the single-instance lock that links are handed over on.
[[nodiscard]] QString instanceSocketPath();

// The start steps after the lock: the process-wide state, the sockets and
// the HTTP overrides; the exit code when the process must end at once. A
// failure is kept in the run for the error window.
[[nodiscard]] std::optional<int> runSteps(Runtime &run);
// The host's quit requests, heard from the start.
void handleTerminationRequests(Runtime &run);
// The root's services: the status messages, the controller with the core's
// container and the managers, the colours and texts, the root's seams and
// its logic.
void makeRoot(Runtime &run);

// --- root_loading.cpp: the root's files, fonts and first frame.

// Fills the font database on a worker while the start steps run.
void fillFontDatabase();
// Starts loading the root view's files on the engine's loader thread.
void preloadRoot(QQmlApplicationEngine &engine);

} // namespace app::startup
