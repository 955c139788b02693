#include "app_entry.h"

#include <exception>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtQml/QQmlEngine>

#include <qcoro/qcorotask.h>

#include "common/app_path.h"
#include "common/auth_response_handler.h"
#include "common/command_runner.h"
#include "common/constants.h"
#include "common/credential_store.h"
#include "common/debouncer.h"
#include "common/file_cache.h"
#include "common/mac_os.h"
#include "common/method_channel.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "common/request.h"
#include "common/single_instance_lock.h"
#include "common/system_settings_journal.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "l10n/localization_runtime.h"
#include "manager/detection_state.h"
#include "pannel/http_service.h"
#include "plugins/system_proxy.h"
#include "plugins/system_settings_recovery.h"
#include "providers/container.h"
#include "system.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// Exit code when the core's socket cannot be served.
constexpr int coreSocketFailureExitCode = 1;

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
    providers::ProviderContainer container;
    common::ScopedInstance<providers::ProviderContainer> containerInstalled{container};
};

std::unique_ptr<ProcessServices> processServices;

// The link to the core lives as long as the application.
struct CoreLink
{
    core::CoreEventManager events;
    common::ScopedInstance<core::CoreEventManager> eventsInstalled{events};
    std::unique_ptr<core::CoreService> service;
    std::optional<common::ScopedInstance<core::CoreService>> serviceInstalled;
};

std::unique_ptr<CoreLink> coreLink;

// The downloaded-file cache in the per-user cache location.
struct FileCacheLink
{
    common::FileCache cache{QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                .filePath(common::file_names::fileCacheDir)};
    common::ScopedInstance<common::FileCache> cacheInstalled{cache};
};

std::unique_ptr<FileCacheLink> fileCache;

// Binds the socket the core connects to; gives the failure's text, or none.
std::optional<QString> serveCoreSocket()
{
    coreLink = std::make_unique<CoreLink>();
    const common::AppPath &paths = common::appPath();
    coreLink->service = std::make_unique<core::CoreService>(
        core::CoreServiceOptions{.corePath = paths.corePath(), .socketPath = paths.unixSocketPath()}, coreLink->events);
    coreLink->serviceInstalled.emplace(*coreLink->service);
    // QCoro::waitFor never returns when the awaited task throws: catch inside.
    auto bound = [](core::CoreService *service) -> QCoro::Task<QString> {
        try {
            auto ready = service->serverReady();
            co_await std::move(ready);
        } catch (const std::exception &error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    }(coreLink->service.get());
    const QString failure = QCoro::waitFor(bound);
    if (failure.isEmpty()) {
        return std::nullopt;
    }
    return failure;
}

} // namespace

std::optional<int> startUp()
{
    processServices = std::make_unique<ProcessServices>();
    common::bootLog(u"=== boot pid="_s + QString::number(QCoreApplication::applicationPid()) + u" ==="_s);
    if (const auto exitCode = QCoro::waitFor(common::acquireSingleInstanceOrExitCode())) {
        return exitCode;
    }
    // Only the one instance may touch the system settings; before anything
    // else, what a run that did not end cleanly left behind goes back.
    QCoro::waitFor(plugins::restoreAfterUncleanExit());
    if (const auto failure = serveCoreSocket()) {
        common::bootLog(u"FATAL: "_s + *failure);
        return coreSocketFailureExitCode;
    }
    fileCache = std::make_unique<FileCacheLink>();
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        fileCache.reset();
        coreLink.reset();
    });
    return std::nullopt;
}

void shutDown()
{
    fileCache.reset();
    coreLink.reset();
    processServices.reset();
}

QUrl prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(u"qrc:/"_s);
    return QUrl(u"qrc:/Qel/Main.qml"_s);
}

} // namespace app
