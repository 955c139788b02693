#pragma once

#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "qel_export.h"

namespace common {

// The DNS servers of the network service that carries the default route,
// read and changed through `route` and `networksetup`. What a set replaces
// is kept in the system settings journal, per service, so that a restore
// gives every service its own list back (also when the default route moved
// to another service meanwhile, and at the next start after a crash).
class QEL_EXPORT MacOS : public common::ProcessInstance<MacOS>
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
    // DNS servers of that service (empty when none are set); none when no
    // service carries the default route or the servers could not be read.
    [[nodiscard]] QCoro::Task<std::optional<QStringList>> systemDns() const;
    // Set: appends the fallback resolver to the default service's servers
    // after journalling them (once per set cycle; a list that already holds
    // the resolver is never journalled). A read that fails leaves the
    // servers and the journal as they are. Restore: restoreDns(), then, on
    // the default service when it holds no record, a trailing fallback
    // resolver (what a set whose record was lost left behind) is removed.
    QCoro::Task<void> updateDns(bool restore);
    // Writes every journalled list back onto its own service ("Empty" for
    // none) and forgets those that went back; true when all went back.
    [[nodiscard]] static QCoro::Task<bool> restoreDns();

    // The trailing fallback resolver of the default service, when the
    // journal holds no record for it. Never raises.
    QCoro::Task<void> clearResolverLeftover() const;

    // The device named by `route -n get default` ("en0"), or none.
    [[nodiscard]] static std::optional<QString> deviceFromRoute(const QString &routeOutput);
    // The service of `device` in `networksetup -listnetworkserviceorder`, or none.
    [[nodiscard]] static std::optional<QString> serviceForDevice(const QString &serviceOrder, const QString &device);
    // The servers in `networksetup -getdnsservers` output; empty when none are set.
    [[nodiscard]] static QStringList parseDnsServers(const QString &output);

    // Nothing installed: the process ends naming the macOS commands.
    [[nodiscard]] static MacOS &fallbackInstance();
};

inline MacOS &macOS()
{
    return MacOS::instance();
}

} // namespace common
