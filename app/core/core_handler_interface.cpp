#include "core_handler_interface.h"

#include <QtCore/QCoreApplication>

#include "common/common_print.h"
#include "common/exceptions.h"
#include "common/future_ext.h"
#include "core/core_constants.h"
#include "core/worker_task.h"

using namespace Qt::StringLiterals;

namespace core {

namespace {

std::string jsonText(const Json &record)
{
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

template<typename Record>
std::string recordText(const Record &record)
{
    return jsonText(record.toJson());
}

// The ordered form of a tree nobody else holds, built by taking its texts
// and members over rather than copying them: a large configuration is then
// not held twice while it is converted. Members keep the order the copy
// gives them (the unordered tree's).
Json takeOrdered(UnorderedJson &value)
{
    switch (value.type()) {
    case UnorderedJson::value_t::object: {
        Json out = Json::object();
        auto &members = out.get_ref<Json::object_t &>();
        auto &source = value.get_ref<UnorderedJson::object_t &>();
        members.reserve(source.size());
        for (auto &[key, member] : source) {
            // The keys of a map are unique: appended without a lookup.
            members.emplace_back(key, takeOrdered(member));
        }
        source.clear();
        return out;
    }
    case UnorderedJson::value_t::array: {
        Json out = Json::array();
        auto &items = out.get_ref<Json::array_t &>();
        auto &source = value.get_ref<UnorderedJson::array_t &>();
        items.reserve(source.size());
        for (UnorderedJson &item : source) {
            items.push_back(takeOrdered(item));
        }
        UnorderedJson::array_t().swap(source);
        return out;
    }
    case UnorderedJson::value_t::string:
        return Json(std::move(value.get_ref<std::string &>()));
    default:
        return Json(value);
    }
}

// Resumes on a later turn of the event loop (a posted call, not a timer):
// the calls that handed a reply over have returned by then and let go of it.
QCoro::Task<void> nextTurn()
{
    if (!QCoreApplication::instance()) {
        co_return;
    }
    common::Completer<common::Unit> done;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done]() mutable { done.complete({}); }, Qt::QueuedConnection);
    co_await done.future();
}

void logUnexpected(ActionMethod method, const UnorderedJson &data)
{
    common::commonPrint().log(u"Core reply to "_s + enumName(method) + u" carries "_s
                                  + QString::fromLatin1(data.type_name()) + u", ignored"_s,
                              LogLevel::error);
}

} // namespace

const UnorderedJson &CoreHandlerInterface::parasResult(const CoreMessage &result)
{
    return result.data();
}

QCoro::Task<bool> CoreHandlerInterface::_invokeBool(ActionMethod method, Json data)
{
    auto task = _invoke(method, std::move(data), std::nullopt);
    const std::optional<CoreMessage> reply = co_await std::move(task);
    if (!reply) {
        co_return false;
    }
    const UnorderedJson &value = parasResult(*reply);
    if (value.is_boolean()) {
        co_return value.get<bool>();
    }
    if (!value.is_null()) {
        logUnexpected(method, value);
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::_invokeText(ActionMethod method, Json data,
                                                                      std::optional<common::Duration> timeout,
                                                                      QString nullText)
{
    auto task = _invoke(method, std::move(data), timeout);
    const std::optional<CoreMessage> reply = co_await std::move(task);
    if (!reply) {
        co_return std::nullopt;
    }
    const UnorderedJson &value = parasResult(*reply);
    if (value.is_string()) {
        co_return QString::fromStdString(value.get<std::string>());
    }
    if (value.is_null()) {
        // The reply came and says nothing: the empty value, for the methods
        // that answer with an error text the empty text of success.
        co_return nullText;
    }
    logUnexpected(method, value);
    co_return std::nullopt;
}

QCoro::Task<bool> CoreHandlerInterface::init(const models::InitParams &params)
{
    return _invokeBool(ActionMethod::initClash, recordText(params));
}

QCoro::Task<bool> CoreHandlerInterface::isInit()
{
    return _invokeBool(ActionMethod::getIsInit);
}

QCoro::Task<bool> CoreHandlerInterface::forceGc()
{
    return _invokeBool(ActionMethod::forceGc);
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::validateConfig(const QString &path)
{
    return _invokeText(ActionMethod::validateConfig, path.toStdString());
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::updateConfig(const models::UpdateParams &params)
{
    return _invokeText(ActionMethod::updateConfig, recordText(params));
}

QCoro::Task<models::Result<models::JsonValue>> CoreHandlerInterface::getConfig(QString path)
{
    using ConfigResult = models::Result<models::JsonValue>;
    std::optional<CoreMessage> reply;
    {
        // The request's task goes here, and with it what it kept of the reply.
        auto task = _invoke(ActionMethod::getConfig, path.toStdString(), std::nullopt);
        reply = co_await std::move(task);
    }
    if (!reply) {
        co_return ConfigResult::success(models::JsonValue(Json::object()));
    }
    const UnorderedJson &value = parasResult(*reply);
    if (reply->code() == ResultType::error) {
        co_return ConfigResult::error(QString::fromStdString(
            value.is_string() ? value.get<std::string>()
                              : value.dump(-1, ' ', false, UnorderedJson::error_handler_t::replace)));
    }
    if (!value.is_object()) {
        co_return ConfigResult::error(u"The core answered with no configuration ("_s
                                      + QString::fromLatin1(value.type_name()) + u" instead of an object)"_s);
    }
    // The configuration is written out in order from here on; a large one
    // is converted off the event loop. The reply lets go of its tree first:
    // the worker, then its only holder, takes the tree over piece by piece
    // and frees it.
    SharedJson data = reply->sharedData();
    reply.reset();
    // The link hands the reply on from within its own calls, which hold it
    // until they return: the tree is taken over (not copied) once they have.
    auto turn = nextTurn();
    co_await std::move(turn);
    auto convert = runOnWorker([data = std::move(data)]() mutable {
        if (data.use_count() == 1) {
            // Ours alone: nothing else can see the tree while it is taken apart.
            Json ordered = takeOrdered(const_cast<UnorderedJson &>(*data));
            data.reset();
            return ordered;
        }
        return Json(*data);
    });
    Json config = co_await std::move(convert);
    co_return ConfigResult::success(models::JsonValue(std::move(config)));
}

QCoro::Task<SharedJson> CoreHandlerInterface::getProxies()
{
    auto task = getProxiesReply();
    ProxiesReply reply = co_await std::move(task);
    if (!reply.treeKept) {
        // Its empty object would read as "no proxies at all".
        throw common::Error(u"The proxies reply was read into groups only"_s);
    }
    co_return std::move(reply.proxies);
}

QCoro::Task<CoreHandlerInterface::ProxiesReply> CoreHandlerInterface::getProxiesReply()
{
    static const SharedJson none = std::make_shared<const UnorderedJson>(UnorderedJson::object());
    auto task = _invoke(ActionMethod::getProxies, nullptr, std::nullopt);
    const std::optional<CoreMessage> reply = co_await std::move(task);
    if (!reply) {
        co_return ProxiesReply{none, {}};
    }
    const UnorderedJson &value = parasResult(*reply);
    if (value.is_object()) {
        co_return ProxiesReply{reply->sharedData(), reply->prepared(), reply->proxyMap() == nullptr};
    }
    if (!value.is_null()) {
        logUnexpected(ActionMethod::getProxies, value);
    }
    co_return ProxiesReply{none, {}};
}

QCoro::Task<QString> CoreHandlerInterface::changeProxy(models::ChangeProxyParams params)
{
    auto task = _invokeText(ActionMethod::changeProxy, recordText(params));
    co_return (co_await std::move(task)).value_or(QString());
}

QCoro::Task<QString> CoreHandlerInterface::getTraffic(bool onlyStatisticsProxy)
{
    auto task = _invokeText(ActionMethod::getTraffic, onlyStatisticsProxy);
    co_return (co_await std::move(task)).value_or(QString());
}

QCoro::Task<QString> CoreHandlerInterface::getTotalTraffic(bool onlyStatisticsProxy)
{
    auto task = _invokeText(ActionMethod::getTotalTraffic, onlyStatisticsProxy);
    co_return (co_await std::move(task)).value_or(QString());
}

void CoreHandlerInterface::resetTraffic()
{
    _post(ActionMethod::resetTraffic, nullptr);
}

QString CoreHandlerInterface::failedDelayText(const QString &testUrl, const QString &proxyName)
{
    return QString::fromStdString(
        jsonText(Json{{"name", proxyName.toStdString()}, {"url", testUrl.toStdString()}, {"value", -1}}));
}

QCoro::Task<QString> CoreHandlerInterface::asyncTestDelay(QString testUrl, QString proxyName)
{
    const Json params{{"proxy-name", proxyName.toStdString()},
                      {"timeout", delayTestCoreTimeoutMs},
                      {"test-url", testUrl.toStdString()}};
    const QString failed = failedDelayText(testUrl, proxyName);
    auto task = _invokeText(ActionMethod::asyncTestDelay, jsonText(params), _delayTestTimeout(), failed);
    const std::optional<QString> reply = co_await std::move(task);
    co_return reply.value_or(failed);
}

QCoro::Task<bool> CoreHandlerInterface::closeConnections()
{
    return _invokeBool(ActionMethod::closeConnections);
}

QCoro::Task<QString> CoreHandlerInterface::getExternalProviders()
{
    auto task = _invokeText(ActionMethod::getExternalProviders, nullptr);
    co_return (co_await std::move(task)).value_or(QString());
}

QCoro::Task<QString> CoreHandlerInterface::getExternalProvider(QString providerName)
{
    auto task = _invokeText(ActionMethod::getExternalProvider, providerName.toStdString());
    co_return (co_await std::move(task)).value_or(QString());
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::updateExternalProvider(const QString &providerName)
{
    return _invokeText(ActionMethod::updateExternalProvider, providerName.toStdString());
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::sideLoadExternalProvider(QString providerName, QString data)
{
    const Json params{{"providerName", providerName.toStdString()}, {"data", data.toStdString()}};
    auto task = _invokeText(ActionMethod::sideLoadExternalProvider, jsonText(params));
    co_return co_await std::move(task);
}

void CoreHandlerInterface::startLog()
{
    _post(ActionMethod::startLog, nullptr);
}

void CoreHandlerInterface::stopLog()
{
    _post(ActionMethod::stopLog, nullptr);
}

QCoro::Task<bool> CoreHandlerInterface::startListener()
{
    return _invokeBool(ActionMethod::startListener);
}

QCoro::Task<bool> CoreHandlerInterface::stopListener()
{
    return _invokeBool(ActionMethod::stopListener);
}

QCoro::Task<QString> CoreHandlerInterface::getMemory()
{
    auto task = _invokeText(ActionMethod::getMemory, nullptr);
    co_return (co_await std::move(task)).value_or(QString());
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::setupConfig(const models::SetupParams &params)
{
    return setupConfig(QString::fromStdString(recordText(params)));
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::setupConfig(const QString &setupParamsText)
{
    return _invokeText(ActionMethod::setupConfig, setupParamsText.toStdString());
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::deleteFile(const QString &path)
{
    return _invokeText(ActionMethod::deleteFile, path.toStdString());
}

} // namespace core
