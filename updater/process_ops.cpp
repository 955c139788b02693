#include "process_ops.h"

#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace installer {

namespace {

int makeCloexecPipe(int fds[2])
{
#if defined(__APPLE__)
    if (::pipe(fds) != 0) {
        return -1;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return 0;
#else
    return ::pipe2(fds, O_CLOEXEC);
#endif
}

// The highest descriptor number to mark before an exec where the system has
// no call that marks them all at once.
int descriptorLimit()
{
    const long limit = ::sysconf(_SC_OPEN_MAX);
    constexpr long cap = 1L << 20;
    return static_cast<int>(limit <= 0 || limit > cap ? cap : limit);
}

// In the child, between fork and exec: every descriptor beyond the standard
// streams closes on exec, so none that the installer was handed (by the
// application that started it, say) reaches a command or the restarted
// application. The exec-failure pipe closes on exec already.
void markDescriptorsCloseOnExec(int limit)
{
#if defined(__linux__) && defined(CLOSE_RANGE_CLOEXEC)
    if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
#endif
    for (int fd = STDERR_FILENO + 1; fd < limit; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) {
            (void)::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        }
    }
}

// pgrep reads its operand as an extended regular expression; every
// character that means something there is escaped so the name matches only
// itself.
std::string literalPattern(const std::string &name)
{
    std::string pattern;
    for (const char c : name) {
        if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) {
            pattern.push_back('\\');
        }
        pattern.push_back(c);
    }
    return pattern;
}

} // namespace

SpawnResult spawnProcess(const std::string &program, const std::vector<std::string> &arguments,
                         const std::optional<std::string> &workingDirectory, bool silence)
{
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> argvStorage;
    argvStorage.push_back(program);
    argvStorage.insert(argvStorage.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : argvStorage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const char *directory = workingDirectory ? workingDirectory->c_str() : nullptr;
    const int limit = descriptorLimit();

    // The child reports a failed exec through a pipe that closes on success.
    int reportPipe[2];
    if (makeCloexecPipe(reportPipe) != 0) {
        return {false, -1, errno};
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(reportPipe[0]);
        ::close(reportPipe[1]);
        return {false, -1, error};
    }
    if (pid == 0) {
        ::close(reportPipe[0]);
        int error = 0;
        if (silence) {
            const int devNull = ::open("/dev/null", O_RDWR);
            if (devNull >= 0) {
                ::dup2(devNull, STDIN_FILENO);
                ::dup2(devNull, STDOUT_FILENO);
                ::dup2(devNull, STDERR_FILENO);
                if (devNull > STDERR_FILENO) {
                    ::close(devNull);
                }
            }
        }
        markDescriptorsCloseOnExec(limit);
        if (directory != nullptr && ::chdir(directory) != 0) {
            error = errno;
        } else {
            ::execvp(argv[0], argv.data());
            error = errno;
        }
        (void)!::write(reportPipe[1], &error, sizeof error);
        ::_exit(127);
    }

    ::close(reportPipe[1]);
    int childError = 0;
    ssize_t got = 0;
    do {
        got = ::read(reportPipe[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(reportPipe[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return {false, -1, childError};
    }
    return {true, pid, 0};
}

CommandOutcome runCommand(const std::string &name, const std::vector<std::string> &arguments)
{
    const SpawnResult spawned = spawnProcess(name, arguments, std::nullopt, true);
    if (!spawned.started) {
        return {false, spawned.error, -1};
    }
    int status = 0;
    while (::waitpid(spawned.pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return {true, 0, -1};
        }
    }
    return {true, 0, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

ProcessPresence process_running(const std::string &name)
{
    // A name that starts with "-" must not be read as an option.
    std::vector<std::string> arguments = {"-x"};
    if (!name.empty() && name.front() == '-') {
        arguments.emplace_back("--");
    }
    arguments.push_back(literalPattern(name));
    const CommandOutcome outcome = runCommand("pgrep", arguments);
    if (!outcome.started) {
        return ProcessPresence::Unknown;
    }
    switch (outcome.exitStatus) {
    case 0:
        return ProcessPresence::Running;
    case 1:
        return ProcessPresence::NotRunning;
    default:
        return ProcessPresence::Unknown;
    }
}

void kill_pid(pid_t pid)
{
    (void)runCommand("kill", {"-9", std::to_string(pid)});
}

} // namespace installer
