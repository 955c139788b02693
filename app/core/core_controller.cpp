#include "core_controller.h"

#include <algorithm>
#include <any>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/future_ext.h"
#include "common/private_file.h"
#include "core/config_generation.h"
#include "core/core_service.h"
#include "core/worker_task.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace core {

namespace {

models::Json parseReplyText(const QString &text)
{
    return models::Json::parse(text.toStdString());
}

// The groups of a large getProxies reply, or why they cannot be read.
struct PreparedGroups
{
    std::optional<models::ImmutableList<models::Group>> groups;
    std::exception_ptr error;
};

std::any readLargeLine(const CoreMessage &message)
{
    if (message.method() != ActionMethod::getProxies || !message.data().is_object()) {
        return {};
    }
    auto prepared = std::make_shared<PreparedGroups>();
    try {
        prepared->groups = readProxyGroups(message.data());
    } catch (...) {
        prepared->error = std::current_exception();
    }
    return std::shared_ptr<const PreparedGroups>(std::move(prepared));
}

} // namespace

CoreController::CoreController(CoreService &service, common::AppPath &paths, CoreControllerOptions options)
    : _interface(service), _paths(paths), _options(std::move(options))
{
    // The groups of a large proxy map are read on the worker that read the
    // reply, as soon as it is read.
    _interface.setLargeLineReader(&readLargeLine);
}

QCoro::Task<void> CoreController::preload()
{
    return _interface.preload();
}

QCoro::Task<bool> CoreController::init(qint64 version)
{
    auto geo = initGeo();
    co_await std::move(geo);
    auto home = _paths.homeDirPath();
    const QString homeDir = co_await std::move(home);
    auto task = _interface.init(models::InitParams(homeDir, version));
    co_return co_await std::move(task);
}

QCoro::Task<void> CoreController::initGeo()
{
    auto home = _paths.homeDirPath();
    const QString homeDir = co_await std::move(home);
    auto copy = runOnWorker([homeDir, assets = _options.geoAssetsDir]() -> bool {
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
            if (const std::optional<QString> failure = common::writeFileAtomically(target, asset.readAll(), 0644)) {
                throw common::Error(u"Geo data file "_s + name + u" cannot be written: "_s + *failure);
            }
        }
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

QCoro::Task<models::Json> CoreController::getConfig(QString profileId)
{
    auto pathTask = _paths.getProfilePath(profileId);
    const QString path = co_await std::move(pathTask);
    auto task = _interface.getConfig(path);
    const models::Result<models::JsonValue> result = co_await std::move(task);
    if (!result.isSuccess()) {
        throw common::Error(result.message());
    }
    co_return result.data() && result.data()->json().is_object() ? result.data()->json() : models::Json::object();
}

QCoro::Task<ConfigAnswer> CoreController::validateConfig(QString path)
{
    auto task = _interface.validateConfig(path);
    co_return ConfigAnswer::fromReply(co_await std::move(task));
}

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

namespace {

// A member as its record reads it: the keys of `Proxy` only. The core adds
// a delay history and more to every proxy, which nobody reads here; copying
// them for the thousands of members of GLOBAL would cost more than reading
// the whole reply.
models::Json memberObject(const UnorderedJson &member)
{
    if (!member.is_object()) {
        return models::Json(member);
    }
    models::Json object = models::Json::object();
    for (const char *key : {"name", "type", "now"}) {
        if (const auto found = member.find(key); found != member.end()) {
            object[key] = models::Json(*found);
        }
    }
    return object;
}

const UnorderedJson *textMember(const UnorderedJson::object_t &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() || !found->second.is_string() ? nullptr : &found->second;
}

// Reads the members of a large proxy map into records. The kinds repeat
// across thousands of proxies and are converted once each.
class MemberReader
{
public:
    models::Proxy read(const UnorderedJson &member)
    {
        // The common shape is read in place; anything else goes through the
        // record's own reader, which gives the same record or its error.
        if (member.is_object()) {
            const auto &object = member.get_ref<const UnorderedJson::object_t &>();
            const UnorderedJson *name = textMember(object, "name");
            const UnorderedJson *type = textMember(object, "type");
            const auto now = object.find("now");
            const bool nowReadable = now == object.end() || now->second.is_null() || now->second.is_string();
            if (name && type && nowReadable) {
                models::ProxyFields fields;
                if (now != object.end() && now->second.is_string()) {
                    fields.now = _text(now->second.get_ref<const std::string &>());
                }
                return models::Proxy(QString::fromStdString(name->get_ref<const std::string &>()),
                                     _kind(type->get_ref<const std::string &>()), std::move(fields));
            }
        }
        return models::Proxy::fromJson(memberObject(member));
    }

private:
    static QString _text(const std::string &value) { return QString::fromStdString(value); }

    QString _kind(const std::string &value)
    {
        auto found = _kinds.find(value);
        if (found == _kinds.end()) {
            found = _kinds.emplace(value, _text(value)).first;
        }
        return found->second;
    }

    std::unordered_map<std::string_view, QString> _kinds;
};

// The entries of a proxy map by name, in one allocation: an open-addressed
// table over the map's own keys, built in one pass. Each entry's record is
// read the first time a group lists it, once however many groups do (GLOBAL
// and the groups of a large subscription share tens of thousands of
// members).
class ProxyIndex
{
public:
    struct Entry
    {
        std::string_view name;
        const UnorderedJson *object = nullptr;
        std::optional<models::Proxy> record;
    };

    explicit ProxyIndex(const UnorderedJson::object_t &map)
    {
        _entries.reserve(map.size());
        std::size_t capacity = 16;
        while (capacity < map.size() * 2) {
            capacity *= 2;
        }
        _slots.assign(capacity, Slot{});
        _mask = capacity - 1;
        for (const auto &[name, object] : map) {
            // The map's keys are unique: no need to look for the name first.
            const std::size_t hash = std::hash<std::string_view>{}(name);
            std::size_t at = hash & _mask;
            while (_slots[at].entry != 0) {
                at = (at + 1) & _mask;
            }
            _entries.push_back(Entry{name, &object, std::nullopt});
            _slots[at] = Slot{hash, static_cast<std::uint32_t>(_entries.size())};
        }
    }

    // The entry of a member name; none for a name the map lacks or a member
    // that is no text.
    Entry *find(const UnorderedJson &member)
    {
        if (!member.is_string()) {
            return nullptr;
        }
        const std::string_view name = member.get_ref<const std::string &>();
        const std::size_t hash = std::hash<std::string_view>{}(name);
        for (std::size_t at = hash & _mask; _slots[at].entry != 0; at = (at + 1) & _mask) {
            Entry &entry = _entries[_slots[at].entry - 1];
            if (_slots[at].hash == hash && entry.name == name) {
                return &entry;
            }
        }
        return nullptr;
    }

private:
    struct Slot
    {
        std::size_t hash = 0;
        std::uint32_t entry = 0; // index + 1; 0 is an empty slot
    };

    std::vector<Entry> _entries;
    std::vector<Slot> _slots;
    std::size_t _mask = 0;
};

} // namespace

models::ImmutableList<models::Group> readProxyGroups(const UnorderedJson &proxies)
{
    if (!proxies.is_object() || proxies.empty()) {
        return {};
    }
    const auto &map = proxies.get_ref<const UnorderedJson::object_t &>();
    ProxyIndex index(map);
    const auto global = map.find("GLOBAL");
    if (global == map.end() || !global->second.is_object() || !global->second.contains("all")
        || !global->second["all"].is_array()) {
        throw common::Error(u"The core's proxies lack GLOBAL with its \"all\" list"_s);
    }
    std::vector<std::string> groupTypes;
    for (const QString &type : GroupTypeExtension::valueList()) {
        groupTypes.push_back(type.toStdString());
    }
    std::vector<const UnorderedJson *> sources = {&global->second};
    for (const auto &entry : global->second["all"]) {
        const ProxyIndex::Entry *found = index.find(entry);
        if (!found || !found->object->is_object()) {
            continue;
        }
        const auto type = found->object->find("type");
        if (type != found->object->end() && type->is_string()
            && std::find(groupTypes.begin(), groupTypes.end(), type->get_ref<const std::string &>())
                   != groupTypes.end()) {
            sources.push_back(found->object);
        }
    }

    MemberReader reader;
    std::vector<models::Group> groups;
    groups.reserve(sources.size());
    for (const UnorderedJson *source : sources) {
        models::Json group = models::Json::object();
        for (const auto &[key, value] : source->items()) {
            if (key != "all") {
                group[key] = models::Json(value);
            }
        }
        group["all"] = models::Json::array();
        std::vector<models::Proxy> members;
        const auto all = source->find("all");
        if (all != source->end() && all->is_array()) {
            members.reserve(all->size());
            for (const auto &member : *all) {
                ProxyIndex::Entry *found = index.find(member);
                if (!found) {
                    continue;
                }
                if (!found->record) {
                    found->record = reader.read(*found->object);
                }
                members.push_back(*found->record);
            }
        }
        groups.push_back(
            models::Group::fromJson(group).copyWith({.all = models::ImmutableList<models::Proxy>(std::move(members))}));
    }
    return models::ImmutableList<models::Group>(std::move(groups));
}

QCoro::Task<models::ImmutableList<models::Group>> CoreController::getProxiesGroups(QString defaultTestUrl,
                                                                                   models::DelayMap delayMap,
                                                                                   models::SelectedMap selectedMap,
                                                                                   ProxiesSortType sortType)
{
    auto request = _interface.getProxiesReply();
    CoreHandlerInterface::ProxiesReply reply = co_await std::move(request);
    std::optional<models::ImmutableList<models::Group>> read;
    if (const auto *prepared = std::any_cast<std::shared_ptr<const PreparedGroups>>(&reply.prepared)) {
        if ((*prepared)->error) {
            std::rethrow_exception((*prepared)->error);
        }
        read = (*prepared)->groups;
        if (sortType == ProxiesSortType::none) {
            co_return std::move(*read);
        }
    }
    auto build = runOnWorker(
        [proxies = std::move(reply.proxies), read = std::move(read), defaultTestUrl = std::move(defaultTestUrl),
         delayMap = std::move(delayMap), selectedMap = std::move(selectedMap), sortType]() mutable {
        models::ImmutableList<models::Group> groups = read ? std::move(*read) : readProxyGroups(*proxies);
        proxies.reset();
        return models::computeSort(defaultTestUrl, delayMap, std::move(groups), selectedMap, sortType);
    });
    co_return co_await std::move(build);
}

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
    return _interface.sideLoadExternalProvider(providerName, data);
}

QCoro::Task<void> CoreController::requestGc()
{
    auto task = _interface.forceGc();
    co_await std::move(task);
}

QCoro::Task<qint64> CoreController::getMemory()
{
    auto task = _interface.getMemory();
    const QString text = co_await std::move(task);
    if (text.isEmpty()) {
        co_return 0;
    }
    bool isNumber = false;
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

QCoro::Task<void> connectCore(CoreController *controller, ConnectStepHooks hooks)
{
    if (hooks.setCoreStatus) {
        hooks.setCoreStatus(CoreStatus::connecting);
    }
    // Both run at once; the step waits for both, so it lasts at least 300 ms.
    auto preload = controller->preload();
    auto pause = common::delay(300ms);
    co_await std::move(pause);
    co_await std::move(preload);
    if (hooks.setCoreStatus) {
        hooks.setCoreStatus(CoreStatus::connected);
    }
}

CoreController &CoreController::fallbackInstance()
{
    common::missingProcessInstance("core controller");
}

} // namespace core
