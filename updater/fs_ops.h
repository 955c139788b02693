// File-system operations of the installer. They work on directory handles
// and never follow a symbolic link at the place they create, replace or
// remove something.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "status.h"

namespace installer {

// An owned file descriptor, closed on destruction.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : _fd(fd) { }
    ~UniqueFd();
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    UniqueFd(UniqueFd &&other) noexcept;
    UniqueFd &operator=(UniqueFd &&other) noexcept;

    [[nodiscard]] int get() const { return _fd; }
    [[nodiscard]] bool valid() const { return _fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int _fd = -1;
};

// Opens a directory; the path itself may be a link to a directory.
[[nodiscard]] UniqueFd openDirectory(const std::string &path);
// Opens the directory entry `name` below `dirFd` without following a link.
[[nodiscard]] UniqueFd openSubdirectoryNoFollow(int dirFd, const std::string &name);

// Whether anything (a dangling link included) has this name below `dirFd`.
[[nodiscard]] bool entryExistsAt(int dirFd, const std::string &name);
[[nodiscard]] bool entryExists(const std::string &path);

// Removes the entry `name` below `dirFd`: a directory with everything inside,
// or a file or link itself. Links are never followed. Returns the first
// system failure.
[[nodiscard]] Status removeEntryAt(int dirFd, const std::string &name);

// remove_recursive of the path: a link at the path is removed as a link.
[[nodiscard]] Status remove_recursive(const std::string &path);

// Copies the entry `srcName` below `srcDirFd` to `dstName` below `dstDirFd`
// with everything below it: links as links with the same target text, files
// with their content, permission bits and extended attributes, directories
// with the default mode. Never writes through an existing link. Every file
// and directory copied is forced to stable storage before this returns (the
// entry `dstName` itself is in `dstDirFd`, which the caller flushes).
[[nodiscard]] Status copyEntryAt(int srcDirFd, const std::string &srcName, int dstDirFd, const std::string &dstName);

// copy_recursive of a path to a path.
[[nodiscard]] Status copy_recursive(const std::string &source, const std::string &target);

// Reads a whole file, at most `maxSize` bytes (a larger file fails).
[[nodiscard]] Result<std::string> readWholeFile(const std::string &path, std::size_t maxSize);

// Writes `content` into a file, creating or truncating it; never through a link.
[[nodiscard]] Status writeWholeFile(const std::string &path, std::string_view content, bool sync = false);

// Replaces a file as a whole: `content` goes to a temporary file beside it
// (the name with ".new" appended),
// which is flushed and renamed over `path`; then the directory is flushed. A
// reader sees the old content or the new one, also after a power loss.
[[nodiscard]] Status replaceWholeFile(const std::string &path, std::string_view content);

// Writes all bytes to a descriptor, retrying after interruptions.
[[nodiscard]] bool writeAll(int fd, const char *data, std::size_t size);

// Forces a file or directory to stable storage (F_FULLFSYNC where the
// platform has it), repeating the call while a signal interrupts it.
bool fullSync(int fd);

// Hears every descriptor fullSync flushes, before the flush (tests record
// them); an empty observer removes it.
using SyncObserver = std::function<void(int fd)>;
void setSyncObserver(SyncObserver observer);

[[nodiscard]] std::string joinPath(const std::string &directory, std::string_view name);
[[nodiscard]] std::string parentPath(const std::string &path);
[[nodiscard]] std::string fileName(const std::string &path);

// Creates a directory with any missing parents; the parents may be links.
[[nodiscard]] Status createDirectories(const std::string &path);

} // namespace installer
