/*
 * Hands each network question to the matching Linux reader, using the places and helpers given in
 * the options. Apart from those options it holds no state, so each call is a new reading.
 */
#include "network_sources.h"

#include <sys/socket.h>

namespace runner {

LinuxNetworkSources::LinuxNetworkSources() : LinuxNetworkSources(Options()) { }

LinuxNetworkSources::LinuxNetworkSources(Options options) : _options(std::move(options)) { }

std::optional<QList<InterfaceEntry>> LinuxNetworkSources::interfaceList()
{
    return readInterfaceList(_options.types);
}

proc::OperationsRouteSnapshot LinuxNetworkSources::routeSnapshot()
{
    return proc::readRouteSnapshot(_options.procNetDir);
}

std::optional<QVariantMap> LinuxNetworkSources::proxySettings()
{
    return _options.proxySettings.read();
}

std::unique_ptr<PathMonitor> LinuxNetworkSources::pathMonitor()
{
    // The lambda holds copies, so the monitor can go on reading after this object is gone.
    return std::make_unique<NetlinkPathMonitor>(
        [types = _options.types, procNetDir = _options.procNetDir] { return readLinuxPath(types, procNetDir); });
}

bool LinuxNetworkSources::bindToInterface(int fd, const QString &name)
{
    const QByteArray device = name.toUtf8();
    // Needs a socket not yet bound elsewhere by its route; a refusal by the kernel comes back as
    // false.
    return ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device.constData(), static_cast<socklen_t>(device.size()))
           == 0;
}

} // namespace runner
