// Figures for the installer's two heavy steps, run on demand:
//   extraction of a package with 10,000 entries and about 300 MB: time and
//   the peak resident memory of the extracting process;
//   replacement of a 500 MB bundle of 5,000 files: time.
// Usage: updater_bench [work directory]   (default: the temporary directory)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "workspace.h"
#include "zip_extract.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int packageEntries = 10000;
constexpr std::size_t packageEntrySize = 30 * 1024; // 10,000 x 30 KiB = 293 MiB
constexpr int bundleFiles = 5000;
constexpr std::size_t bundleFileSize = 100 * 1024; // 5,000 x 100 KiB = 488 MiB

// The fixed seed gives the same bytes on every run, so timings are compared on equal data. Only
// whole 8-byte words are filled; a size that is not a multiple of 8 would leave up to 7 zero bytes
// at the end.
std::vector<char> randomPool(std::size_t size)
{
    std::vector<char> pool(size);
    std::mt19937_64 generator(42);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t value = generator();
        std::memcpy(pool.data() + i, &value, 8);
    }
    return pool;
}

// On Linux ru_maxrss is in KiB. It is a high-water mark that does not drop when memory is freed,
// so a step needs its own process to get its own figure.
long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `body` in a child so that its memory figures are its own.
template<typename Body>
bool inChild(Body body)
{
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const bool ok = body();
        // _exit does not flush stdio buffers, so what the body printed must be flushed here.
        std::fflush(stdout);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal counts as failed, just like a non-zero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// libzip does not copy the buffers given to zip_source_buffer, and reads them only in zip_close.
// The pool must therefore stay alive and unchanged until the archive is closed.
bool writePackage(const std::string &path)
{
    const std::vector<char> pool = randomPool(64 * 1024 * 1024);
    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return false;
    }
    for (int i = 0; i < packageEntries; ++i) {
        // The modulus keeps each slice inside the pool. Entry 1 starts at 63,352 and entry 1058 at
        // 67,026,416; entry 1059 would start at 67,089,768, past the limit of 67,078,144, and
        // wraps to 11,624.
        const std::size_t offset = (static_cast<std::size_t>(i) * 7919 * 8) % (pool.size() - packageEntrySize);
        zip_source_t *source = zip_source_buffer(archive, pool.data() + offset, packageEntrySize, 0);
        // A hundred files share a directory: entry 1234 becomes d12/f1234.
        const std::string name = "Bench.app/Contents/Resources/d" + std::to_string(i / 100) + "/f" + std::to_string(i);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            return false;
        }
        // Every tenth entry deflated, the rest stored (random data does not shrink).
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), i % 10 == 0 ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 1);
        // The upper 16 bits hold the Unix mode, here a regular file with permissions 0644.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, 0100644U << 16);
    }
    // Compression and writing happen here, so this result decides whether the package exists.
    return zip_close(archive) == 0;
}

// The salt shifts which slice a file gets, so files of the same name differ between two trees:
// file 0 starts at offset 0 with salt 0 and at 823,576 with salt 13.
void writeBundle(const std::string &root, const std::vector<char> &pool, std::size_t salt)
{
    for (int i = 0; i < bundleFiles; ++i) {
        const std::string directory = root + "/Bench.app/Contents/Resources/d" + std::to_string(i / 100);
        fs::create_directories(directory);
        std::ofstream out(directory + "/f" + std::to_string(i), std::ios::binary);
        const std::size_t offset = ((static_cast<std::size_t>(i) + salt) * 7919 * 8) % (pool.size() - bundleFileSize);
        out.write(pool.data() + offset, static_cast<std::streamsize>(bundleFileSize));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string base =
        (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / ("qel-updater-bench-" + std::to_string(getpid()));
    fs::create_directories(base);
    const std::string package = base + "/package.zip";

    std::printf("building the package (%d entries)...\n", packageEntries);
    // Building in a child keeps the 64 MiB pool out of this process, from which the extraction
    // child is forked later.
    if (!inChild([&] { return writePackage(package); })) {
        std::fprintf(stderr, "could not build the package\n");
        return 1;
    }
    std::printf("package: %.1f MiB\n", static_cast<double>(fs::file_size(package)) / (1024.0 * 1024.0));

    const bool extracted = inChild([&] {
        const long before = peakRssKiB();
        const auto start = Clock::now();
        const installer::Status status = installer::extract_zip(package, base + "/install/.qel-staging");
        const double seconds = secondsSince(start);
        if (!status.ok()) {
            std::fprintf(stderr, "extraction failed: %s\n", status.error().c_str());
            return false;
        }
        std::printf("extract_zip: %.2f s; peak RSS %.1f MiB (%.1f MiB before extracting)\n", seconds,
                    static_cast<double>(peakRssKiB()) / 1024.0, static_cast<double>(before) / 1024.0);
        return true;
    });
    // The replacement step uses the same install path and must start without the extracted tree.
    fs::remove_all(base + "/install");
    fs::remove(package);
    if (!extracted) {
        return 1;
    }

    std::printf("writing two bundles of %d files...\n", bundleFiles);
    const std::string install = base + "/install";
    {
        const std::vector<char> pool = randomPool(64 * 1024 * 1024);
        writeBundle(install, pool, 0);
        writeBundle(install + "/.qel-staging", pool, 13);
    }
    // Flushes the nearly 1 GiB just written, so that its write-back does not fall into the timed
    // replacement.
    sync();
    installer::Workspace workspace(install);
    const auto start = Clock::now();
    const auto replaced = workspace.backup_and_replace(install + "/.qel-staging");
    const double replaceSeconds = secondsSince(start);
    if (!replaced.ok()) {
        std::fprintf(stderr, "replacement failed: %s\n", replaced.error().c_str());
        return 1;
    }
    // Cleanup has its own clock, and leftovers are only reported as "left"; they do not fail the
    // run.
    const auto cleanupStart = Clock::now();
    const installer::CleanupOutcome cleaned = workspace.cleanup_success();
    std::printf("backup_and_replace: %.2f s; cleanup_success: %.2f s (%s)\n", replaceSeconds,
                secondsSince(cleanupStart), cleaned == installer::CleanupOutcome::AllRemoved ? "all removed" : "left");
    fs::remove_all(base);
    return 0;
}
