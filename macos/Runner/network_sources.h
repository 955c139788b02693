#pragma once

#include <memory>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include "interface_types.h"
#include "network_identity.h"
#include "network_path.h"
#include "proc_readers.h"
#include "proxy_settings_source.h"

namespace runner {

// What the network probes read from the system and how their sockets reach
// the physical interface. Each call may block and runs on the probe queue.
class NetworkSources
{
public:
    virtual ~NetworkSources() = default;

    [[nodiscard]] virtual std::optional<QList<InterfaceEntry>> interfaceList() = 0;
    [[nodiscard]] virtual proc::OperationsRouteSnapshot routeSnapshot() = 0;
    [[nodiscard]] virtual std::optional<QVariantMap> proxySettings() = 0;
    [[nodiscard]] virtual std::unique_ptr<PathMonitor> pathMonitor() = 0;
    // Makes the socket `fd` leave through the interface `name` only.
    [[nodiscard]] virtual bool bindToInterface(int fd, const QString &name) = 0;
};

// The sources of a Linux system: getifaddrs, the kernel's routing tables,
// the desktop's proxy settings and the routing socket.
class LinuxNetworkSources final : public NetworkSources
{
public:
    struct Options
    {
        InterfaceTypes types;
        QString procNetDir = QStringLiteral("/proc/net");
        ProxySettingsSource proxySettings;
    };

    LinuxNetworkSources();
    explicit LinuxNetworkSources(Options options);

    std::optional<QList<InterfaceEntry>> interfaceList() override;
    proc::OperationsRouteSnapshot routeSnapshot() override;
    std::optional<QVariantMap> proxySettings() override;
    std::unique_ptr<PathMonitor> pathMonitor() override;
    bool bindToInterface(int fd, const QString &name) override;

private:
    Options _options;
};

} // namespace runner
