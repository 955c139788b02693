/*
 * Creates private directories, replaces, reads and removes files, and clears out dead sockets
 * through POSIX calls, reporting failures as text instead of raising. Checks are made on opened
 * descriptors where possible, so the object examined is the object then used. Replacing a file
 * runs in a fixed order: temporary file, content, flush, close, rename, directory flush. Both the
 * replacing and the removing path end in the same directory flush, and each flush passes through
 * one helper that first tells an optional observer shared by the whole process.
 */
#include "private_file.h"

#include <cerrno>
#include <cstring>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/constants.h"
#include "common/random_source.h"
#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

FlushObserver flushObserver;

// fsync, heard by the observer first.
int flush(int fd, const QString &path)
{
    // Calling an empty std::function would raise, so the hook is tested first. It runs before
    // fsync so that the errno callers read afterwards comes from fsync.
    if (flushObserver) {
        flushObserver(path);
    }
    return ::fsync(fd);
}

QString errnoText(const QString &what, const QString &path, int error)
{
    return what + u" "_s + path + u": "_s + QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : _fd(fd) { }
    ~FileDescriptor()
    {
        // A failed open leaves -1 here, and release() sets the same value, so neither case closes
        // anything.
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    [[nodiscard]] int get() const { return _fd; }
    [[nodiscard]] bool isValid() const { return _fd >= 0; }
    int release()
    {
        const int fd = _fd;
        _fd = -1;
        return fd;
    }

private:
    int _fd;
};

bool writeAll(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    // write may accept fewer bytes than asked: with 10 bytes left and 4 taken, the pointer moves
    // on by 4 and the loop tries the remaining 6. EINTR means nothing was written, so the same
    // range is tried again.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Flushes the directory that holds `path`, so a rename or removal in it
// survives a power loss.
std::optional<QString> flushDirectoryOf(const QString &path)
{
    const QString directory = QFileInfo(path).absolutePath();
    FileDescriptor parent(::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isValid()) {
        return errnoText(u"cannot open directory"_s, directory, errno);
    }
    // A file system that cannot flush a directory (EINVAL) has nothing to flush.
    if (flush(parent.get(), directory) != 0 && errno != EINVAL) {
        return errnoText(u"cannot flush"_s, directory, errno);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> ensurePrivateDirectory(const QString &path)
{
    if (path.isEmpty()) {
        return u"no directory given"_s;
    }
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent)) {
        return u"cannot create "_s + parent;
    }
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is no error yet; what it is, who owns it and its mode are judged below
    // through the descriptor.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return errnoText(u"cannot create"_s, path, errno);
    }
    FileDescriptor dir(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.isValid()) {
        return errnoText(u"cannot open directory"_s, path, errno);
    }
    struct stat info
    { };
    if (::fstat(dir.get(), &info) != 0) {
        return errnoText(u"cannot inspect"_s, path, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return path + u" is not a directory"_s;
    }
    if (info.st_uid != ::geteuid()) {
        return path + u" belongs to another user"_s;
    }
    // The comparison covers the setuid, setgid and sticky bits as well as the permissions, so 0755
    // and 02700 are both reset to 0700. This also corrects a mode that the umask narrowed at
    // creation.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(dir.get(), 0700) != 0) {
        return errnoText(u"cannot restrict"_s, path, errno);
    }
    return std::nullopt;
}

std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes, mode_t mode)
{
    return writeFileAtomically(
        path, [&bytes](const PieceWriter &write) { return write(bytes); }, mode);
}

// An error from the last step, the directory flush, is returned after the rename, so the new
// content is already at `path` then. Errors from the earlier steps leave the old content there.
std::optional<QString> writeFileAtomically(const QString &path, const std::function<bool(const PieceWriter &)> &produce,
                                           mode_t mode)
{
    const QFileInfo target(path);
    const QString temporary = target.absolutePath() + u"/."_s + target.fileName() + u".tmp-"_s
                              + QString::number(::getpid()) + u"-"_s
                              + QString::number(RandomSource::instance().bounded(1u << 30));
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    // O_EXCL makes a name that is already taken an error instead of writing into someone else's
    // file. The temporary file sits in the target's directory because rename cannot cross file
    // systems.
    FileDescriptor file(
        ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.isValid()) {
        return errnoText(u"cannot create"_s, temporary, errno);
    }
    auto fail = [&](const QString &what) {
        // Saved first because unlink may overwrite errno before the text is built.
        const int error = errno;
        ::unlink(nativeTemporary.constData());
        return errnoText(what, temporary, error);
    };
    // The mode given to open is reduced by the umask; fchmod sets it exactly.
    if (::fchmod(file.get(), mode) != 0) {
        return fail(u"cannot set the mode of"_s);
    }
    bool written = true;
    const bool produced = produce([&](QByteArrayView piece) {
        // Once a piece fails, `written` stays false and later pieces are skipped, even when
        // `produce` ignores the result and carries on.
        written = written && writeAll(file.get(), piece);
        return written;
    });
    if (!written) {
        return fail(u"cannot write"_s);
    }
    // Here the producer gave up by itself, so errno says nothing useful and the message goes
    // without it.
    if (!produced) {
        ::unlink(nativeTemporary.constData());
        return u"the content of "_s + path + u" could not be made"_s;
    }
    // The data must be on disk before the rename; otherwise a power loss could leave the new name
    // pointing at incomplete content.
    if (flush(file.get(), temporary) != 0) {
        return fail(u"cannot flush"_s);
    }
    // Ownership is given up before closing, so the destructor cannot close the same number again,
    // even when close reports an error.
    if (::close(file.release()) != 0) {
        return fail(u"cannot close"_s);
    }
    if (::rename(nativeTemporary.constData(), QFile::encodeName(path).constData()) != 0) {
        return fail(u"cannot move into place"_s);
    }
    // The rename is in the directory: until that is on disk, a power loss
    // can bring the old content back.
    return flushDirectoryOf(path);
}

QString setAsideName(const QString &path)
{
    const QString stamped = path + file_names::rejectedSuffix + u"-"_s + QString::number(scheduler().nowMs());
    QString name = stamped;
    // exists() follows links and gives false for a dangling one, hence the separate link test. If
    // the stamped name is taken, "-1" is appended, then "-2" and so on. The name is only found
    // free, not reserved.
    for (int other = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++other) {
        name = stamped + u"-"_s + QString::number(other);
    }
    return name;
}

std::optional<QString> removeFileDurably(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        // A missing file counts as removed, and the directory is not flushed in that case.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        return errnoText(u"cannot remove"_s, path, errno);
    }
    return flushDirectoryOf(path);
}

ScopedFlushObserver::ScopedFlushObserver(FlushObserver observer) : ScopedHook(flushObserver, std::move(observer)) { }

FileReadResult readRegularFile(const QString &path)
{
    FileReadResult result;
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isValid()) {
        // A symbolic link fails to open with an error other than ENOENT, so it is reported as
        // failed, not missing. The later error returns rely on the status starting as failed.
        result.status = errno == ENOENT ? FileReadResult::Status::missing : FileReadResult::Status::failed;
        result.error = errnoText(u"cannot open"_s, path, errno);
        return result;
    }
    struct stat info
    { };
    if (::fstat(file.get(), &info) != 0) {
        result.error = errnoText(u"cannot inspect"_s, path, errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = path + u" is not a regular file"_s;
        return result;
    }
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.error = errnoText(u"cannot read"_s, path, errno);
            return result;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, got);
    }
    // Bytes are handed over only after end of file, so a read that breaks off midway never yields
    // partial content.
    result.status = FileReadResult::Status::ok;
    result.bytes = std::move(bytes);
    return result;
}

namespace {

// Whether a process listens on the socket at `path`: a connection is
// refused only when nobody does.
bool hasListener(const QByteArray &path)
{
    sockaddr_un address{};
    // The path needs room for its terminating zero. One that does not fit cannot be probed, so it
    // is reported as in use and the socket stays.
    if (path.size() >= qsizetype(sizeof(address.sun_path))) {
        return true;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return true;
    }
    const int connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    const int error = errno;
    ::close(fd);
    // Any error but a refusal, such as missing permission, leaves the question open and counts as
    // a listener, which keeps the socket.
    return connected == 0 || error != ECONNREFUSED;
}

} // namespace

QStringList removeStaleSockets(const QString &directory, const QString &pattern)
{
    QStringList removed;
    // QDir takes an empty path as the current directory, while the paths built below would start
    // at the root.
    if (directory.isEmpty()) {
        return removed;
    }
    // Qt lists sockets only with QDir::System, and names starting with a dot only with
    // QDir::Hidden.
    const QStringList names = QDir(directory).entryList({pattern}, QDir::System | QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = directory + u'/' + name;
        const QByteArray encoded = QFile::encodeName(path);
        struct stat status
        { };
        // lstat looks at the entry itself, so a link to a socket is skipped. The connection
        // attempt comes last and thus reaches only sockets owned by this user.
        if (::lstat(encoded.constData(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::getuid()
            || hasListener(encoded)) {
            continue;
        }
        if (::unlink(encoded.constData()) == 0) {
            removed.append(path);
        }
    }
    return removed;
}

} // namespace common
