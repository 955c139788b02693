#pragma once

#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"

namespace plugins {

// The system proxy of the platform: on or off for every enabled network
// service. Start-up installs the platform's one (Proxy on the desktop).
class ProxyPlatform : public common::ProcessInstance<ProxyPlatform>
{
public:
    virtual ~ProxyPlatform() = default;
    // Nothing installed: the process ends naming the system proxy.
    [[nodiscard]] static ProxyPlatform &fallbackInstance();
    // Points the web, secure-web and SOCKS proxies at 127.0.0.1:`port` with
    // the bypass list. True when every command ran, false on any error.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomains) = 0;
    // Turns the proxies off and empties the bypass list.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> stopProxy() = 0;
};

// The system proxy through `networksetup`, one service after another, the
// runs for one service started together. Exit codes of the runs are not
// looked at: a service the tool refuses does not stop the others.
class Proxy final : public ProxyPlatform
{
public:
    [[nodiscard]] QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomains) override;
    [[nodiscard]] QCoro::Task<std::optional<bool>> stopProxy() override;

    // The enabled services in `networksetup -listallnetworkservices` output:
    // every line without "*", untrimmed.
    [[nodiscard]] static QStringList enabledServices(const QString &listing);
};

} // namespace plugins
