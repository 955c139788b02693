#pragma once

#include <chrono>
#include <functional>

namespace testing_support {

// Whether the process's network side is quiet now: every request of the
// application's HTTP clients has finished, but for those a loopback server
// holds back on virtual time, and no worker of the global pool runs.
[[nodiscard]] bool networkIsQuiet();

// Processes events, without moving virtual time, until the network side is
// quiet after the posted events have run out. False when it is not within
// the real `deadline`. A test that then finds no more requests or changes
// knows that nothing more was on its way.
[[nodiscard]] bool waitForQuiet(std::chrono::milliseconds deadline = std::chrono::seconds(10));
// The same with the test's own notion of quiet.
[[nodiscard]] bool waitForQuiet(const std::function<bool()> &quiet,
                                std::chrono::milliseconds deadline = std::chrono::seconds(10));

} // namespace testing_support
