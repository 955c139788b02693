#pragma once

// What every area of the screens' harness reaches: the process-wide
// services, the loopback peers and the application's objects, built once by
// StackHarness and shared by the area harnesses above it.
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "command_standins.h"
#include "common/file_cache.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "common/theme/theme_colors.h"
#include "controller.h"
#include "controller/controller_account_effects.h"
#include "controller_facade.h"
#include "core/global_state.h"
#include "core_container.h"
#include "desktop_services.h"
#include "fake_http_server.h"
#include "fake_panel.h"
#include "fake_support_desk.h"
#include "l10n/localization_lookup.h"
#include "l10n/localization_runtime.h"
#include "manager/detection_state.h"
#include "manager/status_manager_state.h"
#include "page_routes.h"
#include "pannel/account_effects.h"
#include "pannel/http_service.h"
#include "pannel/share_service.h"
#include "pannel/support/support_file_actions.h"
#include "pannel/support/support_foreground.h"
#include "plugins/proxy_browser_service.h"
#include "providers/app_state_facade.h"
#include "providers/providers.h"
#include "root_view.h"
#include "service_stack.h"
#include "standin_harness.h"
#include "updater/update_coordinator.h"
#include "updater/update_progress_dialog.h"
#include "views/dashboard/start_button_model.h"
#include "views/update/update_dialog_host.h"
#include "virtual_scheduler.h"
#include "widgets/kit_services.h"
#include "widgets/typography.h"

using namespace Qt::StringLiterals;

namespace views_testing {

// A profile of two proxies on loopback and one selector group, with a DNS
// section of its own. The group is hidden: the screens show the groups the
// tests give (setGroups, setProxyGroups), not the core's.
extern const QByteArray profileYaml;

// A Chrome that is always there and always opens.
class InstalledBrowser final : public plugins::ProxyBrowserService
{
public:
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
    nlohmann::json body =
        nlohmann::json::parse(updater::UpdateCheckResponse{std::nullopt, QString()}.toCacheJson().dump());
    bool fails = false;
};

// Update checks on the scripted update API for the running build 100.
updater::AppUpdateChecks::Making scriptedChecks(std::shared_ptr<UpdateScript> script);

// The share service of the pages, as the clipboard one on this desktop
// would take it, recorded.
class RecordingShare final : public pannel::ShareService
{
public:
    void copyText(const QString &text) override { _record(u"copy: "_s + text); }
    void shareFile(const QString &path, const QString &text) override { _record(u"file: "_s + path + u" | "_s + text); }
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
        records.append(entry);
        if (onRecord) {
            onRecord();
        }
    }
};

// The objects of the stack in the order they are made; they go in reverse,
// after StackHarness::_tearDown has released the application's own first.
struct HarnessParts
{
    testing_support::ScopedVirtualTime time;
    testing_support::FakePanel panel;
    testing_support::FakeSupportDesk desk{panel};
    // Every panel request goes to the fake panel: the endpoint list is not
    // served, so discovery falls back to it.
    pannel::PanelOrigin origin{{.primaryOrigin = panel.origin(),
                                .fallbackOrigin = panel.origin(),
                                .endpointListUrl = panel.origin() + u"/endpoints.json"_s}};
    common::ScopedInstance<pannel::PanelOrigin> originInstance{origin};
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
    std::optional<updater::AppUpdateChecks> updateChecks{scriptedChecks(updateScript)};
    Installed<updater::AppUpdateChecks> updateChecksInstance{std::in_place, *updateChecks};
    std::shared_ptr<app::UpdateDialogHost> updateDialogs = std::make_shared<app::UpdateDialogHost>();
    // The running executable the update flow sees; empty for the test's own.
    QString executable;
    // The progress dialog a test opened by itself, and its handle.
    std::unique_ptr<updater::UpdateProgressModel> progress;
    std::shared_ptr<pannel::DialogHandle> progressHandle;
    int packages = 0;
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
    l10n::LocalizationLookup rootLookup{runtime};
    std::unique_ptr<app::RootView> root;
    Installed<app::RootView> rootInstance;
    // The application's routes and the tests' own pages.
    std::unique_ptr<app::PageRouteTable> routes;
    Installed<app::PageRouteTable> routesInstance;
    // The support chat: always in the foreground, its file panels and the
    // desktop's opener recording.
    std::optional<pannel::support::ScopedSupportForeground> supportForeground;
    std::optional<app::ScopedFilePanels> filePanels;
    std::optional<pannel::support::ScopedUrlOpener> urlOpener;
};

} // namespace views_testing
