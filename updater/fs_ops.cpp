/*
 * Copies, removes, reads and writes files for the installer on plain POSIX calls and reports
 * faults as Status or Result values. copy_recursive and remove_recursive split a path into parent
 * and name, open the parent, and hand over to copyEntryAt and removeEntryAt, which recurse through
 * directory descriptors instead of ever longer paths. UniqueFd closes those descriptors when a
 * function returns early. Copied files and directories are flushed through fullSync, whose
 * observer is shared by the whole process. Functions that signal failure by a bool or an invalid
 * UniqueFd leave the cause in errno, so callers must read it before making another call.
 */
#include "fs_ops.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__APPLE__)
#include <copyfile.h>
#else
#include <sys/xattr.h>
#endif

#include "text_util.h"
#include "updater_constants.h"

namespace installer {

namespace {

// Process-wide and without a lock, so it must not be replaced while another thread may be in
// fullSync.
SyncObserver syncObserver;

// The error number comes in by value, so building the message cannot disturb it even if errno
// changes meanwhile.
Status systemFailure(int error)
{
    return Status::failure(systemErrorText(error));
}

// The context is the bare entry name; the recursive callers put their own directory name and a
// slash in front, so a fault on b inside a reads "a/b: " plus the system text.
Status systemFailure(int error, const std::string &context)
{
    return Status::failure(context + ": " + systemErrorText(error));
}

// Names of a directory's entries, "." and ".." left out.
Result<std::vector<std::string>> listNames(int dirFd)
{
    using Names = std::vector<std::string>;
    // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
    // dirFd stays open.
    const int dupFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (dupFd < 0) {
        return Result<Names>::failure(systemErrorText(errno));
    }
    DIR *dir = fdopendir(dupFd);
    if (dir == nullptr) {
        // Saved first because close may overwrite errno. The duplicate is still ours here:
        // fdopendir takes it over only on success.
        const int error = errno;
        ::close(dupFd);
        return Result<Names>::failure(systemErrorText(error));
    }
    // A duplicate shares its read position with the original, so an earlier listing through dirFd
    // would leave this one starting at the end.
    rewinddir(dir);
    Names names;
    while (true) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent *entry = readdir(dir);
        if (entry == nullptr) {
            const int error = errno;
            closedir(dir);
            if (error != 0) {
                return Result<Names>::failure(systemErrorText(error));
            }
            return names;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
}

// Copies from the current position of srcFd to that of dstFd until the source ends. On macOS
// fcopyfile carries the metadata along as well; elsewhere the kernel copies if it can and a read
// and write loop takes over if it cannot.
Status copyFileContent(int srcFd, int dstFd)
{
#if defined(__APPLE__)
    if (fcopyfile(srcFd, dstFd, nullptr, COPYFILE_ALL) != 0) {
        return systemFailure(errno);
    }
    return {};
#else
    bool useCopyRange = true;
    std::vector<char> buffer;
    while (true) {
        if (useCopyRange) {
            // Null offsets make the call use and advance both file positions, so each round, and
            // the fallback loop too, continues where the last copy stopped. One call moves at most
            // 1 GiB.
            const ssize_t copied = ::copy_file_range(srcFd, nullptr, dstFd, nullptr, 1 << 30, 0);
            if (copied > 0) {
                continue;
            }
            if (copied == 0) {
                return {};
            }
            if (errno == EINTR) {
                continue;
            }
            // These errors mean that the kernel or the file systems cannot do this kind of copy,
            // so the plain loop is tried; a different error, such as a full disk, ends the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM) {
                return systemFailure(errno);
            }
            useCopyRange = false;
            // Allocated only for the fallback, which is the first use of the buffer.
            buffer.resize(readChunkSize);
        }
        const ssize_t got = ::read(srcFd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return systemFailure(errno);
        }
        if (got == 0) {
            return {};
        }
        if (!writeAll(dstFd, buffer.data(), static_cast<std::size_t>(got))) {
            return systemFailure(errno);
        }
    }
#endif
}

#if !defined(__APPLE__)
// Extended attributes travel with the copy; a file system without them, or an
// attribute the user may not set, is not an error.
void copyExtendedAttributes(int srcFd, int dstFd)
{
    // The first call only asks for the size of the name list. If the list grows before the second
    // call, that call fails and no attributes are copied.
    const ssize_t size = ::flistxattr(srcFd, nullptr, 0);
    if (size <= 0) {
        return;
    }
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t listed = ::flistxattr(srcFd, names.data(), names.size());
    if (listed <= 0) {
        return;
    }
    std::size_t offset = 0;
    while (offset < static_cast<std::size_t>(listed)) {
        const char *name = names.data() + offset;
        // The list is a run of NUL-terminated names: for "user.a" the length is 6, so the next
        // name starts 7 bytes further on.
        offset += std::char_traits<char>::length(name) + 1;
        const ssize_t valueSize = ::fgetxattr(srcFd, name, nullptr, 0);
        if (valueSize < 0) {
            continue;
        }
        std::vector<char> value(static_cast<std::size_t>(valueSize));
        const ssize_t got = ::fgetxattr(srcFd, name, value.data(), value.size());
        if (got < 0) {
            continue;
        }
        (void)::fsetxattr(dstFd, name, value.data(), static_cast<std::size_t>(got), 0);
    }
}
#endif

// Copies content first, then attributes and mode, and flushes last so that the flush covers all of
// it. A failure leaves the partly written target in place.
Status copyRegularFile(int srcDirFd, const std::string &srcName, int dstDirFd, const std::string &dstName, mode_t mode)
{
    UniqueFd src(::openat(srcDirFd, srcName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!src.valid()) {
        return systemFailure(errno, srcName);
    }
    // Mode 0600 keeps a new file private while it is incomplete; the real bits follow through
    // fchmod. O_NOFOLLOW makes the open fail if a link has the target name.
    UniqueFd dst(::openat(dstDirFd, dstName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!dst.valid()) {
        return systemFailure(errno, dstName);
    }
    Status copied = copyFileContent(src.get(), dst.get());
    if (!copied.ok()) {
        return Status::failure(dstName + ": " + copied.error());
    }
#if !defined(__APPLE__)
    copyExtendedAttributes(src.get(), dst.get());
#endif
    // The mask drops the file type bits, so a st_mode of 0100755 gives 0755. Setting the mode
    // after the writes matters because writing can clear set-user-ID bits, and because the umask
    // does not apply to fchmod.
    if (::fchmod(dst.get(), mode & 07777) != 0) {
        return systemFailure(errno, dstName);
    }
    // The old version is deleted once the new one runs: its files must be
    // on disk by then, not in the write-back cache.
    if (!fullSync(dst.get())) {
        return systemFailure(errno, dstName);
    }
    // Closed by hand to see a late write error; release comes first so that the destructor does
    // not close the same number again.
    if (::close(dst.release()) != 0) {
        return systemFailure(errno, dstName);
    }
    return {};
}

} // namespace

// A close error is lost here, which is why the writing functions close by hand.
UniqueFd::~UniqueFd()
{
    reset();
}

UniqueFd::UniqueFd(UniqueFd &&other) noexcept : _fd(other.release()) { }

// The source ends up empty and the descriptor held so far is closed, so there is one owner at a
// time.
UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    if (this != &other) {
        reset(other.release());
    }
    return *this;
}

// Gives up ownership without closing; the caller has to close the result.
int UniqueFd::release()
{
    const int fd = _fd;
    _fd = -1;
    return fd;
}

// Closes the held descriptor before taking the new one, so fd must not be the number already held.
void UniqueFd::reset(int fd)
{
    if (_fd >= 0) {
        ::close(_fd);
    }
    _fd = fd;
}

UniqueFd openDirectory(const std::string &path)
{
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd openSubdirectoryNoFollow(int dirFd, const std::string &name)
{
    return UniqueFd(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A lookup that fails for another reason, such as a missing permission, also counts as absent.
bool entryExistsAt(int dirFd, const std::string &name)
{
    struct stat info
    { };
    return ::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool entryExists(const std::string &path)
{
    struct stat info
    { };
    return ::lstat(path.c_str(), &info) == 0;
}

// Works depth first, since a directory can be removed only when empty. It stops at the first
// failure, and what was removed by then stays removed.
Status removeEntryAt(int dirFd, const std::string &name)
{
    struct stat info
    { };
    if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return systemFailure(errno, name);
    }
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
            return systemFailure(errno, name);
        }
        return {};
    }
    {
        // The inner scope closes the directory before its own removal. If the entry has become a
        // link since the fstatat, the open fails instead of leading elsewhere.
        UniqueFd sub = openSubdirectoryNoFollow(dirFd, name);
        if (!sub.valid()) {
            return systemFailure(errno, name);
        }
        // The names are collected in full first, so deleting children cannot upset a running
        // directory scan.
        const auto names = listNames(sub.get());
        if (!names.ok()) {
            return Status::failure(name + ": " + names.error());
        }
        for (const std::string &child : names.value()) {
            Status removed = removeEntryAt(sub.get(), child);
            if (!removed.ok()) {
                return Status::failure(name + "/" + removed.error());
            }
        }
    }
    if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
        return systemFailure(errno, name);
    }
    return {};
}

// Splitting "/opt/app/" gives the parent "/opt" and the name "app"; without the trailing slash a
// link there is seen as the link itself. A path that does not exist is a failure.
Status remove_recursive(const std::string &path)
{
    const std::string name = fileName(path);
    UniqueFd parent = openDirectory(parentPath(path));
    if (!parent.valid()) {
        return systemFailure(errno, parentPath(path));
    }
    Status removed = removeEntryAt(parent.get(), name);
    if (!removed.ok()) {
        return Status::failure(removed.error());
    }
    return {};
}

// Chooses by the type of the entry itself, with links examined before anything is opened. Copying
// onto an existing directory merges: entries that only the target has are left alone.
Status copyEntryAt(int srcDirFd, const std::string &srcName, int dstDirFd, const std::string &dstName)
{
    struct stat info
    { };
    if (::fstatat(srcDirFd, srcName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return systemFailure(errno, srcName);
    }

    if (S_ISLNK(info.st_mode)) {
        // readlinkat neither adds a terminator nor reports truncation. The spare byte reveals both
        // cases: a completely filled buffer counts as too long, otherwise there is room for the
        // NUL.
        std::array<char, maxSymlinkTargetSize + 1> target{};
        const ssize_t length = ::readlinkat(srcDirFd, srcName.c_str(), target.data(), target.size());
        if (length < 0) {
            return systemFailure(errno, srcName);
        }
        if (static_cast<std::size_t>(length) >= target.size()) {
            return Status::failure(srcName + ": link target too long");
        }
        target[static_cast<std::size_t>(length)] = '\0';
        // symlinkat does not replace an existing name. A file or link is cleared away here; a
        // directory survives the unlinkat and makes symlinkat fail.
        if (entryExistsAt(dstDirFd, dstName)) {
            (void)::unlinkat(dstDirFd, dstName.c_str(), 0);
        }
        if (::symlinkat(target.data(), dstDirFd, dstName.c_str()) != 0) {
            return systemFailure(errno, dstName);
        }
        return {};
    }

    if (S_ISDIR(info.st_mode)) {
        if (::mkdirat(dstDirFd, dstName.c_str(), 0777) != 0) {
            const int error = errno;
            struct stat existing
            { };
            // An existing name is accepted only if it is a real directory, not a link to one.
            // Otherwise the mkdirat error is reported, not that of the check.
            if (error != EEXIST || ::fstatat(dstDirFd, dstName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISDIR(existing.st_mode)) {
                return systemFailure(error, dstName);
            }
        }
        UniqueFd src = openSubdirectoryNoFollow(srcDirFd, srcName);
        if (!src.valid()) {
            return systemFailure(errno, srcName);
        }
        UniqueFd dst = openSubdirectoryNoFollow(dstDirFd, dstName);
        if (!dst.valid()) {
            return systemFailure(errno, dstName);
        }
        const auto names = listNames(src.get());
        if (!names.ok()) {
            return Status::failure(srcName + ": " + names.error());
        }
        for (const std::string &child : names.value()) {
            Status copied = copyEntryAt(src.get(), child, dst.get(), child);
            if (!copied.ok()) {
                return Status::failure(dstName + "/" + copied.error());
            }
        }
        // The entries created inside (links among them) are durable too.
        if (!fullSync(dst.get())) {
            return systemFailure(errno, dstName);
        }
        return {};
    }

    // Refused before an open is tried, because opening a FIFO for reading could wait for a writer.
    if (!S_ISREG(info.st_mode)) {
        return Status::failure(srcName + ": not a regular file, directory or link");
    }
    return copyRegularFile(srcDirFd, srcName, dstDirFd, dstName, info.st_mode);
}

Status copy_recursive(const std::string &source, const std::string &target)
{
    // Opened before the target's parents are created, so a missing source parent leaves no new
    // directories behind.
    UniqueFd srcParent = openDirectory(parentPath(source));
    if (!srcParent.valid()) {
        return systemFailure(errno, parentPath(source));
    }
    const std::string targetParent = parentPath(target);
    Status created = createDirectories(targetParent);
    if (!created.ok()) {
        return created;
    }
    UniqueFd dstParent = openDirectory(targetParent);
    if (!dstParent.valid()) {
        return systemFailure(errno, targetParent);
    }
    return copyEntryAt(srcParent.get(), fileName(source), dstParent.get(), fileName(target));
}

// Reads until the end instead of asking for the size first, so a file that grows while being read
// is still held to the limit. The path itself may be a link.
Result<std::string> readWholeFile(const std::string &path, std::size_t maxSize)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return Result<std::string>::failure(systemErrorText(errno));
    }
    std::string content;
    std::array<char, 4096> buffer{};
    while (true) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Result<std::string>::failure(systemErrorText(errno));
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer.data(), static_cast<std::size_t>(got));
        // Checked after each block, so at most one block too many is held. With maxSize 10, a file
        // of 10 bytes passes and one of 11 fails.
        if (content.size() > maxSize) {
            return Result<std::string>::failure("file too large");
        }
    }
}

// Mode 0644, less the umask, applies only to a new file; an existing one keeps its mode. A failed
// write leaves the file truncated or partly written.
Status writeWholeFile(const std::string &path, std::string_view content, bool sync)
{
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        return systemFailure(errno);
    }
    if (!writeAll(fd.get(), content.data(), content.size())) {
        return systemFailure(errno);
    }
    if (sync && !fullSync(fd.get())) {
        return systemFailure(errno);
    }
    if (::close(fd.release()) != 0) {
        return systemFailure(errno);
    }
    return {};
}

Status replaceWholeFile(const std::string &path, std::string_view content)
{
    // The temporary file shares the directory of the target, which keeps the rename within one
    // directory. A leftover from an earlier run is removed first: a link there would make the
    // write fail, and a file would pass on its old mode.
    const std::string directory = parentPath(path);
    const std::string temporary = path + ".new";
    (void)::unlink(temporary.c_str());
    // The content must be on disk before the rename; otherwise a power loss could leave the new
    // name on incomplete data.
    Status written = writeWholeFile(temporary, content, /*sync=*/true);
    if (!written.ok()) {
        (void)::unlink(temporary.c_str());
        return written;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved because the unlink below may overwrite errno.
        const int error = errno;
        (void)::unlink(temporary.c_str());
        return systemFailure(error);
    }
    // Flushing the directory makes the rename itself durable. A failure reported from here on
    // means that the new content is already in place.
    UniqueFd dirFd = openDirectory(directory);
    if (!dirFd.valid() || !fullSync(dirFd.get())) {
        return systemFailure(errno, directory);
    }
    return {};
}

// A write may take only part of the data: if 4 of 10 bytes go out, the next round sends the other
// 6. Size 0 succeeds without a system call.
bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void setSyncObserver(SyncObserver observer)
{
    syncObserver = std::move(observer);
}

bool fullSync(int fd)
{
    // Called once per fullSync, even if the flush below is repeated.
    if (syncObserver) {
        syncObserver(fd);
    }
    while (true) {
#if defined(__APPLE__)
        // On macOS plain fsync may leave data in the drive's own cache; F_FULLFSYNC asks the drive
        // to write that out too.
        const int rc = ::fcntl(fd, F_FULLFSYNC);
#else
        const int rc = ::fsync(fd);
#endif
        if (rc == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

// Adds a slash only where one is needed: "/" and "a" give "/a", "d" and "a" give "d/a", and an
// empty directory gives "a".
std::string joinPath(const std::string &directory, std::string_view name)
{
    if (directory.empty()) {
        return std::string(name);
    }
    if (directory.back() == '/') {
        return directory + std::string(name);
    }
    return directory + "/" + std::string(name);
}

// Works on the text alone: "/opt/app/" gives "/opt", "/app" gives "/", and "app" gives "." so that
// the result can always be opened as a directory path.
std::string parentPath(const std::string &path)
{
    std::string trimmed = path;
    // Stopping at one character keeps the root "/" from becoming empty.
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return trimmed.substr(0, slash);
}

// Counterpart of parentPath with the same trimming. The root "/" gives an empty name, on which the
// copy and remove functions fail because the system finds no such entry.
std::string fileName(const std::string &path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

Status createDirectories(const std::string &path)
{
    std::error_code error;
    // The error_code overload reports through its argument instead of throwing file system errors;
    // a directory that already exists is no error.
    std::filesystem::create_directories(path, error);
    if (error) {
        return Status::failure(error.message() + " (os error " + std::to_string(error.value()) + ")");
    }
    return {};
}

} // namespace installer
