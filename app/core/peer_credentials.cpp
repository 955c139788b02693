/*
 * Asks the kernel who is at the other end of a local socket, with the calls the platform offers; a
 * failed call gives no result instead of a half-filled one.
 */
#include "peer_credentials.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace core {

std::optional<PeerCredentials> peerCredentials(qintptr descriptor)
{
    if (descriptor < 0) {
        return std::nullopt;
    }
    const int fd = static_cast<int>(descriptor);
#if defined(__linux__)
    struct ucred credentials
    { };
    socklen_t length = sizeof(credentials);
    // The kernel writes back how many bytes it filled in; another length means the structure
    // cannot be relied on.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials)) {
        return std::nullopt;
    }
    return PeerCredentials{credentials.pid, credentials.uid};
#elif defined(__APPLE__)
    pid_t pid = 0;
    socklen_t length = sizeof(pid);
    // Here the process and the user come from two separate calls, and both must succeed.
    if (::getsockopt(fd, SOL_LOCAL, LOCAL_PEERPID, &pid, &length) != 0) {
        return std::nullopt;
    }
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(fd, &uid, &gid) != 0) {
        return std::nullopt;
    }
    return PeerCredentials{pid, uid};
#else
    Q_UNUSED(fd);
    return std::nullopt;
#endif
}

} // namespace core
