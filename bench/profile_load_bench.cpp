// A large profile added by its address in the real program: Qel (its host
// with one probe, qel_probe add-profile) on a fresh home with the stand-in
// core, the profile served from a file on loopback. The figures are Qel's
// memory beside the size of the profile's file, in the same run:
//
// - "peak_ratio": Qel's peak resident set from the add to the profile
//   running in the core (its groups shown), over the profile's size;
// - "settled_ratio": its resident set 3 s after that, over the profile's
//   size; "settled_dirty_ratio" the same of its private dirty pages;
// - "*_above_MB": the same figures less what Qel held just before the add
//   ("before_rss_MB"), so the part the load itself costs.
//
// The profile: 30,000 proxies, 300 groups and 1.1 million rules (about
// 50 MB of YAML); QEL_BENCH_PROFILE_RULES sets another count of rules. The
// smoke run loads 300 proxies and 2,000 rules. The stand-in core's own
// memory (it reads the YAML three times) is not counted.
#include <chrono>
#include <cstdlib>
#include <string>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <benchmark/benchmark.h>

#include "bench_smoke.h"
#include "common/yaml.h"
#include "large_profile.h"
#include "loopback_file_server.h"
#include "qel_run.h"
#include "qt_benchmark_main.h"

using namespace Qt::StringLiterals;

namespace {

int ruleCount()
{
    const char *rules = std::getenv("QEL_BENCH_PROFILE_RULES");
    return rules ? std::atoi(rules) : bench_support::sized(1'100'000, 2'000);
}

// The profile's YAML in a file of its own, made once.
struct ProfileFile
{
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;
};

const ProfileFile &profileFile()
{
    static const ProfileFile made = [] {
        ProfileFile file;
        file.path = file.dir.filePath(u"large.yaml"_s);
        const int proxies = bench_support::sized(30'000, 300);
        const int groups = bench_support::sized(300, 20);
        auto parts = bench_support::makeLargeProfileParts(proxies, groups, ruleCount(), "Group 0");
        const nlohmann::ordered_json profile = {{"mixed-port", 7890},
                                                {"mode", "rule"},
                                                {"log-level", "info"},
                                                {"proxies", std::move(parts.proxies)},
                                                {"proxy-groups", std::move(parts.groups)},
                                                {"rules", std::move(parts.rules)}};
        QFile out(file.path);
        out.open(QIODevice::WriteOnly);
        common::Yaml::encodeInChunks(profile, [&out](std::string_view piece) {
            return out.write(piece.data(), static_cast<qint64>(piece.size())) == static_cast<qint64>(piece.size());
        });
        file.bytes = out.size();
        return file;
    }();
    return made;
}

// Fields of /proc/PID/status or /proc/PID/smaps_rollup, in kB.
qint64 procField(qint64 pid, const char *file, const QByteArray &field)
{
    QFile source(u"/proc/%1/"_s.arg(pid) + QString::fromLatin1(file));
    if (!source.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : source.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field + ':'))) {
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// Waits for a line starting with `prefix` on the probe's output.
bool waitForLine(QProcess &probe, QByteArray &output, const QByteArray &prefix, std::chrono::seconds limit)
{
    const QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired()) {
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith(prefix)) {
                return true;
            }
        }
        if (probe.state() == QProcess::NotRunning) {
            return false;
        }
        probe.waitForReadyRead(50);
        output += probe.readAllStandardOutput();
    }
    return false;
}

constexpr double megabyte = 1024.0 * 1024.0;

void profileLoad(benchmark::State &state)
{
    const ProfileFile &profile = profileFile();
    const bench_support::LoopbackFileServer server(profile.path.toStdString(), u"profile.yaml"_s, "text/yaml");
    const auto loadLimit =
        bench_support::sized<std::chrono::seconds>(std::chrono::minutes(15), std::chrono::seconds(40));
    double beforeKb = 0;
    double peakKb = 0;
    double settledKb = 0;
    double settledDirtyKb = 0;
    for (auto _ : state) {
        const startup_testing::QelRun home;
        QProcessEnvironment environment = home.environment;
        environment.insert(u"QT_LOGGING_RULES"_s, u"app.debug=false"_s);
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.setStandardErrorFile(QProcess::nullDevice());
        probe.start(QStringLiteral(QEL_PROBE_PROGRAM), {u"add-profile"_s, server.url()});
        QByteArray output;
        if (!waitForLine(probe, output, "ready", std::chrono::seconds(30))) {
            state.SkipWithError("the probe did not get ready");
            return;
        }
        // A moment for the first screen to settle, then the add.
        QThread::msleep(1000);
        const qint64 pid = probe.processId();
        beforeKb = static_cast<double>(procField(pid, "status", "VmRSS"));
        {
            // Resets the peak resident set to the current one.
            QFile clear(u"/proc/%1/clear_refs"_s.arg(pid));
            if (clear.open(QIODevice::WriteOnly)) {
                clear.write("5");
            }
        }
        probe.write("add\n");
        if (!waitForLine(probe, output, "loaded:", loadLimit)) {
            state.SkipWithError(output.contains("added: 0") ? "the profile was not added" : "the profile never loaded");
            return;
        }
        peakKb = static_cast<double>(procField(pid, "status", "VmHWM"));
        QThread::msleep(3000);
        settledKb = static_cast<double>(procField(pid, "status", "VmRSS"));
        settledDirtyKb = static_cast<double>(procField(pid, "smaps_rollup", "Private_Dirty"));
        probe.terminate();
        if (!probe.waitForFinished(10'000)) {
            probe.kill();
            probe.waitForFinished();
        }
    }
    const double profileMb = static_cast<double>(profile.bytes) / megabyte;
    state.counters["profile_MB"] = profileMb;
    state.counters["before_rss_MB"] = beforeKb / 1024;
    state.counters["peak_rss_MB"] = peakKb / 1024;
    state.counters["settled_rss_MB"] = settledKb / 1024;
    state.counters["settled_dirty_MB"] = settledDirtyKb / 1024;
    state.counters["peak_ratio"] = peakKb / 1024 / profileMb;
    state.counters["settled_ratio"] = settledKb / 1024 / profileMb;
    state.counters["settled_dirty_ratio"] = settledDirtyKb / 1024 / profileMb;
    state.counters["peak_above_MB"] = (peakKb - beforeKb) / 1024;
    state.counters["settled_above_MB"] = (settledKb - beforeKb) / 1024;
}

BENCHMARK(profileLoad)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::runBenchmarksWithApplication(argc, argv);
}
