/*
 * Takes the installer from its command line to an exit code: it loads the manifest, waits for the
 * application to quit, verifies and unpacks the package, swaps it in and waits for the new version
 * to report its build. From verification on, a failure leaves a status token in the result file
 * and starts the application again, after a rollback if the swap failed or the new version stayed
 * unhealthy. Recovery, swap and rollback run with termination signals held back. The log, the
 * result file and the health marker share the manifest's updates directory.
 */
#include "run_flow.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fs_ops.h"
#include "install_manifest.h"
#include "json_reader.h"
#include "package_verify.h"
#include "process_ops.h"
#include "text_util.h"
#include "zip_extract.h"

namespace installer {

namespace {

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
// Covers more than a wrong command line: running as root, a manifest that does not load and an
// unsafe exe_name end with this code too.
constexpr int exitUsage = 2;

constexpr std::string_view usageText = "usage: updater --manifest <install.json>\n";
constexpr std::string_view rootRefusalText = "refusing to run as root (updater never elevates)\n";

// The length is passed on because a string view need not end in a zero byte.
void printError(std::string_view text)
{
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Takes off one suffix at most, so a name that ends in it twice keeps one. applicationExecutable
// strips them all.
std::string withoutOneBundleSuffix(std::string_view name)
{
    if (endsWith(name, bundleSuffix)) {
        name.remove_suffix(bundleSuffix.size());
    }
    return std::string(name);
}

// An operand that starts with "-" is passed after "--" so that no command
// reads it as an option.
void appendOperand(std::vector<std::string> &arguments, const std::string &operand)
{
    if (!operand.empty() && operand.front() == '-') {
        arguments.emplace_back("--");
    }
    arguments.push_back(operand);
}

// Holds back the usual termination signals while the installation is being
// changed: an installer ended half-way through moving the old version aside
// leaves no working application, and nothing starts it again. A signal that
// arrives meanwhile takes effect when the change is complete.
class TerminationDeferral
{
public:
    TerminationDeferral()
    {
        sigset_t deferred;
        sigemptyset(&deferred);
        for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
            sigaddset(&deferred, signal);
        }
        // The old mask is kept so that deferrals can nest. When run() rolls back a failed swap,
        // the inner object saves a mask that already blocks these signals, and restoring it leaves
        // them blocked until the outer object ends.
        _active = ::sigprocmask(SIG_BLOCK, &deferred, &_previous) == 0;
    }
    ~TerminationDeferral()
    {
        // If blocking failed, _previous holds no saved mask and must not be restored.
        if (_active) {
            (void)::sigprocmask(SIG_SETMASK, &_previous, nullptr);
        }
    }
    // A copy would restore the old mask a second time, possibly while the change is still under
    // way.
    TerminationDeferral(const TerminationDeferral &) = delete;
    TerminationDeferral &operator=(const TerminationDeferral &) = delete;

private:
    sigset_t _previous{};
    bool _active = false;
};

// Carries one installation from a loaded manifest to its exit code. run() sets the order of the
// steps; the helpers log their own failures and leave it to run() to go on or stop.
class InstallerRun
{
public:
    InstallerRun(InstallManifest manifest, const RunOptions &options)
        : _manifest(std::move(manifest)),
          _options(options),
          _log(_manifest.updates_dir),
          _workspace(_manifest.install_dir, options.replaceHook)
    { }

    int run();

private:
    void _log_line(const std::string &message) const { _log.write(message); }
    bool _waitForProcesses() const;
    SpawnResult _restart_app() const;
    int _abort_restarting(std::string_view token) const;
    void _rollback();
    void _removeQuarantine() const;

    // Must stay declared before _log and _workspace: members are initialised in declaration order,
    // and both are built from its paths.
    InstallManifest _manifest;
    // A reference, so the caller's options must outlive this object.
    const RunOptions &_options;
    UpdateLog _log;
    Workspace _workspace;
};

// Returns true once a full pass over the names finds none running, and false on timeout or when
// pgrep gives no clear answer. The limit is tested at the start of each round, so a processWait of
// zero fails without asking pgrep. The steady clock keeps changes to the system time out of the
// count.
bool InstallerRun::_waitForProcesses() const
{
    const auto started = std::chrono::steady_clock::now();
    while (true) {
        if (std::chrono::steady_clock::now() - started >= _options.timings.processWait) {
            return false;
        }
        bool anyRunning = false;
        for (const std::string &name : _manifest.wait_processes) {
            const ProcessPresence presence = process_running(name);
            if (presence == ProcessPresence::Unknown) {
                // Replacing the bundle under a running application is worse
                // than not updating.
                _log_line("pgrep cannot tell whether " + quoteEscaped(name) + " runs");
                return false;
            }
            if (presence == ProcessPresence::Running) {
                anyRunning = true;
                // One running process is enough to need another round, which starts again from the
                // first name.
                break;
            }
        }
        if (!anyRunning) {
            return true;
        }
        std::this_thread::sleep_for(_options.timings.processPoll);
    }
}

// A started result means that the exec worked, not that the application is healthy. The pid goes
// back to run(), which needs it to kill a version that never reports in.
SpawnResult InstallerRun::_restart_app() const
{
    const std::string executable = applicationExecutable(_manifest.install_dir, _manifest.exe_name);
    const SpawnResult spawned = spawnProcess(executable, {}, _manifest.install_dir, false);
    if (spawned.started) {
        _log_line("launched " + executable + " pid=" + std::to_string(spawned.pid));
    } else {
        _log_line("launch " + executable + " failed: " + systemErrorText(spawned.error));
    }
    return spawned;
}

int InstallerRun::_abort_restarting(std::string_view token) const
{
    // Written before the launch, so the restarted application can already find the result.
    write_update_result(_manifest.updates_dir, token, _manifest.to_build);
    (void)_restart_app();
    return exitFailure;
}

// Takes its own deferral because most callers hold none. A failed rollback is logged and not
// returned, so callers go on to restart the application either way.
void InstallerRun::_rollback()
{
    const TerminationDeferral deferral;
    Status rolledBack = _workspace.rollback();
    if (!rolledBack.ok()) {
        _log_line(rolledBack.error());
    }
}

void InstallerRun::_removeQuarantine() const
{
    std::vector<std::string> arguments = {"-dr", std::string(quarantineAttribute)};
    appendOperand(arguments, joinPath(_manifest.install_dir, _manifest.exe_name));
    const CommandOutcome outcome = runCommand("xattr", arguments);
    // A command that ran but returned an error status is ignored; a system without xattr just
    // skips this step.
    if (!outcome.started) {
        _log_line("xattr not available (" + systemErrorText(outcome.error) + "); quarantine removal skipped");
    }
}

int InstallerRun::run()
{
    // Comes first because exe_name becomes part of the path that is executed. For the same reason
    // this exit does not restart the application.
    if (!InstallManifest::exe_name_is_safe(_manifest.exe_name)) {
        _log_line("unsafe exe_name " + quoteEscaped(_manifest.exe_name) + "; abort");
        write_update_result(_manifest.updates_dir, "bad_manifest", _manifest.to_build);
        return exitUsage;
    }
    _log_line("start build=" + std::to_string(_manifest.to_build)
              + " (app reports from_build=" + std::to_string(_manifest.from_build) + ")");

    if (!_waitForProcesses()) {
        _log_line("processes did not exit in time; abort (old version untouched)");
        // When pgrep cannot tell, the application (which quit to let the
        // installer run) is started again; its single-instance lock stops a
        // second copy.
        const bool appRunning = process_running(withoutOneBundleSuffix(_manifest.exe_name)) == ProcessPresence::Running;
        write_update_result(_manifest.updates_dir, "install_timeout", _manifest.to_build);
        // The application itself decides here, not the process that caused the timeout. If another
        // name in wait_processes still runs but the application has quit, it is started again.
        if (!appRunning) {
            return _abort_restarting("install_timeout");
        }
        _log_line("main app still running; not relaunching (would duplicate)");
        return exitFailure;
    }

    {
        // Recovery comes before verification, so it is attempted even when the package is then
        // refused and the application restarted.
        const TerminationDeferral deferral;
        Status recovered = _workspace.recover_pending();
        if (!recovered.ok()) {
            _log_line(recovered.error());
        }
    }

    // Nothing is unpacked until the digest and signature match.
    Status verified =
        verify_package(_manifest.package_zip, _manifest.package_sha256, _manifest.signature, _options.releasePublicKey);
    if (!verified.ok()) {
        _log_line("package verification failed: " + verified.error() + "; abort");
        return _abort_restarting("verify_failed");
    }
    _log_line("package verified");

    // A value here is an error; an empty result lets the installation go on.
    if (const auto preflight = _workspace.preflight_writable()) {
        if (preflight->kind == PreflightErrorKind::NotWritable) {
            _log_line("preflight: not writable: " + preflight->description
                      + "; refuse (reinstall to per-user required)");
            return _abort_restarting("reinstall_required");
        }
        _log_line("preflight failed: " + preflight->name() + "; restarting old version");
        return _abort_restarting("preflight_failed");
    }

    const std::string stagingDir = _workspace.staging_dir();
    Status extracted = extract_zip(_manifest.package_zip, stagingDir);
    if (!extracted.ok()) {
        _log_line("extract failed: " + extracted.error());
        return _abort_restarting("extract_failed");
    }

    // The signature covers the package, not the manifest, so the build number is read from the
    // unpacked content and to_build must agree with it. With 120 in the manifest and 118 in the
    // package, the run ends as package_mismatch. After this check to_build can stand for the
    // signed number.
    const auto signedBuild = authoritative_build(stagingDir);
    if (!signedBuild) {
        _log_line("signed QEL_BUILD marker missing in package; abort (fail-closed)");
        _rollback();
        return _abort_restarting("bad_package");
    }
    if (*signedBuild != _manifest.to_build) {
        _log_line("package mismatch: manifest wants " + std::to_string(_manifest.to_build) + " but signed package is "
                  + std::to_string(*signedBuild) + "; abort");
        _rollback();
        return _abort_restarting("package_mismatch");
    }

    // With 120 on record, a package of build 120 ends as already_installed, 119 as
    // downgrade_refused, and 121 goes on. Without a usable record neither comparison is made and
    // the installation goes on.
    if (const auto installed = installed_build_record(_manifest.install_dir)) {
        if (*installed == _manifest.to_build) {
            _log_line("already at build=" + std::to_string(*installed) + "; nothing to install (idempotent no-op)");
            (void)remove_recursive(stagingDir);
            (void)write_installed_build(_manifest.install_dir, _manifest.to_build);
            write_update_result(_manifest.updates_dir, "already_installed", _manifest.to_build);
            (void)_restart_app();
            return exitSuccess;
        }
        if (*installed > _manifest.to_build) {
            _log_line("refuse downgrade: signed build=" + std::to_string(*signedBuild)
                      + " < installed=" + std::to_string(*installed) + "; abort");
            _rollback();
            return _abort_restarting("downgrade_refused");
        }
    }

    // Carries the outcome out of the block, so that the deferral has ended before the application
    // is started: a child inherits the signal mask and would run with termination signals blocked.
    // Empty means the swap failed; a count of zero is still a success.
    std::optional<std::size_t> replacedCount;
    {
        const TerminationDeferral deferral;
        const auto replaced = _workspace.backup_and_replace(stagingDir);
        if (replaced.ok()) {
            replacedCount = replaced.value().size();
        } else {
            _log_line("replace failed: " + replaced.error() + "; rolling back");
            _rollback();
        }
    }
    if (!replacedCount) {
        return _abort_restarting("replace_failed");
    }
    _log_line("replaced " + std::to_string(*replacedCount) + " entries");

    // The old health marker is deleted before the launch. Later, the deletion could hit the new
    // version's own marker; without it, a marker left from an earlier start of the same build
    // would pass as healthy.
    _removeQuarantine();
    (void)::unlink(joinPath(_manifest.updates_dir, healthMarkerName).c_str());

    const SpawnResult started = _restart_app();
    // The marker decides, not the launch result.
    if (wait_healthy(joinPath(_manifest.updates_dir, healthMarkerName), _manifest.to_build, _options.timings)) {
        _log_line("healthy; cleaning up");
        // Recorded after the health check, so a version that is rolled back does not raise the
        // number that later downgrade checks compare with.
        if (!write_installed_build(_manifest.install_dir, _manifest.to_build)) {
            _log_line("WARN: failed to write trusted build baseline; next update lacks downgrade guard");
        }
        if (_workspace.cleanup_success() == CleanupOutcome::LeftUnmarked) {
            _log_line("WARN: leftover backup could not be removed or marked committed; "
                      "next launch may restore the previous version");
        }
        _log_line("success");
        return exitSuccess;
    }

    _log_line("new version not healthy; rolling back");
    // Without a started process the pid is -1, and kill would take that as every process the user
    // may signal. The kill comes before the rollback so that the new version is not running while
    // its files are moved.
    if (started.started) {
        kill_pid(started.pid);
        // Gives the killed process time to end, so that the waitpid below, which does not block,
        // can collect it.
        std::this_thread::sleep_for(_options.timings.killGrace);
        int status = 0;
        (void)::waitpid(started.pid, &status, WNOHANG);
    }
    _rollback();
    _log_line("rolled back");
    return _abort_restarting("unhealthy_rolled_back");
}

} // namespace

// Opens the file anew for each line in append mode. Failures are dropped, so a log that cannot be
// written does not stop an installation.
void UpdateLog::write(std::string_view message) const
{
    (void)createDirectories(_updatesDir);
    const std::time_t now = std::time(nullptr);
    // std::time returns -1 on failure, which is logged as 0.
    const long long seconds = now < 0 ? 0 : static_cast<long long>(now);
    std::string line = "[" + std::to_string(seconds) + "] ";
    line += message;
    line += '\n';
    UniqueFd fd(::open(joinPath(_updatesDir, logFileName).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        return;
    }
    (void)writeAll(fd.get(), line.data(), line.size());
}

// Produces text such as {"status":"verify_failed","build":120}. The token is inserted without
// escaping, so it must hold no quotes, backslashes or control characters; the callers here pass
// fixed words.
void write_update_result(const std::string &updatesDir, std::string_view token, std::uint64_t build)
{
    (void)createDirectories(updatesDir);
    std::string content = "{\"status\":\"";
    content += token;
    content += "\",\"build\":" + std::to_string(build) + "}";
    (void)replaceWholeFile(joinPath(updatesDir, resultFileName), content);
}

// A file that cannot be read, text that is no build number and a build of 0 all count as no
// record.
std::optional<std::uint64_t> installed_build_record(const std::string &installDir)
{
    const auto text = readWholeFile(joinPath(installDir, installedBuildFileName), maxSmallFileSize);
    if (!text.ok()) {
        return std::nullopt;
    }
    const auto build = parseBuildNumber(text.value());
    if (!build || *build == 0) {
        return std::nullopt;
    }
    return build;
}

bool write_installed_build(const std::string &installDir, std::uint64_t build)
{
    return replaceWholeFile(joinPath(installDir, installedBuildFileName), std::to_string(build)).ok();
}

// For build 120, {"build":120} passes, while {"build":119} and {"build":120.5} do not. A
// half-written marker fails to parse and counts as not healthy yet.
bool isHealthyMarker(std::string_view text, std::uint64_t build)
{
    const auto json = parseJson(text);
    if (!json.ok() || json.value().kind != JsonValue::Kind::Object) {
        return false;
    }
    const JsonValue *reported = json.value().member("build");
    if (reported == nullptr) {
        return false;
    }
    const auto number = reported->asUnsigned();
    return number && *number == build;
}

// The marker is read before the deadline is tested, so it is looked at once even with a healthWait
// of zero, and one that appears during the last sleep still counts. A missing file just means
// another round.
bool wait_healthy(const std::string &markerPath, std::uint64_t build, const RunTimings &timings)
{
    const auto deadline = std::chrono::steady_clock::now() + timings.healthWait;
    while (true) {
        const auto text = readWholeFile(markerPath, maxSmallFileSize);
        if (text.ok() && isHealthyMarker(text.value(), build)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(timings.healthPoll);
    }
}

// A plain name is the program itself, directly in installDir. For a bundle the directory keeps its
// full name, while the program inside is named without any trailing suffix, even a repeated one.
std::string applicationExecutable(const std::string &installDir, std::string_view exeName)
{
    if (!endsWith(exeName, bundleSuffix)) {
        return joinPath(installDir, exeName);
    }
    std::string_view stem = exeName;
    while (endsWith(stem, bundleSuffix)) {
        stem.remove_suffix(bundleSuffix.size());
    }
    return joinPath(joinPath(joinPath(installDir, exeName), "Contents/MacOS"), stem);
}

int run_installer(const std::vector<std::string> &arguments, const RunOptions &options)
{
    // An ignored SIGCHLD, handed down by whoever started the installer, makes
    // the system reap children on its own: every wait for pgrep would then
    // fail and a running application would count as ended.
    (void)::signal(SIGCHLD, SIG_DFL);

    std::optional<std::string> manifestPath;
    // The first --manifest decides: with "--manifest a --manifest b" the path is a. As the last
    // argument it has no path, and the usage text is shown. Other arguments are ignored.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--manifest") {
            if (i + 1 < arguments.size()) {
                manifestPath = arguments[i + 1];
            }
            break;
        }
    }
    if (!manifestPath) {
        printError(usageText);
        return exitUsage;
    }
    // Tested before the manifest is loaded, so nothing is written as root.
    if (::geteuid() == 0) {
        printError(rootRefusalText);
        return exitUsage;
    }
    Result<InstallManifest> manifest = InstallManifest::load(*manifestPath);
    if (!manifest.ok()) {
        // Goes to standard error because the updates directory, where the log lives, is known from
        // the manifest alone.
        printError("bad manifest: " + manifest.error() + "\n");
        return exitUsage;
    }
    InstallerRun run(std::move(manifest.value()), options);
    return run.run();
}

} // namespace installer
