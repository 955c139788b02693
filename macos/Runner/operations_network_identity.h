#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QtCore/QString>

#include "network_path.h"
#include "siphash.h"

namespace runner {

class NetworkSources;
class SerialQueue;

// The token that names the current physical network attachment. It is made
// only from a clean, stable reading: a satisfied path that uses no interface
// of kind other, no active tunnel, no proxy, one primary interface with
// addresses, and the volatile facts unchanged when read a second time. Every
// path report changes it. Created, read and released on the probe queue.
class OperationsNetworkIdentity final
{
public:
    OperationsNetworkIdentity(SerialQueue &queue, std::shared_ptr<NetworkSources> sources, SipHash::Key key);
    ~OperationsNetworkIdentity();
    OperationsNetworkIdentity(const OperationsNetworkIdentity &) = delete;
    OperationsNetworkIdentity &operator=(const OperationsNetworkIdentity &) = delete;

    // The token, or none.
    [[nodiscard]] std::optional<QString> current();

    // The key of this run of the program, drawn once from the kernel.
    [[nodiscard]] static SipHash::Key processKey();

private:
    struct Reading
    {
        std::optional<NetworkPath> path;
        std::uint64_t generation = 0;
    };

    std::shared_ptr<NetworkSources> _sources;
    SipHash::Key _key;
    std::shared_ptr<Reading> _reading;
    std::unique_ptr<PathMonitor> _monitor;
};

} // namespace runner
