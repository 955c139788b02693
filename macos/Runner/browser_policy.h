#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace runner {

// The browsers the launcher can open, in the order discovery tries them.
enum class ProxyBrowserKind {
    chrome,
    edge
};

[[nodiscard]] QString rawValue(ProxyBrowserKind kind);
// Only an exact, case-sensitive raw value makes a kind.
[[nodiscard]] std::optional<ProxyBrowserKind> proxyBrowserKind(const QString &raw);
// The name shown to the user.
[[nodiscard]] QString displayName(ProxyBrowserKind kind);

// One running top-level process of a browser. `created` is its start time in
// microseconds since the epoch (0 when unknown); with `pid` it names one
// process even when the pid is reused.
struct ProxyBrowserRoot
{
    std::int32_t pid = 0;
    std::uint64_t created = 0;
    bool argumentsKnown = false;
    bool protectedProfile = true;
};

// The instance the program started itself for a kind.
struct ProxyBrowserOwned
{
    std::int32_t pid = 0;
    std::uint64_t created = 0;
    int port = 0;
};

enum class ProxyBrowserLaunchDecision {
    startNew,
    reuseOwned,
    blocked
};

// The fixed rules of opening a browser on the local SOCKS port. No state.
namespace ProxyBrowserPolicy {

// The bypass list joined with ";": nine fixed entries, then each domain of
// mainland-China services as d and *.d.
[[nodiscard]] QString bypassList();
// The five arguments a browser is started with.
[[nodiscard]] QStringList arguments(int port);
// The value of the first argument carrying `flag` ("--f v" or "--f=v"); the
// empty text for a bare flag at the end; none when no argument carries it.
[[nodiscard]] std::optional<QString> value(const QString &flag, const QStringList &arguments);
// Whether the command line selects a profile or turns on remote debugging,
// headless or automation mode.
[[nodiscard]] bool isProtected(const QStringList &arguments);
[[nodiscard]] ProxyBrowserLaunchDecision launch(const QList<ProxyBrowserRoot> &roots,
                                                const std::optional<ProxyBrowserOwned> &owned, int port);

} // namespace ProxyBrowserPolicy

} // namespace runner
