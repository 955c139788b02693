#pragma once

#include <memory>
#include <optional>

#include <QtCore/QStringList>

#include "ipv6_dns_query.h"
#include "physical_geo_query.h"

namespace common {
class BinaryMessenger;
}

namespace runner {

// The network probe channel "qel/operations_ipv6": the network identity
// token and the one-shot probes over the physical interface. Every call is
// answered once, on the main thread, with a value or nothing, never an error.
class OperationsIPv6Bridge final
{
public:
    struct Options
    {
        // The resolvers "queryDns" may ask, compared as text.
        QStringList resolvers;
        IPv6DNSQuery::Options dns;
        PhysicalGeoQuery::Options geo;
        // The identity hash's key; the process's own by default.
        std::optional<SipHash::Key> key;

        Options();
    };

    OperationsIPv6Bridge(common::BinaryMessenger &messenger, std::shared_ptr<NetworkSources> sources);
    OperationsIPv6Bridge(common::BinaryMessenger &messenger, std::shared_ptr<NetworkSources> sources, Options options);
    // Takes the channel down; queries already started still answer.
    ~OperationsIPv6Bridge();
    OperationsIPv6Bridge(const OperationsIPv6Bridge &) = delete;
    OperationsIPv6Bridge &operator=(const OperationsIPv6Bridge &) = delete;

    struct Core;

private:
    common::BinaryMessenger &_messenger;
    std::shared_ptr<Core> _core;
};

} // namespace runner
