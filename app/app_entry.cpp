#include "app_entry.h"

#include <exception>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtQml/QQmlEngine>

#include <qcoro/qcorotask.h>

#include "common/app_path.h"
#include "common/constants.h"
#include "common/file_cache.h"
#include "common/single_instance_lock.h"
#include "common/theme/theme_colors.h"
#include "controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "l10n/localization_lookup.h"
#include "plugins/system_settings_recovery.h"
#include "widgets/kit_services.h"
#include "widgets/typography.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// Exit code when the core's socket cannot be served.
constexpr int coreSocketFailureExitCode = 1;

// The link to the core lives as long as the application.
struct CoreLink
{
    core::CoreEventManager events;
    std::unique_ptr<core::CoreService> service;
};

std::unique_ptr<CoreLink> coreLink;
std::unique_ptr<common::FileCache> fileCache;

// What the view kit reads, for the life of the engine.
struct ViewServices
{
    theme::ThemeColors theme;
    l10n::LocalizationLookup lookup;
    widgets::Typography typography;
    widgets::KitServices kit;
};

std::unique_ptr<ViewServices> viewServices;

// Binds the socket the core connects to; gives the failure's text, or none.
std::optional<QString> serveCoreSocket()
{
    coreLink = std::make_unique<CoreLink>();
    const common::AppPath &paths = common::appPath();
    coreLink->service = std::make_unique<core::CoreService>(
        core::CoreServiceOptions{.corePath = paths.corePath(), .socketPath = paths.unixSocketPath()}, coreLink->events);
    core::CoreService::setInstance(coreLink->service.get());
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
    const QString cacheRoot = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    fileCache = std::make_unique<common::FileCache>(QDir(cacheRoot).filePath(common::file_names::fileCacheDir));
    common::FileCache::setInstance(fileCache.get());
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        common::FileCache::setInstance(nullptr);
        fileCache.reset();
        core::CoreService::setInstance(nullptr);
        coreLink.reset();
    });
    return std::nullopt;
}

QUrl prepareEngine(QQmlEngine &engine)
{
    widgets::installFonts();
    viewServices = std::make_unique<ViewServices>();
    viewServices->kit = widgets::KitServices{
        .theme = &viewServices->theme,
        .lookup = &viewServices->lookup,
        .typography = &viewServices->typography,
        .backBlock = [] { AppController::instance().backBlock(); },
        .unBackBlock = [] { AppController::instance().unBackBlock(); },
    };
    widgets::KitServices::setInstance(&viewServices->kit);
    QObject::connect(&engine, &QObject::destroyed, [] {
        widgets::KitServices::setInstance(nullptr);
        viewServices.reset();
    });
    engine.addImportPath(u"qrc:/"_s);
    return QUrl(u"qrc:/Qel/Main.qml"_s);
}

} // namespace app
