/*
 * Builds a picture of the network path from the interface list and the default routes, and reports
 * it again whenever the kernel announces a change. Starting the monitor posts a task that opens
 * the routing socket and sends the first report. After that the notifier drains the socket, a
 * quiet timer follows, and the timer's task reads the path afresh and calls the handler. The
 * shared core carries the state and outlives the monitor object while queued tasks still hold it.
 */
#include "network_path.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <vector>

#include <QtCore/QSocketNotifier>

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include "proc_readers.h"
#include "serial_queue.h"

namespace runner {

// If the interface list cannot be read, no interface counts as up and the path is never satisfied,
// though the route kinds are still filled in.
NetworkPath readLinuxPath(const InterfaceTypes &types, const QString &procNetDir)
{
    NetworkPath path;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (const ifaddrs *item = list; item; item = item->ifa_next) {
            if ((item->ifa_flags & IFF_UP) == 0 || (item->ifa_flags & IFF_LOOPBACK) != 0) {
                continue;
            }
            const QString name = QString::fromUtf8(item->ifa_name);
            // The same interface appears once per address, so it is added only the first time its
            // name is seen.
            const bool known = std::any_of(path.availableInterfaces.cbegin(), path.availableInterfaces.cend(),
                                           [&](const PathInterface &other) { return other.name == name; });
            if (!known) {
                path.availableInterfaces.append(
                    {name, types.type(name), static_cast<int>(::if_nametoindex(item->ifa_name))});
            }
        }
        ::freeifaddrs(list);
    }
    const proc::OperationsRouteSnapshot routes = proc::readRouteSnapshot(procNetDir);
    for (const std::optional<QString> &primary : {routes.ipv4, routes.ipv6}) {
        if (!primary) {
            continue;
        }
        const InterfaceType type = types.type(*primary);
        if (!path.usedTypes.contains(type)) {
            path.usedTypes.append(type);
        }
        // One working default route is enough: with IPv4 through a link that is down and IPv6
        // through one that is up, the path is satisfied and the kinds of both are listed.
        path.satisfied = path.satisfied
                         || std::any_of(path.availableInterfaces.cbegin(), path.availableInterfaces.cend(),
                                        [&](const PathInterface &up) { return up.name == *primary; });
    }
    return path;
}

// Lives on the queue: the socket, its notifier and the burst count are
// touched there only.
struct NetlinkPathMonitor::Core : std::enable_shared_from_this<NetlinkPathMonitor::Core>
{
    Reader read;
    common::Duration quiet;
    Handler handler;
    SerialQueue *queue = nullptr;
    // Atomic because cancel may set it from another thread while a task on the queue reads it.
    std::atomic_bool cancelled = false;
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    std::uint64_t burst = 0;
    // The burst whose report went out (0: the first report's).
    std::uint64_t reported = 0;
    std::vector<std::function<void()>> settledWaiters;

    void open()
    {
        // Non-blocking, because onReadable keeps reading until recv has nothing more to give.
        fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) {
            return;
        }
        sockaddr_nl address = {};
        address.nl_family = AF_NETLINK;
        address.nl_groups =
            RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        // The core owns the notifier, so a strong capture here would make a cycle that keeps both
        // alive.
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->onReadable();
            }
        });
    }

    void onReadable()
    {
        // The messages only say that something changed; the path is read afresh.
        std::array<char, 8192> buffer{};
        for (;;) {
            const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (got > 0 || (got < 0 && errno == EINTR)) {
                continue;
            }
            // An error such as ENOBUFS, where messages were lost, also ends the loop. It still
            // counts as a change below, and the fresh read makes up for the loss.
            break;
        }
        // Only the newest timer finds its own number. With a quiet time of 100 ms and wake-ups at
        // 0 and 60 ms, the timer at 100 sees burst 2 instead of 1 and does nothing; the one at 160
        // reports.
        const std::uint64_t mine = ++burst;
        queue->after(quiet, [weak = weak_from_this(), mine] {
            const auto self = weak.lock();
            if (self && self->burst == mine) {
                self->report();
                // Set before settle, which compares it with the burst count.
                self->reported = mine;
                self->settle();
            }
        });
    }

    // Whether the kernel holds messages (or an error) not read yet.
    [[nodiscard]] bool unread() const
    {
        char byte = 0;
        // Peeking leaves the message in place for onReadable.
        const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }

    // Runs the settled waiters once nothing is unread and the last burst
    // has been reported.
    void settle()
    {
        if (settledWaiters.empty()) {
            return;
        }
        // After a cancel or without a socket no further report can come, so the waiters run at
        // once.
        if (!cancelled && fd >= 0) {
            if (unread()) {
                // What the notifier is about to do; the report follows.
                onReadable();
                return;
            }
            // A quiet timer is still running; its task calls settle again after the report.
            if (reported != burst) {
                return;
            }
        }
        // Emptied before the calls, so that a waiter that cancels the monitor, and so re-enters
        // settle, does not run the list twice.
        const auto waiters = std::move(settledWaiters);
        settledWaiters.clear();
        for (const auto &waiter : waiters) {
            waiter();
        }
    }

    void report()
    {
        if (!cancelled) {
            handler(read());
        }
    }

    void stop()
    {
        // The notifier goes first, so that it never watches a closed descriptor.
        delete notifier;
        notifier = nullptr;
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        settle();
    }
};

NetlinkPathMonitor::NetlinkPathMonitor(Reader read, common::Duration quiet) : _core(std::make_shared<Core>())
{
    _core->read = std::move(read);
    _core->quiet = quiet;
}

NetlinkPathMonitor::~NetlinkPathMonitor()
{
    cancel();
}

void NetlinkPathMonitor::start(SerialQueue &queue, Handler handler)
{
    // Both are set before the post, since the task uses them.
    _core->handler = std::move(handler);
    _core->queue = &queue;
    queue.post([core = _core] {
        if (core->cancelled) {
            return;
        }
        core->open();
        core->report();
    });
}

void NetlinkPathMonitor::whenSettled(std::function<void()> done)
{
    // Before the start there is no queue, so the callback runs on the caller's thread.
    if (!_core->queue) {
        done();
        return;
    }
    _core->queue->post([core = _core, done = std::move(done)]() mutable {
        core->settledWaiters.push_back(std::move(done));
        core->settle();
    });
}

void NetlinkPathMonitor::cancel()
{
    // The exchange lets only the first cancel through. A cancel before the start still sets the
    // flag, which makes a later start do nothing.
    if (_core->cancelled.exchange(true) || !_core->queue) {
        return;
    }
    // On the queue the stop happens before this returns; from elsewhere it waits its turn behind
    // earlier tasks.
    if (_core->queue->isCurrent()) {
        _core->stop();
        return;
    }
    _core->queue->post([core = _core] { core->stop(); });
}

} // namespace runner
