// A stand-in browser for the launcher's tests, copied into a test directory
// under the browser's binary name. Each start writes a record beside the
// binary ("record-<pid>": its parent, arguments, open descriptors, blocked
// and ignored signals). The first start becomes the instance: it starts a
// "--type" helper and a helper that rewrites its title, then waits for
// SIGTERM. A later start while that instance runs hands over and exits 0,
// like a browser passing a new window to its running instance. Files beside
// the binary change the behaviour: "ignore-term" ignores SIGTERM,
// "handover-fails" makes a handover exit 1.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ownExe()
{
    char buffer[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::string linkTarget(const std::string &path)
{
    char buffer[4096] = {};
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

bool exists(const std::string &path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string statusLine(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return line.substr(std::strlen(key));
        }
    }
    return {};
}

std::string openDescriptors()
{
    std::string list;
    DIR *directory = ::opendir("/proc/self/fd");
    if (!directory) {
        return list;
    }
    const int own = ::dirfd(directory);
    while (const dirent *entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) {
            continue;
        }
        list += std::string(" ") + entry->d_name;
    }
    ::closedir(directory);
    return list;
}

void record(const std::string &dir, int argc, char **argv, const char *role)
{
    std::ostringstream out;
    out << "role " << role << "\nparent " << ::getppid() << "\nargc " << argc << "\n";
    for (int i = 1; i < argc; ++i) {
        out << "arg " << argv[i] << "\n";
    }
    out << "fds" << openDescriptors() << "\nstdout " << linkTarget("/proc/self/fd/1") << "\nstderr "
        << linkTarget("/proc/self/fd/2") << "\nblocked " << statusLine("SigBlk:\t") << "\nignored "
        << statusLine("SigIgn:\t") << "\n";
    std::ofstream(dir + "/record-" + std::to_string(::getpid())) << out.str();
}

// A pid written by the running instance, when that process still runs this binary.
bool instanceRuns(const std::string &dir, const std::string &exe)
{
    std::ifstream file(dir + "/instance.pid");
    int pid = 0;
    return (file >> pid) && pid > 0 && linkTarget("/proc/" + std::to_string(pid) + "/exe") == exe;
}

pid_t startChild(const std::string &exe, const char *argument)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(exe.c_str(), exe.c_str(), argument, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    return pid;
}

pid_t children[2] = {0, 0};

// Ends the helpers first, as a browser shutting down does.
void onTerminate(int)
{
    for (const pid_t child : children) {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    ::_exit(0);
}

[[noreturn]] void waitForever()
{
    for (;;) {
        ::pause();
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::string exe = ownExe();
    const std::string dir = exe.substr(0, exe.rfind('/'));
    if (argc == 2 && std::strncmp(argv[1], "--type=", 7) == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        waitForever();
    }
    if (argc == 2 && std::strncmp(argv[1], "title-placeholder", 17) == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Rewrites its command line in place, as helpers that set their title do.
        const std::size_t size = std::strlen(argv[0]) + 1 + std::strlen(argv[1]);
        std::memset(argv[0], ' ', size);
        std::memcpy(argv[0], "fake browser: helper", 20);
        waitForever();
    }
    if (instanceRuns(dir, exe)) {
        record(dir, argc, argv, "handover");
        return exists(dir + "/handover-fails") ? 1 : 0;
    }
    record(dir, argc, argv, "instance");
    std::signal(SIGTERM, exists(dir + "/ignore-term") ? SIG_IGN : onTerminate);
    children[0] = startChild(exe, "--type=renderer");
    children[1] = startChild(exe, "title-placeholder-xxxxxxxxxxxxxxxx");
    std::ofstream(dir + "/instance.pid") << ::getpid() << "\n";
    waitForever();
}
