#pragma once

#include <optional>

#include <QtCore/QtGlobal>

namespace core {

// The process at the other end of a connected Unix-domain socket, as the
// kernel reports it (not as the peer claims it).
struct PeerCredentials
{
    qint64 pid = 0;
    qint64 uid = -1;
};

// None when the descriptor is not a connected local socket or the platform
// cannot tell.
[[nodiscard]] std::optional<PeerCredentials> peerCredentials(qintptr descriptor);

} // namespace core
