#pragma once

#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"

namespace common {

// The DNS servers of the network service that carries the default route,
// read and changed through `route` and `networksetup`.
class MacOS : public common::ProcessInstance<MacOS>
{
public:
    // A public resolver appended to the service's servers while the
    // automatic system-DNS switch is on.
    static inline const QString fallbackResolver = QStringLiteral("223.5.5.5");

    MacOS() = default;
    MacOS(const MacOS &) = delete;
    MacOS &operator=(const MacOS &) = delete;

    // Name of the network service that carries the default route.
    [[nodiscard]] QCoro::Task<std::optional<QString>> defaultServiceName() const;
    // DNS servers of that service; also kept as the list a restore writes back.
    [[nodiscard]] QCoro::Task<std::optional<QStringList>> systemDns();
    // Appends the fallback resolver to the service's servers, or with
    // `restore` writes back the list read last. Missing route or service
    // information makes it a no-op.
    QCoro::Task<void> updateDns(bool restore);

    [[nodiscard]] const std::optional<QStringList> &savedDns() const { return _savedDns; }

    // The device named by `route -n get default` ("en0"), or none.
    [[nodiscard]] static std::optional<QString> deviceFromRoute(const QString &routeOutput);
    // The service of `device` in `networksetup -listnetworkserviceorder`, or none.
    [[nodiscard]] static std::optional<QString> serviceForDevice(const QString &serviceOrder, const QString &device);
    // The servers in `networksetup -getdnsservers` output; empty when none are set.
    [[nodiscard]] static QStringList parseDnsServers(const QString &output);

    // Nothing installed: the process ends naming the macOS commands.
    [[nodiscard]] static MacOS &fallbackInstance();

private:
    std::optional<QStringList> _savedDns;
};

inline MacOS &macOS()
{
    return MacOS::instance();
}

} // namespace common
