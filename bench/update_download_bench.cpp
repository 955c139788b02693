// The verified download of an update package over loopback, beside a floor
// that only downloads the same file to disk and hashes it: the whole fetch
// (download, SHA-256, Ed25519 off the event loop), the growth of the peak
// resident set during it, and the longest stall of the event loop while the
// package is verified (and over the whole fetch).
//
// The package size in MiB comes from QEL_BENCH_PACKAGE_MB (64 by default, so
// a run stays short, 1 in the smoke run; 1024 for the figures of a 1 GiB
// package).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench_smoke.h"
#include "common/command_runner.h"
#include "core/global_state.h"
#include "loopback_file_server.h"
#include "qt_benchmark_main.h"
#include "updater/download_manager.h"

namespace {

// Measures fetching and verifying a signed package from a loopback server against a floor that
// downloads and hashes the same file. The package and the server are built once on first use and
// shared by both benchmarks, which touch the server before their loops so that this work stays out
// of the timings. The floor leaves its last time in floorSeconds, which the verified run divides
// by, so the floor has to run first. The verified run also samples process memory and uses a timer
// to see how long the event loop is held up.
qint64 packageBytes()
{
    const char *mb = std::getenv("QEL_BENCH_PACKAGE_MB");
    const qint64 size = mb ? std::atoll(mb) : bench_support::sized<qint64>(64, 1);
    // A value of 16 gives 16777216 bytes; text that does not start with a number reads as 0 and is
    // raised to 1 MiB.
    return std::max<qint64>(size, 1) * 1024 * 1024;
}

// The package (pseudo-random bytes) with its digest and signature.
struct Package
{
    // QTemporaryDir deletes its contents when destroyed, so the file at path lasts only as long as
    // this object.
    QTemporaryDir dir;
    QString path;
    updater::AppUpdateInfo release;
    QString publicKey;
};

Package &package()
{
    static Package made = [] {
        Package p;
        p.path = p.dir.filePath(QStringLiteral("App.zip"));
        const qint64 size = packageBytes();
        std::ofstream out(p.path.toStdString(), std::ios::binary);
        std::string chunk(1024 * 1024, '\0');
        QCryptographicHash hash(QCryptographicHash::Sha256);
        quint32 seed = 12345;
        // packageBytes returns whole MiB, so the 1 MiB chunks add up to exactly size.
        for (qint64 written = 0; written < size; written += static_cast<qint64>(chunk.size())) {
            for (char &c : chunk) {
                seed = seed * 1664525u + 1013904223u;
                // Takes the top byte because the low bits of such a generator repeat after short
                // periods. The fixed seed gives the same bytes on every run.
                c = static_cast<char>(seed >> 24);
            }
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            hash.addData(QByteArrayView(chunk.data(), static_cast<qsizetype>(chunk.size())));
        }
        out.close();
        if (sodium_init() < 0) {
            std::abort();
        }
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(publicKey, secretKey);
        const QByteArray digest = hash.result();
        unsigned char signature[crypto_sign_BYTES];
        // The signature covers the 32 raw bytes of the SHA-256 digest, not the file or the hex
        // text stored below.
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(digest.constData()),
                             static_cast<unsigned long long>(digest.size()), secretKey);
        p.publicKey =
            QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64());
        p.release.build = 200;
        p.release.version = QStringLiteral("2.0");
        p.release.package.size = size;
        p.release.package.sha256 = QString::fromLatin1(digest.toHex());
        p.release.package.signature =
            QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64());
        return p;
    }();
    return made;
}

bench_support::LoopbackFileServer &server()
{
    // Asking for the package's path here creates the package before the server starts.
    static bench_support::LoopbackFileServer running(package().path.toStdString(), QStringLiteral("App.zip"),
                                                     "application/zip");
    return running;
}

qint64 statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon keeps a field from matching a longer name that begins the same way.
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            // atoll skips the padding after the colon and stops at the unit, so "VmRSS:   2048 kB"
            // gives 2048. A field that is not found gives 0.
            return std::atoll(line.c_str() + key.size());
        }
    }
    return 0;
}

// Resets the peak resident set to the current one.
void resetPeakRss()
{
    // The temporary stream is destroyed at the end of the statement, which flushes the write
    // before the caller goes on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The floor: the body streamed to a file, then the file hashed in 1 MiB pieces.
void plainDownloadAndHash(const QString &target)
{
    QNetworkAccessManager client;
    QFile file(target);
    (void)file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QNetworkReply *reply = client.get(QNetworkRequest(QUrl(server().url())));
    // Limits what the reply holds in memory to 1 MiB, so the body goes to disk in pieces.
    reply->setReadBufferSize(1024 * 1024);
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Picks up bytes still buffered when finished ended the loop; the file must be complete before
    // it is read back.
    file.write(reply->readAll());
    file.close();
    reply->deleteLater();

    QFile written(target);
    (void)written.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk;
    while (!(chunk = written.read(1024 * 1024)).isEmpty()) {
        hash.addData(chunk);
    }
    benchmark::DoNotOptimize(hash.result());
}

// Seconds of the floor's latest iteration; stays 0 if the floor has not run, and vs_floor is then
// reported as 0.
double floorSeconds = 0;

void downloadAndHashPlain(benchmark::State &state)
{
    (void)server();
    for (auto _ : state) {
        QTemporaryDir dir;
        QElapsedTimer timer;
        timer.start();
        plainDownloadAndHash(dir.filePath(QStringLiteral("App.zip")));
        floorSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(floorSeconds);
    }
    state.SetBytesProcessed(state.iterations() * packageBytes());
}

void verifiedDownload(benchmark::State &state)
{
    (void)server();
    // The running build the requests name in their user agent.
    static core::GlobalState *const running = [] {
        // Made once and never deleted, so the instance stays valid for repeated calls of this
        // function.
        auto *made = new core::GlobalState;
        made->setBuildNumber(100);
        core::GlobalState::setInstance(made);
        return made;
    }();
    (void)running;
    double seconds = 0;
    qint64 rssGrowthKiB = 0;
    qint64 longestStallMs = 0;
    // Over the whole fetch, the download included.
    qint64 longestLoopStallMs = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        updater::DownloadManager manager(dir.path());
        manager.setPublicKey(package().publicKey);
        updater::AppUpdateInfo release = package().release;
        release.package.url = server().url();

        // The event loop's pulse while the package is verified.
        bool verifying = false;
        QElapsedTimer sinceTick;
        QTimer pulse;
        pulse.setInterval(2);
        // A blocked loop delays the next tick, so the gap between ticks shows the stall: held for
        // 30 ms, it reads about 30, while an idle loop reads about 2. The first tick only starts
        // the clock. A gap counts towards verification if the flag is set at the tick that ends
        // it.
        QObject::connect(&pulse, &QTimer::timeout, [&] {
            if (sinceTick.isValid()) {
                longestLoopStallMs = std::max(longestLoopStallMs, sinceTick.elapsed());
                if (verifying) {
                    longestStallMs = std::max(longestStallMs, sinceTick.elapsed());
                }
            }
            sinceTick.restart();
        });
        pulse.start();

        // The baseline for the growth: with 80000 KiB here and a later peak of 92288, the growth
        // is 12288 KiB, reported as 12 MiB.
        const qint64 rssBefore = statusKiB("VmRSS");
        resetPeakRss();
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        updater::UpdateFlowState result;
        QEventLoop loop;
        // The lambda captures nothing and takes everything as parameters, because the coroutine
        // frame keeps parameters while captures would go with the temporary closure. The pointers
        // name locals of this iteration, which must not end before the coroutine does.
        common::detach([](updater::DownloadManager *m, updater::AppUpdateInfo r, bool *verifyingFlag,
                          updater::UpdateFlowState *out, bool *finished, QEventLoop *l) -> QCoro::Task<void> {
            auto fetch = m->fetchPackage(
                [verifyingFlag](const updater::UpdateFlowState &s) {
                *verifyingFlag = std::holds_alternative<updater::UpdateFlowVerifying>(s);
                },
                std::move(r));
            *out = co_await std::move(fetch);
            *finished = true;
            l->quit();
        }(&manager, release, &verifying, &result, &done, &loop));
        // If the coroutine finished without suspending, its quit came before exec and had no
        // effect, and exec would then wait forever.
        if (!done) {
            loop.exec();
        }
        seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        // Memory growth and stalls keep the worst iteration, while seconds keeps the last one.
        rssGrowthKiB = std::max(rssGrowthKiB, statusKiB("VmHWM") - rssBefore);
        pulse.stop();
        if (!std::holds_alternative<updater::UpdateFlowReady>(result)) {
            state.SkipWithError("the package was not verified");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * packageBytes());
    state.counters["vs_floor"] = floorSeconds > 0 ? seconds / floorSeconds : 0;
    state.counters["rss_growth_MiB"] = static_cast<double>(rssGrowthKiB) / 1024.0;
    state.counters["verify_stall_ms"] = static_cast<double>(longestStallMs);
    state.counters["loop_stall_ms"] = static_cast<double>(longestLoopStallMs);
}

// Manual time counts only what SetIterationTime receives, leaving out the temporary directory's
// setup and removal. Benchmarks run in registration order, so the floor stays registered ahead of
// verifiedDownload.
BENCHMARK(downloadAndHashPlain)
    ->UseManualTime()
    ->Iterations(bench_support::iterations(3))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(verifiedDownload)->UseManualTime()->Iterations(bench_support::iterations(3))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The free-space check before a download runs `df` through the command
    // runner, installed as the application installs it.
    common::ProcessCommandRunner commands;
    // Declared after the runner it refers to, so it is destroyed first.
    const common::ScopedInstance<common::CommandRunner> commandsInstalled{commands};
    return bench_support::runBenchmarksWithApplication(argc, argv);
}
