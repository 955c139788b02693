#pragma once

#include <functional>
#include <memory>

#include <QtCore/QList>
#include <QtCore/QString>

#include "common/scheduler.h"
#include "interface_types.h"

namespace runner {

class SerialQueue;

// One interface the network path can use.
struct PathInterface
{
    QString name;
    InterfaceType type = InterfaceType::other;
    int index = 0;

    friend bool operator==(const PathInterface &, const PathInterface &) = default;
};

// The network path as a monitor reports it: whether traffic can flow, the
// interfaces that are up, and the kinds of interface the default routes use.
struct NetworkPath
{
    bool satisfied = false;
    QList<PathInterface> availableInterfaces;
    QList<InterfaceType> usedTypes;

    [[nodiscard]] bool usesInterfaceType(InterfaceType type) const { return usedTypes.contains(type); }
};

// Reports the network path on a queue: once right after the start, then
// after every change.
class PathMonitor
{
public:
    using Handler = std::function<void(const NetworkPath &)>;

    virtual ~PathMonitor() = default;
    // Reports on `queue`, which must outlive the monitor or its cancel.
    virtual void start(SerialQueue &queue, Handler handler) = 0;
    // No report comes after this returns (when called on the queue).
    virtual void cancel() = 0;
};

} // namespace runner

namespace runner {

// The path from the kernel: the interfaces that are up (loopback aside) with
// their kinds, and the kinds of the interfaces that carry the default routes;
// satisfied when a default route leaves through an interface that is up.
[[nodiscard]] NetworkPath readLinuxPath(const InterfaceTypes &types,
                                        const QString &procNetDir = QStringLiteral("/proc/net"));

// A path monitor on the kernel's routing socket: link, address and route
// changes. A burst of changes gives one report once it has been quiet for
// `quiet`; the first report comes right after the start.
class NetlinkPathMonitor final : public PathMonitor
{
public:
    using Reader = std::function<NetworkPath()>;

    explicit NetlinkPathMonitor(Reader read, common::Duration quiet = std::chrono::milliseconds(100));
    ~NetlinkPathMonitor() override;
    NetlinkPathMonitor(const NetlinkPathMonitor &) = delete;
    NetlinkPathMonitor &operator=(const NetlinkPathMonitor &) = delete;

    void start(SerialQueue &queue, Handler handler) override;
    void cancel() override;
    // Calls `done` on the queue once every change the kernel has queued up
    // to now has been read and its report has gone out (at once when none
    // waits, or after a cancel). Reports come as they would without it.
    void whenSettled(std::function<void()> done);

    struct Core;

private:
    std::shared_ptr<Core> _core;
};

} // namespace runner
