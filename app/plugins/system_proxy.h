#pragma once

#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "qel_export.h"

namespace plugins {

// The system proxy of the platform: on or off for every enabled network
// service. Start-up installs the platform's one (Proxy on the desktop).
class QEL_EXPORT ProxyPlatform : public common::ProcessInstance<ProxyPlatform>
{
public:
    virtual ~ProxyPlatform() = default;
    // Nothing installed: the process ends naming the system proxy.
    [[nodiscard]] static ProxyPlatform &fallbackInstance();
    // Points the web, secure-web and SOCKS proxies at 127.0.0.1:`port` with
    // the bypass list. True when every change was made, false otherwise.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomains) = 0;
    // Gives back what Qel changed and nothing else: the proxies Qel set come
    // back as they were, and an enabled service that still points at
    // 127.0.0.1:`port` without a record of its own values has those proxies
    // turned off. True when everything was given back.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> stopProxy(int port) = 0;
};

// The system proxy through `networksetup`, one service after another, the
// runs for one service started together. Before a service is changed for
// the first time its proxies are read and written to the system settings
// journal; every restore writes back what the journal holds. A service whose
// settings cannot be read or journalled is left alone, and a run that fails
// makes the whole call false without stopping the other services.
class QEL_EXPORT Proxy final : public ProxyPlatform
{
public:
    [[nodiscard]] QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypassDomains) override;
    [[nodiscard]] QCoro::Task<std::optional<bool>> stopProxy(int port) override;

    // Writes back every service's journalled proxies (also of services that
    // are no longer listed or enabled) and forgets those that went back.
    // True when all went back.
    [[nodiscard]] static QCoro::Task<bool> restoreJournal();

    // The enabled services in `networksetup -listallnetworkservices` output:
    // every line but the header, empty lines and the disabled services
    // (marked with a leading "*"), untrimmed.
    [[nodiscard]] static QStringList enabledServices(const QString &listing);
};

} // namespace plugins
