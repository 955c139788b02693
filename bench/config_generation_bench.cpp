// Generating config.yaml from the core's answer for large profiles: parsing
// the core's JSON, the merge and the YAML text, beside the floor measured in
// the same run (parsing the same JSON and dumping the same tree as JSON).
//
// Time: generationPass and generationFloor, each on its own, and
// besideFloor, the two alternately from the same allocator state; coldPass
// runs each once in a fresh process. The first benchmark of a run otherwise
// pays alone for the allocator raising its thresholds. Peak memory: peakMemory runs one pass
// in a fresh child process (this program started again with --peak-child)
// and reports the child's peak resident set above what it held before the
// pass (the JSON text of the answer). Its generation pass is the one
// setupConfig runs on its worker: parse, merge, config.yaml written. scriptRoundTrip: a user script that
// changes nothing, for the watchdog's limit.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_smoke.h"
#include "common/yaml.h"
#include "core/config_generation.h"
#include "core/config_merge.h"
#include "core/script_evaluator.h"
#include "large_profile.h"
#include "qt_benchmark_main.h"

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

struct Size
{
    int proxies;
    int groups;
    int rules;
};

constexpr Size sizes[] = {{3000, 200, 20000}, {30000, 300, 100000}};

// A subscription of the shape large real-world ones have, as the core
// returns it: the rule lines under "rule".
std::string coreAnswer(const Size &size)
{
    auto parts = bench_support::makeLargeProfileParts(size.proxies, size.groups, size.rules, "Group 0");
    const Json answer = {
        {"mixed-port", 7890},
        {"allow-lan", false},
        {"mode", "rule"},
        {"log-level", "info"},
        {"external-controller", "0.0.0.0:9090"},
        {"secret", "provider"},
        {"hosts", {{"*.example.com", "127.0.0.1"}, {"router.lan", "192.168.1.1"}}},
        {"sniffer",
         {{"enable", true}, {"sniff", {{"HTTP", {{"ports", {80, "8080-8880"}}}}, {"TLS", {{"ports", {443}}}}}}}},
        {"dns",
         {{"enable", true},
          {"enhanced-mode", "fake-ip"},
          {"nameserver", {"https://doh.pub/dns-query", "223.5.5.5"}},
          {"nameserver-policy", {{"geosite:cn", "223.5.5.5"}, {"+.lan", "system"}}}}},
        {"proxies", std::move(parts.proxies)},
        {"proxy-groups", std::move(parts.groups)},
        {"proxy-providers",
         {{"remote", {{"type", "http"}, {"url", "https://sub.example.com/nodes"}, {"path", "./remote.yaml"}}}}},
        {"rule-providers",
         {{"ads", {{"type", "http"}, {"behavior", "domain"}, {"url", "https://rules.example.com/ads.yaml"}}}}},
        {"rule", std::move(parts.rules)}};
    return answer.dump();
}

const std::string &answerText(int index)
{
    static std::string texts[std::size(sizes)];
    if (texts[index].empty()) {
        texts[index] = coreAnswer(sizes[index]);
    }
    return texts[index];
}

core::MergeInputs mergeInputs()
{
    const models::ClashConfig patch(
        {.tun = models::Tun({.enable = true}),
         .rule = {u"DOMAIN,panel.example.com,DIRECT"_s, u"DOMAIN,download.example.com,DIRECT"_s},
         .hosts = {{u"api.example.com"_s, u"1.1.1.1, 8.8.8.8"_s}}});
    return core::MergeInputs{
        .patch = patch,
        .realTun = patch.tun().getRealTun(RouteMode::config),
        .userAgent = u"Qel/1.0.0"_s,
        .appendSystemDns = true,
        .overrideDns = false,
        .profilesDir = u"/home/user/.local/share/Qel/profiles"_s,
        .profileId = u"1700000000000"_s,
        .addedRules = {models::Rule(u"a1"_s, u"DOMAIN,a.example.com,MATCH"_s),
                       models::Rule(u"a2"_s, u"DOMAIN,b.example.com,DIRECT"_s)},
    };
}

// The core's answer parsed and merged, as setupConfig has it.
Json merged(const std::string &answer, const core::MergeInputs &inputs)
{
    Json config = Json::parse(answer);
    core::moveRuleToRules(config);
    return core::mergeConfig(std::move(config), inputs);
}

// One generation: the core's answer parsed, the merge, the YAML text.
std::string generate(const std::string &answer, const core::MergeInputs &inputs)
{
    return common::Yaml::encode(merged(answer, inputs));
}

// The floor: the same answer parsed and the same tree written bare.
std::string floorPass(const std::string &answer)
{
    const Json config = Json::parse(answer);
    return config.dump();
}

long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) {
            return std::stol(line.substr(length + 1));
        }
    }
    return -1;
}

// The child: prepares the answer, forgets the peak so far, runs one pass and
// prints the peak above the resident set it started from, in kB. In the
// modes "coldGeneration" and "coldFloor" it prints the microseconds one
// pass took in this fresh process instead.
int peakChild(int sizeIndex, const std::string &mode)
{
    std::string answer = coreAnswer(sizes[sizeIndex]);
    const core::MergeInputs inputs = mergeInputs();
    if (mode == "coldGeneration" || mode == "coldFloor") {
        QElapsedTimer clock;
        clock.start();
        const std::size_t length = mode == "coldFloor" ? floorPass(answer).size() : generate(answer, inputs).size();
        std::printf("%lld %zu\n", static_cast<long long>(clock.nsecsElapsed() / 1000), length);
        return 0;
    }
    malloc_trim(0);
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const QTemporaryDir dir;
    const QString path = dir.path() + u"/config.yaml"_s;
    const long before = statusKb("VmRSS:");
    std::size_t written = 0;
    if (mode == "generation") {
        if (core::writeConfigFile(path, merged(answer, inputs))) {
            return 1;
        }
        written = static_cast<std::size_t>(QFileInfo(path).size());
    } else {
        written = floorPass(answer).size();
    }
    const long peak = statusKb("VmHWM:");
    std::printf("%ld %ld %zu\n", peak - before, before, written);
    return 0;
}

// Starts this program again as a peak child; gives its figures.
bool runPeakChild(int sizeIndex, const char *mode, long &peakKb, long &baseKb)
{
    const std::string sizeArg = std::to_string(sizeIndex);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char self[] = "/proc/self/exe";
    char flag[] = "--peak-child";
    std::string sizeCopy = sizeArg;
    std::string modeCopy = mode;
    char *argv[] = {self, flag, sizeCopy.data(), modeCopy.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return false;
    }
    std::string output;
    char buffer[256];
    ssize_t count = 0;
    while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return std::sscanf(output.c_str(), "%ld %ld", &peakKb, &baseKb) == 2;
}

void generationPass(benchmark::State &state)
{
    const std::string &answer = answerText(static_cast<int>(state.range(0)));
    const core::MergeInputs inputs = mergeInputs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(generate(answer, inputs));
    }
    state.counters["answer_MB"] = static_cast<double>(answer.size()) / 1e6;
}

void generationFloor(benchmark::State &state)
{
    const std::string &answer = answerText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(floorPass(answer));
    }
}

// The generation and its floor alternately, each timed alone, after one
// untimed pass of each: both run from the allocator state the other left,
// so neither pays alone for the allocator raising its thresholds.
void besideFloor(benchmark::State &state)
{
    const std::string &answer = answerText(static_cast<int>(state.range(0)));
    const core::MergeInputs inputs = mergeInputs();
    benchmark::DoNotOptimize(generate(answer, inputs));
    benchmark::DoNotOptimize(floorPass(answer));
    double generationMs = 0;
    double floorMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(generate(answer, inputs));
        generationMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        benchmark::DoNotOptimize(floorPass(answer));
        floorMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["generation_ms"] = generationMs / runs;
    state.counters["floor_ms"] = floorMs / runs;
    state.counters["ratio"] = generationMs / floorMs;
}

// One generation and one floor pass, each in a fresh process: the figures of
// a first pass, with the allocator as a new program has it.
void coldPass(benchmark::State &state)
{
    const int sizeIndex = static_cast<int>(state.range(0));
    double generationMs = 0;
    double floorMs = 0;
    for (auto _ : state) {
        long generationUs = 0;
        long floorUs = 0;
        long length = 0;
        if (!runPeakChild(sizeIndex, "coldGeneration", generationUs, length)
            || !runPeakChild(sizeIndex, "coldFloor", floorUs, length)) {
            state.SkipWithError("timing child failed");
            return;
        }
        generationMs += static_cast<double>(generationUs) / 1e3;
        floorMs += static_cast<double>(floorUs) / 1e3;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["generation_ms"] = generationMs / runs;
    state.counters["floor_ms"] = floorMs / runs;
    state.counters["ratio"] = generationMs / floorMs;
}

// The whole generation as setupConfig runs it on its worker, with the file
// written through a temporary file and renamed.
void generationToFile(benchmark::State &state)
{
    const std::string &answer = answerText(static_cast<int>(state.range(0)));
    const core::MergeInputs inputs = mergeInputs();
    QTemporaryDir dir;
    const QString path = dir.path() + u"/config.yaml"_s;
    for (auto _ : state) {
        if (core::writeConfigFile(path, merged(answer, inputs))) {
            state.SkipWithError("cannot write config.yaml");
        }
    }
}

// A user script that returns the configuration unchanged: the cost of the
// round trip through the JavaScript engine, which the watchdog's limit must
// leave room for.
void scriptRoundTrip(benchmark::State &state)
{
    Json config = Json::parse(answerText(static_cast<int>(state.range(0))));
    core::moveRuleToRules(config);
    const QString script = u"function main(config) { return config; }"_s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::ScriptEvaluator::evaluate(script, config, std::chrono::minutes(10)));
    }
}

void peakMemory(benchmark::State &state)
{
    const int sizeIndex = static_cast<int>(state.range(0));
    long generationKb = 0;
    long floorKb = 0;
    long baseKb = 0;
    for (auto _ : state) {
        if (!runPeakChild(sizeIndex, "generation", generationKb, baseKb)
            || !runPeakChild(sizeIndex, "floor", floorKb, baseKb)) {
            state.SkipWithError("peak child failed");
            return;
        }
    }
    state.counters["generation_peak_MB"] = static_cast<double>(generationKb) / 1024.0;
    state.counters["floor_peak_MB"] = static_cast<double>(floorKb) / 1024.0;
    state.counters["ratio"] = floorKb > 0 ? static_cast<double>(generationKb) / static_cast<double>(floorKb) : 0.0;
    state.counters["answer_rss_MB"] = static_cast<double>(baseKb) / 1024.0;
}

// Argument: 0 is 3,000 proxies, 200 groups and 20,000 rules; 1 is 30,000
// proxies, 300 groups and 100,000 rules.
BENCHMARK(generationPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(besideFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(coldPass)->Arg(0)->Arg(1)->Iterations(bench_support::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(generationFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(generationToFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(scriptRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(peakMemory)->Arg(0)->Arg(1)->Iterations(bench_support::iterations(1))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--peak-child") == 0) {
        return peakChild(std::atoi(argv[2]), argv[3]);
    }
    // The JavaScript engine and the timers need an application object.
    return bench_support::runBenchmarksWithApplication(argc, argv);
}
