// Writing a large engine configuration: our streaming writer beside the
// floor (a JSON dump of the same tree) and yaml-cpp's emitter.
#include <string>

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include "common/yaml.h"
#include "large_profile.h"

using Json = nlohmann::ordered_json;

namespace {

// A profile of the size of large real-world subscriptions.
Json makeProfile(int proxyCount, int groupCount, int ruleCount)
{
    auto parts = bench_support::makeLargeProfileParts(proxyCount, groupCount, ruleCount, "DIRECT");
    // In these initializer lists nlohmann::json makes an object when each element is a two-item
    // list starting with a string, else an array. So `hosts` becomes an object, while the value of
    // `nameserver`, two plain strings, becomes an array.
    return {{"mixed-port", 7890},
            {"allow-lan", false},
            {"mode", "rule"},
            {"log-level", "info"},
            {"external-controller", ""},
            {"hosts", {{"*.example.com", "127.0.0.1"}, {"router.lan", "192.168.1.1"}}},
            {"dns",
             {{"enable", true},
              {"enhanced-mode", "fake-ip"},
              {"nameserver", {"https://doh.pub/dns-query", "223.5.5.5"}},
              {"nameserver-policy", {{"geosite:cn", "223.5.5.5"}, {"+.lan", "system"}}}}},
            {"proxies", std::move(parts.proxies)},
            {"proxy-groups", std::move(parts.groups)},
            {"rules", std::move(parts.rules)}};
}

const Json &profile()
{
    // Built once, on the first call, and then shared. Each benchmark calls `profile()` ahead of
    // its timed loop, so building the tree is not measured.
    static const Json tree = makeProfile(3000, 200, 20000);
    return tree;
}

// Walks the tree depth first and emits each value by its JSON type. A container must be closed
// after its children, and each map entry needs `Key` before the key and `Value` before the
// recursive call, or the emitter goes into an error state.
void emitWithYamlCpp(YAML::Emitter &out, const Json &node)
{
    switch (node.type()) {
    case Json::value_t::object:
        out << YAML::BeginMap;
        for (auto it = node.begin(); it != node.end(); ++it) {
            out << YAML::Key << it.key() << YAML::Value;
            emitWithYamlCpp(out, it.value());
        }
        out << YAML::EndMap;
        break;
    case Json::value_t::array:
        out << YAML::BeginSeq;
        for (const auto &item : node) {
            emitWithYamlCpp(out, item);
        }
        out << YAML::EndSeq;
        break;
    case Json::value_t::string:
        // Quoting keeps text such as "true" or "7890" a string when the YAML is read back. The
        // reference avoids copying each string.
        out << YAML::DoubleQuoted << node.get_ref<const std::string &>();
        break;
    case Json::value_t::boolean:
        out << node.get<bool>();
        break;
    case Json::value_t::number_integer:
        // Signed and unsigned integers are separate JSON types: 7890 written as an `int` literal
        // in `makeProfile` lands here, while the same number parsed from text would be unsigned.
        out << node.get<std::int64_t>();
        break;
    case Json::value_t::number_unsigned:
        out << node.get<std::uint64_t>();
        break;
    case Json::value_t::number_float:
        out << node.get<double>();
        break;
    default:
        out << YAML::Null;
        break;
    }
}

void yamlEncode(benchmark::State &state)
{
    const Json &tree = profile();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = common::Yaml::encode(tree);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // The library expects the total over the whole run. The tree does not change, so the size of
    // the last text stands for each pass: 50 passes of 2,000,000 bytes report 100,000,000.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["outputKB"] = static_cast<double>(bytes) / 1024;
}

void jsonDumpFloor(benchmark::State &state)
{
    const Json &tree = profile();
    for (auto _ : state) {
        const std::string text = tree.dump();
        benchmark::DoNotOptimize(text.data());
    }
}

void jsonParse(benchmark::State &state)
{
    // The text is prepared outside the loop, so only parsing and freeing the parsed tree are
    // timed.
    const std::string text = profile().dump();
    for (auto _ : state) {
        Json parsed = Json::parse(text);
        benchmark::DoNotOptimize(parsed.size());
    }
}

void yamlCppEmitter(benchmark::State &state)
{
    const Json &tree = profile();
    for (auto _ : state) {
        // An emitter accumulates its output, so each pass needs a new one; otherwise later passes
        // would append to a growing document.
        YAML::Emitter out;
        out.SetIndent(2);
        emitWithYamlCpp(out, tree);
        benchmark::DoNotOptimize(out.c_str());
    }
}

} // namespace

BENCHMARK(yamlEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(jsonDumpFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(jsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(yamlCppEmitter)->Unit(benchmark::kMillisecond);
