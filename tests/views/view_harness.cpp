#include "view_harness.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <yaml-cpp/yaml.h>

#include "command_standins.h"
#include "common/app_path.h"
#include "common/auth_response_handler.h"
#include "common/constants.h"
#include "common/credential_store.h"
#include "common/debouncer.h"
#include "common/file_cache.h"
#include "common/future_ext.h"
#include "common/kestrix_http_overrides.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "common/request.h"
#include "common/system_settings_journal.h"
#include "common/theme/color_scheme.h"
#include "common/theme/theme_colors.h"
#include "controller.h"
#include "controller/controller_account_effects.h"
#include "controller_facade.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "core/global_state.h"
#include "core_container.h"
#include "desktop_services.h"
#include "fake_http_server.h"
#include "fake_panel.h"
#include "fake_support_desk.h"
#include "l10n/l10n.h"
#include "l10n/localization_lookup.h"
#include "l10n/localization_runtime.h"
#include "manager/detection_state.h"
#include "manager/status_manager_state.h"
#include "models/config.h"
#include "network_quiet.h"
#include "package_fixture.h"
#include "page_context.h"
#include "page_routes.h"
#include "pannel/choice_model.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/first_connect_state.h"
#include "pannel/http_service.h"
#include "pannel/share_service.h"
#include "pannel/support/support_chat_notifier.h"
#include "pannel/support/support_file_actions.h"
#include "pannel/support/support_foreground.h"
#include "pannel/support/support_unread_notifier.h"
#include "pannel/user_state.h"
#include "plugins/proxy_browser_service.h"
#include "plugins/system_proxy.h"
#include "providers/app_state_facade.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "qml_types.h"
#include "root_view.h"
#include "service_stack.h"
#include "standin_harness.h"
#include "system.h"
#include "updater/download_manager.h"
#include "updater/update_coordinator.h"
#include "updater/update_dialogs.h"
#include "updater/update_progress_dialog.h"
#include "updater/updater_constants.h"
#include "views/dashboard/start_button_model.h"
#include "views/update/update_dialog_host.h"
#include "virtual_scheduler.h"
#include "widgets/kit_services.h"
#include "widgets/typography.h"

using namespace Qt::StringLiterals;

namespace views_testing {

namespace {

// The seed colour of the screens' scheme.
constexpr theme::Argb harnessSeed = 0xFF6750A4;

// How long, in virtual time, the core link and the network stay at rest
// before waitForRest takes them for settled.
constexpr qint64 restSpanMs = 3000;

// A profile of two proxies on loopback and one selector group, with a DNS
// section of its own. The group is hidden: the screens show the groups the
// tests give (setGroups, setProxyGroups), not the core's.
const QByteArray profileYaml = R"(proxies:
  - name: "a"
    type: "socks5"
    server: "127.0.0.1"
    port: 1
  - name: "b"
    type: "socks5"
    server: "127.0.0.1"
    port: 2
proxy-groups:
  - name: "Proxy"
    type: "select"
    hidden: true
    proxies:
      - "a"
      - "b"
rules:
  - "MATCH,Proxy"
dns:
  enable: true
  listen: "127.0.0.1:5300"
  nameserver:
    - "10.0.0.53"
)";

const QString profileId = u"p1"_s;

// A Chrome that is always there and always opens.
class InstalledBrowser final : public plugins::ProxyBrowserService
{
public:
    // A QCoro task runs as soon as it is called, so these bodies, which await nothing, are
    // finished when the call returns.
    QCoro::Task<std::optional<plugins::ProxyBrowser>> discover() override { co_return plugins::ProxyBrowser::chrome(); }
    QCoro::Task<ProxyBrowserLaunchResult> launch(plugins::ProxyBrowser, int) override
    {
        co_return ProxyBrowserLaunchResult::launched;
    }
    QCoro::Task<bool> quit(plugins::ProxyBrowser) override { co_return true; }
};

// What the scripted update API answers: a body as the cache holds it, or a
// failed check (status 500).
struct UpdateScript
{
    // The first script is an answer without a release. The round trip through text turns the JSON
    // that toCacheJson gives into the nlohmann::json that UpdateFetchResult carries.
    nlohmann::json body =
        nlohmann::json::parse(updater::UpdateCheckResponse{std::nullopt, QString()}.toCacheJson().dump());
    bool fails = false;
};

// The pointer is taken by value, so the coroutine keeps the script alive. It reads the script when
// a check fetches, so a test may change the answer after the checks were made.
QCoro::Task<updater::UpdateFetchResult> answerFrom(std::shared_ptr<UpdateScript> script)
{
    if (script->fails) {
        co_return updater::UpdateFetchResult{500, nlohmann::json(), QString()};
    }
    co_return updater::UpdateFetchResult{200, script->body, QString()};
}

// Update checks on the scripted update API for the running build 100.
updater::AppUpdateChecks::Making scriptedChecks(std::shared_ptr<UpdateScript> script)
{
    // The fetch lambda shares the script with Parts instead of copying its content; that is how
    // offerUpdate and failUpdateChecks reach checks that already exist. With the running build
    // fixed at 100, the default offer of 101 counts as newer.
    return updater::AppUpdateChecks::Making{
        .target =
            [] {
        return std::optional<updater::UpdateTarget>(updater::UpdateTarget{u"linux"_s, u"x64"_s});
        },
        .fetch = [script](updater::UpdateFetchArgs) { return answerFrom(script); },
        .build = [] { return qint64(100); },
        };
}

// Turns a YAML tree into nested QVariants by recursion. Scalars stay text whatever they look like:
// "port: 1" becomes the string "1" and "enable: true" the string "true", so a test has to compare
// with strings. A null node ends as an invalid QVariant. The map is sorted by key, so the order of
// keys in the file is lost, while sequences keep theirs.
QVariant variantOf(const YAML::Node &node)
{
    if (node.IsMap()) {
        QVariantMap map;
        for (const auto &entry : node) {
            // A key that cannot be read as text, such as a sequence, makes as() throw; coreConfig
            // catches that together with syntax errors.
            map.insert(QString::fromStdString(entry.first.as<std::string>()), variantOf(entry.second));
        }
        return map;
    }
    if (node.IsSequence()) {
        QVariantList list;
        for (const auto &entry : node) {
            list.append(variantOf(entry));
        }
        return list;
    }
    if (node.IsScalar()) {
        return QString::fromStdString(node.Scalar());
    }
    return {};
}

} // namespace

// The share service of the pages, as the clipboard one on this desktop
// would take it, recorded.
class RecordingShare final : public pannel::ShareService
{
public:
    void copyText(const QString &text) override { _record(u"copy: "_s + text); }
    void shareFile(const QString &path, const QString &text) override { _record(u"file: "_s + path + u" | "_s + text); }
    // The parts of a record are joined with " | ": the text "a" with the subject "b" is recorded
    // as "text: a | b". An empty subject still leaves the separator at the end.
    void shareText(const QString &text, const QString &subject) override
    {
        _record(u"text: "_s + text + u" | "_s + subject);
    }
    [[nodiscard]] bool sharesThroughClipboard() const override { return true; }

    QStringList records;
    std::function<void()> onRecord;

private:
    void _record(const QString &entry)
    {
        // The record is added before the callback runs, so a handler of sharesChanged already
        // finds it in the list. The callback is empty until the ViewHarness constructor sets it.
        records.append(entry);
        if (onRecord) {
            onRecord();
        }
    }
};

// Members are built from top to bottom and destroyed in reverse, and several initialisers read
// members above them: origin reads panel, stack reads harness, updateChecks reads updateScript. A
// member therefore must not move above one it uses. An installed instance stands below the object
// it installs, so the installation ends while that object still lives. The empty optionals and
// pointers are filled by the ViewHarness constructor, once what they need has been made.
struct ViewHarness::Parts
{
    // Stands first, so virtual time is in force before any other part is built and remains until
    // the last of them is gone.
    testing_support::ScopedVirtualTime time;
    testing_support::FakePanel panel;
    testing_support::FakeSupportDesk desk{panel};
    // Every panel request goes to the fake panel: the endpoint list is not
    // served, so discovery falls back to it.
    pannel::PanelOrigin origin{{.primaryOrigin = panel.origin(),
                                .fallbackOrigin = panel.origin(),
                                .endpointListUrl = panel.origin() + u"/endpoints.json"_s}};
    common::ScopedInstance<pannel::PanelOrigin> originInstance{origin};
    // Scripted replacements for these three commands; the constructor sets what stat prints.
    testing_support::CommandStandins commands{{u"stat"_s, u"osascript"_s, u"networksetup"_s}};
    standin::StandinHarness harness;
    template<typename Service>
    using Installed = std::optional<common::ScopedInstance<Service>>;
    // The start button's retry action is the harness's for its lifetime.
    std::optional<app::StartButtonModel::ScopedRetryAction> retryAction;
    // The process-wide services on the stand-in's home, the link to the
    // stand-in core among them once the harness has made it.
    testing_support::ServiceStack stack{
        {.homeDir = harness.homeDir(), .corePath = [] { return standin::StandinHarness::corePath(); }}};
    // References into the stack, not copies, so they have to stay below it.
    core::GlobalState &state = stack.state();
    common::Preferences &preferences = stack.preferences();
    RecordingShare share;
    common::ScopedInstance<pannel::ShareService> shareInstance{share};
    // The downloaded-file cache (support pictures) in the harness's home.
    common::FileCache fileCache{harness.homeDir() + u"/file_cache"_s};
    common::ScopedInstance<common::FileCache> fileCacheInstance{fileCache};
    // Update checks against a scripted update API (no newer release at
    // first); the packages come from the loopback server.
    std::shared_ptr<UpdateScript> updateScript = std::make_shared<UpdateScript>();
    // Optional, so setUpdateChecksStopped can destroy the checks and make new ones on the same
    // script.
    std::optional<updater::AppUpdateChecks> updateChecks{scriptedChecks(updateScript)};
    Installed<updater::AppUpdateChecks> updateChecksInstance{std::in_place, *updateChecks};
    std::shared_ptr<app::UpdateDialogHost> updateDialogs = std::make_shared<app::UpdateDialogHost>();
    // The running executable the update flow sees; empty for the test's own.
    QString executable;
    // The progress dialog a test opened by itself, and its handle.
    std::unique_ptr<updater::UpdateProgressModel> progress;
    // Shared with the coroutine in showProgress that awaits the close, so resetting this pointer
    // does not destroy a handle that is still awaited.
    std::shared_ptr<pannel::DialogHandle> progressHandle;
    // Counts the offers so far and gives each its own package path and tag.
    int packages = 0;
    // Stays null until offerUpdate or serveText needs it, which is why servedRequests checks for
    // it.
    std::unique_ptr<testing_support::FakeHttpServer> server;
    manager::StatusManagerState messages;
    std::unique_ptr<app::AppController> controller;
    Installed<app::AppController> controllerInstance;
    std::unique_ptr<app::ControllerAccountEffects> accountEffects;
    std::optional<pannel::AccountEffectsInstalled> accountEffectsInstalled;
    std::unique_ptr<app::CoreContainer> coreContainer;
    theme::ThemeColors colors;
    l10n::LocalizationRuntime runtime;
    common::ScopedInstance<l10n::LocalizationRuntime> runtimeInstance{runtime};
    l10n::LocalizationLookup lookup{runtime};
    widgets::Typography typography;
    widgets::KitServices kit;
    common::ScopedInstance<widgets::KitServices> kitInstance{kit};
    InstalledBrowser browser;
    common::ScopedInstance<plugins::ProxyBrowserService> browserInstance{browser};
    manager::DetectionState detection;
    common::ScopedInstance<manager::DetectionState> detectionInstance{detection};
    // The stored language reaches the texts, as the application root does.
    providers::Subscription localeListener;
    std::unique_ptr<providers::AppStateFacade> stateFacade;
    Installed<providers::AppStateFacade> stateFacadeInstance;
    app::ControllerFacade controllerFacade;
    common::ScopedInstance<app::ControllerFacade> controllerFacadeInstance{controllerFacade};
    // The root for its one-dialog queue, with colours and texts of its own
    // (the kit's stay as the harness set them).
    theme::ThemeColors rootColors;
    // Reads from the same runtime as lookup but loads on its own, so what the root does to its
    // texts does not go through the kit's lookup.
    l10n::LocalizationLookup rootLookup{runtime};
    std::unique_ptr<app::RootView> root;
    Installed<app::RootView> rootInstance;
    // The application's routes and the tests' own pages.
    std::unique_ptr<app::PageRouteTable> routes;
    // Holds a value once addPageRoute has put a test's page into the table; until then no table is
    // installed from here.
    Installed<app::PageRouteTable> routesInstance;
    // The support chat: always in the foreground, its file panels and the
    // desktop's opener recording.
    std::optional<pannel::support::ScopedSupportForeground> supportForeground;
    std::optional<app::ScopedFilePanels> filePanels;
    std::optional<pannel::support::ScopedUrlOpener> urlOpener;
};

namespace {

// The context comes from QML as a plain object, and qobject_cast turns one of another type into
// null. The callers below test the navigator, the dialogs or the messages they take from the
// result before using them.
pannel::PageSeams seamsOf(QObject *context)
{
    return app::seamsOf(qobject_cast<app::PageContext *>(context));
}

QStringList namesOf(const QList<app::PageRoute> &routes)
{
    QStringList names;
    for (const app::PageRoute &route : routes) {
        names.append(route.name);
    }
    return names;
}

} // namespace

// Builds the parts in the order of their needs: the state and the profile, then the core, the
// controller and what hangs on it, then the view services and the root, and at the end the support
// hooks and the clock. The callbacks capture the harness itself and go through _parts when they
// are called, so they see the present state of a part and not the one at the time of wiring.
ViewHarness::ViewHarness(bool dark, QObject *parent) : QObject(parent), _parts(std::make_unique<Parts>())
{
    Parts &parts = *_parts;
    // The hosts are process-wide, so those an earlier harness in the same program left are dropped
    // before this one's panel address is set.
    common::KestrixHttpOverrides::resetHosts();
    parts.state.setPanelBaseUrl(parts.panel.origin());
    parts.share.onRecord = [this] { Q_EMIT sharesChanged(); };
    parts.state.setAppState(parts.state.appState().copyWith({.version = 14}));
    // The same build that scriptedChecks reports; the two must stay equal for the update tests to
    // compare against one running version.
    parts.state.setBuildNumber(100);
    parts.state.setPackageInfo({u"Qel"_s, u"1.0.0"_s, u"100"_s});
    // The core counts as authorised, so switching TUN on asks for nothing.
    parts.commands.script(u"stat"_s, "root:admin -rwsr-x---\n");
    parts.messages.install(parts.state);
    connect(&parts.messages, &manager::StatusManagerState::currentChanged, this, [this] {
        const QString text = _parts->messages.currentText();
        // An empty text means that no message is on show, so a message that goes away adds no
        // notice.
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
    // Closing flushes the profile to disk before the configuration that names it is set.
    file.close();
    const models::Profile profile(profileId, std::chrono::microseconds(0),
                                  models::ProfileFields{.label = u"Profile"_s});
    // Back at the top hides the window rather than ending the test.
    const models::Config &config = parts.state.config();
    // The first copyWith sets the profile list and the current one, the second swaps in the
    // settings with minimizeOnExit. Both start from the old configuration, and setConfig gets the
    // finished result, so no half-changed state is seen in between.
    parts.state.setConfig(
        config.copyWith({.profiles = models::ImmutableList<models::Profile>({profile}), .currentProfileId = profileId})
            .copyWith({.appSetting = config.appSetting().copyWith({.minimizeOnExit = true})}));

    core::CoreServiceOptions serviceOptions;
    serviceOptions.corePath = standin::StandinHarness::corePath();
    serviceOptions.socketPath = parts.harness.socketPath();
    serviceOptions.environment = parts.harness.environment();
    // Comes before the controller and the container, because the container takes the core
    // controller by reference.
    core::CoreController &coreController = parts.stack.makeCore(std::move(serviceOptions));
    app::AppControllerOptions options;
    // The controller's messages go into the same list as the status messages, with the title in
    // front: "Title: text".
    options.showMessage = [this](const QString &title, const QString &text) {
        _notices.append(title + u": "_s + text);
        Q_EMIT noticesChanged();
    };
    options.localIpAddress = [] { return u"192.168.1.20"_s; };
    options.hideWindow = [this] {
        ++_hides;
        Q_EMIT hidesChanged();
    };
    // Does nothing on purpose: ending the process here would end the test program with it.
    options.exitOptions.exit = [](int) {};
    options.updateDialogs = parts.updateDialogs;
    options.openUrl = [this](const QUrl &url) {
        _openedUrls.append(url.toString());
        Q_EMIT openedUrlsChanged();
    };
    // Evaluated at each call, so setInstallation works on the controller that already exists. An
    // empty path stands for the test program's own.
    options.executablePath = [this] {
        return _parts->executable.isEmpty() ? QCoreApplication::applicationFilePath() : _parts->executable;
    };
    // Counts the wish to leave and finishes at once, so the update flow goes on behind it while
    // the process stays.
    options.exitForUpdate = [this]() -> QCoro::Task<void> {
        ++_exitsForUpdate;
        Q_EMIT exitsForUpdateChanged();
        co_return;
    };
    // The root does not exist yet when this is set. It is looked up at the call, so no prompt may
    // be asked for before the constructor has made the root.
    options.showReloginPrompt = [this](QString message) { return _parts->root->showReloginPrompt(std::move(message)); };
    // The account's subscription, as the application hands it to the controller.
    options.userSubscribe = []() -> std::optional<app::SubscriptionSnapshot> {
        const std::optional<pannel::UserSubscribe> &subscription =
            providers::container().read(pannel::userSubscribeProvider).subscription;
        // No subscription gives no snapshot at all, which is not the same as a snapshot full of
        // zeros.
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
    parts.controller = std::make_unique<app::AppController>(std::move(options));
    // From here on app::appController() finds this controller, which the kit's back-block
    // callbacks and methods such as selectProxy rely on.
    parts.controllerInstance.emplace(*parts.controller);
    parts.accountEffects = std::make_unique<app::ControllerAccountEffects>(*parts.controller);
    parts.accountEffectsInstalled.emplace(*parts.accountEffects, parts.state);
    parts.coreContainer =
        std::make_unique<app::CoreContainer>(*parts.controller, parts.stack.events(), coreController, parts.state);

    // A retry stays pending until the test calls finishRetry. The completer is copied into
    // _finishRetry and the copies share one result, so completing the stored copy resumes the
    // coroutine that waits here. Only the latest retry is kept, so a test should finish one before
    // it starts the next.
    parts.retryAction.emplace([this]() -> QCoro::Task<void> {
        ++_retries;
        Q_EMIT retriesChanged();
        common::Completer<bool> done;
        _finishRetry = [done]() mutable { done.complete(true); };
        co_await done.future();
    });

    // The view kit's colours, texts and type scale; the facades.
    l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"en"_s));
    parts.lookup.load(u"en"_s);
    // The same seed as in setDark, so only the brightness tells the two schemes apart.
    parts.colors.setScheme(
        theme::colorSchemeFromSeed(harnessSeed, dark ? theme::Brightness::dark : theme::Brightness::light));
    // The kit gets plain pointers to the colours, texts and type scale in Parts; those objects
    // stay in place for the life of the harness, and later changes to them reach the kit without a
    // new assignment.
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
        // The listener hears any change of the application settings, and loading the texts is
        // needed only when the locale differs. A first call without a previous value loads
        // nothing, since English was loaded above. A locale that was cleared falls back to
        // English.
        if (previous && previous->locale() != next.locale()) {
            _parts->lookup.load(next.locale().value_or(u"en"_s));
        }
        });
    parts.stateFacade = std::make_unique<providers::AppStateFacade>(parts.stack.container());
    parts.stateFacadeInstance.emplace(*parts.stateFacade);
    // Takes the status messages by reference and uses its own colours and lookup, so setDark,
    // which changes the kit's colours, leaves the root's alone.
    parts.root = std::make_unique<app::RootView>(parts.rootColors, parts.rootLookup, parts.messages);
    parts.rootInstance.emplace(*parts.root);
    // The texts of the update flow's messages, as the root shows them.
    connect(parts.root.get(), &app::RootView::dialogChanged, this, [this] {
        const app::RootView &root = *_parts->root;
        // dialogChanged also fires for dialogs that are not the update flow's, and for those
        // nothing is recorded. The text is read while the dialog is open.
        if (root.dialogForUpdate()) {
            _updateMessages.append(root.dialogText());
            Q_EMIT updateMessagesChanged();
        }
    });
    updater::DownloadManager::forDir(parts.harness.homeDir() + u"/"_s + updater::updatesDirName)
        .setPublicKey(updater_testing::SigningKey::instance().publicBase64());

    // A logout that comes from a panel answer takes the same way as a test's own, so the global
    // state and the login provider change together.
    parts.stack.authResponses().setLogout([this] { signInSupport(false); });
    // The support chat: always in the foreground, its file panels and the
    // desktop's opener recording.
    parts.supportForeground.emplace([]() -> QCoro::Task<bool> { co_return true; });
    parts.filePanels.emplace(app::FilePanels{
        .openFiles = [this](QString) -> QCoro::Task<QStringList> {
            ++_openPanels;
            Q_EMIT filePanelsChanged();
            // The picked files are handed out once. A panel opened after that returns an empty
            // list, as if the user had cancelled, until setPickedFiles is called again.
            co_return std::exchange(_pickedFiles, {});
        },
        .saveFile = [this](QString suggestedPath) -> QCoro::Task<std::optional<QString>> {
            // Only the file name is kept, so a test can compare it without knowing the suggested
            // directory.
            _saveNames.append(QFileInfo(suggestedPath).fileName());
            Q_EMIT filePanelsChanged();
            // Also used up by one panel; an empty target stands for a cancelled panel and is
            // returned as no path.
            QString target = std::exchange(_saveTarget, {});
            co_return target.isEmpty() ? std::nullopt : std::optional<QString>(std::move(target));
        },
    });
    parts.urlOpener.emplace([this](const QUrl &url) {
        _openedUrls.append(url.toString());
        Q_EMIT openedUrlsChanged();
        return true;
    });

    // Each tick moves virtual time up to twice the elapsed real time, instead of adding a fixed
    // step, so late ticks are made up. After 40 ms of real time the target is 80; if 60 were
    // already moved, the clock advances by 20.
    _real.start();
    _followRealTime.setInterval(5);
    connect(&_followRealTime, &QTimer::timeout, this, [this] {
        const qint64 target = _real.elapsed() * 2;
        if (target > _moved) {
            _parts->time->advance(common::Duration(target - _moved));
            _moved = target;
        }
    });
    _followRealTime.start();
}

// Takes the parts down by hand, because the core's shutdown has to run in the middle: after the
// views and the container are gone, but while the controller, the event loop and the virtual clock
// still work. Whatever is not reset here follows in reverse member order when Parts is destroyed.
ViewHarness::~ViewHarness()
{
    Parts &parts = *_parts;
    // As at the end of a run: what awaits a reply resumes while its owners live.
    common::KestrixHttpOverrides::abortRequestsInFlight();
    // The dialog's handle goes first, then its model, and both before the root whose layer shows
    // the dialog.
    parts.progressHandle.reset();
    parts.progress.reset();
    // An installed instance is withdrawn before its object is destroyed, here and for the others
    // below, so a lookup in between cannot find a dead object.
    parts.rootInstance.reset();
    parts.root.reset();
    parts.stateFacadeInstance.reset();
    parts.stateFacade.reset();
    parts.coreContainer.reset();
    // Virtual time still follows real time while the core shuts down.
    QCoro::waitFor(parts.stack.coreService()->shutdown());
    // With the clock stopped any earlier, a step of the shutdown that waits on a virtual timer
    // would not come to its end.
    _followRealTime.stop();
    parts.accountEffectsInstalled.reset();
    parts.accountEffects.reset();
    parts.controllerInstance.reset();
    parts.controller.reset();
    // The checks are only stopped here; the object and its installed instance go with Parts.
    if (parts.updateChecks) {
        parts.updateChecks->stop();
    }
}

// Changes the colours the kit reads, in place, so items already on screen can follow.
void ViewHarness::setDark(bool dark)
{
    _parts->colors.setScheme(
        theme::colorSchemeFromSeed(harnessSeed, dark ? theme::Brightness::dark : theme::Brightness::light));
}

// Comes on top of the following clock. _moved is left as it is, so after advance(1000) virtual
// time stays one second further ahead and the timer goes on from there. While the clock is held,
// this is how a test moves it.
void ViewHarness::advance(int milliseconds)
{
    _parts->time->advance(common::Duration(milliseconds));
}

// Gives the virtual time until the earliest timer, or -1 when none is set. An overdue timer counts
// as 0: with the clock at 520, a timer due at 500 gives 0 and one due at 800 gives 280.
qint64 ViewHarness::nextTimerInMs() const
{
    const std::vector<qint64> due = _parts->time->dueTimes();
    if (due.empty()) {
        return -1;
    }
    return std::max<qint64>(0, *std::min_element(due.begin(), due.end()) - _parts->time->nowMs());
}

void ViewHarness::holdClock(bool held)
{
    setFollowsRealTime(!held);
}

// On resuming, _moved is set to the present target, so the first tick does not jump. Held from
// 1000 to 3000 ms of real time, _moved goes from 2000 to 6000, and a tick at 3005 ms advances the
// clock by 10.
void ViewHarness::setFollowsRealTime(bool follows)
{
    // Asking for the state it is already in must change nothing: setting _moved again while
    // following would drop time that the next tick still owes.
    if (follows == _followRealTime.isActive()) {
        return;
    }
    if (follows) {
        // The time spent held is not made up.
        _moved = _real.elapsed() * 2;
        _followRealTime.start();
    } else {
        _followRealTime.stop();
    }
}

// Alternates between waiting for quiet in real time and moving virtual time on, until quiet is
// seen at least 3000 virtual ms after the start. With the clock at 1000 and one timer due at 1500,
// it waits, advances by 500, waits again, advances by 2500 to 4000, waits once more and returns
// true. It returns false when 20 real seconds run out first.
bool ViewHarness::waitForRest()
{
    // May be null when there is no core service; then only the network has to be quiet.
    const core::CoreService *service = _parts->stack.coreService();
    const auto atRest = [service] {
        return testing_support::networkIsQuiet()
               && (service == nullptr || (!service->isConnecting() && service->requestsInFlight().isEmpty()));
    };
    // At rest, and still at rest once every timer due in the next moments
    // has fired: a chain that waits on a timer between two steps is not
    // taken for over in that gap.
    testing_support::VirtualScheduler &time = *_parts->time;
    // Fixed once at the start. Work that turns up on the way delays the answer through the wait
    // for quiet, but does not make the span longer.
    const qint64 until = time.nowMs() + restSpanMs;
    const QDeadlineTimer real(std::chrono::seconds(20));
    for (;;) {
        // Each round gets only what is left of the 20 seconds, so many short rounds together
        // cannot exceed them.
        if (!testing_support::waitForQuiet(atRest, std::chrono::milliseconds(real.remainingTime()))) {
            return false;
        }
        const qint64 now = time.nowMs();
        // Tested after the wait, so the answer rests on a quiet moment at the end of the span and
        // not just before the last advance.
        if (now >= until) {
            return true;
        }
        const std::vector<qint64> due = time.dueTimes();
        // The clamp keeps the step within the span: a timer beyond its end does not carry the
        // clock past it, and an overdue one gives a step of 0 rather than a negative one. Without
        // timers the clock goes straight to the end.
        const qint64 next = due.empty() ? until : std::clamp(due.front(), now, until);
        time.advance(common::Duration(next - now));
    }
}

int ViewHarness::requestCount(const QString &method) const
{
    return static_cast<int>(_parts->harness.requests(method.toStdString()).size());
}

// Builds a whole new state and sets it in one go, so fields of an earlier call do not linger.
// Stage and phase are the numbers of their enums and are cast without a check, so the caller must
// pass existing ones.
void ViewHarness::setFirstConnect(int stage, int phase, const QString &error, bool retryable, int attempts)
{
    providers::FirstConnectState state;
    state.stage = static_cast<providers::FirstConnectStage>(stage);
    // The phase has a meaning only while syncing; in the other stages the argument is ignored.
    if (state.stage == providers::FirstConnectStage::syncing) {
        state.syncPhase = static_cast<providers::SyncPhase>(phase);
    }
    const std::pair<QString, providers::FirstConnectErrorKind> kinds[] = {
        {u"networkTransient"_s, providers::FirstConnectErrorKind::networkTransient},
        {u"authInvalid"_s, providers::FirstConnectErrorKind::authInvalid},
        {u"subscriptionInvalid"_s, providers::FirstConnectErrorKind::subscriptionInvalid},
        {u"profileMalformed"_s, providers::FirstConnectErrorKind::profileMalformed},
    };
    // A name that is not in the table, the empty one included, leaves the error kind at its
    // default, which is how a test asks for a state without an error.
    for (const auto &[name, kind] : kinds) {
        if (name == error) {
            state.errorKind = kind;
        }
    }
    state.retryable = retryable;
    state.attempts = attempts;
    providers::notifier(pannel::firstConnectStateProvider)->setValue(state);
}

// Changes only the provider that the views watch and leaves the session in the global state alone.
// Use signInSupport when requests need a token as well, or setAccessToken when the stored
// preference matters too.
void ViewHarness::setSignedIn(bool signedIn)
{
    providers::notifier(providers::loginStateProvider)->setValue(signedIn);
}

void ViewHarness::setSupportUnread(bool unread)
{
    providers::notifier(pannel::support::supportUnreadProvider)->setValue(unread);
}

void ViewHarness::setLoading(bool loading)
{
    const auto busy = providers::notifier(providers::loadingProvider);
    if (loading) {
        busy->start();
    } else {
        busy->stop();
    }
}

// The global state is changed first, so whoever reacts to the login provider already finds the
// token set or removed.
void ViewHarness::signInSupport(bool signedIn)
{
    if (signedIn) {
        _parts->state.login(u"access-1"_s);
    } else {
        _parts->state.logout();
    }
    providers::notifier(providers::loginStateProvider)->setValue(signedIn);
}

// Empties both sides, the application's chat and unread state and the fake desk's tickets, since
// either one alone would bring old messages back. Files queued for the panels are dropped as well.
// The clearing of the unread state is detached and may finish after this method has returned.
void ViewHarness::resetSupport()
{
    providers::notifier(pannel::support::supportChatProvider)->reset();
    common::detach(providers::notifier(pannel::support::supportUnreadProvider)->clear());
    _parts->desk.clear();
    _pickedFiles.clear();
    _saveTarget.clear();
}

// Starts or stops the notifier itself, unlike setSupportUnread, which writes the result by hand.
void ViewHarness::runSupportUnread(bool run)
{
    const auto unread = providers::notifier(pannel::support::supportUnreadProvider);
    if (run) {
        unread->start();
    } else {
        unread->stop();
    }
}

// The desk's id is narrowed to an int for QML; tests hand the same number back as ticketId to the
// methods below.
int ViewHarness::addSupportTicket(const QString &subject, const QStringList &texts, bool open)
{
    return int(_parts->desk.addTicket(subject, texts, open));
}

void ViewHarness::supportReplies(int ticketId, const QString &text)
{
    _parts->desk.supportReplies(ticketId, text);
}

void ViewHarness::supportSystemNotes(int ticketId, const QString &text)
{
    _parts->desk.systemNotes(ticketId, text);
}

// The body arrives as text and is sent as UTF-8, so it suits text files; for pictures and clips,
// supportSendsLocalFile reads the bytes from disk.
int ViewHarness::supportSendsFile(int ticketId, const QString &text, const QString &name, const QString &mediaType,
                                  const QString &mimeType, const QString &body)
{
    return int(_parts->desk.supportSendsFile(ticketId, text, {name, mediaType, mimeType, body.toUtf8()}));
}

int ViewHarness::supportSendsLocalFile(int ticketId, const QString &text, const QString &name, const QString &mediaType,
                                       const QString &mimeType, const QString &path)
{
    QFile file(path);
    // A file that cannot be opened is sent with an empty body, so the message still appears in the
    // conversation.
    const QByteArray body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const qint64 id = _parts->desk.supportSendsFile(ticketId, text, {name, mediaType, mimeType, body});
    // The route needs the attachment's id and can be set only after the desk has given one.
    // Attachment 7 is served at /files/7 with the quoted tag "f7".
    _parts->panel.server().fileRoute("/files/" + QByteArray::number(id),
                                     std::make_shared<testing_support::FakeFile>(testing_support::FakeFile{
                                         body, "\"f" + QByteArray::number(id) + "\"", false, {}}));
    return int(id);
}

// Sets the answer for the file's whole route rather than for a number of requests, so it does not
// wear off by itself as failSupportFetches does.
void ViewHarness::failSupportFile(int attachmentId, int status)
{
    _parts->panel.server().route("GET", "/files/" + QByteArray::number(attachmentId),
                                 testing_support::FakeResponse::text("gone", status));
}

// The failure holds for the given number of fetches and the desk's own answers come after it, so a
// test can watch the chat recover.
void ViewHarness::failSupportFetches(int times)
{
    _parts->desk.failNext(testing_support::FakeSupportDesk::fetchPath, testing_support::FakeResponse{.status = 502},
                          times);
}

void ViewHarness::delaySupportAccess(int milliseconds)
{
    _parts->desk.delayAnswers(testing_support::FakeSupportDesk::accessUrlPath, std::chrono::milliseconds(milliseconds));
}

// Encodes a test pattern with gst-launch-1.0 at 25 frames a second, so 2 seconds are 50 buffers.
// Blocks until the tool has finished, and returns an empty path when there is no clip to use.
QString ViewHarness::makeVideoClip(const QString &name, int seconds)
{
    const QString dir = _parts->harness.homeDir() + u"/scratch"_s;
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name;
    QProcess gst;
    gst.start(u"gst-launch-1.0"_s, {u"-q"_s, u"videotestsrc"_s, u"num-buffers=%1"_s.arg(seconds * 25), u"!"_s,
                                    u"video/x-raw,width=160,height=120,framerate=25/1"_s, u"!"_s, u"vp8enc"_s, u"!"_s,
                                    u"webmmux"_s, u"!"_s, u"filesink"_s, u"location="_s + path});
    // Covers a tool that is not installed, one that crashes or reports an error, and one that
    // needs more than 60 seconds.
    if (!gst.waitForFinished(60000) || gst.exitStatus() != QProcess::NormalExit || gst.exitCode() != 0) {
        return {};
    }
    // A run that ends well but leaves an empty file counts as a failure too.
    return QFileInfo(path).size() > 0 ? path : QString();
}

// Fills the desk with one closed ticket and one open ticket that holds a system note, text
// replies, a picture, a clip and a document, so that the different kinds of rows show up together.
// Signs in first, because the chat needs a session to fetch them.
void ViewHarness::showSupportConversation()
{
    signInSupport(true);
    testing_support::FakeSupportDesk &desk = _parts->desk;
    // 26 hours is more than a full day, so the older ticket falls on an earlier date at whatever
    // hour the test runs.
    desk.setClockSkew(-26 * 3600);
    const qint64 older = desk.addTicket(u"VPN"_s, {u"The connection drops every few minutes."_s}, true);
    desk.supportReplies(older, u"Please switch the mode to TUN and try again."_s);
    desk.closeTicket(older);
    // Back to the present before the open ticket is made; otherwise its messages would carry the
    // old date as well.
    desk.setClockSkew(0);
    const qint64 open = desk.addTicket(
        u"Payment"_s, {u"I paid for the annual plan but it still shows the trial."_s, u"Here is the receipt."_s});
    desk.systemNotes(open, u"An agent joined the conversation."_s);
    desk.supportReplies(open, u"Thanks, we are checking the order now. It usually takes a few minutes."_s);
    const QString picture = writeScratchFile(u"receipt-2026-12-17-screenshot.png"_s, 0);
    supportSendsLocalFile(int(open), u"The order as we see it:"_s, u"order-receipt-2026-12-17-screenshot.png"_s,
                          u"image"_s, u"image/png"_s, picture);
    // Without the video tool the path is empty, and the message below is sent with an empty file
    // instead of being left out.
    const QString clip = makeVideoClip(u"walkthrough.webm"_s, 2);
    supportSendsLocalFile(int(open), u"A short walkthrough:"_s, u"walkthrough.webm"_s, u"video"_s, u"video/webm"_s,
                          clip);
    // The 48,000 bytes are filler and not a document; name, type and size are what this message
    // provides.
    desk.supportSendsFile(open, {},
                          {u"connection-diagnostics-report-for-ticket-100.pdf"_s, u"file"_s, u"application/pdf"_s,
                           QByteArray(48'000, 'x')});
}

void ViewHarness::showSupportSending()
{
    showSupportConversation();
    testing_support::FakeSupportDesk &desk = _parts->desk;
    const auto chat = providers::notifier(pannel::support::supportChatProvider);
    // Sent before the upload failure is set up, and without an attachment, so the failure is left
    // for the files that follow.
    common::detach(chat->send(u"Could you also check order 2026121700042?"_s));
    desk.failNextUpload(testing_support::FakeResponse{.status = 500});
    // The first attachment meets the failed upload and the second has none set for it, which puts
    // a failed and an accepted file side by side.
    const QString notes = writeScratchFile(u"notes.txt"_s, 1200);
    chat->addAttachment({notes, u"notes.txt"_s, QFileInfo(notes).size()});
    const QString picture = writeScratchFile(u"screen.png"_s, 0);
    chat->addAttachment({picture, u"screen.png"_s, QFileInfo(picture).size()});
}

void ViewHarness::showSupportFailedMessage()
{
    showSupportConversation();
    // Has to be set before the send, because the send starts to run as soon as it is called.
    failNextSupportSend(500);
    const auto chat = providers::notifier(pannel::support::supportChatProvider);
    common::detach(chat->send(u"Could you also check order 2026121700042?"_s));
}

// Gives one line for each message over all tickets, in the desk's order. A user's message "hi"
// with two files reads "me: hi [2]"; without files the bracket is left out.
QStringList ViewHarness::supportMessages() const
{
    QStringList lines;
    for (const auto &ticket : _parts->desk.tickets()) {
        for (const auto &message : ticket.messages) {
            QString line = (message.isMe ? u"me: "_s : u"support: "_s) + message.text;
            if (message.attachmentCount > 0) {
                line += u" [%1]"_s.arg(message.attachmentCount);
            }
            lines.append(line);
        }
    }
    return lines;
}

void ViewHarness::failNextSupportUpload(int status)
{
    _parts->desk.failNextUpload(testing_support::FakeResponse{.status = status});
}

// Sets the refusal on both the reply and the save path, so a test need not know whether the next
// send answers a ticket or opens one. The answer on the path that was not used is not taken back
// here.
void ViewHarness::refuseNextSupportSend(int status, const QString &reason)
{
    using Desk = testing_support::FakeSupportDesk;
    // Built with the JSON library, so a reason that contains quotes or line breaks stays valid.
    const QByteArray body = QByteArray::fromStdString(nlohmann::json{{"message", reason.toStdString()}}.dump());
    for (const char *path : {Desk::replyPath, Desk::savePath}) {
        _parts->desk.failNext(path, testing_support::FakeResponse::json(body, status));
    }
}

// Differs from refuseNextSupportSend in that the answer has a status but no message for the user.
void ViewHarness::failNextSupportSend(int status)
{
    using Desk = testing_support::FakeSupportDesk;
    for (const char *path : {Desk::replyPath, Desk::savePath}) {
        _parts->desk.failNext(path, testing_support::FakeResponse{.status = status});
    }
}

namespace {

// The desk path whose last part is `pathEnd`; empty for none.
QByteArray deskPath(const QString &pathEnd)
{
    using Desk = testing_support::FakeSupportDesk;
    for (const char *path : {Desk::fetchPath, Desk::savePath, Desk::replyPath, Desk::closePath, Desk::uploadUrlPath,
                             Desk::completePath, Desk::accessUrlPath, Desk::storePath}) {
        // The slash in front makes the whole last part match: "close" finds a path that ends in
        // "/close" but not one that ends in "/foreclose".
        if (QByteArray(path).endsWith(QByteArray("/" + pathEnd.toUtf8()))) {
            return path;
        }
    }
    return {};
}

} // namespace

// Returns -1 for a name that fits no desk path, so a misspelt name cannot pass for "no requests
// were made", which is 0.
int ViewHarness::supportRequests(const QString &pathEnd) const
{
    const QByteArray path = deskPath(pathEnd);
    return path.isEmpty() ? -1 : int(_parts->desk.requests(path).size());
}

void ViewHarness::failSupportRequests(const QString &pathEnd, int status, const QString &body, int times)
{
    const QByteArray path = deskPath(pathEnd);
    // An unknown name is reported in the test output and then ignored; without the warning the
    // test would just see no failure.
    if (path.isEmpty()) {
        qWarning("no desk path ends with %s", qPrintable(pathEnd));
        return;
    }
    testing_support::FakeResponse answer = testing_support::FakeResponse::json(body.toUtf8(), status);
    // Status 0 stands for no answer at all: the connection is dropped, and the body set above is
    // not sent.
    answer.drop = status == 0;
    _parts->desk.failNext(path, answer, times);
}

// Emits the signal by hand with a value of Qt::ApplicationState, such as 4 for active. The
// application's own state does not change, so only code that uses the signal's argument notices.
void ViewHarness::announceApplicationState(int state)
{
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationState(state));
}

void ViewHarness::setPickedFiles(const QStringList &paths)
{
    _pickedFiles = paths;
}

void ViewHarness::setSaveTarget(const QString &path)
{
    _saveTarget = path;
}

QString ViewHarness::writeScratchFile(const QString &name, int size)
{
    const QString dir = _parts->harness.homeDir() + u"/scratch"_s;
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return {};
    }
    // A picture is drawn at a fixed 320 by 200, so it can be decoded and shown; the size argument
    // is ignored for it, and callers pass 0. The test for the ending is case-sensitive.
    if (name.endsWith(u".png"_s)) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QPainter painter(&image);
        painter.fillRect(24, 24, 180, 40, Qt::white);
        painter.fillRect(24, 88, 272, 12, Qt::lightGray);
        painter.fillRect(24, 112, 220, 12, Qt::lightGray);
        // The painter has to let go of the image before it is saved.
        painter.end();
        image.save(&file, "PNG");
    } else if (size > (1 << 20)) {
        // Large files only need their size: a sparse file costs no disk time.
        file.resize(size);
    } else {
        // Reached for sizes up to and including 1 MiB (1,048,576 bytes).
        file.write(QByteArray(size, 'x'));
    }
    return path;
}

// A missing file and an empty one both give an empty text, so a test that must tell them apart
// needs another sign.
QString ViewHarness::fileContents(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Replaces whatever the clipboard held, text included, so a paste after this finds only a picture.
void ViewHarness::clipboardImage()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QGuiApplication::clipboard()->setImage(image);
}

void ViewHarness::clipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

// Ends only the session in the global state. The login provider is not set here, unlike in
// signInSupport(false).
void ViewHarness::signOut()
{
    _parts->state.logout();
}

// Puts the token in the stored preference and the global state, and the login flag in the
// provider. An empty token signs out in all three. The write of the preference is detached, so it
// may still be under way when the method returns.
void ViewHarness::setAccessToken(const QString &token)
{
    const bool signedIn = !token.isEmpty();
    // Where the account fetches read the token from.
    common::detach(signedIn ? _parts->preferences.saveStringByKey(common::preference_keys::accessToken, token)
                            : _parts->preferences.clearStringByKey(common::preference_keys::accessToken));
    _parts->state.restoreLogin(signedIn ? std::optional<QString>(token) : std::nullopt, signedIn);
    setSignedIn(signedIn);
}

int ViewHarness::panelRequests(const QString &path) const
{
    return int(_parts->panel.requestsTo(path.toUtf8()).size());
}

void ViewHarness::promptRelogin(const QString &message)
{
    // Signed in only while the controller decides to ask, so nothing else
    // of the session starts.
    core::GlobalState &state = _parts->state;
    // Copies of the session are taken, because restoreLogin overwrites it and the old values are
    // put back at the end.
    const std::optional<QString> token = state.accessToken();
    const bool signedIn = state.isLoggedIn();
    state.restoreLogin(u"access"_s, true);
    // Forgets an earlier prompt, so that a second call can prompt again.
    _parts->controller->resetReloginPrompt();
    // The task runs up to its first suspension within this call. The controller's check of the
    // session has to lie before that point, since the next line restores the old one.
    common::detach(_parts->controller->showReloginPromptIfNeeded(message));
    state.restoreLogin(token, signedIn);
}

// Sets the groups in the provider only. The core is not told, so a refresh from it can replace
// them; setProxyGroups covers that case.
void ViewHarness::setGroups(bool any)
{
    // The groups are set for an application that counts as started, so the flag goes first, as in
    // setProxyGroups.
    providers::notifier(providers::initProvider)->setValue(true);
    const models::Group group(GroupType::Selector, u"Proxy"_s, models::GroupFields{.hidden = false});
    providers::notifier(providers::groupsProvider)
        ->setValue(any ? models::ImmutableList<models::Group>({group}) : models::ImmutableList<models::Group>());
}

standin::StandinHarness &ViewHarness::standin() const
{
    return _parts->harness;
}

// Builds the model groups from the maps a test passes and sets them in the provider, then gives
// the core the same picture. A member that is itself one of the groups takes that group's type:
// with A listing B and x, and B of type "URLTest", A's members are B as "URLTest" and x as
// "Socks5".
void ViewHarness::setProxyGroups(const QVariantList &groups)
{
    std::vector<models::Group> list;
    for (const QVariant &entry : groups) {
        const QVariantMap map = entry.toMap();
        std::vector<models::Proxy> proxies;
        for (const QVariant &name : map.value(u"proxies"_s).toList()) {
            const QString text = name.toString();
            const bool isGroup = std::any_of(groups.begin(), groups.end(), [&text](const QVariant &other) {
                return other.toMap().value(u"name"_s).toString() == text;
            });
            QString type = u"Socks5"_s;
            if (isGroup) {
                // The loop does not stop at the first match, so of several groups with the same
                // name the last one gives the type.
                for (const QVariant &other : groups) {
                    if (other.toMap().value(u"name"_s).toString() == text) {
                        type = other.toMap().value(u"type"_s).toString();
                    }
                }
            }
            proxies.emplace_back(text, type);
        }
        const QString now = map.value(u"now"_s).toString();
        const QString testUrl = map.value(u"testUrl"_s).toString();
        // An unknown or absent type makes the group a selector. An empty "now" or "testUrl"
        // becomes no value instead of an empty text.
        list.emplace_back(
            enumFromName<GroupType>(map.value(u"type"_s).toString()).value_or(GroupType::Selector),
            map.value(u"name"_s).toString(),
            models::GroupFields{.all = models::ImmutableList<models::Proxy>(std::move(proxies)),
                                .now = now.isEmpty() ? std::nullopt : std::optional<QString>(now),
                                .hidden = false,
                                .testUrl = testUrl.isEmpty() ? std::nullopt : std::optional<QString>(testUrl),
                                .icon = map.value(u"icon"_s).toString()});
    }
    providers::notifier(providers::initProvider)->setValue(true);
    providers::notifier(providers::groupsProvider)->setValue(models::ImmutableList<models::Group>(std::move(list)));
    // Comes last and uses the test's own maps, so both sides are derived from the same input.
    _answerGroupsFromCore(groups);
}

// A running stand-in core answers the groups request with the same groups,
// so that the application's own refreshes of them (after a connection, a
// delay test, a visit to the page) keep them instead of the profile's.
void ViewHarness::_answerGroupsFromCore(const QVariantList &groups) const
{
    // Holds groups and proxies side by side, keyed by name, while names keeps the groups in the
    // order the test gave them.
    standin::Json proxies = standin::Json::object();
    standin::Json names = standin::Json::array();
    for (const QVariant &entry : groups) {
        const QVariantMap map = entry.toMap();
        const std::string name = map.value(u"name"_s).toString().toStdString();
        standin::Json members = standin::Json::array();
        for (const QVariant &member : map.value(u"proxies"_s).toList()) {
            const std::string memberName = member.toString().toStdString();
            members.push_back(memberName);
            // A name already present is left alone, be it a group from an earlier round or a proxy
            // that two groups share. A group that is first met as a member gets a proxy entry
            // here, which its own round replaces below, so the order of the groups does not
            // matter.
            if (!proxies.contains(memberName)) {
                proxies[memberName] = {{"name", memberName}, {"type", "Socks5"}};
            }
        }
        standin::Json group = {{"name", name},
                               {"type", map.value(u"type"_s).toString().toStdString()},
                               {"all", members},
                               {"hidden", false}};
        for (const char *key : {"now", "testUrl", "icon"}) {
            const QString value = map.value(QLatin1StringView(key)).toString();
            // Empty values are left out of the answer, so "no value" looks the same here as in the
            // provider.
            if (!value.isEmpty()) {
                group[key] = value.toStdString();
            }
        }
        // A group listed as another's member is a group, not a proxy.
        proxies[name] = std::move(group);
        names.push_back(name);
    }
    // The hidden top group lists the other groups in their given order, which an object keyed by
    // name does not carry.
    proxies["GLOBAL"] = {{"name", "GLOBAL"}, {"type", "Selector"}, {"all", names}, {"hidden", true}};
    _parts->harness.writeScript(standin::Json{{"methods", {{"getProxies", {{"data", proxies}}}}}});
}

// Goes through the controller, as a choice in the view does, instead of writing a provider
// directly.
void ViewHarness::selectProxy(const QString &groupName, const QString &proxyName)
{
    app::appController().updateCurrentSelectedMap(groupName, proxyName);
}

// Read from the stored configuration and sorted, because a set has no order a test could rely on.
// Without a current profile the list is empty.
QStringList ViewHarness::unfoldSet() const
{
    QStringList names;
    if (const auto profile = core::globalState().config().currentProfile()) {
        for (const QString &name : profile->unfoldSet().values()) {
            names.append(name);
        }
    }
    names.sort();
    return names;
}

// An unknown name leaves the mode as it is. The change goes through update, so the other fields of
// the configuration are kept.
void ViewHarness::setMode(const QString &mode)
{
    const std::optional<Mode> value = enumFromName<Mode>(mode);
    if (!value) {
        return;
    }
    providers::notifier(providers::patchClashConfigProvider)->update([value](const models::ClashConfig &config) {
        return config.copyWith({.mode = *value});
    });
}

void ViewHarness::setCoreStatus(const QString &status)
{
    if (const std::optional<CoreStatus> value = enumFromName<CoreStatus>(status)) {
        providers::notifier(providers::coreStatusProvider)->setValue(*value);
    }
}

// Both null and undefined from QML mean "no address"; any other value is taken as its text.
void ViewHarness::setLocalIp(const QVariant &address)
{
    providers::notifier(providers::localIpProvider)
        ->setValue(address.isNull() || !address.isValid() ? std::nullopt : std::optional<QString>(address.toString()));
}

// Adds one sample to the history behind the chart, whereas setTotalTraffic replaces the total.
void ViewHarness::pushTraffic(double up, double down)
{
    providers::notifier(providers::trafficsProvider)->addTraffic(models::Traffic({.up = up, .down = down}));
}

void ViewHarness::setTotalTraffic(double up, double down)
{
    providers::notifier(providers::totalTrafficProvider)->setValue(models::Traffic({.up = up, .down = down}));
}

// An empty address means that nothing was detected, and the country code is ignored then. Loading
// is independent of it, so a test can show a reload over an old result.
void ViewHarness::setDetection(bool loading, const QString &ip, const QString &countryCode)
{
    manager::detectionState().state().setValue(models::NetworkDetectionState(
        {.isLoading = loading,
         .ipInfo = ip.isEmpty() ? std::nullopt : std::optional<models::IpInfo>(models::IpInfo(ip, countryCode))}));
}

// Gives the named section of the stored configuration as JSON text. A name outside the list below
// yields the text of an empty JSON value rather than an error.
QString ViewHarness::recordJson(const QString &name) const
{
    const models::Config &config = core::globalState().config();
    models::Json json;
    if (name == u"patchClashConfig"_s) {
        json = config.patchClashConfig().toJson();
    } else if (name == u"networkProps"_s) {
        json = config.networkProps().toJson();
    } else if (name == u"vpnProps"_s) {
        json = config.vpnProps().toJson();
    } else if (name == u"appSetting"_s) {
        json = config.appSetting().toJson();
    } else if (name == u"themeProps"_s) {
        json = config.themeProps().toJson();
    }
    return QString::fromStdString(json.dump());
}

// Takes the cards from the stored settings in their stored order, so a test can check a reordering
// as well as an addition.
QStringList ViewHarness::dashboardWidgets() const
{
    QStringList names;
    for (const DashboardWidget card : core::globalState().config().appSetting().dashboardWidgets()) {
        names.append(enumName(card));
    }
    return names;
}

QString ViewHarness::currentGroupName() const
{
    return app::appController().getCurrentGroupName().value_or(QString());
}

void ViewHarness::finishRetry()
{
    if (_finishRetry) {
        // The stored action is taken out before it is called, because completing may resume the
        // waiting retry at once, and a new retry started from there stores an action of its own
        // that must not be cleared. Without a pending retry the call does nothing.
        auto finish = std::move(_finishRetry);
        _finishRetry = {};
        finish();
    }
}

// Saves the whole window that holds the item, not just the item's own area. The image format
// follows the ending of the path. Returns false for an object that is no item, for an item without
// a window and for a failed write.
bool ViewHarness::grab(QObject *item, const QString &path) const
{
    auto *quickItem = qobject_cast<QQuickItem *>(item);
    if (!quickItem || !quickItem->window()) {
        return false;
    }
    const QImage image = quickItem->window()->grabWindow();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path);
}

// The root shows other dialogs too, and answerDialog answers whichever is open, so the check keeps
// this from confirming a foreign one.
void ViewHarness::closeUpdateMessage()
{
    if (_parts->root->dialogForUpdate()) {
        _parts->root->answerDialog(true);
    }
}

QString ViewHarness::updateLog() const
{
    QFile file(_parts->harness.homeDir() + u"/"_s + updater::updatesDirName + u"/"_s + updater::logFileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Makes the package, serves it, describes it as a release and puts that into the script; the next
// check picks it up. "stall", "paced", "dropped" and "missing" change how the server answers,
// while "noLink", "corrupt" and "badSignature" change one field of the release and leave the
// served bytes alone.
void ViewHarness::offerUpdate(const QVariantMap &offer)
{
    Parts &parts = *_parts;
    if (!parts.server) {
        parts.server = std::make_unique<testing_support::FakeHttpServer>();
    }
    // A missing build is 101, one above the running 100; a test that passes 100 or less offers
    // something that is not newer.
    const qint64 build = offer.value(u"build"_s, 101).toLongLong();
    const QString kind = offer.value(u"package"_s, u"good"_s).toString();
    // A path of its own per offer, so no partial download of an earlier
    // test is resumed.
    const QByteArray path = "/packages/" + QByteArray::number(++parts.packages) + "/Qel.zip";
    // The pattern gets the low byte of the build, so 101 and 357 pass the same value.
    const QByteArray content = updater_testing::patterned(offer.value(u"size"_s, 3072).toLongLong(), char(build));
    // The tag changes with the counter, "p1" for the first offer and "p2" for the second, along
    // with the path.
    testing_support::FakeFile file{content, "\"p" + QByteArray::number(parts.packages) + "\"", false, {}};
    if (kind == u"stall"_s) {
        // With the default 3072 bytes the transfer stops after 1536, which leaves a download that
        // is begun but not ended.
        file.shape.stallAfterBytes = content.size() / 2;
    } else if (kind == u"paced"_s) {
        // In pieces of 512 bytes the default package takes six, 400 ms apart, so the progress can
        // be watched and cancelled on the way.
        file.shape.paceBytes = 512;
        file.shape.paceInterval = std::chrono::milliseconds(400);
    }
    if (kind == u"dropped"_s) {
        parts.server->route("GET", path, testing_support::FakeResponse{.drop = true});
    } else if (kind == u"missing"_s) {
        parts.server->route("GET", path, testing_support::FakeResponse::text("gone", 404));
    } else {
        parts.server->fileRoute(path, std::make_shared<testing_support::FakeFile>(file));
    }
    updater::AppUpdateInfo release =
        updater_testing::releaseOf(content, build, parts.server->url(QString::fromUtf8(path)).toString());
    if (kind == u"noLink"_s) {
        // A package address the user could not open by hand.
        release.package.url = u"ftp://downloads.test/Qel.zip"_s;
    } else if (kind == u"corrupt"_s) {
        // Has the length of a SHA-256 digest in hex, so the release stays well formed and only the
        // comparison with the content fails.
        release.package.sha256 = QString(64, u'0');
    } else if (kind == u"badSignature"_s) {
        // Signed with the right key but over other bytes, so it is the match with this package
        // that fails and not the key.
        release.package.signature = updater_testing::SigningKey::instance().sign("another package");
    }
    release.mandatory = offer.value(u"mandatory"_s).toBool();
    release.releaseNotes = offer.value(u"notes"_s).toString();
    // An offer also ends a failUpdateChecks from before, since a failing script does not look at
    // its body.
    parts.updateScript->fails = false;
    parts.updateScript->body = nlohmann::json::parse(
        updater::UpdateCheckResponse{release, offer.value(u"fallbackUrl"_s).toString()}.toCacheJson().dump());
}

// Assigns into the shared script instead of replacing the pointer; the checks hold the same object
// and would otherwise go on reading the old one.
void ViewHarness::answerUpToDate()
{
    *_parts->updateScript = UpdateScript{};
}

void ViewHarness::failUpdateChecks()
{
    // The body stays as it was, but answerFrom tests this flag first. offerUpdate and
    // answerUpToDate clear it.
    _parts->updateScript->fails = true;
}

void ViewHarness::setUpdateChecksStopped(bool stopped)
{
    Parts &parts = *_parts;
    // Four steps in a fixed order: withdraw the instance, destroy the checks, make new ones,
    // install them. The script is kept, so the new checks answer like the old ones.
    parts.updateChecksInstance.reset();
    parts.updateChecks.reset();
    parts.updateChecks.emplace(scriptedChecks(parts.updateScript));
    parts.updateChecksInstance.emplace(*parts.updateChecks);
    if (stopped) {
        parts.updateChecks->stop();
    }
}

void ViewHarness::checkForUpdates(bool manual)
{
    providers::notifier(providers::initProvider)->setValue(true);
    // Only starts the check and does not wait for it; a test waits for a message, a dialog or the
    // log instead.
    common::detach(_parts->controller->updateFlow().autoCheckUpdate(manual));
}

// Sets the path the controller reads through its executablePath option at each call. A kind other
// than the two named ones returns to the test program.
void ViewHarness::setInstallation(const QString &kind)
{
    Parts &parts = *_parts;
    if (kind == u"readOnly"_s) {
        // Nobody may create a file there, not even the superuser.
        parts.executable = u"/proc/Qel.app/Contents/MacOS/Qel"_s;
    } else if (kind == u"bundle"_s) {
        // A writable installation whose bundle and package hold no installer.
        const QString install = parts.harness.homeDir() + u"/install"_s;
        parts.executable = install + u"/Qel.app/Contents/MacOS/Qel"_s;
        // Only the directories are made, not the executable, so the path has a real, writable
        // place around it.
        QDir().mkpath(QFileInfo(parts.executable).absolutePath());
    } else {
        parts.executable.clear();
    }
}

// Writes the file an installer would leave in the updates directory and lets the update flow read
// it. The file has to be complete before the flow starts, so the write comes first.
void ViewHarness::reportUpdaterResult(const QString &status, int build)
{
    providers::notifier(providers::initProvider)->setValue(true);
    const QString updates = _parts->harness.homeDir() + u"/"_s + updater::updatesDirName;
    updater_testing::writeAll(updates + u"/last_result.json"_s, QByteArray(R"({"status":")") + status.toUtf8()
                                                                    + R"(","build":)" + QByteArray::number(build)
                                                                    + "}");
    // The lambda captures nothing and takes its values as parameters: the coroutine keeps copies
    // of those, while captures would be gone with the temporary lambda at the end of this
    // statement.
    common::detach([](app::AppController *controller, QString directory) -> QCoro::Task<void> {
        auto surface = controller->updateFlow().surfaceUpdaterResult(std::move(directory));
        (void)co_await std::move(surface);
    }(_parts->controller.get(), updates));
}

// Gives the file's raw text, so a test can check the stored form and not only what the application
// reads back.
QString ViewHarness::updaterPrefs() const
{
    return QString::fromUtf8(updater_testing::readAll(_parts->harness.homeDir() + u"/"_s + updater::updatesDirName
                                                      + u"/updater_prefs.json"_s));
}

// Opens the progress dialog without an update behind it. Each call starts with a new model and a
// cleared progressClosed, while the count of cancel presses runs on.
void ViewHarness::showProgress(bool final)
{
    Parts &parts = *_parts;
    parts.progressHandle.reset();
    parts.progress = std::make_unique<updater::UpdateProgressModel>(u"2.0 (101)"_s);
    // A press is only counted; the dialog stays open, since nothing here closes it.
    parts.progress->setCancelAction([this] {
        ++_progressCancels;
        Q_EMIT progressCancelsChanged();
    });
    // Set before the dialog opens, so its first picture is already the final one.
    if (final) {
        parts.progress->setState(updater::UpdateFlowReady{u"/tmp/Qel.zip"_s});
    }
    _progressClosed = false;
    Q_EMIT progressClosedChanged();
    parts.progressHandle = parts.updateDialogs->showModal(updater::updateProgressDialog, parts.progress.get());
    // Waits for the close in the background. The handle is passed as a shared pointer and stays
    // alive until then, even when a later showProgress resets the one in Parts.
    common::detach([](QPointer<ViewHarness> self, std::shared_ptr<pannel::DialogHandle> handle) -> QCoro::Task<void> {
        auto closed = handle->closed();
        co_await std::move(closed);
        if (self) {
            self->_progressClosed = true;
            Q_EMIT self->progressClosedChanged();
        }
    }(this, parts.progressHandle));
}

// Searches the dialog layer through all levels by object name, and gives null when there is no
// layer or no such object.
QObject *ViewHarness::dialogNamed(const QString &name) const
{
    QQuickItem *layer = _parts->root->dialogLayer();
    return layer ? layer->findChild<QObject *>(name) : nullptr;
}

// The byte counts arrive as doubles, the number type of QML, and are cut to whole bytes. An
// unknown state changes nothing, and "failed" is shown with the reason "cancelled" in each case.
void ViewHarness::setProgress(const QString &state, double received, double total)
{
    if (!_parts->progress) {
        return;
    }
    if (state == u"downloading"_s) {
        _parts->progress->setState(updater::UpdateFlowDownloading{qint64(received), qint64(total)});
    } else if (state == u"verifying"_s) {
        _parts->progress->setState(updater::UpdateFlowVerifying{});
    } else if (state == u"ready"_s) {
        _parts->progress->setState(updater::UpdateFlowReady{u"/tmp/Qel.zip"_s});
    } else if (state == u"failed"_s) {
        _parts->progress->setState(updater::UpdateFlowFailed{updater::UpdateFailReason::cancelled});
    }
}

// Makes the server at first use and returns the full address, which holds the port the server got.
QString ViewHarness::serveText(const QString &path, const QString &body)
{
    if (!_parts->server) {
        _parts->server = std::make_unique<testing_support::FakeHttpServer>();
    }
    _parts->server->route("GET", path.toUtf8(), testing_support::FakeResponse::text(body.toUtf8()));
    return _parts->server->url(path).toString();
}

QString ViewHarness::serveHtml(const QString &path, const QString &body)
{
    // Called for the server and the address; the plain-text route it sets is then set again with
    // an HTML content type, so that a browser view renders the page.
    const QString address = serveText(path, body);
    testing_support::FakeResponse page = testing_support::FakeResponse::text(body.toUtf8());
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    _parts->server->route("GET", path.toUtf8(), page);
    return address;
}

int ViewHarness::servedRequests(const QString &path) const
{
    // No server yet means that nothing was served, so the count is 0 rather than an error.
    return _parts->server ? int(_parts->server->requestsTo(path.toUtf8()).size()) : 0;
}

QVariant ViewHarness::coreConfig() const
{
    QFile file(_parts->harness.homeDir() + u"/config.yaml"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    try {
        return variantOf(YAML::Load(file.readAll().toStdString()));
    } catch (const YAML::Exception &) {
        return {};
    }
}

} // namespace views_testing

namespace views_testing {

QStringList ViewHarness::shares() const
{
    return _parts->share.records;
}

// The token and the provider change together and in the same order as in signInSupport(true).
void ViewHarness::signInToPanel()
{
    _parts->state.login(u"access-1"_s);
    providers::notifier(providers::loginStateProvider)->setValue(true);
}

void ViewHarness::setAccountFunds(double cents)
{
    // The provider gets a user with nothing but the balance, for views that read it at once, while
    // the panel's answer below keeps the fixture's other fields for the next fetch.
    pannel::UserInfo info;
    info.balance = cents;
    providers::notifier(pannel::userInfoProvider)->setValue(pannel::UserInfoState{.userInfo = info});
    // The panel says the same when asked again.
    nlohmann::json reply =
        nlohmann::json::parse(testing_support::FakePanel::fixture(u"user_info.json"_s).toStdString());
    reply["data"]["balance"] = cents;
    reply["data"]["commission_balance"] = 0;
    _parts->panel.answer("GET", "/api/v1/user/info",
                         testing_support::FakeResponse::json(QByteArray::fromStdString(reply.dump())));
}

void ViewHarness::answerPanel(const QString &method, const QString &path, const QString &json)
{
    _parts->panel.answer(method.toUtf8(), path.toUtf8(), testing_support::FakeResponse::json(json.toUtf8()));
}

void ViewHarness::setDedicatedCatalog(const QString &json)
{
    _parts->panel.setDedicatedCatalog(json.toUtf8());
}

void ViewHarness::setDedicatedMachines(const QString &json)
{
    _parts->panel.setDedicatedMachines(json.toUtf8());
}

void ViewHarness::putOrder(const QString &json)
{
    _parts->panel.putOrder(json.toUtf8());
}

int ViewHarness::dedicatedRequests(const QString &route) const
{
    return static_cast<int>(_parts->panel.dedicatedRequests(route.toUtf8()).size());
}

// Sets up offers, machines and an unpaid-looking order that together cover the cases the dedicated
// pages tell apart. Times are counted from the panel's clock, not the computer's, so "expired" and
// "overdue" hold whenever the test runs.
void ViewHarness::loadDedicatedSample()
{
    signInToPanel();
    testing_support::FakePanel &panel = _parts->panel;
    const QByteArray now = QByteArray::number(panel.panelNow());
    // 30 days of 86,400 seconds, 2,592,000 in all.
    const QByteArray inAMonth = QByteArray::number(panel.panelNow() + 30 * 86400);
    // The three offers differ in what they leave out: the first has a quota in bytes, the second
    // only a note about it and regions without a city, and the third has a yearly price alone and
    // a region with the country code "XX".
    panel.setDedicatedCatalog(
        R"({"offers":[{"id":1,"name":"Starter","prices":{"monthly":3000,"quarterly":8100},"quota_bytes":536870912000,)"
        R"("regions":[{"id":"tokyo","city":"Tokyo","country_code":"JP"}]},)"
        R"({"id":2,"name":"Global","recommended":true,"prices":{"monthly":5000,"yearly":48000},)"
        R"("quota_note":"1 TB per month","regions":[{"id":"tokyo","country_code":"JP"},{"id":"sg","country_code":"SG"},)"
        R"({"id":"fra","country_code":"DE"},{"id":"lon","country_code":"GB"},{"id":"nyc","country_code":"US"},)"
        R"({"id":"syd","country_code":"AU"}]},)"
        R"({"id":3,"name":"Annual","prices":{"yearly":30000},"regions":[{"id":"x","country_code":"XX"}]}]})");
    // One machine for each situation: active with 60 of 100 GiB used; provisioning for 31 minutes
    // on a budget of 30, so just over it; blocked with the quota used up exactly; blocked because
    // it expired at this very second; and failed, with brackets and a number sign in its name and
    // neither quota nor expiry.
    panel.setDedicatedMachines(
        "["
        R"({"id":11,"name":"Tokyo","kind":"lightsail","region":"tokyo","region_country":"JP","status":"active",)"
        R"("used_bytes":64424509440,"quota_bytes":107374182400,"auto_renewal":true,"expired_at":)"
        + inAMonth
        + "},"
          R"({"id":12,"name":"Singapore","kind":"linode","region":"sg","region_country":"SG","status":"provisioning",)"
          R"("provisioning":{"started_at":)"
        + QByteArray::number(panel.panelNow() - 31 * 60)
        + R"(,"stage":"installing","budget_minutes":30}},)"
          R"({"id":13,"name":"Frankfurt","kind":"linode","region":"fra","region_country":"DE","status":"blocked",)"
          R"("block_reasons":["quota"],"used_bytes":107374182400,"quota_bytes":107374182400,"quota_reset_at":)"
        + inAMonth
        + "},"
          R"({"id":14,"name":"London","kind":"lightsail","region":"lon","region_country":"GB","status":"blocked",)"
          R"("block_reasons":["expired"],"expired_at":)"
        + now
        + "},"
          R"({"id":15,"name":"[EU] Paris #2","kind":"other","region":"par","region_country":"FR","status":"failed"}])");
    // The amount of 3000 is the monthly price of the "Starter" offer above, so order and catalogue
    // agree.
    panel.putOrder(R"({"trade_no":"S1","type":11,"status":0,"total_amount":3000,"plan":{"name":"Starter"}})");
}

void ViewHarness::resetDedicated()
{
    pannel::dedicated::machinesNotifier()->reset();
}

// The interval as a plain number, or 0 when there is none at present.
int ViewHarness::dedicatedPollInterval() const
{
    const auto interval = pannel::dedicated::machinesNotifier()->currentInterval();
    return interval ? static_cast<int>(interval->count()) : 0;
}

void ViewHarness::setOrderStatus(const QString &tradeNo, int status)
{
    _parts->panel.setOrderStatus(tradeNo, status);
}

// Puts the fixtures back on the panel, which undoes the account answers of activatePanelPlan and
// setAccountFunds. What the application has already fetched stays until it asks again.
void ViewHarness::resetPanelAccount()
{
    _parts->panel.serveFixture("GET", "/api/v1/user/getSubscribe", u"subscribe.json"_s);
    _parts->panel.serveFixture("GET", "/api/v1/user/info", u"user_info.json"_s);
}

// Makes the panel answer as if the plan had just been bought. Plan 3 gets the token "sub-token-3",
// which also ends the subscription address, so each plan has an address of its own. Nothing
// changes in the application until it fetches the subscription.
void ViewHarness::activatePanelPlan(int planId)
{
    nlohmann::json reply =
        nlohmann::json::parse(testing_support::FakePanel::fixture(u"subscribe.json"_s).toStdString());
    nlohmann::json &data = reply["data"];
    const std::string token = "sub-token-" + std::to_string(planId);
    data["plan_id"] = planId;
    // The id stands in two places of the reply, and both have to name the same plan.
    data["plan"]["id"] = planId;
    data["token"] = token;
    data["subscribe_url"] = _parts->panel.origin().toStdString() + "/api/v1/client/subscribe?token=" + token;
    _parts->panel.answer("GET", "/api/v1/user/getSubscribe",
                         testing_support::FakeResponse::json(QByteArray::fromStdString(reply.dump())));
    _parts->panel.answer("GET", "/api/v1/client/subscribe", testing_support::FakeResponse::text(profileYaml));
}

int ViewHarness::panelRequestCount(const QString &path) const
{
    return static_cast<int>(_parts->panel.requestsTo(path.toUtf8()).size());
}

// The index counts from 0 over the requests to this path; one outside the range, a negative one
// included, gives an empty text.
QString ViewHarness::panelRequestBody(const QString &path, int index) const
{
    const QList<testing_support::RecordedRequest> requests = _parts->panel.requestsTo(path.toUtf8());
    return index >= 0 && index < requests.size() ? QString::fromUtf8(requests.at(index).body) : QString();
}

QString ViewHarness::panelOrigin() const
{
    return _parts->panel.origin();
}

void ViewHarness::push(QObject *context, const QString &routeName, const QVariantMap &arguments)
{
    if (const auto navigator = seamsOf(context).navigator) {
        navigator->push(routeName, arguments);
    }
}

// Pushes a page and counts in _waitsEnded when the wait for it is over. The navigator is kept by a
// shared pointer for that long, while the harness is held only by a guarded one.
void ViewHarness::pushAndWait(QObject *context, const QString &routeName)
{
    const auto navigator = seamsOf(context).navigator;
    if (!navigator) {
        return;
    }
    common::detach([](std::shared_ptr<pannel::Navigator> navigator, QString routeName,
                      QPointer<ViewHarness> self) -> QCoro::Task<void> {
        co_await navigator->pushAndWait(routeName);
        if (self) {
            ++self->_waitsEnded;
            Q_EMIT self->seamsChanged();
        }
    }(navigator, routeName, QPointer<ViewHarness>(this)));
}

void ViewHarness::pop(QObject *context)
{
    if (const auto navigator = seamsOf(context).navigator) {
        navigator->pop();
    }
}

void ViewHarness::popToFirst(QObject *context)
{
    if (const auto navigator = seamsOf(context).navigator) {
        navigator->popToFirst();
    }
}

// Without a navigator there is nothing to go back to, so the answer is false.
bool ViewHarness::canPop(QObject *context) const
{
    const auto navigator = seamsOf(context).navigator;
    return navigator && navigator->canPop();
}

QString ViewHarness::topRouteName(QObject *context) const
{
    const auto navigator = seamsOf(context).navigator;
    return navigator ? navigator->topRouteName() : QString();
}

// Asks the question through the page's own dialog service and reports the answer later, in
// _lastChoice and with seamsChanged.
void ViewHarness::askChoice(QObject *context)
{
    const auto dialogs = seamsOf(context).dialogs;
    if (!dialogs) {
        return;
    }
    // The harness is the model's parent, so the model is freed with it at the latest, even if the
    // dialog is never answered.
    auto *model = new pannel::ChoiceModel(u"Unpaid order"_s, u"Deal with this order first."_s, {u"Order 20240101"_s},
                                          {{u"cancel"_s, u"Cancel"_s, false},
                                           {u"cancelContinue"_s, u"Cancel that order"_s, true},
                                           {u"goPay"_s, u"Pay now"_s, false}},
                                          this);
    _dialogModel = model;
    common::detach([](std::shared_ptr<pannel::DialogService> dialogs, pannel::ChoiceModel *model,
                      QPointer<ViewHarness> self) -> QCoro::Task<void> {
        const std::optional<QString> answer = co_await pannel::askChoice(dialogs, model);
        if (self) {
            // A dialog closed without a choice has no answer and is recorded as an empty text. The
            // counter goes up in either case, which lets a test tell that from a dialog still
            // open.
            self->_lastChoice = answer.value_or(QString());
            ++self->_dialogsEnded;
            Q_EMIT self->seamsChanged();
        }
    }(dialogs, model, QPointer<ViewHarness>(this)));
}

void ViewHarness::openDialog(QObject *context, const QString &name)
{
    const auto dialogs = seamsOf(context).dialogs;
    if (!dialogs) {
        return;
    }
    // A model with a title and no choices, enough for a dialog that a test only wants to open and
    // close.
    auto *model = new pannel::ChoiceModel(name, QString(), {}, {}, this);
    _dialogModel = model;
    // The handle is kept so that closeDialog can close the dialog from outside; askChoice keeps
    // none, so closeDialog does not act on its dialogs.
    _dialog = dialogs->showModal(name, model);
    common::detach([](std::shared_ptr<pannel::DialogHandle> dialog, QPointer<ViewHarness> self) -> QCoro::Task<void> {
        co_await dialog->closed();
        if (self) {
            ++self->_dialogsEnded;
            Q_EMIT self->seamsChanged();
        }
    }(_dialog, QPointer<ViewHarness>(this)));
}

void ViewHarness::closeDialog()
{
    if (_dialog) {
        _dialog->close();
    }
}

// Removes the model of the latest askChoice or openDialog while its dialog may still be open.
// Deleting a null pointer does nothing, so a call before any dialog is without effect.
void ViewHarness::destroyDialogModel()
{
    delete _dialogModel.data();
}

void ViewHarness::showMessage(QObject *context, const QString &text, bool isError)
{
    if (const auto messages = seamsOf(context).messages) {
        messages->showMessage(text, isError ? pannel::MessageTone::error : pannel::MessageTone::normal);
    }
}

// Goes straight to the status messages of the application, without a page, whereas showMessage
// takes the way through a page's seams.
void ViewHarness::showStatusMessage(const QString &text)
{
    _parts->messages.message(text);
}

// Takes the page's seams now and uses them only in finishWait, as a page does that awaits a reply
// and may be closed in the meantime. The lambda holds copies, so it does not need the context
// object again.
void ViewHarness::showMessageAfterWait(QObject *context, const QString &text)
{
    const pannel::PageSeams seams = seamsOf(context);
    _finishWait = [seams, text] {
        if (seams.messages) {
            seams.messages->showMessage(text, pannel::MessageTone::normal);
        }
        return seams.page.isShown();
    };
}

bool ViewHarness::finishWait()
{
    // Taken out before it runs, so one wait is finished once; a further call finds nothing and
    // returns false. Otherwise the result says whether the page was still shown.
    const auto finish = std::exchange(_finishWait, {});
    return finish ? finish() : false;
}

void ViewHarness::addPageRoute(const QString &name, const QUrl &url)
{
    const app::PageRouteTable &current = app::pageRouteTable();
    QList<app::PageRoute> pages = current.pages();
    pages.append({name, url.toString()});
    // The new table is complete before the old one is withdrawn, because current may refer to the
    // very table that is replaced below.
    auto table = std::make_unique<app::PageRouteTable>(pages, current.dialogs());
    // Withdraw, replace, install: the installed instance must not outlive the table it refers to.
    _parts->routesInstance.reset();
    _parts->routes = std::move(table);
    _parts->routesInstance.emplace(*_parts->routes);
}

// Asks the built-in table, so pages added with addPageRoute are not in the list.
QStringList ViewHarness::pageRouteNames() const
{
    return namesOf(app::PageRouteTable::fallbackInstance().pages());
}

QStringList ViewHarness::dialogRouteNames() const
{
    return namesOf(app::PageRouteTable::fallbackInstance().dialogs());
}

QString ViewHarness::clipboardText() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void ViewHarness::setDedicatedTerms(const QString &json)
{
    _parts->panel.setDedicatedTerms(json.toUtf8());
}

void ViewHarness::setDedicatedRefundQuote(const QString &json)
{
    _parts->panel.setDedicatedRefundQuote(json.toUtf8());
}

void ViewHarness::putDedicatedMachine(const QString &json)
{
    _parts->panel.putDedicatedMachine(json.toUtf8());
}

void ViewHarness::scriptDedicated(const QString &method, const QString &route, int status, const QString &json,
                                  int delayMs, int times, bool applyFirst)
{
    testing_support::FakeResponse response = testing_support::FakeResponse::json(json.toUtf8(), status);
    // As in failSupportRequests, status 0 drops the connection instead of answering.
    response.drop = status == 0;
    response.delay = std::chrono::milliseconds(delayMs);
    _parts->panel.scriptDedicated(method.toUtf8(), route.toUtf8(), response, times, applyFirst);
}

// Starts both refreshes without waiting for either, so they may finish in any order.
void ViewHarness::refreshDedicated()
{
    common::detach(pannel::dedicated::machinesNotifier()->refreshCatalog());
    common::detach(pannel::dedicated::machinesNotifier()->refreshMachines(true));
}

bool ViewHarness::dedicatedCatalogLoaded() const
{
    return pannel::dedicated::machinesNotifier()->state().catalog.hasValue();
}

// Counts the orders created through the panel's dedicated routes; cancelDedicatedOrders goes over
// the same list.
int ViewHarness::dedicatedOrders() const
{
    return static_cast<int>(_parts->panel.createdDedicatedOrders().size());
}

void ViewHarness::cancelDedicatedOrders()
{
    // 2: cancelled, as the panel's order table has it.
    for (const QString &tradeNo : _parts->panel.createdDedicatedOrders()) {
        _parts->panel.setOrderStatus(tradeNo, 2);
    }
}

// Returned as a double, which holds whole seconds exactly and is the number type QML works with.
double ViewHarness::panelNow() const
{
    return static_cast<double>(_parts->panel.panelNow());
}

} // namespace views_testing
