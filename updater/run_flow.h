// The installer's run flow and the files it shares with the application:
// the update log, the result file, the health marker and the installed-build
// record.
//
// The installer's functions are named in snake_case after the steps of its
// documented run flow (run_installer, wait_healthy, write_update_result, ...),
// so that each reads as the step it carries out; updater/.clang-tidy exempts
// this folder from the naming rule for that reason.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "updater_constants.h"
#include "workspace.h"

namespace installer {

struct RunTimings
{
    std::chrono::milliseconds processWait = processWaitLimit;
    std::chrono::milliseconds processPoll = processPollInterval;
    std::chrono::milliseconds healthWait = healthWaitLimit;
    std::chrono::milliseconds healthPoll = healthPollInterval;
    std::chrono::milliseconds killGrace = killGracePeriod;
};

struct RunOptions
{
    // The release public key, 44 characters of standard Base64.
    std::string releasePublicKey;
    RunTimings timings;
    ReplaceHook replaceHook;
};

// Appends "[<unix seconds>] <message>" lines to updater.log in the update
// directory; a line that cannot be written is dropped.
class UpdateLog
{
public:
    explicit UpdateLog(std::string updatesDir) : _updatesDir(std::move(updatesDir)) { }
    void write(std::string_view message) const;

private:
    std::string _updatesDir;
};

void write_update_result(const std::string &updatesDir, std::string_view token, std::uint64_t build);

// The installed-build record; missing, unreadable, malformed and 0 give none.
[[nodiscard]] std::optional<std::uint64_t> installed_build_record(const std::string &installDir);
[[nodiscard]] bool write_installed_build(const std::string &installDir, std::uint64_t build);

// Whether health-marker text reports the given build.
[[nodiscard]] bool isHealthyMarker(std::string_view text, std::uint64_t build);
[[nodiscard]] bool wait_healthy(const std::string &markerPath, std::uint64_t build, const RunTimings &timings);

// The executable of the installed application inside its bundle.
[[nodiscard]] std::string applicationExecutable(const std::string &installDir, std::string_view exeName);

// The whole run; `arguments` excludes the program name. Returns the exit code.
[[nodiscard]] int run_installer(const std::vector<std::string> &arguments, const RunOptions &options);

} // namespace installer
