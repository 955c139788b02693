// The start-up of the real program: Qel launched offscreen on a fresh home,
// each run beside the floor program (startup_floor: one rectangle in a window
// of the same Qt libraries), launched just before it in the same run.
//
// startupToFirstFrame: the time from the launch to each step line of the
// start-up log, and to the first frame, beside the floor's first frame.
// Counters are medians over the runs: "<n>_<step>" is the step's own time
// (from the line before it), "first_frame_ms" the launch to the first
// frame, "ratio" that over the floor's, "home_complete_ms" the launch to
// the home page complete (its content made after the first frame), and
// "complete_ratio" that over the floor's first frame.
//
// QEL_STARTUP_HOST, when set, names the program to launch in place of the
// one built beside the benchmark (an earlier build, to compare in one run).
//
// idleMemory: the memory of Qel and of the floor after 10 s idle (1 s in the
// smoke run), in MiB, from /proc/PID/smaps and smaps_rollup: the dirty pages
// only this process holds ("private_dirty": what the system counts against
// it, as macOS's footprint does; clean library pages are shared and can be
// dropped and read again, and the dirty page cache of files written a moment
// ago, such as a fresh build's libraries, goes to disk: dirty_memory.h), its
// proportional share (PSS) and the whole resident set
// (RSS), with the anonymous and file-backed parts of the resident set and the
// count of shared objects mapped. "dirty_ratio" is Qel's private dirty over
// the floor's. Medians over the runs.
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QThread>

#include <benchmark/benchmark.h>

#include "bench_smoke.h"
#include "dirty_memory.h"
#include "qel_run.h"
#include "qt_benchmark_main.h"

using namespace Qt::StringLiterals;

namespace {

constexpr auto launchDeadline = std::chrono::seconds(30);

bool waitUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(launchDeadline);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(2);
    }
    return true;
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A fresh home for one run (the screens' own process fixture), with the
// application's debug lines off as users have them.
class FreshHome : public startup_testing::QelRun
{
public:
    FreshHome() { environment.insert(u"QT_LOGGING_RULES"_s, u"app.debug=false"_s); }
};

// One launched program; ended with SIGTERM (then SIGKILL) when it goes.
class Launched
{
public:
    Launched(const QString &program, const QProcessEnvironment &environment)
    {
        _process.setProcessEnvironment(environment);
        _process.setStandardErrorFile(QProcess::nullDevice());
        launchedAt = QDateTime::currentMSecsSinceEpoch();
        _process.start(program, {});
    }
    ~Launched()
    {
        _process.terminate();
        if (!_process.waitForFinished(10'000)) {
            _process.kill();
            _process.waitForFinished();
        }
    }
    Launched(const Launched &) = delete;
    Launched &operator=(const Launched &) = delete;

    [[nodiscard]] bool isRunning() const { return _process.state() != QProcess::NotRunning; }
    [[nodiscard]] qint64 pid() const { return _process.processId(); }
    QProcess &process() { return _process; }

    qint64 launchedAt = 0;

private:
    QProcess _process;
};

// The floor's first frame, in ms after its launch; negative when it drew none.
double floorFirstFrame(Launched &floor)
{
    QByteArray output;
    const bool drawn = waitUntil([&] {
        floor.process().waitForReadyRead(5);
        output += floor.process().readAllStandardOutput();
        return output.contains('\n') || !floor.isRunning();
    });
    const QList<QByteArray> words = output.trimmed().split(' ');
    if (!drawn || words.size() != 3) {
        return -1;
    }
    return static_cast<double>(words.at(2).toLongLong() - floor.launchedAt);
}

const QString homeCompleteLine = u"home page complete"_s;
const QString homeCompleteStep = u"homeComplete"_s;
// How long after its first frame a program may take to complete its home
// page; a program that never says so (an earlier build) reports no figure.
constexpr auto homeCompleteDeadline = std::chrono::seconds(3);

QString hostProgram()
{
    const QString given = qEnvironmentVariable("QEL_STARTUP_HOST");
    return given.isEmpty() ? QStringLiteral(QEL_HOST_PROGRAM) : given;
}

struct Step
{
    QString name;
    qint64 at = 0;
};

// The step lines of a start-up log with their times: "<name> ok" and the
// first frame, after the entry line.
std::vector<Step> stepsOf(const QString &log)
{
    std::vector<Step> steps;
    for (const QString &line : log.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype blank = line.indexOf(u' ');
        const QDateTime time = QDateTime::fromString(line.left(blank), u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
        const QString text = line.mid(blank + 1);
        QString name;
        if (text.startsWith(u"=== boot"_s)) {
            name = u"boot"_s;
        } else if (text == u"first frame"_s) {
            name = u"firstFrame"_s;
        } else if (text == homeCompleteLine) {
            name = homeCompleteStep;
        } else if (const qsizetype ok = text.indexOf(u" ok"_s); ok > 0 && !text.left(ok).contains(u' ')) {
            name = text.left(ok);
        }
        if (!name.isEmpty() && time.isValid()) {
            steps.push_back({name, time.toMSecsSinceEpoch()});
        }
    }
    return steps;
}

void startupToFirstFrame(benchmark::State &state)
{
    // In the order first seen; each step's own times over the runs.
    std::vector<QString> order;
    std::map<QString, std::vector<double>> stepTimes;
    std::vector<double> firstFrames;
    std::vector<double> floorFrames;
    std::vector<double> homeCompletes;
    for (auto _ : state) {
        const FreshHome home;
        double floorMs = 0;
        {
            Launched floor(QStringLiteral(QEL_STARTUP_FLOOR_PROGRAM), home.environment);
            floorMs = floorFirstFrame(floor);
        }
        Launched qel(hostProgram(), home.environment);
        const bool drawn = waitUntil([&] { return home.bootLog().contains(u"first frame"_s) || !qel.isRunning(); });
        if (drawn) {
            const QDeadlineTimer deadline(homeCompleteDeadline);
            while (!home.bootLog().contains(homeCompleteLine) && qel.isRunning() && !deadline.hasExpired()) {
                QThread::msleep(2);
            }
        }
        const std::vector<Step> steps = stepsOf(home.bootLog());
        const auto firstFrame =
            std::find_if(steps.begin(), steps.end(), [](const Step &step) { return step.name == u"firstFrame"_s; });
        if (floorMs < 0 || !drawn || firstFrame == steps.end()) {
            state.SkipWithError("a program did not draw its first frame");
            return;
        }
        // The steps up to the first frame, each from the line before it.
        qint64 previous = qel.launchedAt;
        for (auto step = steps.begin(); step != std::next(firstFrame); ++step) {
            if (!stepTimes.contains(step->name)) {
                order.push_back(step->name);
            }
            stepTimes[step->name].push_back(static_cast<double>(step->at - previous));
            previous = step->at;
        }
        const double firstFrameMs = static_cast<double>(firstFrame->at - qel.launchedAt);
        firstFrames.push_back(firstFrameMs);
        floorFrames.push_back(floorMs);
        const auto complete =
            std::find_if(firstFrame, steps.end(), [](const Step &step) { return step.name == homeCompleteStep; });
        if (complete != steps.end()) {
            homeCompletes.push_back(static_cast<double>(complete->at - qel.launchedAt));
        }
        state.SetIterationTime(firstFrameMs / 1000);
    }
    for (std::size_t index = 0; index < order.size(); ++index) {
        const QString name = (index < 10 ? u"0"_s : QString()) + QString::number(index) + u'_' + order[index];
        state.counters[name.toStdString()] = median(stepTimes[order[index]]);
    }
    state.counters["first_frame_ms"] = median(firstFrames);
    state.counters["floor_first_frame_ms"] = median(floorFrames);
    state.counters["ratio"] = median(firstFrames) / median(floorFrames);
    if (homeCompletes.size() == firstFrames.size()) {
        state.counters["home_complete_ms"] = median(homeCompletes);
        state.counters["complete_ratio"] = median(homeCompletes) / median(floorFrames);
    }
}

struct Memory
{
    double privateDirtyMiB = 0;
    double proportionalMiB = 0;
    double residentMiB = 0;
    double anonymousMiB = 0;
    double fileMiB = 0;
    double sharedObjects = 0;
};

Memory memoryOf(qint64 pid)
{
    Memory memory;
    memory.privateDirtyMiB = bench_support::dirtyKiB(pid) / 1024;
    QFile rollup(u"/proc/%1/smaps_rollup"_s.arg(pid));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2) {
                continue;
            }
            if (fields.at(0) == "Pss:") {
                memory.proportionalMiB = fields.at(1).toDouble() / 1024;
            }
        }
    }
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2) {
                continue;
            }
            const double mib = fields.at(1).toDouble() / 1024;
            if (fields.at(0) == "VmRSS:") {
                memory.residentMiB = mib;
            } else if (fields.at(0) == "RssAnon:") {
                memory.anonymousMiB = mib;
            } else if (fields.at(0) == "RssFile:") {
                memory.fileMiB = mib;
            }
        }
    }
    QFile maps(u"/proc/%1/maps"_s.arg(pid));
    QSet<QByteArray> objects;
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const qsizetype slash = line.indexOf('/');
            if (slash >= 0 && line.indexOf(".so", slash) > 0) {
                objects.insert(line.mid(slash));
            }
        }
    }
    memory.sharedObjects = static_cast<double>(objects.size());
    return memory;
}

void idleMemory(benchmark::State &state)
{
    const auto idle =
        bench_support::sized<std::chrono::milliseconds>(std::chrono::seconds(10), std::chrono::seconds(1));
    std::vector<Memory> qelRuns;
    std::vector<Memory> floorRuns;
    for (auto _ : state) {
        const FreshHome home;
        Launched floor(QStringLiteral(QEL_STARTUP_FLOOR_PROGRAM), home.environment);
        Launched qel(hostProgram(), home.environment);
        const bool drawn = floorFirstFrame(floor) >= 0
                           && waitUntil([&] { return home.bootLog().contains(u"first frame"_s) || !qel.isRunning(); });
        QThread::msleep(static_cast<unsigned long>(idle.count()));
        if (!drawn || !qel.isRunning() || !floor.isRunning()) {
            state.SkipWithError("a program did not stay up");
            return;
        }
        qelRuns.push_back(memoryOf(qel.pid()));
        floorRuns.push_back(memoryOf(floor.pid()));
    }
    const auto report = [&state](const char *prefix, const std::vector<Memory> &runs) {
        const auto medianOf = [&runs](double Memory::*field) {
            std::vector<double> values;
            for (const Memory &memory : runs) {
                values.push_back(memory.*field);
            }
            return median(values);
        };
        const std::string name = prefix;
        state.counters[name + "_private_dirty_MiB"] = medianOf(&Memory::privateDirtyMiB);
        state.counters[name + "_pss_MiB"] = medianOf(&Memory::proportionalMiB);
        state.counters[name + "_rss_MiB"] = medianOf(&Memory::residentMiB);
        state.counters[name + "_anon_MiB"] = medianOf(&Memory::anonymousMiB);
        state.counters[name + "_file_MiB"] = medianOf(&Memory::fileMiB);
        state.counters[name + "_shared_objects"] = medianOf(&Memory::sharedObjects);
    };
    report("qel", qelRuns);
    report("floor", floorRuns);
    const double floorDirty = state.counters["floor_private_dirty_MiB"];
    state.counters["dirty_ratio"] = floorDirty > 0 ? state.counters["qel_private_dirty_MiB"] / floorDirty : 0.0;
}

} // namespace

BENCHMARK(startupToFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::iterations(5));
BENCHMARK(idleMemory)->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(5));

int main(int argc, char **argv)
{
    return bench_support::runBenchmarksWithApplication(argc, argv);
}
