/*
 * Replaces the top-level entries of an installation directory with staged ones so that the old
 * version can be put back. backup_and_replace() moves each old entry into the backup directory,
 * journals the step and copies the new entry in. After that either rollback() restores the backup
 * or cleanup_success() commits by writing a marker and then deleting the backup. recover_pending()
 * settles what an interrupted run left, and the marker alone decides the direction: a backup
 * without it is restored, a backup with it is deleted. Apart from the run id and the hook, the
 * state shared by these steps is on disk.
 */
#include "workspace.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fs_ops.h"
#include "text_util.h"
#include "updater_constants.h"

namespace installer {

namespace {

// The trailing space belongs to each tag: the reader cuts off the tag's full length to get the
// name.
constexpr std::string_view journalRunTag = "run ";
constexpr std::string_view journalMovedTag = "moved ";
constexpr std::string_view journalAddedTag = "added ";
constexpr std::size_t maxJournalSize = 16 * 1024 * 1024;

std::string newRunId()
{
    unsigned char bytes[16];
    // sodium_init returns 1 when the library is already initialized, so only a negative result is
    // a failure. The fallback mixes the process id with the byte index: process 0x1234 gives 34 13
    // 02 03 as its first bytes.
    if (sodium_init() >= 0) {
        randombytes_buf(bytes, sizeof bytes);
    } else {
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            bytes[i] = static_cast<unsigned char>((static_cast<unsigned>(::getpid()) >> (i % 4 * 8)) ^ i);
        }
    }
    return toLowerHex(bytes, sizeof bytes);
}

// Entry names of a directory in listing order; unreadable entries are skipped.
Result<std::vector<std::string>> listDirectory(const std::string &path)
{
    using Names = std::vector<std::string>;
    DIR *dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        return Result<Names>::failure(systemErrorText(errno));
    }
    Names names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Callers take each name as an entry to copy, restore or count, so the directory itself
        // and its parent must not appear.
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

// A closing line break adds no empty line, and a last line without one is still returned. Empty
// text gives no lines, so callers must check before taking the first.
std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Append-only record of one replacement; open() has to succeed before append() is used.
class Journal
{
public:
    Status open(const std::string &path)
    {
        // Existing content is not truncated. The run header still becomes the first line because
        // backup_and_replace() clears any old backup directory beforehand. O_NOFOLLOW refuses a
        // symbolic link in the journal's place.
        _fd.reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!_fd.valid()) {
            return Status::failure(systemErrorText(errno));
        }
        return {};
    }

    // One line, forced to stable storage before the caller goes on.
    Status append(std::string_view tag, std::string_view name)
    {
        // The line break is the only separator, so a name must not contain one;
        // backup_and_replace() rejects such names.
        std::string line(tag);
        line += name;
        line += '\n';
        if (!writeAll(_fd.get(), line.data(), line.size())) {
            return Status::failure(systemErrorText(errno));
        }
        fullSync(_fd.get()); // a failed flush does not stop the replacement
        return {};
    }

    void close() { _fd.reset(); }

private:
    UniqueFd _fd;
};

} // namespace

std::string PreflightError::name() const
{
    return kind == PreflightErrorKind::InstallDirMissing ? "InstallDirMissing" : "NotWritable";
}

// The run id is made once per object. rollback() must therefore be called on the same object that
// ran backup_and_replace(), or the journal will not be recognized and added entries stay.
Workspace::Workspace(std::string installDir, ReplaceHook hook)
    : _installDir(std::move(installDir)), _runId(newRunId()), _hook(std::move(hook))
{ }

std::string Workspace::staging_dir() const
{
    return joinPath(_installDir, stagingDirName);
}

// The journal lies inside the backup and disappears with it, so code that inspects the backup has
// to leave this name out.
std::string Workspace::journal_path() const
{
    return joinPath(backup_dir(), journalFileName);
}

// Lying inside the installation directory, the backup normally shares its file system, which
// renameat needs to move entries.
std::string Workspace::backup_dir() const
{
    return joinPath(_installDir, backupDirName);
}

// The marker lies beside the backup, not in it, so it outlasts the deletion of the backup that it
// describes.
std::string Workspace::committed_marker_path() const
{
    return joinPath(_installDir, committedMarkerName);
}

// Applied both when installing and when undoing, so neither a package nor a journal line can make
// the run touch its own workspace entries by name.
bool Workspace::isSkippedName(std::string_view name)
{
    return startsWith(name, reservedNamePrefix) || name == macMetadataDirName || name == buildMarkerName;
}

// Tries what the replacement itself needs: creating, renaming and removing an entry. stat follows
// links, so a link to a directory is accepted as the installation directory.
std::optional<PreflightError> Workspace::preflight_writable() const
{
    struct stat info
    { };
    if (::stat(_installDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return PreflightError{PreflightErrorKind::InstallDirMissing, {}};
    }

    const std::string probe = joinPath(_installDir, probeFileName);
    const std::string probeRenamed = joinPath(_installDir, probeRenamedFileName);
    std::optional<std::string> failure;
    Status written = writeWholeFile(probe, "probe");
    if (!written.ok()) {
        failure = written.error();
    } else if (::rename(probe.c_str(), probeRenamed.c_str()) != 0) {
        // The error becomes text at once, because the clean-up calls below can overwrite errno.
        failure = systemErrorText(errno);
    } else if (::unlink(probeRenamed.c_str()) != 0) {
        failure = systemErrorText(errno);
    }
    (void)::unlink(probe.c_str());
    (void)::unlink(probeRenamed.c_str());
    if (failure) {
        return PreflightError{PreflightErrorKind::NotWritable, *failure};
    }
    return std::nullopt;
}

bool Workspace::_backupHoldsEntries() const
{
    const auto names = listDirectory(backup_dir());
    // A missing backup also fails to list, but then entryExists is false and nothing counts as
    // held.
    if (!names.ok()) {
        return entryExists(backup_dir()); // unknown content counts as held
    }
    for (const std::string &name : names.value()) {
        if (name != journalFileName) {
            return true;
        }
    }
    return false;
}

// Returns the installed names in listing order. A failure part-way leaves moved and copied entries
// as they are; rollback() is the step that undoes them.
Result<std::vector<std::string>> Workspace::backup_and_replace(const std::string &stagingDir)
{
    using Names = std::vector<std::string>;
    const std::string backup = backup_dir();
    const std::string marker = committed_marker_path();

    if (entryExists(backup)) {
        // A backup that is not committed may still hold the only copy of old
        // entries that an earlier restore could not put back.
        if (!entryExists(marker) && _backupHoldsEntries()) {
            return Result<Names>::failure(
                "stale backup not removable: it still holds entries of the installed version");
        }
        // Reached when the marker shows that the old entries were given up, or when nothing but
        // the journal is left.
        Status removed = remove_recursive(backup);
        if (!removed.ok()) {
            return Result<Names>::failure("stale backup not removable: " + removed.error());
        }
    }
    // An old marker would make rollback() do nothing and recovery delete the new backup. It goes
    // only after the old backup, since a half-deleted backup without a marker would be restored.
    if (entryExists(marker) && ::unlink(marker.c_str()) != 0) {
        return Result<Names>::failure("stale committed marker not removable: " + systemErrorText(errno));
    }
    Status created = createDirectories(backup);
    if (!created.ok()) {
        return Result<Names>::failure("create backup dir: " + created.error());
    }

    Journal journal;
    Status opened = journal.open(journal_path());
    if (!opened.ok()) {
        return Result<Names>::failure("open journal: " + opened.error());
    }
    Status header = journal.append(journalRunTag, _runId);
    if (!header.ok()) {
        return Result<Names>::failure("journal: " + header.error());
    }

    // The whole listing is read before any installed entry moves, so a failure here leaves the old
    // version in place.
    const auto staged = listDirectory(stagingDir);
    if (!staged.ok()) {
        return Result<Names>::failure("read staging: " + staged.error());
    }

    UniqueFd installFd = openDirectory(_installDir);
    UniqueFd backupFd = openDirectory(backup);
    UniqueFd stagingFd = openDirectory(stagingDir);
    if (!installFd.valid() || !backupFd.valid() || !stagingFd.valid()) {
        return Result<Names>::failure("read staging: " + systemErrorText(errno));
    }

    Names replaced;
    for (const std::string &name : staged.value()) {
        if (isSkippedName(name)) {
            continue;
        }
        // A new entry named "a", line break, "added b" would read back as two records, and
        // rollback() would remove b as well.
        if (name.find('\n') != std::string::npos) {
            return Result<Names>::failure("journal: " + quoteEscaped(name) + ": name holds a line break");
        }

        if (entryExistsAt(installFd.get(), name)) {
            if (::renameat(installFd.get(), name.c_str(), backupFd.get(), name.c_str()) != 0) {
                return Result<Names>::failure("backup " + name + ": " + systemErrorText(errno));
            }
            // The move is on disk in both directories before the journal
            // says it happened.
            if (!fullSync(backupFd.get()) || !fullSync(installFd.get())) {
                return Result<Names>::failure("backup " + name + ": " + systemErrorText(errno));
            }
            // rollback() does not read these records; it finds moved entries by listing the
            // backup.
            Status logged = journal.append(journalMovedTag, name);
            if (!logged.ok()) {
                return Result<Names>::failure("journal: " + logged.error());
            }
        } else {
            // Recorded before the copy, so that rollback() can also remove an entry whose copy
            // failed halfway.
            Status logged = journal.append(journalAddedTag, name);
            if (!logged.ok()) {
                return Result<Names>::failure("journal: " + logged.error());
            }
        }
        if (_hook) {
            _hook(ReplaceStep::Journaled, name);
        }

        Status copied = copyEntryAt(stagingFd.get(), name, installFd.get(), name);
        if (!copied.ok()) {
            return Result<Names>::failure("copy " + name + ": " + copied.error());
        }
        if (_hook) {
            _hook(ReplaceStep::Copied, name);
        }
        replaced.push_back(name);
    }
    // The copied entries' names in the installation directory are durable
    // too; their content was flushed by the copy.
    if (!fullSync(installFd.get())) {
        return Result<Names>::failure("sync " + _installDir + ": " + systemErrorText(errno));
    }
    journal.close();
    return replaced;
}

bool Workspace::_journalIsOwn(std::string_view firstLine) const
{
    return startsWith(firstLine, journalRunTag) && firstLine.substr(journalRunTag.size()) == _runId;
}

// Removes the entries this run added, then restores the old ones, then drops staging. An
// unreadable or foreign journal skips only the first part. The returned status covers the restore
// alone.
Status Workspace::rollback()
{
    // Once committed, the backup may be partly deleted and must not be restored.
    if (entryExists(committed_marker_path())) {
        return {};
    }

    const auto journal = readWholeFile(journal_path(), maxJournalSize);
    if (journal.ok()) {
        const std::vector<std::string> lines = splitLines(journal.value());
        // Only a journal written by this run names entries that this run
        // added; a stale one may name entries that belong to the installation.
        if (!lines.empty() && _journalIsOwn(lines.front())) {
            UniqueFd installFd = openDirectory(_installDir);
            for (std::size_t i = 1; installFd.valid() && i < lines.size(); ++i) {
                if (!startsWith(lines[i], journalAddedTag)) {
                    continue;
                }
                const std::string name = lines[i].substr(journalAddedTag.size());
                // backup_and_replace() never records such names, so a line holding one is not
                // acted on.
                if (name.empty() || isSkippedName(name) || name.find('/') != std::string::npos) {
                    continue;
                }
                if (entryExistsAt(installFd.get(), name)) {
                    (void)removeEntryAt(installFd.get(), name);
                }
            }
        }
    }

    Status restored = _restoreAndDropBackup("rollback incomplete");
    if (entryExists(staging_dir())) {
        (void)remove_recursive(staging_dir());
    }
    return restored;
}

// Returns the names that could not be moved back. The result is also empty when the backup cannot
// be listed, so the caller has to check the backup itself. Restored entries leave the backup, so a
// repeated call continues with the rest.
std::vector<std::string> Workspace::restore_all_from_backup()
{
    std::vector<std::string> left;
    const std::string backup = backup_dir();
    const auto names = listDirectory(backup);
    if (!names.ok()) {
        return left;
    }
    UniqueFd installFd = openDirectory(_installDir);
    UniqueFd backupFd = openDirectory(backup);
    for (const std::string &name : names.value()) {
        if (name == journalFileName) {
            continue;
        }
        if (!installFd.valid() || !backupFd.valid()) {
            left.push_back(name);
            continue;
        }
        // The new entry has to go first, because a rename cannot replace a non-empty directory. If
        // the removal fails, the rename below reports it where it matters.
        if (entryExistsAt(installFd.get(), name)) {
            (void)removeEntryAt(installFd.get(), name);
        }
        if (::renameat(backupFd.get(), name.c_str(), installFd.get(), name.c_str()) != 0) {
            left.push_back(name);
        }
    }
    return left;
}

Status Workspace::_restoreAndDropBackup(const std::string &context)
{
    const std::string backup = backup_dir();
    if (!entryExists(backup)) {
        return {};
    }
    const std::vector<std::string> left = restore_all_from_backup();
    // The backup goes only once nothing of the old version is left in it.
    if (!left.empty() || _backupHoldsEntries()) {
        std::string names;
        for (const std::string &name : left) {
            // With A and B left, the text reads "rollback incomplete: could not restore A, B;
            // backup kept for the next run".
            names += (names.empty() ? "" : ", ") + name;
        }
        return Status::failure(context + ": could not restore "
                               + (names.empty() ? std::string("backup entries") : names)
                               + "; backup kept for the next run");
    }
    (void)remove_recursive(backup);
    // A failed removal is not an error: the old entries are back, and backup_and_replace() clears
    // a backup that holds only the journal.
    return {};
}

Status Workspace::recover_pending()
{
    const std::string backup = backup_dir();
    const std::string marker = committed_marker_path();
    if (entryExists(backup)) {
        if (!entryExists(marker)) {
            return _restoreAndDropBackup("recovery incomplete");
        }
        (void)remove_recursive(backup);
        // The marker stays while any of the backup does; without it the next recovery would
        // restore the remains over the new version.
        if (entryExists(backup)) {
            return {};
        }
    }
    // A marker without a backup is left when a run stops between deleting the two.
    if (entryExists(marker)) {
        (void)::unlink(marker.c_str());
    }
    return {};
}

// Gives up the way back to the old version. After LeftUnmarked a later recovery restores the old
// version; after LeftMarked it only finishes the deletion.
CleanupOutcome Workspace::cleanup_success()
{
    if (entryExists(staging_dir())) {
        (void)remove_recursive(staging_dir());
    }
    const std::string backup = backup_dir();
    if (entryExists(backup)) {
        // The marker goes first: a backup that a removal (or a crash during
        // it) leaves half deleted must never be restored over the new
        // version. When it cannot be written the backup stays whole, so a
        // later recovery restores a complete previous version.
        if (!writeWholeFile(committed_marker_path(), "1", /*sync=*/true).ok()) {
            return CleanupOutcome::LeftUnmarked;
        }
        // Flushes the marker's directory entry before the deletion starts; otherwise a power loss
        // could keep the deletions but lose the marker.
        UniqueFd installFd = openDirectory(_installDir);
        if (installFd.valid()) {
            (void)fullSync(installFd.get());
        }
        Status removed = remove_recursive(backup);
        // The marker is left in place here so that recover_pending() retries the deletion.
        if (!removed.ok() && entryExists(backup)) {
            return CleanupOutcome::LeftMarked;
        }
    }
    // The marker goes last, when there is no backup left for it to describe.
    if (entryExists(committed_marker_path())) {
        (void)::unlink(committed_marker_path().c_str());
    }
    return CleanupOutcome::AllRemoved;
}

} // namespace installer
