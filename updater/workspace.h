// The installer's workspace inside the installation directory: the write
// check, the journaled replacement of the top-level entries, the rollback,
// the recovery of an interrupted run and the clean-up after success.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace installer {

enum class PreflightErrorKind {
    InstallDirMissing,
    NotWritable
};

struct PreflightError
{
    PreflightErrorKind kind;
    // NotWritable: the system's description of the failing step.
    std::string description;

    [[nodiscard]] std::string name() const;
};

enum class CleanupOutcome {
    AllRemoved,
    LeftMarked,
    LeftUnmarked
};

// Points inside the replacement where tests may stop the process.
enum class ReplaceStep {
    Journaled,
    Copied
};
using ReplaceHook = std::function<void(ReplaceStep step, std::string_view name)>;

// The journal records what the replacement did, one synced line per event:
//   run <id>          the run that owns the journal (first line)
//   moved <name>      the old entry was moved into the backup
//   added <name>      no old entry existed; the entry is new from here on
// A rollback removes only names added by its own run and restores only what
// the backup holds, so an entry that was never moved is never deleted.
class Workspace
{
public:
    explicit Workspace(std::string installDir, ReplaceHook hook = {});

    [[nodiscard]] const std::string &install_dir() const { return _installDir; }
    [[nodiscard]] std::string staging_dir() const;
    [[nodiscard]] std::string journal_path() const;
    [[nodiscard]] std::string backup_dir() const;
    [[nodiscard]] std::string committed_marker_path() const;
    [[nodiscard]] const std::string &run_id() const { return _runId; }

    // Never installed, journaled or moved.
    [[nodiscard]] static bool isSkippedName(std::string_view name);

    [[nodiscard]] std::optional<PreflightError> preflight_writable() const;

    // Moves the old top-level entries into the backup and copies the staged
    // ones in; returns the names replaced, in processing order.
    [[nodiscard]] Result<std::vector<std::string>> backup_and_replace(const std::string &stagingDir);

    // Undoes a replacement of this run. Fails, keeping the backup (without the
    // committed marker) for the next run, when some entry could not be put back.
    Status rollback();

    // Moves every backup entry back; returns the names that stayed behind.
    std::vector<std::string> restore_all_from_backup();

    // Settles what an interrupted run left. Fails when old entries had to be
    // left in the backup.
    Status recover_pending();

    // Removes the workspace after a healthy start. The committed marker is
    // written before the backup is touched; LeftUnmarked keeps the backup whole.
    CleanupOutcome cleanup_success();

private:
    [[nodiscard]] bool _backupHoldsEntries() const;
    [[nodiscard]] bool _journalIsOwn(std::string_view firstLine) const;
    Status _restoreAndDropBackup(const std::string &context);

    std::string _installDir;
    std::string _runId;
    ReplaceHook _hook;
};

} // namespace installer
