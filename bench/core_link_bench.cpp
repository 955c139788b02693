// Throughput of the link to the proxy core, against the stand-in core as a
// real child process: request round trips beside a raw echo of the same
// lines between two plain processes, pushed events dispatched, and the
// proxy map of a large subscription turned into groups, each with the
// longest stall of the event loop alongside.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThread>

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_smoke.h"
#include "common/app_path.h"
#include "common/scheduler.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_message.h"
#include "core/core_service.h"
#include "core/global_state.h"
#include "core/proxy_map.h"
#include "providers/container.h"
#include "providers/runtime_providers.h"
#include "standin_harness.h"

using namespace std::chrono_literals;

namespace {

const int roundTrips = bench_support::sized(10'000, 100);
const int pushedEvents = bench_support::sized(50'000, 500);
const int largeSubscription = bench_support::sized(40'000, 400);

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "core_link_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// Runs the event loop until `done`, sleeping in it between events as the
// application's loop does (processEvents with a time limit never waits: it
// would poll without a pause and take the cores the link runs on).
template<typename Predicate>
void spinUntil(Predicate done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// Runs a task to its end on the event loop.
template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    [](QCoro::Task<T> work, std::optional<T> *out) -> QCoro::Task<void> {
        *out = co_await std::move(work);
    }(std::move(task), &result);
    spinUntil([&] { return result.has_value(); });
    return std::move(*result);
}

// A started stand-in core on its own link.
struct Link
{
    standin::StandinHarness harness;
    core::CoreEventManager events;
    core::CoreService service;

    Link() : service(options(harness), events)
    {
        bool connected = false;
        [](core::CoreService *link, bool *flag) -> QCoro::Task<void> {
            auto preload = link->preload();
            co_await std::move(preload);
            *flag = true;
        }(&service, &connected);
        spinUntil([&] { return connected; });
    }

    static core::CoreServiceOptions options(const standin::StandinHarness &harness)
    {
        core::CoreServiceOptions options;
        options.corePath = standin::StandinHarness::corePath();
        options.socketPath = harness.socketPath();
        options.environment = harness.environment();
        return options;
    }
};

class CountingListener final : public core::CoreEventListener
{
public:
    void onLog(const models::Log &) override
    {
        if (count == 0) {
            first.start();
        }
        ++count;
    }
    void onDelay(const models::Delay &) override { }
    void onRequest(const models::TrackerInfo &) override { }
    void onLoaded(const QString &) override { }
    void onCrash(const QString &) override { }

    int count = 0;
    QElapsedTimer first;
};

// The read and write calls a process made so far (syscr and syscw of
// /proc/PID/io): the calls a round trip costs, without tracing it. The
// kernel counts read and write there, not send or recv on a socket.
struct CallCount
{
    double reads = 0;
    double writes = 0;
};

CallCount callCount(const std::string &pid)
{
    CallCount count;
    std::ifstream io("/proc/" + pid + "/io");
    std::string key;
    double value = 0;
    while (io >> key >> value) {
        if (key == "syscr:") {
            count.reads = value;
        } else if (key == "syscw:") {
            count.writes = value;
        }
    }
    return count;
}

// Every system call of one thread while it lives, counted by strace run
// beside it: what a round trip costs each side, beside the two calls (a
// write and a read) a side of the raw echo makes. Counts nothing where
// strace is missing or may not trace.
class SyscallCount
{
public:
    explicit SyscallCount(const QString &pid)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (program.isEmpty() || !_output.open()) {
            return;
        }
        _strace.setProgram(program);
        _strace.setArguments({QStringLiteral("-c"), QStringLiteral("-q"), QStringLiteral("-o"), _output.fileName(),
                              QStringLiteral("-p"), pid});
        _strace.setStandardOutputFile(QProcess::nullDevice());
        _strace.setStandardErrorFile(QProcess::nullDevice());
        _strace.start();
        if (!_strace.waitForStarted()) {
            return;
        }
        // Counting starts once the thread is attached.
        QElapsedTimer waited;
        waited.start();
        while (_tracerOf(pid) == 0 && waited.elapsed() < 2000 && _strace.state() == QProcess::Running) {
            QThread::msleep(1);
        }
        _attached = _tracerOf(pid) != 0;
    }
    ~SyscallCount() { stop(); }
    SyscallCount(const SyscallCount &) = delete;
    SyscallCount &operator=(const SyscallCount &) = delete;

    [[nodiscard]] bool isAttached() const { return _attached; }

    // Detaches; the calls made since attaching, or -1.
    double stop()
    {
        if (_strace.state() == QProcess::NotRunning) {
            return _calls;
        }
        ::kill(static_cast<pid_t>(_strace.processId()), SIGINT);
        _strace.waitForFinished(5000);
        // The summary's last line: "100.00  seconds  usecs/call  calls  errors  total".
        const QList<QByteArray> lines = _output.readAll().trimmed().split('\n');
        if (_attached && !lines.isEmpty() && lines.last().endsWith("total")) {
            const QList<QByteArray> fields = lines.last().simplified().split(' ');
            if (fields.size() >= 5) {
                _calls = fields.at(3).toDouble();
            }
        }
        return _calls;
    }

private:
    static long _tracerOf(const QString &pid)
    {
        std::ifstream status("/proc/" + pid.toStdString() + "/status");
        std::string key;
        long value = 0;
        while (status >> key) {
            if (key == "TracerPid:") {
                status >> value;
                return value;
            }
        }
        return 0;
    }

    QProcess _strace;
    QTemporaryFile _output;
    bool _attached = false;
    double _calls = -1;
};

// Reads from `fd` until a line feed ends what came; false at the end.
bool readLine(int fd, std::vector<char> &buffer)
{
    std::size_t filled = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got <= 0) {
            return false;
        }
        filled += static_cast<std::size_t>(got);
        if (buffer[filled - 1] == '\n' || filled == buffer.size()) {
            return true;
        }
    }
}

bool writeAll(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// The floor of a round trip: the same request and reply lines between two
// plain processes on a Unix socket pair, each blocking in read and write.
class RawEcho
{
public:
    RawEcho(const std::string &request, const std::string &reply) : _request(request), _buffer(64 * 1024)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return;
        }
        _echo = ::fork();
        if (_echo == 0) {
            // Only plain system calls from here: the parent has threads.
            ::close(ends[0]);
            while (readLine(ends[1], _buffer) && writeAll(ends[1], reply)) {
            }
            ::_exit(0);
        }
        ::close(ends[1]);
        _end = ends[0];
    }
    ~RawEcho()
    {
        if (_end >= 0) {
            ::close(_end);
        }
        if (_echo > 0) {
            ::waitpid(_echo, nullptr, 0);
        }
    }
    RawEcho(const RawEcho &) = delete;
    RawEcho &operator=(const RawEcho &) = delete;

    // The seconds `count` round trips took.
    double run(int count)
    {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < count && _end >= 0; ++i) {
            if (!writeAll(_end, _request) || !readLine(_end, _buffer)) {
                break;
            }
        }
        return static_cast<double>(clock.nsecsElapsed()) / 1e9;
    }

private:
    std::string _request;
    std::vector<char> _buffer;
    pid_t _echo = -1;
    int _end = -1;
};

// getTraffic round trips through the link, beside the raw echo of the same
// two lines in the same run: the link's rate as a share of the echo's, and
// the read and write calls per round trip on each side (see CallCount).
void getTrafficRoundTrips(benchmark::State &state)
{
    ensureApplication();
    Link link;
    // One recorded round trip gives the lines the echo sends.
    link.harness.writeScript(standin::Json{{"traffic", {{"up", 1536}, {"down", 4096}}}, {"recordReplies", true}});
    [[maybe_unused]] const auto first = await(link.service.getTraffic(false));
    std::string request;
    std::string reply;
    std::string standinPid;
    for (const auto &record : link.harness.records()) {
        const std::string kind = record.value("kind", std::string());
        if (kind == "request" && record.value("method", std::string()) == "getTraffic") {
            request = record["raw"].get<std::string>() + "\n";
        } else if (kind == "replyLine" && reply.empty()) {
            reply = record["raw"].get<std::string>();
        } else if (kind == "note" && record.value("note", std::string()) == "started") {
            standinPid = std::to_string(record["pid"].get<long long>());
        }
    }
    if (request.empty() || reply.empty() || standinPid.empty()) {
        state.SkipWithError("the stand-in recorded no round trip");
        return;
    }
    if (reply.back() != '\n') {
        reply += '\n';
    }
    // The stand-in keeps no record of each request: a round trip touches no file.
    link.harness.writeScript(standin::Json{{"traffic", {{"up", 1536}, {"down", 4096}}}, {"recordRequests", false}});
    const auto trafficRoundTrips = [&link](int count) {
        bool done = false;
        [](core::CoreService *service, int requests, bool *flag) -> QCoro::Task<void> {
            for (int i = 0; i < requests; ++i) {
                auto traffic = service->getTraffic(false);
                benchmark::DoNotOptimize(co_await std::move(traffic));
            }
            *flag = true;
        }(&link.service, count, &done);
        spinUntil([&] { return done; });
    };
    double linkSeconds = 0;
    double echoSeconds = 0;
    CallCount client;
    CallCount standin;
    // The link and the echo take turns in blocks, so a change of the load
    // on the machine falls on both alike.
    const int block = std::max(1, roundTrips / 20);
    for (auto _ : state) {
        RawEcho echo(request, reply);
        for (int sent = 0; sent < roundTrips; sent += block) {
            const int count = std::min(block, roundTrips - sent);
            const CallCount clientBefore = callCount("self");
            const CallCount standinBefore = callCount(standinPid);
            QElapsedTimer clock;
            clock.start();
            trafficRoundTrips(count);
            linkSeconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
            const CallCount clientAfter = callCount("self");
            const CallCount standinAfter = callCount(standinPid);
            client.reads += clientAfter.reads - clientBefore.reads;
            client.writes += clientAfter.writes - clientBefore.writes;
            standin.reads += standinAfter.reads - standinBefore.reads;
            standin.writes += standinAfter.writes - standinBefore.writes;
            echoSeconds += echo.run(count);
        }
    }
    const double requests = static_cast<double>(roundTrips) * static_cast<double>(state.iterations());
    state.counters["requests_per_s"] = requests / linkSeconds;
    state.counters["echo_per_s"] = requests / echoSeconds;
    state.counters["share_of_echo_pct"] = 100.0 * echoSeconds / linkSeconds;
    state.counters["client_reads_per_req"] = client.reads / requests;
    state.counters["client_writes_per_req"] = client.writes / requests;
    state.counters["core_reads_per_req"] = standin.reads / requests;
    state.counters["core_writes_per_req"] = standin.writes / requests;
    // Untimed: every call of a block of round trips, each side traced.
    if (!bench_support::isSmokeRun()) {
        // The client is traced last and released first, so the little it
        // does to start and stop the tracing is next to nothing beside the
        // block's calls.
        const int counted = std::max(block, roundTrips / 5);
        SyscallCount standinCalls(QString::fromStdString(standinPid));
        SyscallCount clientCalls(QString::number(QCoreApplication::applicationPid()));
        if (clientCalls.isAttached() && standinCalls.isAttached()) {
            trafficRoundTrips(counted);
            state.counters["client_syscalls_per_req"] = clientCalls.stop() / counted;
            state.counters["core_syscalls_per_req"] = standinCalls.stop() / counted;
        }
    }
}

void pushedLogEvents(benchmark::State &state)
{
    ensureApplication();
    Link link;
    CountingListener listener;
    link.events.addListener(&listener);
    const standin::Json log{{"LogLevel", "info"},
                            {"Payload", "[TCP] 127.0.0.1:53422 --> example.test:443 match DomainSuffix(example.test) "
                                        "using Proxy[node-a]"}};
    double slowestStallMs = 0;
    double dispatchSeconds = 0;
    for (auto _ : state) {
        listener.count = 0;
        // A 1 ms tick: a late tick is the loop being busy elsewhere.
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 stall = 0;
        link.harness.send(standin::Json{{"events", {{{"type", "log"}, {"data", log}, {"count", pushedEvents}}}}});
        // Measured while the events come in, not while the command is written.
        common::Timer ticker = common::scheduler().periodic(1ms, [&] {
            const qint64 now = clock.elapsed();
            if (listener.count > 0) {
                stall = std::max(stall, now - lastTick);
            }
            lastTick = now;
        });
        spinUntil([&] { return listener.count >= pushedEvents; });
        dispatchSeconds += static_cast<double>(listener.first.nsecsElapsed()) / 1e9;
        ticker->cancel();
        slowestStallMs = std::max(slowestStallMs, static_cast<double>(stall));
    }
    link.events.removeListener(&listener);
    state.counters["events_per_s"] = benchmark::Counter(static_cast<double>(pushedEvents)
                                                        * static_cast<double>(state.iterations()) / dispatchSeconds);
    state.counters["longest_stall_ms"] = benchmark::Counter(slowestStallMs);
}

std::int64_t wallClockMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// A profile of that many proxies behind a selector, a url-test group and GLOBAL.
QByteArray largeProfile(int proxies)
{
    std::string yaml = "proxies:\n";
    std::string members;
    for (int i = 0; i < proxies; ++i) {
        const std::string name = "node-" + std::to_string(i) + " Tokyo premium";
        yaml += "  - {name: \"" + name + "\", type: ss, server: 127.0.0.1, port: " + std::to_string(10000 + i % 50000)
                + ", cipher: aes-128-gcm, password: p}\n";
        members += (i == 0 ? "\"" : ", \"") + name + "\"";
    }
    yaml += "proxy-groups:\n  - {name: Proxy, type: select, proxies: [" + members + "]}\n";
    yaml += "  - {name: Auto, type: url-test, url: \"https://t.test/\", proxies: [" + members + "]}\n";
    return QByteArray::fromStdString(yaml);
}

// The getProxies reply of a 40,000-proxy subscription, from the stand-in as
// a process: the time from the moment the stand-in writes the reply to the
// groups in state, beside the floor of one unordered parse of the same line
// in the same run, and the longest stall of the event loop meanwhile.
void largeProxyMapToGroups(benchmark::State &state)
{
    ensureApplication();
    Link link;
    common::AppPath paths{common::AppPathOverrides{.homeDir = link.harness.homeDir()}};
    core::CoreController controller(link.service, paths);
    core::GlobalState globalState;
    core::GlobalState::setInstance(&globalState);
    providers::ProviderContainer container;
    std::size_t heard = 0;
    auto view = container.listen(providers::groupsProvider, [&](const auto &, const auto &) { ++heard; });

    {
        QFile config(QDir(link.harness.homeDir()).filePath(QStringLiteral("config.yaml")));
        config.open(QIODevice::WriteOnly | QIODevice::Truncate);
        config.write(largeProfile(largeSubscription));
    }
    if (!await(link.service.init(models::InitParams(link.harness.homeDir(), 14)))) {
        state.SkipWithError("the stand-in core was not initialised");
        return;
    }
    const auto loaded = await(controller.setupConfig(models::SetupParams({}, QStringLiteral("https://t.test/"))));
    if (!loaded.isAccepted()) {
        state.SkipWithError("the stand-in core did not load the profile");
        return;
    }
    link.harness.writeScript(standin::Json{{"recordReplies", true}});

    double toStateMs = 0;
    double floorMs = 0;
    double slowestStallMs = 0;
    double setStateMs = 0;
    double readGroupsMs = 0;
    double lineMegabytes = 0;
    std::size_t groups = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 stall = 0;
        common::Timer ticker = common::scheduler().periodic(1ms, [&] {
            const qint64 now = clock.elapsed();
            stall = std::max(stall, now - lastTick);
            lastTick = now;
        });
        const auto list =
            await(controller.getProxiesGroups(QStringLiteral("https://t.test/"), {}, {}, ProxiesSortType::none));
        QElapsedTimer setting;
        setting.start();
        container.notifier(providers::groupsProvider)->setValue(list);
        setStateMs += static_cast<double>(setting.nsecsElapsed()) / 1e6;
        const std::int64_t inState = wallClockMicros();
        ticker->cancel();
        groups = list.size();

        standin::Json reply;
        std::string line;
        // The stand-in records a reply once it has written it, so on a busy
        // machine the record may come a moment after the reply itself.
        QElapsedTimer recordWait;
        recordWait.start();
        while (line.empty() && recordWait.elapsed() < 5000) {
            std::vector<standin::Json> records = link.harness.records();
            for (auto &record : records) {
                if (record.value("kind", std::string()) == "reply"
                    && record.value("method", std::string()) == "getProxies") {
                    reply = record;
                }
            }
            for (auto &record : records) {
                if (!reply.is_null() && record.value("kind", std::string()) == "replyLine"
                    && record["id"] == reply["id"]) {
                    line = record["raw"].get<std::string>();
                }
            }
            if (line.empty()) {
                QThread::msleep(10);
            }
        }
        if (line.empty()) {
            state.SkipWithError("the stand-in recorded no reply");
            break;
        }
        toStateMs += static_cast<double>(inState - reply["timeUs"].get<std::int64_t>()) / 1000.0;
        QElapsedTimer parse;
        parse.start();
        const core::UnorderedJson parsed = core::UnorderedJson::parse(line);
        floorMs += static_cast<double>(parse.nsecsElapsed()) / 1e6;
        // The part of the way that reads the groups, alone.
        QElapsedTimer reading;
        reading.start();
        benchmark::DoNotOptimize(core::readProxyGroups(parsed["data"]));
        readGroupsMs += static_cast<double>(reading.nsecsElapsed()) / 1e6;
        lineMegabytes = static_cast<double>(line.size()) / 1e6;
        slowestStallMs = std::max(slowestStallMs, static_cast<double>(stall));
        // Each reply is recorded; start the next run with an empty record.
        QFile::resize(link.harness.rootPath() + QStringLiteral("/requests.jsonl"), 0);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["arrival_to_state_ms"] = toStateMs / runs;
    state.counters["unordered_parse_floor_ms"] = floorMs / runs;
    state.counters["ratio_to_floor"] = toStateMs / floorMs;
    state.counters["longest_stall_ms"] = slowestStallMs;
    state.counters["read_groups_ms"] = readGroupsMs / runs;
    state.counters["set_state_ms"] = setStateMs / runs;
    state.counters["line_mb"] = lineMegabytes;
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["heard"] = static_cast<double>(heard);
    core::GlobalState::setInstance(nullptr);
}

} // namespace

BENCHMARK(getTrafficRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(3))->UseRealTime();
BENCHMARK(pushedLogEvents)->Unit(benchmark::kMillisecond)->Iterations(bench_support::iterations(3))->UseRealTime();
BENCHMARK(largeProxyMapToGroups)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::iterations(5))
    ->UseRealTime();
