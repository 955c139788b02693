#include "common/yaml.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QStringDecoder>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

using Json = nlohmann::ordered_json;
using common::Yaml;

namespace {

// ---------------------------------------------------------------------------
// The oracle: read the text back with yaml-cpp into a JSON tree. Quoted and
// block scalars are texts; plain scalars resolve by the YAML 1.2 core rules.
// A plain key must read as a text under both the 1.1 and the 1.2 rules.

// JSON text for messages; bytes that are not UTF-8 shown as U+FFFD.
std::string show(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool matches(const std::string &text, const std::regex &pattern)
{
    return std::regex_match(text, pattern);
}

bool isCoreNull(const std::string &s)
{
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

bool isCoreBool(const std::string &s)
{
    static const std::regex pattern("true|True|TRUE|false|False|FALSE");
    return matches(s, pattern);
}

bool isCoreDecimal(const std::string &s)
{
    static const std::regex pattern("[-+]?[0-9]+");
    return matches(s, pattern);
}

bool isCoreFloat(const std::string &s)
{
    static const std::regex number("[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?");
    static const std::regex special("[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)");
    return matches(s, number) || matches(s, special);
}

// What a YAML 1.1 reader (or a 1.1-minded one) would take for something else.
bool isYaml11NonText(const std::string &s)
{
    static const std::regex patterns[] = {
        std::regex("y|Y|yes|Yes|YES|n|N|no|No|NO|on|On|ON|off|Off|OFF"),
        std::regex("[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+"),
        std::regex("[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+(\\.[0-9_]*)?"),
        std::regex("[-+]?([0-9][0-9_]*)?\\.[0-9.]*([eE][-+][0-9]+)?"),
        std::regex("[0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?.*"),
        std::regex("<<|="),
    };
    return std::any_of(std::begin(patterns), std::end(patterns), [&](const std::regex &p) { return matches(s, p); });
}

Json resolvePlain(const std::string &s)
{
    if (isCoreNull(s)) {
        return nullptr;
    }
    if (isCoreBool(s)) {
        return s[0] == 't' || s[0] == 'T';
    }
    if (isCoreDecimal(s)) {
        if (s[0] == '-') {
            return std::stoll(s);
        }
        const unsigned long long value = std::stoull(s);
        if (value <= static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(value);
        }
        return value;
    }
    if (isCoreFloat(s)) {
        if (s.find("nan") != std::string::npos || s.find("NaN") != std::string::npos
            || s.find("NAN") != std::string::npos) {
            return std::nan("");
        }
        if (s.find("inf") != std::string::npos || s.find("Inf") != std::string::npos
            || s.find("INF") != std::string::npos) {
            return s[0] == '-' ? -INFINITY : INFINITY;
        }
        return std::strtod(s.c_str(), nullptr);
    }
    return s;
}

Json readNode(const YAML::Node &node, std::vector<std::string> &problems, const std::string &path)
{
    switch (node.Type()) {
    case YAML::NodeType::Null:
        return nullptr;
    case YAML::NodeType::Scalar:
        return node.Tag() == "!" ? Json(node.Scalar()) : resolvePlain(node.Scalar());
    case YAML::NodeType::Sequence: {
        Json list = Json::array();
        std::size_t index = 0;
        for (const auto &item : node) {
            list.push_back(readNode(item, problems, path + "/" + std::to_string(index++)));
        }
        return list;
    }
    case YAML::NodeType::Map: {
        Json map = Json::object();
        for (const auto &entry : node) {
            if (!entry.first.IsScalar()) {
                problems.push_back(path + ": a key that is not a scalar");
                continue;
            }
            const std::string key = entry.first.Scalar();
            if (entry.first.Tag() != "!") {
                const Json resolved = resolvePlain(key);
                if (!resolved.is_string() || isYaml11NonText(key)) {
                    problems.push_back(path + ": plain key would be misread: " + key);
                }
            }
            if (map.contains(key)) {
                problems.push_back(path + ": duplicate key " + key);
            }
            map[key] = readNode(entry.second, problems, path + "/" + key);
        }
        return map;
    }
    case YAML::NodeType::Undefined:
        break;
    }
    problems.push_back(path + ": undefined node");
    return nullptr;
}

// Strict comparison: integers against integers, reals against reals (bit
// for bit, NaN equal to NaN), key order included.
void compareTrees(const Json &expected, const Json &actual, const std::string &path, std::vector<std::string> &problems)
{
    const auto mismatch = [&] { problems.push_back(path + ": expected " + show(expected) + " got " + show(actual)); };
    if (expected.is_number_integer() || actual.is_number_integer()) {
        if (!expected.is_number_integer() || !actual.is_number_integer() || show(expected) != show(actual)) {
            mismatch();
        }
        return;
    }
    if (expected.type() != actual.type()) {
        mismatch();
        return;
    }
    if (expected.is_number_float()) {
        const double a = expected.get<double>();
        const double b = actual.get<double>();
        if (!((std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b)))) {
            mismatch();
        }
    } else if (expected.is_object()) {
        if (expected.size() != actual.size()) {
            mismatch();
            return;
        }
        auto a = expected.begin();
        auto b = actual.begin();
        for (; a != expected.end(); ++a, ++b) {
            if (a.key() != b.key()) {
                problems.push_back(path + ": key " + show(a.key()) + " read back as " + show(b.key()));
                return;
            }
            compareTrees(a.value(), b.value(), path + "/" + a.key(), problems);
        }
    } else if (expected.is_array()) {
        if (expected.size() != actual.size()) {
            mismatch();
            return;
        }
        for (std::size_t i = 0; i < expected.size(); ++i) {
            compareTrees(expected[i], actual[i], path + "/" + std::to_string(i), problems);
        }
    } else if (expected != actual) {
        mismatch();
    }
}

// The first character of the text that YAML does not allow raw, or that YAML
// 1.1 readers take for a line break or a byte-order mark; empty when none.
std::string firstUnsafeCharacter(const std::string &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (decoder.hasError()) {
        return "bytes that are not UTF-8";
    }
    for (const char32_t c : decoded.toUcs4()) {
        const bool printable = c == 0x09 || c == 0x0A || (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xD7FF)
                               || (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!printable || c == 0x2028 || c == 0x2029) {
            return "U+" + QString::number(static_cast<uint>(c), 16).toStdString();
        }
    }
    return {};
}

// Encodes the tree, reads it back and lists every difference.
::testing::AssertionResult roundTrips(const Json &tree)
{
    const std::string text = Yaml::encode(tree);
    if (text.empty() || text.back() != '\n') {
        return ::testing::AssertionFailure() << "no final line feed:\n" << text;
    }
    if (const std::string unsafe = firstUnsafeCharacter(text); !unsafe.empty()) {
        return ::testing::AssertionFailure() << "raw " << unsafe << " in the text:\n" << text;
    }
    std::vector<std::string> problems;
    Json back;
    try {
        back = readNode(YAML::Load(text), problems, "");
    } catch (const YAML::Exception &error) {
        return ::testing::AssertionFailure() << "yaml-cpp refused the text: " << error.what() << "\n" << text;
    }
    compareTrees(tree, back, "", problems);
    if (!problems.empty()) {
        auto failure = ::testing::AssertionFailure();
        for (const auto &problem : problems) {
            failure << problem << "\n";
        }
        return failure << "--- text ---\n" << text;
    }
    return ::testing::AssertionSuccess();
}

// Texts that a careless writer gets wrong, used as values and as keys.
const std::vector<std::string> &awkwardTexts()
{
    static const std::vector<std::string> texts = {
        "",
        " ",
        "  leading",
        "trailing  ",
        "a: b",
        "a:b",
        "a #b",
        "a#b",
        "#comment",
        "- dash",
        "-",
        "--",
        "? question",
        "?",
        ": colon",
        ":",
        "ends with colon:",
        "*.example.com",
        "+.example.com",
        "&anchor",
        "!tag",
        "!!str",
        "%directive",
        "@at",
        "`tick",
        "|pipe",
        ">fold",
        "'single'",
        "\"double\"",
        "it's",
        "say \"hi\"",
        "{brace}",
        "[bracket]",
        "a,b",
        ", comma",
        "back\\slash",
        "\\",
        "tab\there",
        "\ttab first",
        "tab last\t",
        std::string("nul\0here", 8),
        "ctrl\x01\x02\x1f",
        "bell\a esc\x1b",
        "del\x7f",
        "null",
        "Null",
        "~",
        "true",
        "False",
        "yes",
        "No",
        "on",
        "OFF",
        "y",
        "n",
        "123",
        "-1",
        "+1",
        "007",
        "0x1F",
        "0o17",
        "0b101",
        "1e3",
        "1.5",
        ".5",
        "1.",
        ".inf",
        "-.Inf",
        ".nan",
        "1_000",
        "1:20",
        "2001-12-14",
        "2001-12-14t21:59:43.10-05:00",
        "<<",
        "=",
        "---",
        "...",
        "--- x",
        "... x",
        "\xF0\x9F\x98\x80 emoji",
        "\xF0\x9F\x87\xAD\xF0\x9F\x87\xB0 \xE9\xA6\x99\xE6\xB8\xAF 01",
        "\xC3\xA9t\xC3\xA9",
        "\xC2\xA0nbsp\xC2\xA0",
        "nel\xC2\x85x",
        "line sep\xE2\x80\xA8x",
        "para sep\xE2\x80\xA9x",
        "\xEF\xBB\xBF"
        "bom",
        "c1\xC2\x9B",
        "nonchar\xEF\xBF\xBE",
        "cr\rhere",
        "crlf\r\nline",
        "line1\nline2",
        "trailing newline\n",
        "two newlines\n\n",
        "three\n\n\n",
        "\nleading newline",
        "\n\nleading two",
        "  indented first\nsecond",
        "first\n  indented second\n",
        "trailing spaces  \nline  ",
        "a\n  \nb",
        "a\n\t\nb",
        "\tfirst tab\nsecond",
        "only\n ",
        " \n",
        "\n",
        "\n\n",
        "\t\nx",
        "# not a comment\n- not a list\n? nor a key\n",
        "key: value\nother: 1",
        "--- \n...\n",
        "emoji \xF0\x9F\x98\x80\nsecond \xE2\x9C\x93",
        "mixed\nnel\xC2\x85 line",
        "mixed\ncr\r line",
        "DOMAIN-SUFFIX,google.com,PROXY",
        "http://a.b/c?d=e#f",
        "geosite:cn",
        "rule-set:private",
        "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8 US | 01",
        "\"\\\"'",
        "  ",
        "x ",
        " x",
    };
    return texts;
}

} // namespace

TEST(Yaml, writesTheExpectedLayout)
{
    const Json tree = Json::parse(R"({
        "mixed-port": 7890, "allow-lan": false, "mode": "rule", "ratio": 0.5, "whole-real": 2.0,
        "hosts": {"*.example.com": "127.0.0.1", "router.lan": "192.168.1.1"},
        "empty-map": {}, "empty-list": [],
        "proxies": [{"name": "a", "type": "ss", "port": 443, "plugin-opts": {"mode": "websocket"}}],
        "rules": ["MATCH,DIRECT"],
        "nested": [[1, 2], [], {}],
        "script": "line1\n  line2\n",
        "none": null
    })");
    const std::string expected = R"(mixed-port: 7890
allow-lan: false
mode: "rule"
ratio: 0.5
whole-real: 2.0
hosts:
  "*.example.com": "127.0.0.1"
  router.lan: "192.168.1.1"
empty-map: {}
empty-list: []
proxies:
  - name: "a"
    type: "ss"
    port: 443
    plugin-opts:
      mode: "websocket"
rules:
  - "MATCH,DIRECT"
nested:
  - - 1
    - 2
  - []
  - {}
script: |
  line1
    line2
none: null
)";
    EXPECT_EQ(Yaml::encode(tree), expected);
    EXPECT_TRUE(roundTrips(tree));
}

TEST(Yaml, textsOfSeveralLinesBecomeBlockScalarsWithTheRightChomping)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"a\nb", "k: |-\n  a\n  b\n"},
        {"a\nb\n", "k: |\n  a\n  b\n"},
        {"a\nb\n\n", "k: |+\n  a\n  b\n\n"},
        {"a\n\nb", "k: |-\n  a\n\n  b\n"},
        {"  a\nb", "k: |2-\n    a\n  b\n"},
        {"\n  a", "k: |2-\n\n    a\n"},
        {"single line", "k: \"single line\"\n"},
        {"cr\r\nlf", "k: \"cr\\r\\nlf\"\n"}, // a carriage return stays escaped
        {"\n\n", "k: \"\\n\\n\"\n"}, // no content line: quoted
    };
    for (const Case &c : cases) {
        const Json tree = {{"k", c.text}};
        EXPECT_EQ(Yaml::encode(tree), c.expected) << show(c.text);
        EXPECT_TRUE(roundTrips(tree));
    }
    const Json inList = {{"list", Json::array({"x\ny", {{"inner", " lead\ntail\n"}}})}};
    EXPECT_EQ(Yaml::encode(inList), "list:\n  - |-\n    x\n    y\n  - inner: |2\n       lead\n      tail\n");
    EXPECT_TRUE(roundTrips(inList));
}

TEST(Yaml, awkwardTextsRoundTripAsValuesAndKeys)
{
    for (const std::string &text : awkwardTexts()) {
        const Json asValues = {{"value", text},
                               {"list", {text, {{"nested", text}}, Json::array({text})}},
                               {"deep", {{"a", {{"b", {text}}}}}}};
        EXPECT_TRUE(roundTrips(asValues)) << show(text);
        const Json asKeys = {{text, "v"}, {"hosts", {{text, text}}}, {"list", {{{text, 1}, {"after", 2}}}}};
        EXPECT_TRUE(roundTrips(asKeys)) << show(text);
    }
    // Some plain keys stay plain: the writer does not quote what reads fine.
    const std::string text = Yaml::encode(Json{{"mixed-port", 1}, {"geosite:cn", 2}, {"\xE9\xA6\x99\xE6\xB8\xAF", 3}});
    EXPECT_EQ(text, "mixed-port: 1\ngeosite:cn: 2\n\xE9\xA6\x99\xE6\xB8\xAF: 3\n");
}

TEST(Yaml, longKeysUseTheExplicitForm)
{
    const std::string key(2000, 'k');
    const Json tree = {{key, {{"x", 1}}}, {"short", Json::array({key, key + "\n" + key})}, {"z", {{key, "\n  a\n"}}}};
    EXPECT_TRUE(roundTrips(tree));
    EXPECT_EQ(Yaml::encode(tree).rfind("? \"", 0), 0u);
}

TEST(Yaml, numbersKeepIntegerAndReal)
{
    const Json tree = {
        {"port", 7890},
        {"negative", -42},
        {"zero", 0},
        {"int64Min", std::numeric_limits<std::int64_t>::min()},
        {"uint64Max", std::numeric_limits<std::uint64_t>::max()},
        {"wholeReal", 7890.0},
        {"half", 0.5},
        {"tenth", 0.1},
        {"big", 1e20},
        {"tiny", 1e-7},
        {"negativeZero", -0.0},
        {"precise", 0.1 + 0.2},
        {"largestDouble", std::numeric_limits<double>::max()},
        {"smallestDouble", std::numeric_limits<double>::denorm_min()},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"negativeInfinity", -std::numeric_limits<double>::infinity()},
        {"notANumber", std::nan("")},
        {"flags", {true, false, nullptr}},
    };
    EXPECT_TRUE(roundTrips(tree));
    const std::string text = Yaml::encode(tree);
    EXPECT_NE(text.find("port: 7890\n"), std::string::npos);
    EXPECT_NE(text.find("wholeReal: 7890.0\n"), std::string::npos);
    EXPECT_NE(text.find("big: 1.0e+20\n"), std::string::npos);
    EXPECT_NE(text.find("tiny: 1.0e-07\n"), std::string::npos);
    EXPECT_NE(text.find("notANumber: .nan\n"), std::string::npos);
}

TEST(Yaml, rootsAndEmptyContainers)
{
    EXPECT_EQ(Yaml::encode(Json::object()), "{}\n");
    EXPECT_EQ(Yaml::encode(Json::array()), "[]\n");
    EXPECT_EQ(Yaml::encode(Json("a\nb")), "\"a\\nb\"\n");
    EXPECT_EQ(Yaml::encode(Json::array({1, "x"})), "- 1\n- \"x\"\n");
    const Json nested = {
        {"a", {{"b", Json::object()}, {"c", Json::array({Json::array(), Json::object(), {{"d", Json::array()}}})}}},
        {"e", Json::array({Json::array({Json::array({1})})})}};
    EXPECT_TRUE(roundTrips(nested));
    EXPECT_TRUE(roundTrips(Json::array({{{"x", 1}}, Json::array({"a", "b\nc"})})));

    // The unordered tree type writes in its own (sorted) order.
    const nlohmann::json unordered = {{"b", 1}, {"a", {{"z", "t"}, {"x", nullptr}}}};
    EXPECT_EQ(Yaml::encode(unordered), "a:\n  x: null\n  z: \"t\"\nb: 1\n");
}

TEST(Yaml, bytesThatAreNotUtf8BecomeReplacementCharacters)
{
    const Json tree = {{"bad", std::string("a\xFF"
                                           "b\xC3")},
                       {std::string("k\xE2\x82"), 1}};
    std::string text;
    Yaml::encodeTo(tree, text);
    const YAML::Node back = YAML::Load(text);
    EXPECT_EQ(back["bad"].as<std::string>(), "a\xEF\xBF\xBD"
                                             "b\xEF\xBF\xBD");
    EXPECT_EQ(back["k\xEF\xBF\xBD"].as<int>(), 1); // one replacement for the cut-off sequence
}

TEST(Yaml, randomTreesOfAwkwardPiecesRoundTrip)
{
    std::mt19937 random(20240611);
    const auto &pieces = awkwardTexts();
    const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    const auto randomText = [&] {
        std::string text;
        const std::size_t parts = pick(4);
        for (std::size_t i = 0; i < parts; ++i) {
            text += pieces[pick(pieces.size())];
        }
        return text;
    };
    std::function<Json(int)> randomNode = [&](int depth) -> Json {
        const std::size_t kind = pick(depth > 3 ? 6 : 9);
        switch (kind) {
        case 0:
            return nullptr;
        case 1:
            return pick(2) == 0;
        case 2:
            return static_cast<std::int64_t>(random()) - (1ll << 31);
        case 3:
            return std::ldexp(static_cast<double>(random()), static_cast<int>(pick(80)) - 40);
        case 4:
        case 5:
            return randomText();
        case 6:
        case 7: {
            Json map = Json::object();
            const std::size_t size = pick(5);
            for (std::size_t i = 0; i < size; ++i) {
                map[randomText()] = randomNode(depth + 1);
            }
            return map;
        }
        default: {
            Json list = Json::array();
            const std::size_t size = pick(5);
            for (std::size_t i = 0; i < size; ++i) {
                list.push_back(randomNode(depth + 1));
            }
            return list;
        }
        }
    };
    for (int round = 0; round < 400; ++round) {
        Json tree = Json::object();
        for (int i = 0; i < 4; ++i) {
            tree[randomText()] = randomNode(0);
        }
        ASSERT_TRUE(roundTrips(tree)) << "round " << round;
    }
}

// The pieces put together are the whole text, whatever the piece size; a
// sink that refuses a piece stops the writing there.
TEST(Yaml, piecesMakeTheWholeText)
{
    Json tree = Json::parse(R"({"mode": "rule", "hosts": {"a.example": "1.1.1.1"}, "script": "x\n y\n"})");
    for (int i = 0; i < 300; ++i) {
        tree["proxies"].push_back({{"name", "node " + std::to_string(i)}, {"port", i}, {"opts", {{"tls", true}}}});
        tree["rules"].push_back("DOMAIN,host" + std::to_string(i) + ".example,Proxy");
    }
    const std::string whole = Yaml::encode(tree);
    for (const std::size_t chunk : {std::size_t(1), std::size_t(100), std::size_t(4096), Yaml::defaultChunkBytes}) {
        std::string joined;
        std::size_t pieces = 0;
        EXPECT_TRUE(Yaml::encodeInChunks(
            tree,
            [&](std::string_view piece) {
            joined.append(piece);
            ++pieces;
            return true;
            },
            chunk));
        EXPECT_EQ(joined, whole) << chunk;
        EXPECT_EQ(pieces > 1, chunk < whole.size()) << chunk;
    }

    std::size_t offered = 0;
    EXPECT_FALSE(Yaml::encodeInChunks(
        tree,
        [&](std::string_view) {
        ++offered;
        return false;
        },
        100));
    EXPECT_EQ(offered, 1U);
}
