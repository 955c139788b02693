#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/method_channel.h"
#include "common/process_instance.h"
#include "common/scheduler.h"
#include "enum/enum.h"
#include "qel_export.h"

namespace plugins {

// An installed browser that can run through the local SOCKS proxy.
struct QEL_EXPORT ProxyBrowser
{
    ProxyBrowserKind kind = ProxyBrowserKind::chrome;
    // What the user reads.
    QString name;

    bool operator==(const ProxyBrowser &) const = default;

    // The two browsers the launcher knows.
    [[nodiscard]] static ProxyBrowser chrome();
    [[nodiscard]] static ProxyBrowser edge();
    // The constant of a kind.
    [[nodiscard]] static ProxyBrowser of(ProxyBrowserKind kind);
};

// How long the SOCKS greeting may take, for the connection and the reply each.
inline constexpr common::Duration proxyBrowserProbeTimeout = std::chrono::seconds(2);

// Whether `port` can be a TCP port (1 to 65535).
[[nodiscard]] constexpr bool isTcpPort(qint64 port)
{
    return port >= 1 && port <= 65535;
}

// A minimal SOCKS5 greeting on 127.0.0.1:`port`: offers "no authentication"
// and reads the two reply bytes. 5 0 is `ready`; 5 2 or 5 255
// `authenticationRequired`; anything else, a refused connection, an early
// close or a time-out `unavailable`. A port outside 1 to 65535 is
// `unavailable` without any connection attempt. Never fails.
[[nodiscard]] QCoro::Task<ProxyBrowserReadiness>
probeProxyBrowserSocks(int port, common::Duration timeout = proxyBrowserProbeTimeout);

using ProxyBrowserProbe = std::function<QCoro::Task<ProxyBrowserReadiness>(int port, common::Duration timeout)>;

// The application side of the proxied browser: finds an installed Chrome or
// Edge, and starts or quits it so that it runs through the local SOCKS port.
// Expected failures are results, never errors: a closed port, a proxy that
// wants a password, no browser, a browser that would not start, no host.
class QEL_EXPORT ProxyBrowserService : public common::ProcessInstance<ProxyBrowserService>
{
public:
    virtual ~ProxyBrowserService() = default;

    // The browser to offer, or none when no supported browser is installed.
    [[nodiscard]] virtual QCoro::Task<std::optional<ProxyBrowser>> discover() = 0;
    // Starts `browser` through the SOCKS proxy on `port` once the port
    // answers the greeting. `needsRestart`: the browser runs without the
    // proxy and has to be quit first.
    [[nodiscard]] virtual QCoro::Task<ProxyBrowserLaunchResult> launch(ProxyBrowser browser, int port) = 0;
    // Ends every process of the browser; true once they have all ended.
    [[nodiscard]] virtual QCoro::Task<bool> quit(ProxyBrowser browser) = 0;

    // Nothing installed: the service on the host's channel.
    [[nodiscard]] static ProxyBrowserService &fallbackInstance();
};

// The service over the host's browser launcher channel "qel/proxy_browser".
// An error reply of the host and a missing host handler give nothing,
// `unavailable` and false.
class ChannelProxyBrowserService final : public ProxyBrowserService
{
public:
    // `messenger` none: the process-wide one. `probe` none: the SOCKS greeting.
    explicit ChannelProxyBrowserService(common::BinaryMessenger *messenger = nullptr, ProxyBrowserProbe probe = {});

    [[nodiscard]] QCoro::Task<std::optional<ProxyBrowser>> discover() override;
    [[nodiscard]] QCoro::Task<ProxyBrowserLaunchResult> launch(ProxyBrowser browser, int port) override;
    [[nodiscard]] QCoro::Task<bool> quit(ProxyBrowser browser) override;

private:
    QCoro::Task<ProxyBrowserReadiness> _probe(int port);

    common::MethodChannel _channel;
    ProxyBrowserProbe _probeSocks;
};

[[nodiscard]] inline ProxyBrowserService &proxyBrowserService()
{
    return ProxyBrowserService::instance();
}

} // namespace plugins
