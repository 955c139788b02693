#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QString>
#include <QtCore/QVariant>

#include "common/scheduler.h"
#include "network_path.h"
#include "proc_readers.h"
#include "siphash.h"

namespace runner {

class NetworkSources;
class OperationsNetworkIdentity;
class SerialQueue;

// The probe channel's one network identity, made on the queue at its first use.
class IdentityHolder final
{
public:
    IdentityHolder(std::shared_ptr<SerialQueue> queue, std::shared_ptr<NetworkSources> sources, SipHash::Key key);
    ~IdentityHolder();
    IdentityHolder(const IdentityHolder &) = delete;
    IdentityHolder &operator=(const IdentityHolder &) = delete;

    // On the queue only.
    [[nodiscard]] OperationsNetworkIdentity &get();

private:
    std::shared_ptr<SerialQueue> _queue;
    std::shared_ptr<NetworkSources> _sources;
    SipHash::Key _key;
    std::unique_ptr<OperationsNetworkIdentity> _identity;
};

// What the probe channel hands to each of its queries.
struct ProbeContext
{
    std::shared_ptr<SerialQueue> queue;
    std::shared_ptr<NetworkSources> sources;
    std::shared_ptr<IdentityHolder> identity;
};

// One probe over the physical interface. It answers exactly once, on the
// queue, within its time limit; it answers a value only while the primary
// interfaces, the network identity and the absence of tunnels are what they
// were when it chose its interface, and none on every failure. It keeps
// itself alive from its start to its answer; every callback holds it weakly.
class ProbeQuery : public std::enable_shared_from_this<ProbeQuery>
{
public:
    // The answer; an invalid value is none.
    using Completion = std::function<void(QVariant)>;

    virtual ~ProbeQuery();
    ProbeQuery(const ProbeQuery &) = delete;
    ProbeQuery &operator=(const ProbeQuery &) = delete;

    // Called once, right after creation, on the creating thread.
    void start();

protected:
    ProbeQuery(ProbeContext context, QString expected, common::Duration timeLimit, Completion completion);

    // Each path report of the query's monitor, on the queue.
    virtual void startOnPath(const NetworkPath &path) = 0;
    // Closes the connection, when there is one.
    virtual void closeConnection() = 0;

    // Only the first call has an effect.
    void finish(QVariant value);

    [[nodiscard]] bool isFinished() const { return _finished; }
    [[nodiscard]] bool identityIsExpected();
    [[nodiscard]] bool tunnelActive();
    // The first of `candidates` named `name`, when all of them named so share
    // one interface index.
    [[nodiscard]] static std::optional<PathInterface> pick(const QList<PathInterface> &candidates, const QString &name);
    // The interface is chosen: remembered with the primaries it was chosen by.
    void choose(const QString &name, const proc::OperationsRouteSnapshot &snapshot);
    void cancelMonitor();

    ProbeContext _context;

private:
    [[nodiscard]] bool _sameNetwork();

    QString _expected;
    common::Duration _timeLimit;
    Completion _completion;
    std::unique_ptr<PathMonitor> _monitor;
    bool _finished = false;
    std::shared_ptr<ProbeQuery> _keepAlive;
    std::optional<QString> _interfaceName;
    std::optional<proc::OperationsRouteSnapshot> _routeSnapshot;
};

} // namespace runner
