// A stand-in for the installed application. It reads its behaviour from
// Contents/Resources/stub.cfg beside its executable:
//   line 1: mode: "healthy" (write the health marker and exit), "silent"
//           (never report health), "string" (report the build as a string)
//   line 2: its build number
//   line 3: the update directory
//   line 4: a file it appends "<build> <pid> <descriptors>" to at every
//           start, the descriptors being those it was started with beyond
//           the standard streams ("-" for none)
// Started as "stub --sleep <seconds>" it only sleeps (a process to wait for).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string executableDirectory()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return ".";
    }
    std::string path(buffer, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/'));
}

void writeMarker(const std::string &updatesDir, const std::string &buildJson)
{
    const std::string target = updatesDir + "/healthy.json";
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "{\"build\":" << buildJson << "}";
    }
    std::rename(temporary.c_str(), target.c_str());
}

std::string inheritedDescriptors()
{
    std::string list;
    DIR *dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return "?";
    }
    while (const dirent *entry = ::readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd <= STDERR_FILENO || fd == ::dirfd(dir)) {
            continue;
        }
        list += (list.empty() ? "" : ",") + std::to_string(fd);
    }
    ::closedir(dir);
    return list.empty() ? "-" : list;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string descriptors = inheritedDescriptors();
    // Do not hold the installer's output pipes open after it ends.
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
    }
    if (argc == 3 && std::string(argv[1]) == "--sleep") {
        ::sleep(static_cast<unsigned>(std::atoi(argv[2])));
        return 0;
    }
    std::ifstream config(executableDirectory() + "/../Resources/stub.cfg");
    std::string mode;
    std::string build;
    std::string updatesDir;
    std::string runLog;
    std::getline(config, mode);
    std::getline(config, build);
    std::getline(config, updatesDir);
    std::getline(config, runLog);
    {
        std::ofstream log(runLog, std::ios::app);
        log << build << " " << ::getpid() << " " << descriptors << "\n";
    }
    if (mode == "healthy") {
        writeMarker(updatesDir, build);
        return 0;
    }
    if (mode == "string") {
        writeMarker(updatesDir, "\"" + build + "\"");
    }
    ::sleep(10);
    return 0;
}
