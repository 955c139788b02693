/*
 * Produces what the installer tests feed in and reads back what the installer left behind: Ed25519
 * keys and signatures through libsodium, zip archives through libzip, and real file trees on disk.
 * A test usually fills a TempTree, calls handOver() again so the new files change owner too, and
 * runs the code that must meet permission errors through runUnprivileged(). PackageBuilder queues
 * entries and does no archive work until write(). SyncRecorder hooks into the installer's sync
 * observer, and its destructor installs an empty one, so two recorders should not overlap.
 */
#include "updater_test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <grp.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "fs_ops.h"

namespace updater_testing {

namespace fs = std::filesystem;

namespace {

void ensureSodium()
{
    // sodium_init() returns 1 when the library is already set up, so repeated calls are fine and
    // just a negative result is a failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

} // namespace

KeyPair KeyPair::generate()
{
    ensureSodium();
    KeyPair pair;
    crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data());
    return pair;
}

std::string KeyPair::publicKeyBase64() const
{
    return base64(publicKey.data(), publicKey.size());
}

// The digest bytes themselves are the Ed25519 message. The 64-byte signature becomes 88 Base64
// characters, the last two of them "==".
std::string KeyPair::signDigest(const std::array<unsigned char, 32> &digest) const
{
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), secretKey.data());
    return base64(signature.data(), signature.size());
}

// Signs the characters of the text. A digest passed as hex is a 64-character message, so its
// signature differs from the one signDigest() gives for the same hash.
std::string KeyPair::signText(const std::string &message) const
{
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char *>(message.data()),
                         message.size(), secretKey.data());
    return base64(signature.data(), signature.size());
}

std::string base64(const unsigned char *data, std::size_t size)
{
    ensureSodium();
    // The encoded length counts the terminating NUL: 32 bytes give 44 characters and a buffer of
    // 45. The resize below cuts that NUL off again.
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::array<unsigned char, 32> sha256OfFile(const std::string &path)
{
    ensureSodium();
    // A file that cannot be opened reads as empty text, so the result is then the hash of empty
    // input and not an error.
    const std::string content = readFile(path);
    std::array<unsigned char, 32> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char *>(content.data()), content.size());
    return digest;
}

std::string sha256HexOfFile(const std::string &path)
{
    const auto digest = sha256OfFile(path);
    // Two digits per byte plus the NUL that sodium_bin2hex() writes: 65 characters here, 64 after
    // pop_back().
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

// Without a mode the entry is written as a DOS one that carries no Unix permissions. The method
// stays unset, so the deflate flag chooses the compression.
PackageBuilder &PackageBuilder::file(const std::string &name, const std::string &data,
                                     std::optional<std::uint32_t> mode, bool deflate)
{
    _entries.push_back({name, data, mode, deflate, false, std::nullopt, {}});
    return *this;
}

PackageBuilder &PackageBuilder::directory(const std::string &name)
{
    _entries.push_back({name, {}, 040755, false, true, std::nullopt, {}});
    return *this;
}

PackageBuilder &PackageBuilder::symlink(const std::string &name, const std::string &target)
{
    // The link target is stored as the entry's data, and just the file type bits in mode 0120777
    // tell an unpacker that this is a link.
    _entries.push_back({name, target, 0120777, false, false, std::nullopt, {}});
    return *this;
}

PackageBuilder &PackageBuilder::fileWithMethod(const std::string &name, const std::string &data, std::int32_t method,
                                               const std::string &password)
{
    _entries.push_back({name, data, 0100644, true, false, method, password});
    return *this;
}

// libzip reads the entry buffers when the archive is closed, not when they are added. They belong
// to _entries, which therefore has to stay unchanged until zip_close() returns.
bool PackageBuilder::write(const std::string &path, std::string *error) const
{
    int openError = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
    // Discards the archive without writing it. It also serves a failed zip_open(), where there is
    // no archive to discard.
    auto fail = [&](const std::string &text) {
        if (error != nullptr) {
            *error = text;
        }
        if (archive != nullptr) {
            zip_discard(archive);
        }
        return false;
    };
    if (archive == nullptr) {
        return fail("zip_open failed " + std::to_string(openError));
    }
    for (const Entry &entry : _entries) {
        zip_int64_t index = -1;
        if (entry.isDirectory) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t *source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            if (source == nullptr) {
                return fail("zip_source_buffer failed");
            }
            // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry. On success the
            // archive owns the source; on failure it still belongs to this code and is freed
            // below.
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                zip_source_free(source);
            }
        }
        if (index < 0) {
            return fail("add " + entry.name + ": " + zip_strerror(archive));
        }
        const auto idx = static_cast<zip_uint64_t>(index);
        const zip_int32_t method = entry.method.value_or(entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
        if (!entry.isDirectory && zip_set_file_compression(archive, idx, method, 0) != 0) {
            return fail("compression " + entry.name + ": " + zip_strerror(archive));
        }
        if (!entry.password.empty()
            && zip_file_set_encryption(archive, idx, ZIP_EM_AES_256, entry.password.c_str()) != 0) {
            return fail("encryption " + entry.name + ": " + zip_strerror(archive));
        }
        const zip_uint8_t opsys = entry.mode ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS;
        // Zip keeps the Unix mode in the upper 16 bits: 0100644 is 0x81A4 and becomes 0x81A40000.
        const zip_uint32_t attributes = entry.mode ? (*entry.mode << 16) : 0;
        if (zip_file_set_external_attributes(archive, idx, 0, opsys, attributes) != 0) {
            return fail("attributes " + entry.name + ": " + zip_strerror(archive));
        }
    }
    if (zip_close(archive) != 0) {
        // A failed zip_close() leaves the archive open, so its message is copied before fail()
        // discards the archive.
        const std::string text = zip_strerror(archive);
        return fail("zip_close: " + text);
    }
    return true;
}

TempTree::TempTree() : _dir(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qel-updater-XXXXXX")))
{
    if (!_dir->isValid()) {
        throw std::runtime_error("no temporary directory");
    }
    // QTemporaryDir gives access to its owner alone; mode 0755 lets the unprivileged user pass
    // through as well.
    _path = _dir->path().toStdString();
    ::chmod(_path.c_str(), 0755);
    handOver();
}

// Defined here because the header just declares QTemporaryDir, and unique_ptr needs the complete
// type to delete it.
TempTree::~TempTree() = default;

// Covers what exists at the time of the call, so files written later need another call. lchown()
// changes a link itself and leaves its target alone.
void TempTree::handOver() const
{
    if (!runningAsRoot()) {
        return;
    }
    std::error_code error;
    ::lchown(_path.c_str(), unprivilegedId, unprivilegedId);
    for (auto it = fs::recursive_directory_iterator(_path, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        ::lchown(it->path().c_str(), unprivilegedId, unprivilegedId);
    }
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// The child works on a copy of the memory, so variables it changes and test assertions it fails do
// not reach the parent. Bodies report through their return value, of which the exit status keeps 0
// to 255; 120 also means that dropping privileges failed.
int runUnprivileged(const std::function<int()> &body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (runningAsRoot()) {
            // Groups go first and the user id last, because a process that has given up root may
            // no longer change its groups.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(unprivilegedId, unprivilegedId, unprivilegedId) != 0
                || ::setresuid(unprivilegedId, unprivilegedId, unprivilegedId) != 0) {
                ::_exit(120);
            }
        }
        // _exit() then ends the child without running exit handlers or flushing stdio buffers
        // inherited from the test program.
        const int result = body();
        ::_exit(result);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string &path, const std::string &content, unsigned mode)
{
    fs::create_directories(fs::path(path).parent_path());
    {
        // The inner block closes the stream before the mode is set, and chmod() gives the exact
        // mode whatever the umask is.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    ::chmod(path.c_str(), mode);
}

void makeDirectories(const std::string &path)
{
    fs::create_directories(path);
}

// lstat() looks at the name itself, so a dangling link counts as existing.
bool exists(const std::string &path)
{
    struct stat info
    { };
    return ::lstat(path.c_str(), &info) == 0;
}

bool isSymlink(const std::string &path)
{
    struct stat info
    { };
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string linkTarget(const std::string &path)
{
    std::error_code error;
    return fs::read_symlink(path, error).string();
}

// Returns the permission bits with setuid, setgid and sticky but without the file type. A missing
// path gives 0, just like mode 0000.
unsigned permissions(const std::string &path)
{
    struct stat info
    { };
    if (::lstat(path.c_str(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 07777;
}

std::string canonicalPath(const std::string &path)
{
    // Resolves the part that exists and appends the rest, so a path that is already deleted can
    // still be compared.
    return std::filesystem::weakly_canonical(path).string();
}

SyncRecorder::SyncRecorder()
{
    installer::setSyncObserver([this](int fd) {
        std::error_code error;
        // The path is looked up during the callback, while the descriptor is still open. If that
        // fails, an entry such as "fd 7" keeps the sync in the list.
        const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
        _paths.push_back(error ? "fd " + std::to_string(fd) : target.string());
    });
}

SyncRecorder::~SyncRecorder()
{
    installer::setSyncObserver({});
}

bool SyncRecorder::synced(const std::string &path) const
{
    // The kernel reports resolved paths, so the wanted path is resolved too before comparing.
    return std::find(_paths.begin(), _paths.end(), canonicalPath(path)) != _paths.end();
}

std::vector<std::string> listNames(const std::string &path)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(path, error)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare whole lists. A directory that
    // cannot be read gives an empty one.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace updater_testing
