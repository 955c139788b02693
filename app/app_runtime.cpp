// The run's services: installed in dependency order (initApp, the sockets,
// the controller and what the root drives) and removed in reverse.
#include "app_runtime.h"

using namespace Qt::StringLiterals;

namespace app::startup {

std::unique_ptr<ProcessServices> processServices;
std::unique_ptr<Runtime> runtime;

QString instanceSocketPath()
{
    const common::AppPath &paths = common::appPath();
    return core::LinkManager::socketPathFor(paths.privateTempDirPath(), paths.resolvedHomeDir());
}

Runtime::~Runtime()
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

} // namespace app::startup
