/*
 * Puts typed calls over the core's text and JSON replies: a method awaits what it needs, such as a
 * path or an encoded argument, sends one request through _interface, and converts the answer or
 * passes the task straight through. Work that can grow large, such as file copies, big JSON and
 * sorting, goes through runOnWorker and is awaited, so the event loop stays free. Large proxy
 * replies take a shortcut: readLargeLine turns them into groups on the worker that read the line,
 * and getProxiesGroups picks up that result. Failures travel as exceptions out of the awaited task
 * unless a method maps them to a default.
 */
#include "core_controller.h"

#include <algorithm>
#include <any>
#include <exception>
#include <memory>
#include <optional>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/future_ext.h"
#include "common/private_file.h"
#include "core/config_generation.h"
#include "core/core_service.h"
#include "core/proxy_map.h"
#include "core/worker_task.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace core {

namespace {

// Throws when the text is not JSON, and empty text is not JSON either. Callers for which an empty
// reply means "nothing" therefore test for it before they come here.
models::Json parseReplyText(const QString &text)
{
    return models::Json::parse(text.toStdString());
}

// The groups of a large getProxies reply, or why they cannot be read.
struct PreparedGroups
{
    // After readLargeLine exactly one of the two is set: the groups on success, the error
    // otherwise.
    std::optional<models::ImmutableList<models::Group>> groups;
    std::exception_ptr error;
};

// Runs on the connection's worker, so it touches nothing but the message. An empty result means
// "not prepared", and getProxiesGroups then reads the groups from the reply itself.
std::any readLargeLine(const CoreMessage &message)
{
    if (message.method() != ActionMethod::getProxies || (!message.proxyMap() && !message.data().is_object())) {
        return {};
    }
    auto prepared = std::make_shared<PreparedGroups>();
    try {
        // With a proxy map there is no need for the JSON tree, so the map is preferred whenever
        // the message has one.
        prepared->groups = message.proxyMap() ? readProxyGroups(*message.proxyMap()) : readProxyGroups(message.data());
    } catch (...) {
        // A large line reader must not throw, so the exception is kept and thrown again in
        // getProxiesGroups, where a caller is waiting for it.
        prepared->error = std::current_exception();
    }
    // The conversion to a pointer to const matters: std::any matches the exact type, and the
    // any_cast in getProxiesGroups asks for this one. Returned as a plain
    // shared_ptr<PreparedGroups>, the result would not be found there.
    return std::shared_ptr<const PreparedGroups>(std::move(prepared));
}

} // namespace

CoreController::CoreController(CoreService &service, common::AppPath &paths, CoreControllerOptions options)
    : _interface(service), _paths(paths), _options(std::move(options))
{
    // The groups of a large proxy map are read on the worker that read the
    // reply, as soon as it is read.
    // Its proxy map is read straight into what the groups need, without the
    // tree of the whole map; nothing here reads that tree.
    _interface.setLargeLineReader(&readLargeLine, true);
}

QCoro::Task<void> CoreController::preload()
{
    return _interface.preload();
}

QCoro::Task<bool> CoreController::init(qint64 version)
{
    auto geo = initGeo();
    // The geo files are put in place before the core is told its home directory. If that fails,
    // the exception leaves here and no init request is sent.
    co_await std::move(geo);
    auto home = _paths.homeDirPath();
    const QString homeDir = co_await std::move(home);
    auto task = _interface.init(models::InitParams(homeDir, version));
    co_return co_await std::move(task);
}

// Copies the geo files that the home directory lacks. The first failure ends the run, but files
// already copied stay: if the second of two fails, the next call skips the first and tries the
// second again.
QCoro::Task<void> CoreController::initGeo()
{
    auto home = _paths.homeDirPath();
    const QString homeDir = co_await std::move(home);
    auto copy = runOnWorker([homeDir, assets = _options.geoAssetsDir]() -> bool {
        // mkpath also succeeds when the directory already exists, so repeated starts pass here.
        if (!QDir().mkpath(homeDir)) {
            throw common::Error(u"Cannot create the home directory "_s + homeDir);
        }
        for (const QStringView name : geoDataFileNames) {
            const QString target = QDir(homeDir).filePath(name.toString());
            if (QFileInfo::exists(target)) {
                // Possibly updated by the core since: never replaced.
                continue;
            }
            QFile asset(QDir(assets).filePath(name.toString()));
            if (!asset.open(QIODevice::ReadOnly)) {
                throw common::Error(u"Geo data asset "_s + name + u" cannot be read: "_s + asset.errorString());
            }
            // A returned value is the failure's text; no value means success. The write has to be
            // atomic because a partial file under the target name would count as present on every
            // later call and never be completed.
            if (const std::optional<QString> failure = common::writeFileAtomically(target, asset.readAll(), 0644)) {
                throw common::Error(u"Geo data file "_s + name + u" cannot be written: "_s + *failure);
            }
        }
        // Carries no information: failures leave as exceptions, and the awaiting side drops the
        // value.
        return true;
    });
    co_await std::move(copy);
}

QCoro::Task<bool> CoreController::isInit()
{
    return _interface.isInit();
}

bool CoreController::isCompleted() const
{
    return _interface.isCompleted();
}

QCoro::Task<ConfigAnswer> CoreController::setupConfig(models::SetupParams params)
{
    // A large selection map is encoded off the event loop.
    auto encode = runOnWorker([params = std::move(params)] {
        // Compact output with non-ASCII characters left as they are. With the replace handler, a
        // string holding invalid UTF-8 gets replacement characters instead of making dump throw
        // and the whole setup fail.
        return QString::fromStdString(params.toJson().dump(-1, ' ', false, models::Json::error_handler_t::replace));
    });
    const QString text = co_await std::move(encode);
    auto task = _interface.setupConfig(text);
    co_return ConfigAnswer::fromReply(co_await std::move(task));
}

QCoro::Task<ConfigAnswer> CoreController::updateConfig(models::UpdateParams params)
{
    auto task = _interface.updateConfig(params);
    co_return ConfigAnswer::fromReply(co_await std::move(task));
}

// Gives either a JSON object or an exception: an unsuccessful result is thrown with the core's
// message, while a successful one that is missing or of another type becomes an empty object.
QCoro::Task<models::Json> CoreController::getConfig(QString profileId)
{
    auto pathTask = _paths.getProfilePath(profileId);
    const QString path = co_await std::move(pathTask);
    auto task = _interface.getConfig(path);
    models::Result<models::JsonValue> result = co_await std::move(task);
    if (!result.isSuccess()) {
        throw common::Error(result.message());
    }
    // The configuration is handed on, not copied: a large profile's tree
    // would otherwise be held twice, and copied on the event loop.
    std::optional<models::JsonValue> data = std::move(result).takeData();
    // No data yields a null value here, which the object check below turns into an empty object.
    models::Json config = data ? std::move(*data).take() : models::Json();
    if (!config.is_object()) {
        co_return models::Json::object();
    }
    co_return config;
}

QCoro::Task<ConfigAnswer> CoreController::validateConfig(QString path)
{
    auto task = _interface.validateConfig(path);
    co_return ConfigAnswer::fromReply(co_await std::move(task));
}

// The core validates a file, not bytes, so the bytes are written to a path first. The write is
// awaited before the request goes out, and the file is removed only after the reply, since the
// core reads it in between.
QCoro::Task<std::optional<QString>> CoreController::validateConfigFormBytes(QByteArray bytes)
{
    auto pathTask = _paths.validateFilePath();
    const QString path = co_await std::move(pathTask);
    auto write = genValidateFileFormBytes(path, std::move(bytes));
    co_await std::move(write);
    auto validation = _interface.validateConfig(path);
    std::optional<QString> reply = co_await std::move(validation);
    QFile::remove(path);
    co_return reply;
}

// Two ways lead to the groups: a large reply arrives with them already read, any other is read in
// the worker task below. Sorting comes last in both.
QCoro::Task<models::ImmutableList<models::Group>> CoreController::getProxiesGroups(QString defaultTestUrl,
                                                                                   models::DelayMap delayMap,
                                                                                   models::SelectedMap selectedMap,
                                                                                   ProxiesSortType sortType)
{
    auto request = _interface.getProxiesReply();
    CoreHandlerInterface::ProxiesReply reply = co_await std::move(request);
    std::optional<models::ImmutableList<models::Group>> read;
    // The pointer form of any_cast gives null instead of throwing when nothing was prepared, which
    // is the normal case for a short reply.
    if (const auto *prepared = std::any_cast<std::shared_ptr<const PreparedGroups>>(&reply.prepared)) {
        if ((*prepared)->error) {
            std::rethrow_exception((*prepared)->error);
        }
        read = (*prepared)->groups;
        // Already read and not to be sorted: the groups are returned without a second trip to a
        // worker.
        if (sortType == ProxiesSortType::none) {
            co_return std::move(*read);
        }
    }
    auto build = runOnWorker(
        [proxies = std::move(reply.proxies), read = std::move(read), defaultTestUrl = std::move(defaultTestUrl),
         delayMap = std::move(delayMap), selectedMap = std::move(selectedMap), sortType]() mutable {
        // The reply's proxies are dereferenced only when no groups were prepared.
        models::ImmutableList<models::Group> groups = read ? std::move(*read) : readProxyGroups(*proxies);
        // Lets go of the reply's data before sorting, so this task does not hold it beside the
        // groups.
        proxies.reset();
        return models::computeSort(defaultTestUrl, delayMap, std::move(groups), selectedMap, sortType);
    });
    co_return co_await std::move(build);
}

// Not a coroutine itself: the reference goes straight to the interface, and no copy of the
// parameters is kept here while the request runs.
QCoro::Task<QString> CoreController::changeProxy(const models::ChangeProxyParams &params)
{
    return _interface.changeProxy(params);
}

QCoro::Task<models::Delay> CoreController::getDelay(QString testUrl, QString proxyName)
{
    auto task = _interface.asyncTestDelay(testUrl, proxyName);
    const QString text = co_await std::move(task);
    co_return models::Delay::fromJson(parseReplyText(text));
}

QCoro::Task<models::Traffic> CoreController::getTraffic(bool onlyStatisticsProxy)
{
    auto task = _interface.getTraffic(onlyStatisticsProxy);
    const QString text = co_await std::move(task);
    // An empty reply counts as no traffic and gives a default Traffic; parsing it would throw.
    co_return text.isEmpty() ? models::Traffic() : models::Traffic::fromJson(parseReplyText(text));
}

QCoro::Task<models::Traffic> CoreController::getTotalTraffic(bool onlyStatisticsProxy)
{
    auto task = _interface.getTotalTraffic(onlyStatisticsProxy);
    const QString text = co_await std::move(task);
    co_return text.isEmpty() ? models::Traffic() : models::Traffic::fromJson(parseReplyText(text));
}

void CoreController::resetTraffic()
{
    _interface.resetTraffic();
}

QCoro::Task<bool> CoreController::startListener()
{
    return _interface.startListener();
}

QCoro::Task<bool> CoreController::stopListener()
{
    return _interface.stopListener();
}

void CoreController::startLog()
{
    _interface.startLog();
}

void CoreController::stopLog()
{
    _interface.stopLog();
}

void CoreController::closeConnections()
{
    // Not awaited: the request runs on by itself.
    common::detach(_interface.closeConnections());
}

// An empty reply, a JSON null and an empty array all give an empty list. Any other value that is
// not an array is an error.
QCoro::Task<models::ImmutableList<models::ExternalProvider>> CoreController::getExternalProviders()
{
    auto task = _interface.getExternalProviders();
    QString text = co_await std::move(task);
    if (text.isEmpty()) {
        co_return models::ImmutableList<models::ExternalProvider>();
    }
    auto read = runOnWorker([text = std::move(text)] {
        const models::Json array = parseReplyText(text);
        if (array.is_null()) {
            // The core's nil list.
            return models::ImmutableList<models::ExternalProvider>();
        }
        if (!array.is_array()) {
            throw common::Error(u"The core's providers are not a JSON array"_s);
        }
        std::vector<models::ExternalProvider> providers;
        providers.reserve(array.size());
        for (const auto &item : array) {
            // An item that cannot be converted ends the whole call with its exception; no partial
            // list is returned.
            providers.push_back(models::ExternalProvider::fromJson(item));
        }
        return models::ImmutableList<models::ExternalProvider>(std::move(providers));
    });
    co_return co_await std::move(read);
}

QCoro::Task<std::optional<models::ExternalProvider>> CoreController::getExternalProvider(QString providerName)
{
    auto task = _interface.getExternalProvider(providerName);
    const QString text = co_await std::move(task);
    if (text.isEmpty()) {
        co_return std::nullopt;
    }
    const models::Json provider = parseReplyText(text);
    if (provider.is_null()) {
        // The core's nil record: no such provider.
        co_return std::nullopt;
    }
    co_return models::ExternalProvider::fromJson(provider);
}

QCoro::Task<std::optional<QString>> CoreController::updateExternalProvider(const QString &providerName)
{
    return _interface.updateExternalProvider(providerName);
}

QCoro::Task<std::optional<QString>> CoreController::sideLoadExternalProvider(const QString &data,
                                                                             const QString &providerName)
{
    // The arguments change places here: this method takes the data first, the interface the
    // provider name first. Both are QString, so the compiler would not notice a mix-up.
    return _interface.sideLoadExternalProvider(providerName, data);
}

QCoro::Task<void> CoreController::requestGc()
{
    auto task = _interface.forceGc();
    co_await std::move(task);
}

// Gives 0 both for an empty reply, silently, and for an unreadable one, with a warning, so 0 can
// also mean "not known".
QCoro::Task<qint64> CoreController::getMemory()
{
    auto task = _interface.getMemory();
    const QString text = co_await std::move(task);
    if (text.isEmpty()) {
        co_return 0;
    }
    bool isNumber = false;
    // The whole text must be a decimal integer that fits 64 bits: "1048576" gives 1048576, while
    // "12.5" or "1e6" leaves isNumber false.
    const qint64 bytes = text.toLongLong(&isNumber);
    if (!isNumber) {
        common::commonPrint().log(u"Core memory reply is not a decimal number: "_s + text.left(64), LogLevel::warning);
        co_return 0;
    }
    co_return bytes;
}

QCoro::Task<std::optional<QString>> CoreController::deleteFile(const QString &path)
{
    return _interface.deleteFile(path);
}

QCoro::Task<void> CoreController::shutdown()
{
    auto task = _interface.shutdown();
    co_await std::move(task);
}

QCoro::Task<void> CoreController::destroy()
{
    auto task = _interface.destroy();
    co_await std::move(task);
}

// Reports connecting, then connected once preload has finished. A preload of 100 ms makes the step
// last 300 ms, one of 2 s makes it last 2 s. If preload throws, the exception passes on and
// connected is not reported.
QCoro::Task<void> connectCore(CoreController *controller, ConnectStepHooks hooks)
{
    if (hooks.setCoreStatus) {
        hooks.setCoreStatus(CoreStatus::connecting);
    }
    // Both run at once; the step waits for both, so it lasts at least 300 ms.
    auto preload = controller->preload();
    auto pause = common::delay(300ms);
    co_await std::move(pause);
    // Awaited after the pause, so a failure of preload also surfaces only once the 300 ms are
    // over.
    co_await std::move(preload);
    if (hooks.setCoreStatus) {
        hooks.setCoreStatus(CoreStatus::connected);
    }
}

CoreController &CoreController::fallbackInstance()
{
    // There is no return statement, so this relies on missingProcessInstance not coming back.
    common::missingProcessInstance("core controller");
}

} // namespace core
