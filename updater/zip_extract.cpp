/*
 * Unpacks a zip package into a freshly made staging directory and reads the build number file from
 * its root. Each entry passes through the same steps: its metadata is checked, its name is reduced
 * to components, its parent directories are opened one by one from the staging descriptor, and
 * then a link or a file is created relative to the last of them. Working from descriptors rather
 * than full paths lets a link left by an earlier entry be noticed at every level. The first
 * failure ends the run and leaves what was already unpacked, which the next extraction removes.
 * The build number can be read only after an extraction has filled the directory.
 */
#include "zip_extract.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "fs_ops.h"
#include "json_reader.h"
#include "text_util.h"
#include "updater_constants.h"

namespace installer {

namespace {

constexpr std::uint32_t fileTypeMask = 0xF000;
constexpr std::uint32_t symlinkFileType = 0xA000;

// zip_discard closes the archive without writing anything back, which suits an archive that is
// only read. Entry handles live inside the loop body, so each is closed before the archive it came
// from.
struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Empty pieces are dropped, so "a//b/" gives "a" and "b", and an empty name gives no components.
// "." and ".." are kept, because the two callers treat them differently.
std::vector<std::string> splitComponents(std::string_view name)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::size_t stop = slash == std::string_view::npos ? name.size() : slash;
        if (stop > start) {
            parts.emplace_back(name.substr(start, stop - start));
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return parts;
}

// The text returned by libzip belongs to the error object. Copying it into a string lets the
// caller finish that object and still use the message.
std::string zipErrorText(zip_error_t *error)
{
    return zip_error_strerror(error);
}

// Link is kept apart from System so that the caller can report a link in the path as a refused
// entry instead of a failed system call. systemError is meant for the System case.
enum class ChainError {
    None,
    System,
    Link
};

// Walks (and creates) the directories `components[0, count)` below
// `rootFd` without following links; an existing link in the chain is refused.
UniqueFd openDirectoryChain(int rootFd, const std::vector<std::string> &components, std::size_t count,
                            ChainError &error, int &systemError)
{
    error = ChainError::None;
    // Starts from a duplicate, so the result can be closed without closing rootFd, even when count
    // is 0 and no directory is walked.
    UniqueFd current(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (!current.valid()) {
        error = ChainError::System;
        systemError = errno;
        return {};
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string &part = components[i];
        // EEXIST is accepted because entries share parents and the archive may list a directory
        // before or after its contents. Whether the existing thing is usable is decided by the
        // open that follows.
        if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
            error = ChainError::System;
            systemError = errno;
            return {};
        }
        UniqueFd next = openSubdirectoryNoFollow(current.get(), part);
        if (!next.valid()) {
            // errno is saved before fstatat can overwrite it. The extra look-up only classifies
            // the failure; the link has already been refused by the open.
            systemError = errno;
            struct stat info
            { };
            if (::fstatat(current.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
                error = ChainError::Link;
            } else {
                error = ChainError::System;
            }
            return {};
        }
        current = std::move(next);
    }
    return current;
}

std::string joinComponents(const std::vector<std::string> &components, std::size_t count)
{
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        if (!path.empty()) {
            path += '/';
        }
        path += components[i];
    }
    return path;
}

// Reads a whole entry (link targets are small), checking its CRC-32.
Result<std::string> readSmallEntry(zip_file_t *file, std::uint64_t declaredSize)
{
    // The declared size gives an early refusal, but the running total below is checked too, since
    // the data may turn out longer than declared. A target of exactly maxSymlinkTargetSize bytes
    // is accepted.
    if (declaredSize > maxSymlinkTargetSize) {
        return Result<std::string>::failure("link target too long");
    }
    std::string content;
    char buffer[1024];
    while (true) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            return Result<std::string>::failure(zip_error_strerror(zip_file_get_error(file)));
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > maxSymlinkTargetSize) {
            return Result<std::string>::failure("link target too long");
        }
    }
}

} // namespace

std::optional<std::vector<std::string>> normalizedEntryComponents(std::string_view name)
{
    // The components are later passed to system calls as C strings, which would stop at an
    // embedded NUL and act on a shorter name than the one checked.
    if (name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    if (!name.empty() && name.front() == '/') {
        return std::nullopt;
    }
    std::vector<std::string> result;
    for (std::string &part : splitComponents(name)) {
        if (part == ".") {
            continue;
        }
        // Steps cancel out by text alone: "a/../b" becomes "b", while "a/../../b" finds nothing
        // left to remove and is refused. A name such as "a/.." is accepted with an empty result.
        if (part == "..") {
            if (result.empty()) {
                return std::nullopt;
            }
            result.pop_back();
            continue;
        }
        result.push_back(std::move(part));
    }
    return result;
}

bool symlinkTargetIsContained(const std::vector<std::string> &linkComponents, std::string_view target)
{
    if (target.empty() || target.front() == '/') {
        return false;
    }
    if (target.find('\0') != std::string_view::npos) {
        return false;
    }
    const std::size_t parentDepth = linkComponents.empty() ? 0 : linkComponents.size() - 1;
    // The floor is the lowest depth that ".." may reach. For a link at "app/lib/x" the parent
    // depth is 2 and the floor 1, so "../y" is accepted and "../../y" refused. For a link directly
    // in the root both are 0, so any leading ".." is refused.
    const std::size_t floor = parentDepth == 0 ? 0 : 1;
    std::size_t depth = parentDepth;
    bool descended = false;
    for (const std::string &part : splitComponents(target)) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            // A ".." after a named step could climb out of a directory that
            // is itself a link; only leading steps are resolved as written.
            if (descended || depth <= floor) {
                return false;
            }
            --depth;
            continue;
        }
        descended = true;
        ++depth;
    }
    return true;
}

Status extract_zip(const std::string &packageZip, const std::string &stagingDir)
{
    // An old staging tree is removed first, so files from an earlier package cannot mix with the
    // new ones.
    if (entryExists(stagingDir)) {
        Status removed = remove_recursive(stagingDir);
        if (!removed.ok()) {
            return Status::failure("clean staging: " + removed.error());
        }
    }
    Status created = createDirectories(stagingDir);
    if (!created.ok()) {
        return Status::failure("create staging: " + created.error());
    }
    // Opened without following a link, like every directory below it.
    UniqueFd stagingParent = openDirectory(parentPath(stagingDir));
    UniqueFd stagingFd =
        stagingParent.valid() ? openSubdirectoryNoFollow(stagingParent.get(), fileName(stagingDir)) : UniqueFd();
    if (!stagingFd.valid()) {
        return Status::failure("create staging: " + systemErrorText(errno));
    }

    UniqueFd packageFd(::open(packageZip.c_str(), O_RDONLY | O_CLOEXEC));
    if (!packageFd.valid()) {
        return Status::failure("open zip: " + systemErrorText(errno));
    }
    int openError = 0;
    // If opening fails, packageFd still owns the descriptor and closes it; only after success is
    // it released.
    ZipArchive archive(zip_fdopen(packageFd.get(), ZIP_RDONLY, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const std::string text = zipErrorText(&error);
        zip_error_fini(&error);
        return Status::failure("zip: " + text);
    }
    packageFd.release(); // owned by the archive now

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<char> buffer(readChunkSize);
    for (zip_int64_t index = 0; index < count; ++index) {
        const auto entryIndex = static_cast<zip_uint64_t>(index);
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive.get(), entryIndex, 0, &info) != 0) {
            return Status::failure("zip entry: " + std::string(zip_strerror(archive.get())));
        }
        // Unsupported methods and encryption are turned down before the entry is opened, so the
        // message names the cause.
        if ((info.valid & ZIP_STAT_COMP_METHOD) != 0 && info.comp_method != ZIP_CM_STORE
            && info.comp_method != ZIP_CM_DEFLATE) {
            return Status::failure("zip entry: unsupported compression method " + std::to_string(info.comp_method));
        }
        if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && info.encryption_method != ZIP_EM_NONE) {
            return Status::failure("zip entry: encrypted entries are not supported");
        }
        ZipEntry file(zip_fopen_index(archive.get(), entryIndex, 0));
        if (!file) {
            return Status::failure("zip entry: " + std::string(zip_strerror(archive.get())));
        }

        const std::string name = info.name != nullptr ? info.name : "";
        const auto components = normalizedEntryComponents(name);
        if (!components) {
            return Status::failure("zip entry escapes root: " + name);
        }

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Stays empty when the entry was not made on Unix or carries no mode bits. The mode is the
        // upper half of the attributes: 0x81ED0000 gives 0x81ED, a regular file with permissions
        // 0755, whereas 0xA1FF has the link type 0xA000.
        std::optional<std::uint32_t> unixMode;
        if (zip_file_get_external_attributes(archive.get(), entryIndex, 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) {
            unixMode = attributes >> 16;
        }
        const bool isLink = unixMode && (*unixMode & fileTypeMask) == symlinkFileType;
        const bool isDirectory = !isLink && !name.empty() && (name.back() == '/' || name.back() == '\\');

        ChainError chainError = ChainError::None;
        int systemError = 0;
        // A directory entry is created entirely by the chain walk, so "a/b/" opens both levels and
        // is then finished. For a file "a/b/c" only "a" and "b" are walked and "c" is left as the
        // leaf.
        const std::size_t parentCount =
            isDirectory ? components->size() : (components->empty() ? 0 : components->size() - 1);
        UniqueFd parentFd = openDirectoryChain(stagingFd.get(), *components, parentCount, chainError, systemError);
        if (chainError == ChainError::Link) {
            return Status::failure("zip entry escapes root: " + name + " (a parent is a symbolic link)");
        }
        if (chainError == ChainError::System) {
            return Status::failure("mkdir: " + joinComponents(*components, parentCount) + ": "
                                   + systemErrorText(systemError));
        }
        if (isDirectory) {
            continue;
        }

        // A name that reduces to nothing, such as "a/..", gets "." as its leaf, so creating a file
        // or link there fails with an error instead of replacing the root.
        const std::string leaf = components->empty() ? std::string(".") : components->back();
        if (isLink) {
            const auto content = readSmallEntry(file.get(), info.size);
            if (!content.ok()) {
                return Status::failure("read symlink: " + name + ": " + content.error());
            }
            if (!isValidUtf8(content.value())) {
                return Status::failure("read symlink: " + name + ": target is not valid UTF-8");
            }
            // The trimmed text is both checked and written, so the link on disk is exactly the one
            // that was approved.
            const std::string target(trimWhitespace(content.value()));
            if (!symlinkTargetIsContained(*components, target)) {
                return Status::failure("symlink: " + name + " -> " + target + ": target leaves the bundle");
            }
            // symlinkat never replaces an existing name, so a link entry whose path is already
            // taken ends the extraction.
            if (::symlinkat(target.c_str(), parentFd.get(), leaf.c_str()) != 0) {
                return Status::failure("symlink: " + name + ": " + systemErrorText(errno));
            }
            continue;
        }

        // O_NOFOLLOW refuses a leaf that an earlier entry made a link. When two file entries share
        // a path, O_TRUNC lets the later one win.
        UniqueFd out(
            ::openat(parentFd.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!out.valid()) {
            return Status::failure("create: " + name + ": " + systemErrorText(errno));
        }
        // Reading on until 0 matters, because libzip compares the CRC-32 at the end of the data
        // and reports a mismatch as a negative result.
        while (true) {
            const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
            if (got < 0) {
                return Status::failure("write: " + name + ": " + zip_error_strerror(zip_file_get_error(file.get())));
            }
            if (got == 0) {
                break;
            }
            if (!writeAll(out.get(), buffer.data(), static_cast<std::size_t>(got))) {
                return Status::failure("write: " + name + ": " + systemErrorText(errno));
            }
        }
        // fchmod is not subject to the umask, unlike the creation mode above. The mask keeps only
        // the permission bits, dropping set-user-ID, set-group-ID and sticky; a failure here is
        // ignored.
        if (unixMode) {
            (void)::fchmod(out.get(), static_cast<mode_t>(*unixMode & 0777));
        }
        // Closed by hand because close can report a delayed write error. release gives up
        // ownership first, so the descriptor is not closed twice.
        if (::close(out.release()) != 0) {
            return Status::failure("write: " + name + ": " + systemErrorText(errno));
        }
    }
    return {};
}

std::optional<std::uint64_t> authoritative_build(const std::string &stagingDir)
{
    // A missing, unreadable or oversized file gives no value rather than an error text, so the
    // caller cannot tell these cases apart.
    const auto text = readWholeFile(joinPath(stagingDir, buildMarkerName), maxSmallFileSize);
    if (!text.ok()) {
        return std::nullopt;
    }
    return parseBuildNumber(text.value());
}

} // namespace installer
