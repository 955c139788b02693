// Child processes of the installer: outside commands run from argument lists
// (never through a shell) and the start of the installed application.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace installer {

struct SpawnResult
{
    bool started = false;
    pid_t pid = -1;
    // The system error when the process could not be started.
    int error = 0;
};

// Starts `program` with `arguments`. A bare name is looked up on the search
// path. The child runs in `workingDirectory` when given; with `silence` its
// standard streams go to /dev/null, otherwise it shares the installer's.
[[nodiscard]] SpawnResult spawnProcess(const std::string &program, const std::vector<std::string> &arguments,
                                       const std::optional<std::string> &workingDirectory, bool silence);

struct CommandOutcome
{
    bool started = false;
    int error = 0; // when not started
    int exitStatus = -1; // the exit code, or -1 after a signal
};

// Runs an outside command with its output discarded and waits for it.
[[nodiscard]] CommandOutcome runCommand(const std::string &name, const std::vector<std::string> &arguments);

enum class ProcessPresence {
    Running,
    NotRunning,
    Unknown
};

// What `pgrep -x <name>` says: status 0 is Running, 1 NotRunning; a pgrep
// that cannot start, fails (any other status) or is killed gives Unknown.
// The name is matched literally, not as a pattern.
[[nodiscard]] ProcessPresence process_running(const std::string &name);

// Runs `kill -9 <pid>` and waits for it; the outcome is ignored.
void kill_pid(pid_t pid);

} // namespace installer
