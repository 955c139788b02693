#pragma once

#include <chrono>

#include <QtCore/QStringView>

#include "common/scheduler.h"

// Limits and names of the link to the proxy core.
namespace core {

using namespace std::chrono_literals;

// The core must connect back within this time after it was started.
inline constexpr common::Duration connectTimeout = 30s;
// A request waits this long for a connection before it gives up unsent.
inline constexpr common::Duration socketWaitTimeout = 10s;
// A request waits this long for its reply.
inline constexpr common::Duration requestTimeout = 180s;
// A delay test waits this long for its reply.
inline constexpr common::Duration delayTestTimeout = 6s;
// The core's own limit for one delay test, sent with the request.
inline constexpr int delayTestCoreTimeoutMs = 5000;
// Attempts to bind the server socket, without pause between them.
inline constexpr int bindAttempts = 3;
// A line of the core at least this long is read on a worker, so a large
// reply (the proxy map of a big subscription) does not stall the event loop;
// shorter lines cost less than a frame to read in place.
inline constexpr qsizetype workerLineBytes = 64 * 1024;
// An unfinished line longer than this means the connection is broken.
inline constexpr qsizetype maxLineBytes = 256 * 1024 * 1024;

// The crash message raised whenever the connection ends.
inline constexpr QStringView socketDoneMessage = u"socket done";

} // namespace core
