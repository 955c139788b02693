#include "app_entry.h"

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

using namespace Qt::StringLiterals;

namespace app {

namespace {

// Exit code when the core's socket cannot be served.
constexpr int coreSocketFailureExitCode = 1;
// The operating system's major version; a constant on this platform.
constexpr qint64 systemMajorVersion = 14;

// The process-wide services of the running application, each installed
// after those it uses and removed before them.
struct ProcessServices
{
    common::AppPath paths;
    common::ScopedInstance<common::AppPath> pathsInstalled{paths};
    common::SingleInstanceLock lock;
    common::ScopedInstance<common::SingleInstanceLock> lockInstalled{lock};
    common::ProcessCommandRunner commands;
    common::ScopedInstance<common::CommandRunner> commandsInstalled{commands};
    common::FileCredentialStore credentials{
        paths.resolvedHomeDir().isEmpty() ? QString()
                                          : paths.resolvedHomeDir() + u"/"_s + common::file_names::credentialsDir};
    common::ScopedInstance<common::CredentialStore> credentialsInstalled{credentials};
    common::SystemSettingsJournal journal{
        paths.resolvedHomeDir().isEmpty() ? QString()
                                          : paths.resolvedHomeDir() + u'/' + common::file_names::systemSettingsJournal};
    common::ScopedInstance<common::SystemSettingsJournal> journalInstalled{journal};
    common::Preferences preferences;
    common::ScopedInstance<common::Preferences> preferencesInstalled{preferences};
    common::Request request;
    common::ScopedInstance<common::Request> requestInstalled{request};
    pannel::PanelOrigin panelOrigin;
    common::ScopedInstance<pannel::PanelOrigin> panelOriginInstalled{panelOrigin};
    common::AuthResponseHandler authResponses;
    common::ScopedInstance<common::AuthResponseHandler> authResponsesInstalled{authResponses};
    common::MacOS macOS;
    common::ScopedInstance<common::MacOS> macOSInstalled{macOS};
    System system;
    common::ScopedInstance<System> systemInstalled{system};
    plugins::Proxy systemProxy;
    common::ScopedInstance<plugins::ProxyPlatform> systemProxyInstalled{systemProxy};
    common::BinaryMessenger messenger;
    common::ScopedInstance<common::BinaryMessenger> messengerInstalled{messenger};
    common::Debouncer debouncer;
    common::ScopedInstance<common::Debouncer> debouncerInstalled{debouncer};
    common::Throttler throttler;
    common::ScopedInstance<common::Throttler> throttlerInstalled{throttler};
    l10n::LocalizationRuntime localization;
    common::ScopedInstance<l10n::LocalizationRuntime> localizationInstalled{localization};
    manager::DetectionState detection;
    common::ScopedInstance<manager::DetectionState> detectionInstalled{detection};
    ClipboardShareService share;
    common::ScopedInstance<pannel::ShareService> shareInstalled{share};
};

std::unique_ptr<ProcessServices> processServices;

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

    ~Runtime()
    {
        // A download still running (a profile being added, say) resumes its
        // awaiting work when its reply ends: end it now, while the
        // controller and the views that work belongs to still live.
        common::KestrixHttpOverrides::abortRequestsInFlight();
        if (firstFrameFallback) {
            firstFrameFallback->cancel();
        }
        if (statistics) {
            statistics->dispose();
        }
        statistics.reset();
        application.reset();
        ControllerFacade::setInstance(nullptr);
        controllerFacade.reset();
        providers::AppStateFacade::setInstance(nullptr);
        stateFacade.reset();
        // The root's disposal ends the update checks for the run.
        updater::stopAppUpdateChecks();
        RootView::setInstance(nullptr);
        root.reset();
        managers.reset();
        desktop.reset();
        coreContainer.reset();
        accountEffectsInstalled.reset();
        accountEffects.reset();
        AppController::setInstance(nullptr);
        controller.reset();
        messages.reset();
        common::FileCache::setInstance(nullptr);
        core::CoreController::setInstance(nullptr);
        core::CoreService::setInstance(nullptr);
        core::GlobalState::setInstance(nullptr);
        core::LinkManager::setInstance(nullptr);
        if (pelvane) {
            pelvane->removeListener(&startupTermination);
            plugins::PelvaneManager::setInstance(nullptr);
        }
    }
};

std::unique_ptr<Runtime> runtime;

QUrl rootViewUrl()
{
    return QUrl(u"qrc:/Qel/Main.qml"_s);
}

// The root view's files, loading on the engine's loader thread from just
// after the lock until loadRoot loads the root itself, which then waits
// for what is still under way instead of starting over.
QPointer<QQmlComponent> rootPreload;

void preloadRoot(QQmlApplicationEngine &engine)
{
    engine.addImportPath(u"qrc:/"_s);
    rootPreload = new QQmlComponent(&engine, rootViewUrl(), QQmlComponent::Asynchronous, &engine);
}

void dropRootPreload()
{
    delete rootPreload.data();
}

// Qt's font database (the system's font configuration read, every font
// listed) is filled on a worker while the root's files load: the style asks
// for its font while it loads, and the first texts need it.
void fillFontDatabase()
{
    QThreadPool::globalInstance()->start(
        [] { [[maybe_unused]] const QStringList families = QFontDatabase::families(); });
}

// The link among the program's arguments: the first one with a scheme and
// a host (the system hands a link over as an argument).
QString linkArgument(const QStringList &arguments)
{
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QUrl url(arguments.at(index), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) {
            return arguments.at(index);
        }
    }
    return {};
}

QString instanceSocketPath()
{
    const common::AppPath &paths = common::appPath();
    return core::LinkManager::socketPathFor(paths.privateTempDirPath(), paths.resolvedHomeDir());
}

// The lock, taken before anything stored is read. A second instance hands
// its link over and ends; gives the exit code then.
std::optional<int> takeSingleInstanceLock(const QString &link)
{
    const common::SingleInstanceLock::Result result = QCoro::waitFor(common::singleInstanceLock().tryAcquire());
    switch (result.outcome) {
    case common::SingleInstanceLock::Outcome::acquired:
        return std::nullopt;
    case common::SingleInstanceLock::Outcome::heldElsewhere:
        // The running instance brings its window forward, with the link or without.
        if (core::LinkManager::isTooLong(link)) {
            common::bootLog(u"a link longer than "_s + QString::number(core::LinkManager::maxLinkBytes)
                            + u" bytes was refused"_s);
            if (!core::LinkManager::forwardRefusal(instanceSocketPath())) {
                common::bootLog(u"the running instance could not be asked forward"_s);
            }
        } else if (!link.isEmpty()) {
            const bool forwarded = core::LinkManager::forward(instanceSocketPath(), link);
            common::bootLog(forwarded ? u"link forwarded to the running instance: "_s + core::redactLink(link)
                                      : u"the running instance did not take the link"_s);
        } else if (!core::LinkManager::forward(instanceSocketPath(), QString())) {
            common::bootLog(u"the running instance could not be asked forward"_s);
        }
        common::bootLog(u"another instance is running, exiting"_s);
        return common::SingleInstanceLock::secondInstanceExitCode;
    case common::SingleInstanceLock::Outcome::failed:
        break;
    }
    common::bootLog(u"FATAL: single-instance lock failed: "_s + result.error);
    return common::SingleInstanceLock::failureExitCode;
}

// The process-wide state before any view: the initial runtime state, the
// stored configuration and sign-in.
void initApp(Runtime &run)
{
    run.state = std::make_unique<core::GlobalState>();
    core::GlobalState::setInstance(run.state.get());
    run.state->setPanelBaseUrl(pannel::PanelOrigin::instance().baseUrl());
    run.state->setIsPre(false);
    run.state->setAppState(run.state->appState().copyWith({.version = systemMajorVersion}));

    // QCoro::waitFor never returns when the awaited task throws: the failure
    // comes back through the pointer.
    std::exception_ptr failure;
    auto init = [](core::GlobalState *state, StartupSteps *steps, std::exception_ptr *error) -> QCoro::Task<void> {
        try {
            auto task = initGlobalState(state, steps);
            co_await std::move(task);
        } catch (...) {
            *error = std::current_exception();
        }
    }(run.state.get(), &run.steps, &failure);
    QCoro::waitFor(init);
    if (failure) {
        std::rethrow_exception(failure);
    }
    run.steps.done(u"initApp"_s);
}

// initApp; preferences that cannot be used are repaired once (everything
// readable kept, the profiles too) and the start goes on with them. Raises
// what initApp raises when the repair fails or does not help.
void initAppRepairingPreferences(Runtime &run)
{
    try {
        initApp(run);
        return;
    } catch (const common::CorruptPreferencesException &error) {
        common::bootLog(u"unusable preferences: "_s + error.toString());
        const PreferencesRepair repair = QCoro::waitFor(repairCorruptPreferences());
        run.preferencesCopy = repair.copyPath;
        if (!repair.done) {
            throw;
        }
    }
    core::GlobalState::setInstance(nullptr);
    run.state.reset();
    initApp(run);
    run.preferencesRepaired = true;
}

// The link socket, served right after the lock: a second instance started
// while this one still restores settings or reads its configuration hands
// its link over, and the link waits for its listener.
void serveLinks(Runtime &run)
{
    run.links = std::make_unique<core::LinkManager>();
    core::LinkManager::setInstance(run.links.get());
    if (!run.links->listen(instanceSocketPath())) {
        common::bootLog(u"link socket unavailable: links of other instances are not heard"_s);
    }
    if (!run.startLink.isEmpty()) {
        run.links->handleLink(run.startLink);
    }
    run.steps.done(u"linkSocket"_s);
}

// What the view kit reads, for the life of the engine.
// The theme and texts are the root's; the error window of a failed start
// has none and gets its own.
struct ViewServices
{
    std::unique_ptr<theme::ThemeColors> ownTheme;
    l10n::LocalizationLookup ownLookup;
    widgets::Typography typography;
    widgets::KitServices kit;
    // The root's text scale follows the theme settings.
    providers::Subscription textScale;
};

std::unique_ptr<ViewServices> viewServices;

// The kit's fonts are added when a view first asks for their family.
void installViewServices(QQmlEngine &engine, theme::ThemeColors *theme, l10n::LocalizationLookup *lookup)
{
    viewServices = std::make_unique<ViewServices>();
    if (!theme) {
        viewServices->ownTheme = std::make_unique<theme::ThemeColors>();
    }
    viewServices->kit = widgets::KitServices{
        .theme = theme ? theme : viewServices->ownTheme.get(),
        .lookup = lookup ? lookup : &viewServices->ownLookup,
        .typography = &viewServices->typography,
        .backBlock = [] { AppController::instance().backBlock(); },
        .unBackBlock = [] { AppController::instance().unBackBlock(); },
    };
    widgets::KitServices::setInstance(&viewServices->kit);
    if (theme) {
        // The user's scale when it is on, else the platform's, within 0.8 .. 1.4.
        viewServices->textScale = providers::container().listen(
            providers::themeSettingProvider.select([](const models::ThemeProps &props) {
                return theme::effectiveTextScaleFactor(props.textScale().enable(), props.textScale().scale());
            }),
            [](const std::optional<double> &, double factor) { viewServices->typography.setTextScale(factor); },
            {.fireImmediately = true});
    }
    QObject::connect(&engine, &QObject::destroyed, [] {
        widgets::KitServices::setInstance(nullptr);
        viewServices.reset();
    });
}

// The fonts of the shell's texts (the rail's labels and icons) are loaded
// for this thread while the root's files may still be loading on the
// engine's thread, instead of when the first text is laid out.
void loadFirstScreenFonts()
{
    if (!viewServices) {
        return;
    }
    QFont icons(widgets::iconFontFamily());
    icons.setPixelSize(24);
    for (const QFont &font : {viewServices->typography.labelLarge(), icons}) {
        [[maybe_unused]] const qreal height = QFontMetricsF(font).height();
    }
}

// Binds the socket the core connects to; gives the failure's text, or none.
std::optional<QString> serveCoreSocket(Runtime &run)
{
    const common::AppPath &paths = common::appPath();
    run.coreService = std::make_unique<core::CoreService>(
        core::CoreServiceOptions{.corePath = paths.corePath(), .socketPath = paths.unixSocketPath()}, run.events);
    core::CoreService::setInstance(run.coreService.get());
    run.coreController = std::make_unique<core::CoreController>(*run.coreService, common::appPath());
    core::CoreController::setInstance(run.coreController.get());
    auto bound = [](core::CoreService *service) -> QCoro::Task<QString> {
        try {
            auto ready = service->serverReady();
            co_await std::move(ready);
        } catch (const std::exception &error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    }(run.coreService.get());
    const QString failure = QCoro::waitFor(bound);
    if (failure.isEmpty()) {
        return std::nullopt;
    }
    return failure;
}

// Runs the work once the first frame is shown.
QCoro::Task<void> afterFirstFrame(common::Completer<bool> shown, std::function<QCoro::Task<void>()> work)
{
    co_await shown.future();
    auto running = work();
    co_await std::move(running);
}

// The downloaded-file cache; its index opens when a cached file is first
// asked for.
void openFileCache(Runtime &run)
{
    const QString cacheRoot = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    run.fileCache = std::make_unique<common::FileCache>(QDir(cacheRoot).filePath(common::file_names::fileCacheDir),
                                                        common::FileCacheOptions{.openOnFirstUse = true});
    common::FileCache::setInstance(run.fileCache.get());
}

// The override goes in at once; its certificate set (the system's roots
// read and parsed) is built on a worker while the root loads.
void installHttpOverrides()
{
    common::KestrixHttpOverrides::setAuthHosts(pannel::builtInPanelAddresses());
    common::KestrixHttpOverrides::install(common::KestrixHttpOverrides::createInBackground(
        {common::http::isrgRootX1Asset, common::http::isrgRootX2Asset}));
}

// The steps after the lock; a failure becomes the error window.
std::optional<int> runSteps(Runtime &run)
{
    try {
        serveLinks(run);
        run.steps.done(u"system.version"_s, QString::number(systemMajorVersion));
        // Only the one instance may touch the system settings; before anything
        // else, what a run that did not end cleanly left behind goes back.
        QCoro::waitFor(plugins::restoreAfterUncleanExit());
        run.steps.done(u"restoreSystemSettings"_s);
        initAppRepairingPreferences(run);
        // The first screen's colours are made on a worker while the root's
        // files load.
        RootView::prefetchScheme(providers::container());
        // Under the lock no other run serves a core: a core socket nobody
        // listens on is what a killed run left behind.
        const common::AppPath &paths = common::appPath();
        for (const QString &stale :
             common::removeStaleSockets(paths.privateTempDirPath(),
                                        common::file_names::socketPrefix + u'*' + common::file_names::socketSuffix)) {
            common::bootLog(u"stale socket removed: "_s + stale);
        }
        if (const auto failure = serveCoreSocket(run)) {
            common::bootLog(u"FATAL: "_s + *failure);
            return coreSocketFailureExitCode;
        }
        run.steps.done(u"coreSocket"_s);
        QStringList profileIds;
        for (const models::Profile &profile : run.state->config().profiles()) {
            profileIds.append(profile.id());
        }
        common::detach(shakingStore(profileIds));
        installHttpOverrides();
        run.steps.done(u"httpOverrides"_s);
    } catch (const common::CorruptPreferencesException &error) {
        // Only when even the repair failed: nothing was changed then.
        common::bootLog(u"FATAL: "_s + error.toString());
        run.failure = BootFailure{error.toString(), false, run.preferencesCopy};
    } catch (const std::exception &error) {
        common::bootLog(u"FATAL: "_s + QString::fromUtf8(error.what()));
        run.failure = BootFailure{QString::fromUtf8(error.what()), false};
    }
    return std::nullopt;
}

// The host's quit requests (its quit event, SIGTERM, SIGINT, SIGHUP) arrive
// as "shouldTerminate" on the window extension's channel, heard from the
// start; once the root is made, the window manager answers them with the
// orderly exit.
void handleTerminationRequests(Runtime &run)
{
    run.pelvane = std::make_unique<plugins::PelvaneManager>();
    plugins::PelvaneManager::setInstance(run.pelvane.get());
    run.pelvane->addListener(&run.startupTermination);
}

std::optional<SubscriptionSnapshot> currentSubscription()
{
    const std::optional<pannel::UserSubscribe> &subscription =
        providers::container().read(pannel::userSubscribeProvider).subscription;
    return subscription ? std::optional<SubscriptionSnapshot>(subscriptionSnapshot(*subscription)) : std::nullopt;
}

AppControllerOptions controllerOptions()
{
    AppControllerOptions options;
    options.userSubscribe = &currentSubscription;
    options.panelBaseUrl = [] { return pannel::HttpService::baseUrl(); };
    options.builtInPanelAddresses = [] { return pannel::builtInPanelAddresses(); };
    options.showMessage = [](const QString &title, const QString &text) {
        if (RootView *root = RootView::installedInstance()) {
            common::detach(root->askMessage(MessageRequest{.title = title, .text = text}));
        }
    };
    options.askMessage = [](MessageRequest request) -> QCoro::Task<std::optional<bool>> {
        RootView *root = RootView::installedInstance();
        if (!root) {
            co_return std::nullopt;
        }
        auto ask = root->askMessage(std::move(request));
        co_return co_await std::move(ask);
    };
    options.showReloginPrompt = [](QString message) -> QCoro::Task<bool> {
        RootView *root = RootView::installedInstance();
        if (!root) {
            co_return false;
        }
        auto ask = root->showReloginPrompt(std::move(message));
        co_return co_await std::move(ask);
    };
    options.isWindowVisible = []() -> std::optional<bool> {
        common::Window *window = common::Window::installedInstance();
        return window ? window->isVisible() : std::nullopt;
    };
    options.showWindow = [] {
        if (common::Window *window = common::Window::installedInstance()) {
            window->show();
        }
    };
    options.hideWindow = [] {
        if (common::Window *window = common::Window::installedInstance()) {
            window->hide();
        }
    };
    options.updateTrayMenu = [](const models::TrayState &state) {
        if (manager::Tray *tray = manager::Tray::installedInstance()) {
            tray->update(state);
        }
    };
    options.updateAutoLaunchStatus = [](bool enabled) -> QCoro::Task<void> {
        if (common::AutoLaunch *autoLaunch = common::AutoLaunch::installedInstance()) {
            auto update = autoLaunch->updateStatus(enabled);
            co_await std::move(update);
        }
    };
    options.isForeground = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    options.reportProfileFetchFailure = &pannel::reportFirstConnectProfileFailure;
    options.writeUpdateHealthyMarker = []() -> QCoro::Task<void> {
        // A run that is told not to (a test of the installer's rollback)
        // never reports itself healthy.
        if (common::runIdentity().writesHealthMarker) {
            auto written = appController().updateFlow().writeUpdateHealthyMarker();
            co_await std::move(written);
        }
    };
    options.startUpdateChecks = [] { common::detach(appController().updateFlow().startUpdateChecks()); };
    options.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    options.updateDialogs = std::make_shared<UpdateDialogHost>();
    options.exitOptions.exit = [](int code) {
        // The process ends without destructors: the link socket goes here.
        if (core::LinkManager *links = core::LinkManager::installedInstance()) {
            QLocalServer::removeServer(links->socketPath());
        }
        common::ExitSequence::endProcess(code);
    };
    return options;
}

void showMainWindow()
{
    if (common::Window *window = common::Window::installedInstance()) {
        window->show();
    }
}

// What the status-bar menu does.
manager::TrayActions trayActions(AppController &controller)
{
    return manager::TrayActions{
        .showWindow = &showMainWindow,
        .updateStart = [&controller] { controller.updateStart(); },
        .updateSpeedStatistics = [&controller] { controller.updateSpeedStatistics(); },
        .changeMode = [&controller](Mode mode) { controller.changeMode(mode); },
        .updateTun = [&controller] { controller.updateTun(); },
        .updateSystemProxy = [&controller] { controller.updateSystemProxy(); },
        .updateAutoLaunch = [&controller] { controller.updateAutoLaunch(); },
        .copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text); },
        .exit = [&controller] { common::detach(controller.handleExit()); },
        .selectProxy =
            [&controller](const QString &groupName, const QString &proxyName) {
        controller.updateCurrentSelectedMap(groupName, proxyName);
        common::detach(controller.changeProxy(groupName, proxyName));
        },
        .selectedProxyName =
            [&controller](const QString &groupName) {
        return controller.getSelectedProxyName(groupName).value_or(QString());
        },
        };
}

// The connectivity callback of the root: the core's connections close
// unless a VPN carries the traffic, and the local address and the IP check
// follow the new network.
void networkChanged(AppController &controller, const QStringList &kinds)
{
    common::commonPrint().log(u"connectivity: "_s + kinds.join(u", "_s));
    if (!kinds.contains(manager::connection_kind::vpn)) {
        core::coreController().closeConnections();
    }
    common::detach(controller.updateLocalIp());
    controller.addCheckIpNumDebounce();
}

// The desktop's services and the managers around the controller, from
// outside in: window, tray, hotkeys, application state, connectivity.
void makeDesktop(Runtime &run)
{
    AppController &controller = *run.controller;
    run.desktop = std::make_unique<Desktop>();
    Desktop &desktop = *run.desktop;
    desktop.tray = std::make_unique<manager::Tray>(desktop.trayItem, trayActions(controller), [] {
        const common::FixedList<models::Traffic> traffics = providers::read(providers::trafficsProvider);
        return traffics.isEmpty() ? models::Traffic() : traffics.at(traffics.size() - 1);
    });
    desktop.trayInstalled.emplace(*desktop.tray);

    run.managers.window = std::make_unique<manager::WindowManager>(
        manager::WindowManagerHooks{
            // The root decides: hide or exit, or exit without a status bar.
            .handleBackOrExit =
                [] {
        if (RootView *root = RootView::installedInstance()) {
            root->requestClose();
        }
            },
            .handleExit = [&controller] { common::detach(controller.handleExit()); },
            .savePreferencesDebounce = [&controller] { controller.savePreferencesDebounce(); },
            .updateAutoLaunch =
                [](bool wanted) {
        if (common::AutoLaunch *autoLaunch = common::AutoLaunch::installedInstance()) {
            common::detach([](common::AutoLaunch *service, bool enabled) -> QCoro::Task<void> {
                try {
                    auto update = service->updateStatus(enabled);
                    co_await std::move(update);
                } catch (const std::exception &error) {
                    common::commonPrint().log(QString::fromUtf8(error.what()), LogLevel::warning);
                }
            }(autoLaunch, wanted));
        }
            },
    },
    &desktop.windowService, run.pelvane.get());
    // From now on the window manager answers the host's quit requests.
    run.pelvane->removeListener(&run.startupTermination);
    run.managers.tray =
        std::make_unique<manager::TrayManager>(desktop.tray.get(), [&controller] { controller.updateTray(); });
    run.managers.hotKey = std::make_unique<manager::HotKeyManager>(
        desktop.shortcuts, manager::HotKeyActionHooks{
                               .updateStart = [&controller] { controller.updateStart(); },
                               .updateVisible = [&controller] { controller.updateVisible(); },
                               .updateMode = [&controller] { controller.updateMode(); },
                               .updateSystemProxy = [&controller] { controller.updateSystemProxy(); },
                               .updateTun = [&controller] { controller.updateTun(); },
                           });
    run.managers.appState = std::make_unique<manager::AppStateManager>(manager::AppStateManagerHooks{
        .updateGroupsDebounce = [&controller] { controller.updateGroupsDebounce(); },
        .updateBrightness = [&controller] { controller.updateBrightness(); },
        .resumeRender =
            [] {
        if (common::Render *render = common::Render::installedInstance()) {
            render->resume();
        }
        },
    });
    // The system proxy follows the running state and the setting.
    run.managers.proxy = std::make_unique<manager::ProxyManager>();
    // A link from another instance brings the window forward.
    if (run.links) {
        run.links->setOnForwarded(&showMainWindow);
    }
}

// Connectivity changes are heard from the first frame on (loading the
// system's network information backend costs the first frame several
// milliseconds); what the network is then is where changes count from.
void watchConnectivity(Runtime &run)
{
    AppController &controller = *run.controller;
    run.managers.connectivity = std::make_unique<manager::ConnectivityManager>(
        run.desktop->connectivity, [&controller](const QStringList &kinds) { networkChanged(controller, kinds); });
}

// The root's services: the status messages, the controller with the core's
// container and the managers, the colours and texts, the root's seams and
// its logic.
// Makes the usage statistics once the root exists: their directory, the API
// on the account panel's origin, the network probe and the service, told
// the sign-in flag and started. Nothing of it reaches the user.
QCoro::Task<void> initializeStatistics()
{
    try {
        auto made = analytics::FileOperationsStore::create();
        std::shared_ptr<analytics::FileOperationsStore> store = co_await std::move(made);
        if (!runtime || !runtime->root || runtime->statistics) {
            co_return;
        }
        auto api = std::make_shared<analytics::HttpOperationsApi>([]() -> QCoro::Task<QUrl> {
            auto initialized = pannel::HttpService::initialize();
            co_await std::move(initialized);
            co_return QUrl(pannel::HttpService::baseUrl());
        });
        runtime->statistics = std::make_unique<analytics::OperationsService>(
            std::move(store), std::move(api), std::make_shared<analytics::OperationsNativeNetworkProbe>(),
            QStringLiteral(QEL_VERSION), QStringLiteral(QEL_BUILD_NUMBER).toLongLong());
        runtime->statistics->setLoggedIn(core::globalState().isLoggedIn());
        auto started = runtime->statistics->start();
        co_await std::move(started);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"usage statistics unavailable: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
}

void makeRoot(Runtime &run)
{
    run.messages = std::make_unique<manager::StatusManagerState>();
    run.messages->install(*run.state);
    run.controller = std::make_unique<AppController>(controllerOptions());
    AppController::setInstance(run.controller.get());
    run.accountEffects = std::make_unique<ControllerAccountEffects>(*run.controller);
    run.accountEffectsInstalled = std::make_unique<pannel::AccountEffectsInstalled>(*run.accountEffects, *run.state);
    run.coreContainer = std::make_unique<CoreContainer>(*run.controller, run.events, *run.coreController, *run.state);
    makeDesktop(run);
    // Made with the colours the root shows, which it then keeps.
    run.theme = std::make_unique<theme::ThemeColors>(RootView::schemeFor(providers::container()));
    run.lookup = std::make_unique<l10n::LocalizationLookup>();
    run.root = std::make_unique<RootView>(*run.theme, *run.lookup, *run.messages);
    RootView::setInstance(run.root.get());
    // The screens' state and actions.
    run.stateFacade = std::make_unique<providers::AppStateFacade>();
    providers::AppStateFacade::setInstance(run.stateFacade.get());
    run.controllerFacade = std::make_unique<ControllerFacade>();
    ControllerFacade::setInstance(run.controllerFacade.get());
    // The dedicated sync watcher refreshes the subscription profile through
    // the controller.
    pannel::dedicated::AppSubscriptionRefresher::setProfileLink(pannel::dedicated::SubscriptionProfileLink{
        .updateProfile = [](models::Profile profile) { return appController().updateProfile(std::move(profile)); },
        .addSubscriptionProfile =
            [](QString url) {
        return appController().addProfileFormURL(std::move(url),
                                                 {.navigate = false, .replace = ReplaceScope::subscriptionOnly});
        },
    });
    run.application = std::make_unique<ApplicationState>(
        *run.controller,
        ApplicationStateHooks{
            .startSupportUnread = [] { providers::notifier(pannel::support::supportUnreadProvider)->start(); },
            .stopSupportUnread = [] { providers::notifier(pannel::support::supportUnreadProvider)->stop(); },
            .startDedicatedSync = [] { providers::notifier(pannel::dedicated::dedicatedSyncProvider)->start(); },
            .stopDedicatedSync = [] { providers::notifier(pannel::dedicated::dedicatedSyncProvider)->stop(); },
            .resumeDedicatedWatch = []() -> QCoro::Task<void> {
                const auto machines = providers::notifier(pannel::dedicated::dedicatedProvider);
                auto refresh = machines->refreshMachines();
                co_await std::move(refresh);
                if (const auto list = machines->state().machines.value()) {
                    providers::notifier(pannel::dedicated::dedicatedSyncProvider)->watchProvisioning(*list);
                }
            },
            .statisticsLoggedIn =
                [&run](bool signedIn) {
        if (run.statistics) {
            run.statistics->setLoggedIn(signedIn);
        }
            },
            // Its first request waits for the HTTP override's certificates.
            .initializeAccountClient =
                [&run] { return afterFirstFrame(run.firstFrame, [] { return pannel::HttpService::initialize(); }); },
            .loadSubscription = [] { return providers::notifier(pannel::userSubscribeProvider)->loadSubscription(); },
            .currentSubscription = &currentSubscription,
            .listenSubscription =
                [](std::function<void(std::optional<SubscriptionSnapshot>)> callback) {
        return providers::container().listen(
            pannel::userSubscribeProvider,
            [callback](const std::optional<pannel::UserSubscribeState> &, const pannel::UserSubscribeState &next) {
            callback(next.subscription ? std::optional<SubscriptionSnapshot>(subscriptionSnapshot(*next.subscription))
                                       : std::nullopt);
            });
            },
        .showSubscriptionReminder =
            [](SubscriptionReminderTexts texts) {
        return RootView::installedInstance()->showSubscriptionReminder(texts);
        },
        .showLoginReminder = [] { return RootView::installedInstance()->showLoginReminder(); },
        .syncFirstConnect = [] { return providers::notifier(pannel::firstConnectStateProvider)->notifier().retry(); },
        .isFirstConnectSyncing =
            [] {
        return providers::container().read(pannel::firstConnectStateProvider).stage
               == providers::FirstConnectStage::syncing;
        },
        });
    // Without a status bar nothing brings a hidden window back: closing the
    // window ends the application instead of hiding it.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        common::commonPrint().log(u"no status bar: closing the window exits"_s);
        run.root->setCloseAction([] { common::detach(appController().handleExit()); });
    }
    run.root->setOnPointerMoved([&run] {
        if (run.managers.appState) {
            run.managers.appState->handlePointerMove();
        }
    });
    // Nothing of the first screen needs the connectivity watch, the file
    // cache's index, the sweep of old pasted pictures or the statistics:
    // they start after its frame.
    run.root->setOnFirstFrame([&run] {
        watchConnectivity(run);
        openFileCache(run);
        pannel::support::removePastedLeftovers();
        common::detach(run.application->startAfterFirstFrame());
        run.firstFrame.complete(true);
        if (run.preferencesRepaired && !run.preferencesCopy.isEmpty()) {
            const l10n::AppLocalizations &texts = l10n::appLocalizations();
            common::detach(run.root->askMessage(MessageRequest{
                .title = texts.preferencesRepairedTitle(), .text = texts.preferencesRepaired(run.preferencesCopy)}));
        }
        common::detach(initializeStatistics());
    });
    // Back in the foreground the statistics treat it as a network change.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, run.root.get(),
                     [&run](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && run.statistics) {
            run.statistics->resume();
        }
    });
}

// The first frame of the window starts the controller; a window that starts
// hidden draws none, so it counts at once, and a window that cannot draw
// (no display to draw on) counts after a while, so the core still starts.
constexpr common::Duration firstFrameFallback = std::chrono::seconds(5);

void watchFirstFrame(Runtime &run, QQmlApplicationEngine &engine)
{
    for (QObject *object : engine.rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(object)) {
            run.window = window;
            break;
        }
    }
    RootView *root = run.root.get();
    if (run.desktop) {
        run.desktop->windowService.setWindow(run.window);
    }
    if (!run.window || !run.window->isVisible()) {
        QTimer::singleShot(0, root, [root] { root->firstFrameShown(); });
        return;
    }
    QObject::connect(run.window, &QQuickWindow::frameSwapped, root, &RootView::firstFrameShown,
                     Qt::SingleShotConnection);
    run.firstFrameFallback = common::scheduler().singleShot(firstFrameFallback, [root] { root->firstFrameShown(); });
}

} // namespace

std::optional<int> startUp(const QStringList &arguments, QQmlApplicationEngine &engine)
{
    common::bootLog(u"=== boot pid="_s + QString::number(QCoreApplication::applicationPid()) + u" ==="_s);
    runtime = std::make_unique<Runtime>();
    runtime->startLink = linkArgument(arguments);
    if (const auto exitCode = takeSingleInstanceLock(runtime->startLink)) {
        runtime.reset();
        return exitCode;
    }
    runtime->steps.done(u"singleInstance"_s);
    fillFontDatabase();
    preloadRoot(engine);
    handleTerminationRequests(*runtime);
    const std::optional<int> stepsExitCode = runSteps(*runtime);
    runtime->startupTermination.starting = false;
    if (runtime->startupTermination.requested) {
        common::bootLog(u"exiting: termination requested during start-up"_s);
        runtime.reset();
        return 0;
    }
    if (const auto exitCode = stepsExitCode) {
        runtime.reset();
        return exitCode;
    }
    return std::nullopt;
}

ProcessServicesScope::ProcessServicesScope()
{
    processServices = std::make_unique<ProcessServices>();
}

ProcessServicesScope::~ProcessServicesScope()
{
    runtime.reset();
    processServices.reset();
}

bool loadRoot(QQmlApplicationEngine &engine)
{
    engine.addImportPath(u"qrc:/"_s);
    if (runtime && runtime->failure) {
        // The error window is all there is: closing it ends the process and
        // lets the lock go, so the next start can run.
        QGuiApplication::setQuitOnLastWindowClosed(true);
        // In the system's language: the stored one may be what failed.
        l10n::AppLocalizations::load(l10n::LocaleTag::fromQLocale(QLocale::system()));
        installViewServices(engine, nullptr, nullptr);
        engine.setInitialProperties({{u"errorText"_s, runtime->failure->error},
                                     {u"resetDone"_s, runtime->failure->resetDone},
                                     {u"copyPath"_s, runtime->failure->copyPath},
                                     {u"logPath"_s, common::appPath().bootLogPath()}});
        dropRootPreload();
        engine.load(QUrl(u"qrc:/Qel/BootFailureWindow.qml"_s));
        return !engine.rootObjects().isEmpty();
    }
    if (!runtime) {
        dropRootPreload();
        return false;
    }
    makeRoot(*runtime);
    installViewServices(engine, runtime->theme.get(), runtime->lookup.get());
    // A silent launch never shows the window; otherwise it shows at once so
    // that it draws its first frame.
    // A saved size is used; an empty one gives 680 x 580. The saved position
    // is not: the system places the window.
    const models::WindowProps &saved = runtime->state->config().windowProps();
    const QSize size = common::initialWindowSize(qint64(saved.width()), qint64(saved.height()));
    // The frame has no maximize button.
    const Qt::WindowFlags frame = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    engine.setInitialProperties({{u"visible"_s, !runtime->state->config().appSetting().silentLaunch()},
                                 {u"width"_s, size.width()},
                                 {u"height"_s, size.height()},
                                 {u"flags"_s, QVariant::fromValue(frame)}});
    // The root fills the window: its size is known before it is made. A view
    // of no size yet counts as narrow, and the first screen would be built
    // in the narrow layout only to be replaced by the wide one.
    runtime->controller->updateViewSize(QSizeF(size));
    // The first frame shows the shell; the home page's content follows it.
    runtime->root->setStartingUp();
    loadFirstScreenFonts();
    engine.load(rootViewUrl());
    dropRootPreload();
    if (engine.rootObjects().isEmpty()) {
        common::bootLog(u"FATAL: the root view could not be loaded"_s);
        return false;
    }
    watchFirstFrame(*runtime, engine);
    runtime->steps.done(u"runApp"_s);
    return true;
}

void shutDown()
{
    runtime.reset();
}

} // namespace app
