#pragma once

#include <any>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"
#include "core/core_message.h"
#include "enum/enum.h"
#include "models/core.h"

namespace core {

using Json = models::Json;

// The typed requests to the proxy core. Each sends one method and turns the
// reply's data into the caller's type. A reply whose data is null or absent
// gives the operation's empty value (false, the empty text, an empty object).
// Without a usable reply (no connection, no reply in time, the connection
// ended, data of another kind) an operation gives the same empty value,
// except the operations whose empty text means success: those give none, so
// callers never take a missing reply for "done".
class CoreHandlerInterface
{
public:
    virtual ~CoreHandlerInterface() = default;

    QCoro::Task<bool> init(const models::InitParams &params);
    QCoro::Task<bool> isInit();
    QCoro::Task<bool> forceGc();
    // The core's error text, empty when the file is a usable configuration.
    QCoro::Task<std::optional<QString>> validateConfig(const QString &path);
    QCoro::Task<std::optional<QString>> updateConfig(const models::UpdateParams &params);
    // Success with the parsed configuration, or an error with the core's
    // message; without a reply a success holding an empty object. A success
    // whose data is no object (null included) is an error: the core gave no
    // configuration to build on.
    QCoro::Task<models::Result<models::JsonValue>> getConfig(QString path);
    // Every proxy and group by name; an empty object without a reply.
    // Raises common::Error when the connection read the reply into groups
    // only (a large reply with the controller's reader installed): read
    // those through getProxiesReply.
    QCoro::Task<SharedJson> getProxies();
    // As getProxies, with what was read of a large reply on the worker that
    // read it (empty when nothing was, or the reply is not used). A reply
    // read into groups only keeps no tree: `proxies` is then an empty object
    // and `treeKept` false.
    struct ProxiesReply
    {
        SharedJson proxies;
        std::any prepared;
        bool treeKept = true;
    };
    QCoro::Task<ProxiesReply> getProxiesReply();
    QCoro::Task<QString> changeProxy(models::ChangeProxyParams params);
    // JSON text of a traffic amount; empty without a reply.
    QCoro::Task<QString> getTraffic(bool onlyStatisticsProxy);
    QCoro::Task<QString> getTotalTraffic(bool onlyStatisticsProxy);
    void resetTraffic();
    // JSON text of the delay; without a reply the delay with value -1.
    QCoro::Task<QString> asyncTestDelay(QString testUrl, QString proxyName);
    QCoro::Task<bool> closeConnections();
    QCoro::Task<QString> getExternalProviders();
    QCoro::Task<QString> getExternalProvider(QString providerName);
    QCoro::Task<std::optional<QString>> updateExternalProvider(const QString &providerName);
    QCoro::Task<std::optional<QString>> sideLoadExternalProvider(QString providerName, QString data);
    void startLog();
    void stopLog();
    QCoro::Task<bool> startListener();
    QCoro::Task<bool> stopListener();
    // Decimal number of bytes; empty without a reply.
    QCoro::Task<QString> getMemory();
    QCoro::Task<std::optional<QString>> setupConfig(const models::SetupParams &params);
    // As above with the parameters already encoded as JSON text (off the
    // event loop, for large selections).
    QCoro::Task<std::optional<QString>> setupConfig(const QString &setupParamsText);
    QCoro::Task<std::optional<QString>> deleteFile(const QString &path);

    // The reply's value: its data, null when it carries none.
    [[nodiscard]] static const UnorderedJson &parasResult(const CoreMessage &result);
    // The JSON text of a failed delay test for that proxy and address.
    [[nodiscard]] static QString failedDelayText(const QString &testUrl, const QString &proxyName);

protected:
    // Sends one request and waits for its reply, or none without one.
    // `timeout` defaults to the request time-out.
    virtual QCoro::Task<std::optional<CoreMessage>> _invoke(ActionMethod method, Json data,
                                                            std::optional<common::Duration> timeout) = 0;
    // Sends one request without waiting for its reply.
    virtual void _post(ActionMethod method, Json data) = 0;
    [[nodiscard]] virtual common::Duration _delayTestTimeout() const = 0;

private:
    QCoro::Task<bool> _invokeBool(ActionMethod method, Json data = nullptr);
    // The reply's text; `nullText` when its data is null or absent; none
    // without a usable reply.
    QCoro::Task<std::optional<QString>> _invokeText(ActionMethod method, Json data,
                                                    std::optional<common::Duration> timeout = std::nullopt,
                                                    QString nullText = QString());
};

} // namespace core
