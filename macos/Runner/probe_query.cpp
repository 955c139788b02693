/*
 * Carries one probe from its start to its single answer. `start` opens the path monitor and the
 * time limit, both on the queue; the derived class picks an interface, records it with `choose`
 * and later calls `finish`. `finish` closes everything, then compares the present routes and
 * identity with the recorded and expected ones and looks for tunnels, so a network change during
 * the probe turns a value into none.
 */
#include "probe_query.h"

#include <QtCore/QSet>

#include "network_identity.h"
#include "network_sources.h"
#include "operations_network_identity.h"
#include "serial_queue.h"

namespace runner {

IdentityHolder::IdentityHolder(std::shared_ptr<SerialQueue> queue, std::shared_ptr<NetworkSources> sources,
                               SipHash::Key key)
    : _queue(std::move(queue)), _sources(std::move(sources)), _key(key)
{ }

// Defined here, where OperationsNetworkIdentity is complete; the header only declares it.
IdentityHolder::~IdentityHolder() = default;

OperationsNetworkIdentity &IdentityHolder::get()
{
    if (!_identity) {
        _identity = std::make_unique<OperationsNetworkIdentity>(*_queue, _sources, _key);
    }
    return *_identity;
}

ProbeQuery::ProbeQuery(ProbeContext context, QString expected, common::Duration timeLimit, Completion completion)
    : _context(std::move(context)),
      _expected(std::move(expected)),
      _timeLimit(timeLimit),
      _completion(std::move(completion)),
      _monitor(_context.sources->pathMonitor())
{ }

ProbeQuery::~ProbeQuery() = default;

void ProbeQuery::start()
{
    // Needs a shared_ptr owner already, so `start` cannot move into the constructor.
    _keepAlive = shared_from_this();
    const std::weak_ptr<ProbeQuery> weak = weak_from_this();
    _monitor->start(*_context.queue, [weak](const NetworkPath &path) {
        if (const auto self = weak.lock()) {
            self->startOnPath(path);
        }
    });
    _context.queue->after(_timeLimit, [weak] {
        if (const auto self = weak.lock()) {
            self->finish({});
        }
    });
}

bool ProbeQuery::identityIsExpected()
{
    const std::optional<QString> token = _context.identity->get().current();
    return token && *token == _expected;
}

bool ProbeQuery::tunnelActive()
{
    return hasActiveTunnel(_context.sources->interfaceList());
}

std::optional<PathInterface> ProbeQuery::pick(const QList<PathInterface> &candidates, const QString &name)
{
    std::optional<PathInterface> first;
    QSet<int> indexes;
    for (const PathInterface &candidate : candidates) {
        if (candidate.name != name) {
            continue;
        }
        if (!first) {
            first = candidate;
        }
        indexes.insert(candidate.index);
    }
    // Entries named eth0 with indexes 2 and 2 give the first of them; indexes 2 and 5, or no entry
    // of that name, give none.
    if (indexes.size() != 1) {
        return std::nullopt;
    }
    return first;
}

void ProbeQuery::choose(const QString &name, const proc::OperationsRouteSnapshot &snapshot)
{
    _interfaceName = name;
    _routeSnapshot = snapshot;
}

void ProbeQuery::cancelMonitor()
{
    _monitor->cancel();
}

bool ProbeQuery::_sameNetwork()
{
    // Without a recorded choice this is false, so an early `finish` can only answer none.
    return _interfaceName && _routeSnapshot && *_routeSnapshot == _context.sources->routeSnapshot()
           && identityIsExpected() && !tunnelActive();
}

void ProbeQuery::finish(QVariant value)
{
    if (_finished) {
        return;
    }
    // Set before the closing below, so that a call coming back in from there has no effect.
    _finished = true;
    cancelMonitor();
    closeConnection();
    if (!_sameNetwork()) {
        value = QVariant();
    }
    _completion(std::move(value));
    // The query may be gone after this; nothing follows.
    _keepAlive.reset();
}

} // namespace runner
