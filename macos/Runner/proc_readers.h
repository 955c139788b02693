#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Readers of the kernel's process and routing files. Each takes the file's
// bytes and gives none for anything it cannot read in full.
namespace runner::proc {

inline constexpr qsizetype maxCmdlineBytes = 1024 * 1024;
inline constexpr qsizetype maxArguments = 65535;

// The argument vector in /proc/<pid>/cmdline: each argument ended by a zero
// byte, decoded as UTF-8. None when empty, larger than 1 MiB, holding more
// than 65,535 arguments, missing the final zero byte, not UTF-8, or when it
// is one element holding a blank (a process that rewrote its title).
[[nodiscard]] std::optional<QStringList> parseCmdline(QByteArrayView bytes);

// The fields of /proc/<pid>/stat a process list needs. They are read after
// the last ")", since the command name in front may hold anything.
struct ProcStat
{
    int parentPid = 0;
    // The start time in clock ticks after boot.
    std::uint64_t startTicks = 0;
};
[[nodiscard]] std::optional<ProcStat> parseStat(QByteArrayView bytes);

// The boot time in seconds since the epoch, from the "btime" line of /proc/stat.
[[nodiscard]] std::optional<std::uint64_t> parseBootTime(QByteArrayView procStat);

// The interface of the lowest-metric usable default route in /proc/net/route
// (IPv4) and /proc/net/ipv6_route (IPv6); rejecting routes and routes that
// are not up do not count. None when there is no such route.
[[nodiscard]] std::optional<QString> defaultRouteInterfaceIpv4(QByteArrayView routeFile);
[[nodiscard]] std::optional<QString> defaultRouteInterfaceIpv6(QByteArrayView ipv6RouteFile);

// The primary interface of each address family, from the kernel's routing
// tables in `procNetDir`. An unreadable table gives no interface.
struct OperationsRouteSnapshot
{
    std::optional<QString> ipv4;
    std::optional<QString> ipv6;

    friend bool operator==(const OperationsRouteSnapshot &, const OperationsRouteSnapshot &) = default;
};
[[nodiscard]] OperationsRouteSnapshot readRouteSnapshot(const QString &procNetDir = QStringLiteral("/proc/net"));

} // namespace runner::proc
