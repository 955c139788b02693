#pragma once

#include <memory>
#include <optional>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "browser_policy.h"

namespace runner {

// Where a browser kind lives on a Linux system, in place of a bundle: the
// name of its binary, the path of the vendor's installation under /opt, the
// launchers it puts on PATH (vendor launchers are shell scripts beside the
// binary) and the id of its desktop entry.
struct ProxyBrowserInstallation
{
    QString binaryName;
    QString optPath;
    QStringList launchers;
    QString desktopEntryId;
};

// The vendors' own layouts of the two kinds.
[[nodiscard]] ProxyBrowserInstallation defaultInstallation(ProxyBrowserKind kind);

// A browser process the launcher started: it runs the executable directly,
// with an argument list and no shell.
class BrowserChild
{
public:
    explicit BrowserChild(int pid) : _pid(pid) { }
    ~BrowserChild();
    BrowserChild(const BrowserChild &) = delete;
    BrowserChild &operator=(const BrowserChild &) = delete;

    [[nodiscard]] int pid() const { return _pid; }
    // Collects the child's end when it has ended; never blocks.
    [[nodiscard]] bool isRunning();
    // Ended by exiting with status 0 (not by a signal).
    [[nodiscard]] bool exitedCleanly();

private:
    int _pid;
    std::optional<int> _status;
};

// The facts and actions the browser launcher needs from the system. Every
// operation may block and runs on the launcher's queue only.
class BrowserSystem
{
public:
    virtual ~BrowserSystem() = default;

    // The browser's executable: the first candidate installation that passes
    // every check, or none.
    [[nodiscard]] virtual std::optional<QString> installed(ProxyBrowserKind kind) = 0;
    // The running top-level processes of the kind, in process-id order.
    [[nodiscard]] virtual QList<ProxyBrowserRoot> roots(ProxyBrowserKind kind, const QString &executable) = 0;
    // The argument vector of a process, or none.
    [[nodiscard]] virtual std::optional<QStringList> processArguments(int pid) = 0;
    // Starts the executable with `arguments`, or gives none.
    [[nodiscard]] virtual std::unique_ptr<BrowserChild> spawn(const QString &executable,
                                                              const QStringList &arguments) = 0;
    // Asks the process `root` names to quit with the ordinary terminate
    // request, never a kill. False when it is gone, or its pid now names
    // another process.
    [[nodiscard]] virtual bool terminate(const ProxyBrowserRoot &root) = 0;
};

// The browser launcher's view of a Linux system: installations under /opt,
// on PATH and in desktop entries; processes from /proc; children through
// posix_spawn; quits through process file descriptors.
class LinuxBrowserSystem : public BrowserSystem
{
public:
    struct Options
    {
        QHash<ProxyBrowserKind, ProxyBrowserInstallation> installations = {
            {ProxyBrowserKind::chrome, defaultInstallation(ProxyBrowserKind::chrome)},
            {ProxyBrowserKind::edge, defaultInstallation(ProxyBrowserKind::edge)},
        };
        // Where launchers are looked up; the process's PATH by default.
        std::optional<QStringList> searchPath;
        // Where desktop entries are looked up (each with "applications/"
        // below it); the XDG data directories by default.
        std::optional<QStringList> dataDirs;
        QString procRoot = QStringLiteral("/proc");
    };

    LinuxBrowserSystem();
    explicit LinuxBrowserSystem(Options options);

    std::optional<QString> installed(ProxyBrowserKind kind) override;
    QList<ProxyBrowserRoot> roots(ProxyBrowserKind kind, const QString &executable) override;
    std::optional<QStringList> processArguments(int pid) override;
    std::unique_ptr<BrowserChild> spawn(const QString &executable, const QStringList &arguments) override;
    bool terminate(const ProxyBrowserRoot &root) override;

private:
    [[nodiscard]] QStringList _candidates(const ProxyBrowserInstallation &installation) const;
    // Microseconds since the epoch at which the process started, or none.
    [[nodiscard]] std::optional<std::uint64_t> _created(std::uint64_t startTicks);
    [[nodiscard]] QString _procPath(int pid, const char *entry) const;

    Options _options;
    std::optional<std::uint64_t> _bootTimeSeconds;
};

// Whether `path` is fit to be run directly: a regular executable file owned
// by root or by us, writable by nobody else, without set-id bits.
[[nodiscard]] bool isTrustedExecutable(const QString &path);

} // namespace runner
