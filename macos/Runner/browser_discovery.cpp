/*
 * Finds an installed browser binary, lists its running main processes from the proc tree, and
 * starts or ends one. `installed()` turns candidate paths into a resolved binary path, which
 * `roots()` compares with the links of running processes and `spawn()` can start. `roots()`
 * records a start time for each process, and `terminate()` computes it again to make sure the pid
 * still means the same process. Both go through `_created()`, which keeps the boot time after its
 * first successful read. `spawn()` hands the child to a `BrowserChild`, which collects its exit
 * status.
 */
#include "browser_discovery.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "proc_readers.h"

// POSIX leaves this declaration to the program. `spawn()` passes it on, so the browser inherits
// our environment.
extern char **environ;

using namespace Qt::StringLiterals;

namespace runner {

namespace {

constexpr std::uint64_t microsPerSecond = 1'000'000;
const QString typeFlag = u"--type"_s;
const QString userDataDirFlag = u"--user-data-dir"_s;
const QString deletedSuffix = u" (deleted)"_s;

// The whole of a small kernel file, at most `limit` bytes; none when it
// cannot be read or is larger.
std::optional<QByteArray> readLimited(const QByteArray &path, qsizetype limit)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // Files under /proc usually report a size of 0, so the content is read until end of file
    // instead of being sized first.
    QByteArray content;
    std::array<char, 4096> buffer{};
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer.data(), got);
        // Content of exactly `limit` bytes is accepted and one byte more is refused. Nothing is
        // cut short, so a parser does not see half a file.
        if (content.size() > limit) {
            failed = true;
            break;
        }
    }
    ::close(fd);
    return failed ? std::nullopt : std::optional<QByteArray>(content);
}

// The target of a symbolic link such as /proc/<pid>/exe, or none.
std::optional<QString> readLink(const QByteArray &path)
{
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink(path.constData(), buffer.data(), buffer.size());
    // `readlink` adds no terminator and does not report truncation. A result that fills the buffer
    // may be cut, so it counts as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return std::nullopt;
    }
    return QString::fromUtf8(buffer.data(), length);
}

QString fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The binary a candidate leads to: the candidate itself when it bears the
// binary's name, else the binary beside the launcher script it resolves to.
std::optional<QString> binaryOf(const QString &candidate, const QString &binaryName)
{
    // Relative candidates, such as those from a relative search path entry, are refused because
    // they would depend on the working directory.
    if (!candidate.startsWith(u'/')) {
        return std::nullopt;
    }
    const QString resolved = QFileInfo(candidate).canonicalFilePath();
    if (resolved.isEmpty()) {
        return std::nullopt;
    }
    if (fileName(resolved) == binaryName) {
        return resolved;
    }
    // With binary name `bin`, a link /usr/bin/start that resolves to /opt/b/launch leads to
    // /opt/b/bin. That path is resolved again and must still end in `bin`, so a link to a
    // differently named file is refused.
    const QString beside = QFileInfo(QFileInfo(resolved).absolutePath() + u'/' + binaryName).canonicalFilePath();
    if (beside.isEmpty() || fileName(beside) != binaryName) {
        return std::nullopt;
    }
    return beside;
}

// The program of a desktop entry's Exec key: its first word, unquoted.
std::optional<QString> execProgram(const QString &entryPath)
{
    QFile entry(entryPath);
    if (!entry.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    bool inMainGroup = false;
    // At most the first 256 KiB are looked at. Only the main group counts, since action groups
    // further down carry `Exec` lines of their own.
    for (const QByteArray &rawLine : entry.read(256 * 1024).split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]"_s;
            continue;
        }
        if (!inMainGroup || !line.startsWith(u"Exec="_s)) {
            continue;
        }
        const QString value = line.mid(5).trimmed();
        if (value.startsWith(u'"')) {
            const qsizetype close = value.indexOf(u'"', 1);
            // A missing closing quote gives -1 and an empty pair of quotes gives 1; both yield no
            // program. For `"/opt/my app/run" %U` the result is /opt/my app/run.
            return close > 1 ? std::optional<QString>(value.mid(1, close - 1)) : std::nullopt;
        }
        return value.section(u' ', 0, 0);
    }
    return std::nullopt;
}

// A variable that is set but empty gets the fallback, like an unset one. Empty parts are dropped:
// "/a::/b" gives /a and /b.
QStringList environmentList(const char *name, const QString &fallback)
{
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        value = fallback;
    }
    return value.split(u':', Qt::SkipEmptyParts);
}

} // namespace

// The binary name is what the resolved file must be called; the path, the launcher names and the
// desktop entry are places to look for it. Any kind other than the first gets the second set.
ProxyBrowserInstallation defaultInstallation(ProxyBrowserKind kind)
{
    if (kind == ProxyBrowserKind::chrome) {
        return {u"chrome"_s,
                u"/opt/google/chrome/chrome"_s,
                {u"google-chrome"_s, u"google-chrome-stable"_s},
                u"google-chrome.desktop"_s};
    }
    return {u"msedge"_s,
            u"/opt/microsoft/msedge/msedge"_s,
            {u"microsoft-edge"_s, u"microsoft-edge-stable"_s},
            u"microsoft-edge.desktop"_s};
}

BrowserChild::~BrowserChild()
{
    // A child that ended is collected; one that runs is left alone.
    (void)isRunning();
}

// Polls without blocking. Once the status is stored the pid is not waited on again, because after
// collection the system may give that number to another process.
bool BrowserChild::isRunning()
{
    if (_status) {
        return false;
    }
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(_pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) {
        return true;
    }
    // Collected elsewhere counts as ended, without a clean exit.
    _status = done == _pid ? status : -1;
    return false;
}

bool BrowserChild::exitedCleanly()
{
    // `isRunning()` has to come first, as it fills `_status`. Exit code 0 passes; exit code 3
    // fails, and so does death by a signal or the stored -1.
    return !isRunning() && *_status >= 0 && WIFEXITED(*_status) && WEXITSTATUS(*_status) == 0;
}

// `stat` follows links, so the target is judged. It must be a regular file owned by root or the
// effective user and executable for us: mode 0755 passes, 0775 fails for group write, and 4755
// fails for the set-user-ID bit.
bool isTrustedExecutable(const QString &path)
{
    struct stat info = {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const bool ownedByUs = info.st_uid == 0 || info.st_uid == ::geteuid();
    const bool writableByOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool setId = (info.st_mode & (S_ISUID | S_ISGID)) != 0;
    return ownedByUs && !writableByOthers && !setId && ::access(native.constData(), X_OK) == 0;
}

LinuxBrowserSystem::LinuxBrowserSystem() : LinuxBrowserSystem(Options()) { }

LinuxBrowserSystem::LinuxBrowserSystem(Options options) : _options(std::move(options)) { }

// The order is the preference, since `installed()` takes the first candidate that passes: the
// fixed path, then each launcher through the whole search path, then desktop entries, the user's
// data directory before the system ones. Lists given in the options replace the environment, even
// when empty.
QStringList LinuxBrowserSystem::_candidates(const ProxyBrowserInstallation &installation) const
{
    QStringList candidates{installation.optPath};
    const QStringList searchPath = _options.searchPath.value_or(environmentList("PATH", u"/usr/bin:/bin"_s));
    for (const QString &launcher : installation.launchers) {
        for (const QString &directory : searchPath) {
            candidates.append(directory + u'/' + launcher);
        }
    }
    const QStringList dataDirs =
        _options.dataDirs.value_or(QStringList{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)}
                                   + environmentList("XDG_DATA_DIRS", u"/usr/local/share:/usr/share"_s));
    for (const QString &directory : dataDirs) {
        const std::optional<QString> program =
            execProgram(directory + u"/applications/"_s + installation.desktopEntryId);
        if (!program) {
            continue;
        }
        // An absolute program is taken as it is and a bare name is looked up in the search path. A
        // relative path containing a slash is ignored.
        if (program->startsWith(u'/')) {
            candidates.append(*program);
        } else if (!program->contains(u'/')) {
            for (const QString &pathDirectory : searchPath) {
                candidates.append(pathDirectory + u'/' + *program);
            }
        }
    }
    return candidates;
}

std::optional<QString> LinuxBrowserSystem::installed(ProxyBrowserKind kind)
{
    const ProxyBrowserInstallation installation = _options.installations.value(kind);
    // A kind without a configured installation has an empty binary name and counts as not
    // installed.
    if (installation.binaryName.isEmpty()) {
        return std::nullopt;
    }
    for (const QString &candidate : _candidates(installation)) {
        const std::optional<QString> binary = binaryOf(candidate, installation.binaryName);
        if (binary && isTrustedExecutable(*binary)) {
            return binary;
        }
    }
    return std::nullopt;
}

QString LinuxBrowserSystem::_procPath(int pid, const char *entry) const
{
    return _options.procRoot + u'/' + QString::number(pid) + u'/' + QLatin1StringView(entry);
}

// Turns a start time in clock ticks since boot into microseconds on the scale of the boot time. A
// failed boot time read is not remembered, so the next call tries again.
std::optional<std::uint64_t> LinuxBrowserSystem::_created(std::uint64_t startTicks)
{
    if (!_bootTimeSeconds) {
        if (const auto stat = readLimited(QFile::encodeName(_options.procRoot + u"/stat"_s), 1024 * 1024)) {
            _bootTimeSeconds = proc::parseBootTime(*stat);
        }
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!_bootTimeSeconds || ticksPerSecond <= 0) {
        return std::nullopt;
    }
    const auto ticks = static_cast<std::uint64_t>(ticksPerSecond);
    // Whole seconds and leftover ticks are converted apart, which keeps the fraction without
    // multiplying the full tick count by a million. At 100 ticks per second, 12345 ticks give
    // 123,000,000 + 450,000 microseconds after boot.
    return *_bootTimeSeconds * microsPerSecond + startTicks / ticks * microsPerSecond
           + startTicks % ticks * microsPerSecond / ticks;
}

// `executable` should be a resolved path like the one `installed()` returns, because it is
// compared with the link target the kernel reports. Processes that cannot be fully examined are
// still listed, marked as protected, unless they ended meanwhile.
QList<ProxyBrowserRoot> LinuxBrowserSystem::roots(ProxyBrowserKind kind, const QString &executable)
{
    const QString binaryName = _options.installations.value(kind).binaryName;
    QList<ProxyBrowserRoot> roots;
    if (binaryName.isEmpty()) {
        return roots;
    }
    const QByteArray procRoot = QFile::encodeName(_options.procRoot);
    DIR *directory = ::opendir(procRoot.constData());
    if (!directory) {
        return roots;
    }
    QList<int> pids;
    while (const dirent *entry = ::readdir(directory)) {
        bool numeric = false;
        // Names such as "self" or "meminfo" fail the conversion, which leaves the process
        // directories.
        const int pid = QByteArrayView(entry->d_name).toInt(&numeric);
        if (numeric && pid > 0) {
            pids.append(pid);
        }
    }
    ::closedir(directory);
    // `readdir` promises no order; sorting makes the result ascend by pid.
    std::sort(pids.begin(), pids.end());

    const uid_t self = ::geteuid();
    for (const int pid : pids) {
        const QByteArray base = procRoot + '/' + QByteArray::number(pid);
        struct stat info = {};
        // Another user's browser is none of ours.
        if (::stat(base.constData(), &info) != 0 || info.st_uid != self) {
            continue;
        }
        const std::optional<QString> exe = readLink(base + "/exe");
        if (!exe) {
            continue;
        }
        // A binary replaced on disk since the process started keeps its name.
        const QString name = fileName(exe->endsWith(deletedSuffix) ? exe->chopped(deletedSuffix.size()) : *exe);
        if (name != binaryName) {
            continue;
        }
        const std::optional<QByteArray> statBytes = readLimited(base + "/stat", 64 * 1024);
        const std::optional<proc::ProcStat> stat = statBytes ? proc::parseStat(*statBytes) : std::nullopt;
        const std::optional<std::uint64_t> created = stat ? _created(stat->startTicks) : std::nullopt;
        // A process that ends while it is read gives up its memory first:
        // its arguments then read empty and its binary link goes with them.
        // Such a process has ended; it is no instance of unknown arguments.
        const auto endedMeanwhile = [&] { return readLink(base + "/exe") != exe; };
        if (!stat || !created) {
            if (!endedMeanwhile()) {
                // The start time is unknown here, so 0 is recorded. The third value is true only
                // for a process of `executable` whose arguments were read.
                roots.append({pid, 0, false, true});
            }
            continue;
        }
        // A child of the same binary is one of the browser's helpers.
        if (readLink(procRoot + '/' + QByteArray::number(stat->parentPid) + "/exe") == exe) {
            // If the parent has gone or its link cannot be read, the comparison fails and the
            // process goes on as a possible root.
            continue;
        }
        // A copy running from elsewhere, or one replaced on disk since it started.
        if (*exe != executable) {
            roots.append({pid, *created, false, true});
            continue;
        }
        const std::optional<QStringList> arguments = processArguments(pid);
        if (!arguments) {
            if (!endedMeanwhile()) {
                roots.append({pid, *created, false, true});
            }
            continue;
        }
        // A `--type` argument marks a helper process, which the parent check misses when the
        // parent runs another binary or has already ended.
        if (ProxyBrowserPolicy::value(typeFlag, *arguments)) {
            continue;
        }
        const bool protectedProfile =
            ProxyBrowserPolicy::isProtected(*arguments) || ProxyBrowserPolicy::value(userDataDirFlag, *arguments);
        roots.append({pid, *created, true, protectedProfile});
    }
    return roots;
}

std::optional<QStringList> LinuxBrowserSystem::processArguments(int pid)
{
    const std::optional<QByteArray> bytes =
        readLimited(QFile::encodeName(_procPath(pid, "cmdline")), proc::maxCmdlineBytes);
    if (!bytes) {
        return std::nullopt;
    }
    return proc::parseCmdline(*bytes);
}

std::unique_ptr<BrowserChild> LinuxBrowserSystem::spawn(const QString &executable, const QStringList &arguments)
{
    // The checks run again right before the start: the file may have changed.
    if (!isTrustedExecutable(executable)) {
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(executable);
    // `argv` points into these buffers, so the list must be complete before the pointers are taken
    // and must outlive the spawn call. Two arguments give four entries: the path, both arguments
    // and the closing null.
    QList<QByteArray> storage{path};
    for (const QString &argument : arguments) {
        storage.append(argument.toUtf8());
    }
    std::vector<char *> argv;
    for (QByteArray &item : storage) {
        argv.push_back(item.data());
    }
    argv.push_back(nullptr);

    // The child runs these actions in the order they were added: stdout opens on /dev/null, stderr
    // becomes a copy of it, then descriptors from 3 up are closed. Stdin is left as inherited.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Blocked and ignored signals would survive the exec. The child therefore starts with an empty
    // mask and default handling, and both settings apply only because their flags are set below.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // The error number is the return value, not `errno`. Both attribute objects are released
    // before it is checked, so failure and success clean up alike.
    const int failed = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        return nullptr;
    }
    return std::make_unique<BrowserChild>(pid);
}

bool LinuxBrowserSystem::terminate(const ProxyBrowserRoot &root)
{
    // The descriptor pins the process: once it is open, the pid cannot name
    // another one, so the start time read next tells whether it is still ours.
    const auto fd = static_cast<int>(::syscall(SYS_pidfd_open, root.pid, 0));
    // Opening fails when the process has already gone or the kernel lacks this call; nothing is
    // signalled then.
    if (fd < 0) {
        return false;
    }
    bool sent = false;
    const QByteArray base = QFile::encodeName(_options.procRoot) + '/' + QByteArray::number(root.pid);
    const std::optional<QByteArray> statBytes = readLimited(base + "/stat", 64 * 1024);
    const std::optional<proc::ProcStat> stat = statBytes ? proc::parseStat(*statBytes) : std::nullopt;
    // If the pid was reused, the new process has a later start time and gets no signal. An unknown
    // start time equals no recorded one, so that case is refused too.
    if (stat && _created(stat->startTicks) == root.created) {
        // Success means the signal was sent; the process may still be running when this returns.
        sent = ::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0) == 0;
    }
    ::close(fd);
    return sent;
}

} // namespace runner
