// The browser launcher's scan of running processes against a bare scan that
// only reads each process's stat file, on a system with about 1,000
// processes (idle ones are started for the run when there are fewer).
#include <array>
#include <csignal>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_smoke.h"
#include "browser_discovery.h"

extern char **environ;

namespace {

// The process table is filled up to this many (none in the smoke run).
const int targetProcesses = bench_support::sized(1000, 0);

int processCount()
{
    int count = 0;
    DIR *directory = ::opendir("/proc");
    while (const dirent *entry = directory ? ::readdir(directory) : nullptr) {
        count += entry->d_name[0] >= '1' && entry->d_name[0] <= '9' ? 1 : 0;
    }
    if (directory) {
        ::closedir(directory);
    }
    return count;
}

// Idle processes that fill the table for the run and end with it.
class IdleProcesses
{
public:
    IdleProcesses()
    {
        char program[] = "/bin/sleep";
        char seconds[] = "600";
        char *argv[] = {program, seconds, nullptr};
        for (int missing = targetProcesses - processCount(); missing > 0; --missing) {
            pid_t pid = 0;
            if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
                break;
            }
            _pids.push_back(pid);
        }
    }
    ~IdleProcesses()
    {
        for (const pid_t pid : _pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    IdleProcesses(const IdleProcesses &) = delete;
    IdleProcesses &operator=(const IdleProcesses &) = delete;

private:
    std::vector<pid_t> _pids;
};

IdleProcesses &idle()
{
    static IdleProcesses processes;
    return processes;
}

void browserRoots(benchmark::State &state)
{
    idle();
    runner::LinuxBrowserSystem system;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            system.roots(runner::ProxyBrowserKind::chrome, QStringLiteral("/opt/google/chrome/chrome")));
    }
    state.counters["processes"] = processCount();
}
BENCHMARK(browserRoots)->Unit(benchmark::kMicrosecond);

// Opens and reads /proc/<pid>/stat of every process, nothing more.
void bareStatScan(benchmark::State &state)
{
    idle();
    std::array<char, 1024> buffer{};
    for (auto _ : state) {
        DIR *directory = ::opendir("/proc");
        std::size_t bytes = 0;
        while (const dirent *entry = ::readdir(directory)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
                continue;
            }
            std::array<char, 300> path{};
            std::snprintf(path.data(), path.size(), "/proc/%s/stat", entry->d_name);
            const int fd = ::open(path.data(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                const ssize_t got = ::read(fd, buffer.data(), buffer.size());
                bytes += got > 0 ? static_cast<std::size_t>(got) : 0;
                ::close(fd);
            }
        }
        ::closedir(directory);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["processes"] = processCount();
}
BENCHMARK(bareStatScan)->Unit(benchmark::kMicrosecond);

} // namespace
