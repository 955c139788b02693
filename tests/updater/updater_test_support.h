// Fixtures of the installer tests: signing keys, real zip packages, files,
// and running code or programs as an unprivileged user.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

class QTemporaryDir;

namespace updater_testing {

// The unprivileged account used when the tests run as root.
inline constexpr uid_t unprivilegedId = 65534;

struct KeyPair
{
    std::array<unsigned char, 32> publicKey{};
    std::array<unsigned char, 64> secretKey{};

    [[nodiscard]] static KeyPair generate();
    [[nodiscard]] std::string publicKeyBase64() const;
    // Base64 signature of the 32 raw bytes.
    [[nodiscard]] std::string signDigest(const std::array<unsigned char, 32> &digest) const;
    [[nodiscard]] std::string signText(const std::string &message) const;
};

[[nodiscard]] std::string base64(const unsigned char *data, std::size_t size);
[[nodiscard]] std::array<unsigned char, 32> sha256OfFile(const std::string &path);
[[nodiscard]] std::string sha256HexOfFile(const std::string &path);

// Builds a real zip archive with libzip.
class PackageBuilder
{
public:
    PackageBuilder &file(const std::string &name, const std::string &data, std::optional<std::uint32_t> mode = 0100644,
                         bool deflate = true);
    PackageBuilder &directory(const std::string &name);
    PackageBuilder &symlink(const std::string &name, const std::string &target);
    // A file entry with a libzip compression method, optionally AES-encrypted.
    PackageBuilder &fileWithMethod(const std::string &name, const std::string &data, std::int32_t method,
                                   const std::string &password = {});
    // Writes the archive; returns false with a message on failure.
    bool write(const std::string &path, std::string *error = nullptr) const;

private:
    struct Entry
    {
        std::string name;
        std::string data;
        std::optional<std::uint32_t> mode;
        bool deflate = true;
        bool isDirectory = false;
        std::optional<std::int32_t> method;
        std::string password;
    };
    std::deque<Entry> _entries;
};

// A temporary directory that the unprivileged user owns when the tests run
// as root; removed with everything inside.
class TempTree
{
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    [[nodiscard]] const std::string &path() const { return _path; }
    [[nodiscard]] std::string operator/(const std::string &name) const { return _path + "/" + name; }
    // Hands everything below to the unprivileged user (when root).
    void handOver() const;

private:
    std::unique_ptr<QTemporaryDir> _dir;
    std::string _path;
};

[[nodiscard]] bool runningAsRoot();

// Runs `body` in a forked child as the unprivileged user (when root) and
// returns its result (or -1 when it died).
[[nodiscard]] int runUnprivileged(const std::function<int()> &body);

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &content, unsigned mode = 0644);
void makeDirectories(const std::string &path);
[[nodiscard]] bool exists(const std::string &path);
[[nodiscard]] bool isSymlink(const std::string &path);
[[nodiscard]] std::string linkTarget(const std::string &path);
[[nodiscard]] unsigned permissions(const std::string &path);
// Sorted names inside a directory.
[[nodiscard]] std::vector<std::string> listNames(const std::string &path);
// The path with every link and "." or ".." resolved.
[[nodiscard]] std::string canonicalPath(const std::string &path);

// Records, in order, the path of everything the installer forces to stable
// storage while it exists.
class SyncRecorder
{
public:
    SyncRecorder();
    ~SyncRecorder();
    SyncRecorder(const SyncRecorder &) = delete;
    SyncRecorder &operator=(const SyncRecorder &) = delete;

    [[nodiscard]] const std::vector<std::string> &paths() const { return _paths; }
    [[nodiscard]] bool synced(const std::string &path) const;
    void clear() { _paths.clear(); }

private:
    std::vector<std::string> _paths;
};

} // namespace updater_testing
