// Configuration generation: the profile as the core returns it, the user's
// patch and overwrite, and the config.yaml that comes out, compared with
// golden files; the user script in the JavaScript engine with its watchdog;
// the setup inputs and the file writes.
#include "core/config_generation.h"

#include <chrono>
#include <optional>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include "common/app_path.h"
#include "common/credential_store.h"
#include "common/future_ext.h"
#include "common/private_file.h"
#include "common/yaml.h"
#include "core/config_merge.h"
#include "core/script_evaluator.h"
#include "l10n/l10n.h"
#include "l10n/localization_runtime.h"
#include "task_runner.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing_support::runTask;

namespace {

using Json = nlohmann::ordered_json;

const QString fixturesDir = QStringLiteral(QEL_CONFIG_GENERATION_FIXTURES);
const QString userAgent = u"Qel/1.0.0"_s;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

Json fixtureJson(const QString &name)
{
    return Json::parse(readFile(fixturesDir + u'/' + name).toStdString());
}

models::Config fixtureConfig(const QString &name)
{
    return models::Config::fromJson(fixtureJson(name));
}

QCoro::Task<Json> ready(Json value)
{
    co_return value;
}

QCoro::Task<Json> coreFailure(QString message)
{
    throw common::Error(message);
    co_return Json();
}

// The core's reply as the controller reads it.
QCoro::Task<core::ConfigAnswer> coreAnswer(std::optional<QString> reply)
{
    co_return core::ConfigAnswer::fromReply(reply);
}

// A generator wired to a scripted core and a temporary home directory.
struct Harness
{
    QTemporaryDir home;
    common::AppPath paths{common::AppPathOverrides{.homeDir = home.path()}};
    models::Config config = models::Config::firstStart();
    Json profile = Json::object();
    std::optional<QString> getConfigError;
    std::optional<QString> setupAnswer = QString();
    QStringList requestedProfiles;
    QStringList setupRequests;
    std::chrono::milliseconds scriptTimeLimit = 5s;

    core::ConfigGenerator generator()
    {
        return core::ConfigGenerator({
            .getConfig =
                [this](const QString &profileId) {
            requestedProfiles.append(profileId);
            return getConfigError ? coreFailure(*getConfigError) : ready(profile);
            },
            .settings = [this] { return core::generationSettingsOf(config, userAgent); },
            .setupParams = [this] { return core::getSetupParams(config); },
            .setupCore =
                [this](const QString &text) {
            setupRequests.append(text);
            return coreAnswer(setupAnswer);
            },
                                     .paths = &paths, .scriptTimeLimit = scriptTimeLimit,
            });
    }

    testing_support::TaskOutcome<core::ConfigAnswer> setup()
    {
        const models::SetupState state = core::getSetupState(config, config.currentProfileId());
        return runTask(generator().setupConfig(config.patchClashConfig(), state));
    }

    [[nodiscard]] QString configFile() const { return home.path() + u"/config.yaml"_s; }

    // config.yaml with the temporary home directory written as $HOME.
    [[nodiscard]] QString writtenConfig() const
    {
        return QString::fromUtf8(readFile(configFile())).replace(home.path(), u"$HOME"_s);
    }
};

void expectGolden(const QString &actual, const QString &goldenName)
{
    const QString path = fixturesDir + u'/' + goldenName;
    if (qEnvironmentVariableIsSet("QEL_UPDATE_GOLDEN")) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual.toUtf8());
        return;
    }
    EXPECT_EQ(actual.toStdString(), readFile(path).toStdString()) << "golden file " << path.toStdString();
}

} // namespace

// The golden files hold the whole config.yaml of each case; each case names
// what it is there to show.
TEST(ConfigGeneration, writesTheGoldenConfigurationOfEachCase)
{
    struct Case
    {
        const char *name;
        const char *configFile;
        const char *profileFile;
        const char *goldenFile;
    };
    const Case cases[] = {
        // Control keys of the profile overridden or removed; TUN keys set
        // from the real TUN with the profile's others kept; sniffer ports as
        // texts; downloaded providers pointed into the profile's provider
        // directory, file providers and http ones without an address left
        // alone; hosts split and merged; the profile's DNS kept with
        // "system://" appended; rules in the order patch lines, added lines
        // (MATCH retargeted to the profile's final policy, in any case),
        // enabled global rules, profile lines.
        {"full profile, standard overwrite", "full_standard.config.json", "profile_full.json", "full_standard.yaml"},
        // tun, profile, hosts and dns created; the patch's DNS with
        // "system://" appended once although appendSystemDns is on; the
        // resolver policy split; an added MATCH rule kept as it is without a
        // MATCH rule in the profile; the patch's values and enumerations.
        {"profile without DNS", "minimal_without_dns.config.json", "profile_minimal.json", "minimal_without_dns.yaml"},
        // The DNS override replaces the profile's enabled DNS with the patch's.
        {"DNS override", "dns_override.config.json", "profile_full.json", "dns_override.yaml"},
        // The script sees the profile before the patch; the patch is laid
        // over what it returns; added and global rules are ignored; numbers
        // come back as integers where integral.
        {"script overwrite", "script.config.json", "profile_full.json", "script.yaml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness harness;
        ASSERT_TRUE(harness.home.isValid());
        harness.config = fixtureConfig(QString::fromUtf8(c.configFile));
        harness.profile = fixtureJson(QString::fromUtf8(c.profileFile));

        const auto outcome = harness.setup();
        ASSERT_TRUE(outcome.done);
        ASSERT_FALSE(outcome.error) << outcome.errorText().toStdString();
        EXPECT_TRUE(outcome.value->isAccepted());
        EXPECT_EQ(harness.requestedProfiles, QStringList{*harness.config.currentProfileId()});

        const QString written = harness.writtenConfig();
        expectGolden(written, QString::fromUtf8(c.goldenFile));
        // The file is YAML that a YAML library reads as one mapping.
        const YAML::Node node = YAML::Load(written.toStdString());
        EXPECT_TRUE(node.IsMap());

        // The core is asked once, after the write, with the profile's
        // selections and the test address.
        ASSERT_EQ(harness.setupRequests.size(), 1);
        const Json params = Json::parse(harness.setupRequests.front().toStdString());
        EXPECT_EQ(params, core::getSetupParams(harness.config).toJson());
    }
}

TEST(ConfigGeneration, withoutAProfileTheCoreLoadsAnEmptyMapping)
{
    Harness harness;
    harness.profile = fixtureJson(u"profile_full.json"_s);
    const auto outcome = harness.setup();
    ASSERT_FALSE(outcome.error) << outcome.errorText().toStdString();
    EXPECT_TRUE(harness.requestedProfiles.isEmpty());
    EXPECT_EQ(harness.writtenConfig(), u"{}\n"_s);
    ASSERT_EQ(harness.setupRequests.size(), 1);
    EXPECT_EQ(Json::parse(harness.setupRequests.front().toStdString()),
              (Json{{"selected-map", Json::object()}, {"test-url", "http://www.gstatic.com/generate_204"}}));
}

// Failures before the write leave the old config.yaml in place and the core
// unasked; a core that rejects the file gives its text back; a core that
// does not answer is a failure, never a silent success.
TEST(ConfigGeneration, failuresAndTheCoresAnswer)
{
    struct Case
    {
        const char *name;
        std::function<void(Harness &)> arrange;
        bool fails;
        QString expected; // the failure's text, or the answer
        bool coreAsked;
    };
    const Case cases[] =
        {
            {"the core cannot parse the profile",
             [](Harness &h) { h.getConfigError = u"yaml: line 3: mapping values are not allowed"_s; }, true,
             u"yaml: line 3: mapping values are not allowed"_s, false},
            {"a malformed added rule",
             [](Harness &h) {
        h.config = h.config.copyWith({.profiles = {h.config.profiles().front().copyWithOverwrite(
                                          {.standardOverwrite = models::StandardOverwrite(
                                               {.addedRules = {models::Rule(u"x"_s, u"DOMAIN"_s)}})})}});
             },
             true, u"Invalid rule: DOMAIN"_s, false},
            {"a malformed profile rule met while looking for the final MATCH",
             [](Harness &h) {
        h.profile["rule"] = Json::array({"MATCH,Proxy", "no-resolve"});
        h.config = h.config.copyWith({.profiles = {h.config.profiles().front().copyWithOverwrite(
                                          {.standardOverwrite = models::StandardOverwrite(
                                               {.addedRules = {models::Rule(u"x"_s, u"DOMAIN,a.com,MATCH"_s)}})})}});
             },
             true, u"Invalid rule: no-resolve"_s, false},
               {"config.yaml cannot be written",
                [](Harness &h) { ASSERT_TRUE(QDir().mkpath(h.configFile() + u"/blocked"_s)); }, true,
                u"cannot move into place"_s, false},
               {"the core rejects the file",
                [](Harness &h) { h.setupAnswer = u"proxy group Proxy: missing proxies"_s; }, false,
                u"proxy group Proxy: missing proxies"_s, true},
               {"the core does not answer", [](Harness &h) { h.setupAnswer.reset(); }, true,
                u"The core did not answer when asked to load the configuration"_s, true},
               };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness harness;
        harness.config = fixtureConfig(u"dns_override.config.json"_s);
        harness.profile = fixtureJson(u"profile_minimal.json"_s);
        c.arrange(harness);
        const bool blockedFile = QFileInfo(harness.configFile()).isDir();
        if (!blockedFile) {
            QFile old(harness.configFile());
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old: true\n");
        }

        const auto outcome = harness.setup();
        ASSERT_TRUE(outcome.done);
        if (c.fails) {
            ASSERT_TRUE(outcome.error);
            EXPECT_TRUE(outcome.errorText().contains(c.expected)) << outcome.errorText().toStdString();
        } else {
            ASSERT_FALSE(outcome.error) << outcome.errorText().toStdString();
            EXPECT_EQ(outcome.value->kind(), core::ConfigAnswer::Kind::refused);
            EXPECT_EQ(outcome.value->refusal(), c.expected);
        }
        EXPECT_EQ(harness.setupRequests.size(), c.coreAsked ? 1 : 0);
        if (!c.coreAsked && !blockedFile) {
            EXPECT_EQ(readFile(harness.configFile()), QByteArray("old: true\n"));
        }
    }
}

// config.yaml is replaced whole through a temporary file: no partial file
// and no leftovers beside it; the directory is created when missing.
TEST(ConfigGeneration, configFileIsReplacedThroughATemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/missing/dir/config.yaml"_s;
    const Json tree = {{"mixed-port", 7890}, {"rules", {"MATCH,DIRECT"}}};
    EXPECT_EQ(core::writeConfigFile(path, tree), std::nullopt);
    EXPECT_EQ(core::writeConfigFile(path, tree), std::nullopt);
    EXPECT_EQ(readFile(path), QByteArray("mixed-port: 7890\nrules:\n  - \"MATCH,DIRECT\"\n"));
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"config.yaml"_s});
    // Proxy passwords live in this file: it is the user's alone.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // A large profile goes out in many pieces: the file is still the whole text.
    Json large = tree;
    for (int i = 0; i < 5000; ++i) {
        large["proxies"].push_back({{"name", "node " + std::to_string(i)}, {"type", "ss"}, {"port", i}});
    }
    EXPECT_EQ(core::writeConfigFile(path, large), std::nullopt);
    EXPECT_EQ(readFile(path).toStdString(), common::Yaml::encode(large));

    // Content that cannot be made, after some of it was written, leaves the
    // old file as it was and nothing beside it.
    const QByteArray before = readFile(path);
    const auto failing = common::writeFileAtomically(
        path, [](const common::PieceWriter &write) { return write("mixed-port: ") && false; });
    EXPECT_TRUE(failing.has_value());
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"config.yaml"_s});
}

TEST(ConfigGeneration, validationFileIsWrittenWholeOrFailsWithTheErrorText)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/temp/validate1.yaml"_s;
    auto outcome = runTask(core::genValidateFileFormBytes(path, QByteArray("proxies: []\n")));
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.error) << outcome.errorText().toStdString();
    EXPECT_EQ(readFile(path), QByteArray("proxies: []\n"));

    ASSERT_TRUE(QDir().mkpath(dir.path() + u"/taken/validate2.yaml"_s));
    outcome = runTask(core::genValidateFileFormBytes(dir.path() + u"/taken/validate2.yaml"_s, QByteArray("x")));
    ASSERT_TRUE(outcome.done);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.errorText().contains(u"validate2.yaml"_s)) << outcome.errorText().toStdString();
}

TEST(ConfigGeneration, theCoresRuleKeyBecomesRules)
{
    struct Case
    {
        const char *name;
        Json given;
        Json expected;
    };
    const Case cases[] = {
        {"rule moved",
         {{"a", 1}, {"rule", {"MATCH,DIRECT"}}, {"b", 2}},
         {{"a", 1}, {"b", 2}, {"rules", {"MATCH,DIRECT"}}}},
        {"rule null", {{"rule", nullptr}}, {{"rules", nullptr}}},
        {"no rule at all", {{"a", 1}}, {{"a", 1}, {"rules", nullptr}}},
        {"rules given by the core are kept", {{"rules", {"MATCH,DIRECT"}}}, {{"rules", {"MATCH,DIRECT"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json config = c.given;
        core::moveRuleToRules(config);
        EXPECT_EQ(config.dump(), c.expected.dump());
    }
}

TEST(ConfigMerge, hostAndResolverValuesSplitAtRunsOfSeparators)
{
    const std::pair<QString, Json> cases[] = {
        {u"1.1.1.1, 8.8.8.8"_s, Json::array({"1.1.1.1", "8.8.8.8"})},
        {u"a;b,,c \t d"_s, Json::array({"a", "b", "c", "d"})},
        {u"10.0.0.1"_s, "10.0.0.1"},
        // One piece: the value unchanged, separators included.
        {u" 10.0.0.1, "_s, " 10.0.0.1, "},
        {QString(), ""},
    };
    for (const auto &[value, expected] : cases) {
        EXPECT_EQ(core::splitAddressValue(value), expected) << value.toStdString();
    }
}

TEST(ConfigMerge, aScriptCannotBringBackAControlSurface)
{
    Json config = {{"external-controller", "0.0.0.0:9090"},
                   {"external-controller-tls", "0.0.0.0:9443"},
                   {"external-controller-unix", "/tmp/x.sock"},
                   {"external-controller-pipe", "\\\\.\\pipe\\x"},
                   {"secret", "s"},
                   {"external-ui", "ui"},
                   {"external-ui-name", "x"},
                   {"external-ui-url", "https://x"},
                   {"external-doh-server", "/dns-query"},
                   {"external-controller-cors", {{"allow-origins", {"*"}}}}};
    const Json merged = core::mergeConfig(config, core::MergeInputs{.profileId = u"p"_s});
    EXPECT_EQ(merged["external-controller"], "");
    EXPECT_EQ(merged["external-ui"], "");
    EXPECT_EQ(merged["external-ui-url"], "");
    for (const std::string_view key : core::removedControlKeys()) {
        EXPECT_FALSE(merged.contains(std::string(key))) << key;
    }
    // Cross-origin settings open nothing by themselves and stay.
    EXPECT_TRUE(merged.contains("external-controller-cors"));
}

TEST(ConfigMerge, theControllerAlwaysAsksForTheSecretKeptInTheStore)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QString secret;
    {
        common::FileCredentialStore store(home.path() + u"/credentials"_s);
        secret = core::controllerSecret(store);
        EXPECT_EQ(secret.size(), 64);
        EXPECT_EQ(core::controllerSecret(store), secret);
    }
    // A later run finds the same secret.
    common::FileCredentialStore again(home.path() + u"/credentials"_s);
    EXPECT_EQ(core::controllerSecret(again), secret);

    // The profile's own secret never survives; ours is written whether the
    // controller is open or closed, so opening it later needs no new setup.
    const Json profile = {{"secret", "from-profile"}};
    for (const ExternalControllerStatus status : {ExternalControllerStatus::open, ExternalControllerStatus::close}) {
        const Json merged = core::mergeConfig(
            profile, core::MergeInputs{.patch = models::ClashConfig().copyWith({.externalController = status}),
                                       .profileId = u"p"_s,
                                       .controllerSecret = secret});
        EXPECT_EQ(merged["secret"], secret.toStdString());
    }
}

TEST(ScriptEvaluator, programTextIsBuiltExactly)
{
    EXPECT_EQ(core::ScriptEvaluator::programText(u"function main(c) { return c; }"_s, Json{{"a", 1}}),
              u"      function main(c) { return c; }\n      main({\"a\":1})\n    "_s);
    // The two separators that end a line in older engines go in escaped.
    EXPECT_EQ(core::ScriptEvaluator::programText(u"S"_s, Json{{"n", "a\u2028b\u2029c"}}),
              u"      S\n      main({\"n\":\"a\\u2028b\\u2029c\"})\n    "_s);
}

TEST(ScriptEvaluator, returnedConfigurationKeepsIntegersAndTexts)
{
    const QString script = uR"(function main(config) {
        config.port = config.port + 0.0;
        config.computed = 7890.0;
        config.big = Math.pow(2, 40);
        config.half = 1.5;
        config.texts = ["443", "8080-8880"];
        config.seenProviders = config["proxy-providers"];
        return config;
    })"_s;
    const Json result = core::ScriptEvaluator::evaluate(script, Json{{"port", 7890}, {"name", "🇭🇰 \"quoted\""}}, 5s);
    EXPECT_TRUE(result["port"].is_number_integer()) << result.dump();
    EXPECT_EQ(result["port"], 7890);
    EXPECT_TRUE(result["computed"].is_number_integer());
    EXPECT_EQ(result["big"], 1099511627776LL);
    EXPECT_TRUE(result["half"].is_number_float());
    EXPECT_EQ(result["texts"], Json::array({"443", "8080-8880"}));
    EXPECT_EQ(result["name"], "🇭🇰 \"quoted\"");
    // A configuration without providers reaches the script with an empty object.
    EXPECT_EQ(result["seenProviders"], Json::object());
}

TEST(ScriptEvaluator, failuresCarryTheEnginesText)
{
    struct Case
    {
        const char *name;
        QString script;
        QString expected;
    };
    const Case cases[] = {
        {"no main", u"var x = 1;"_s, u"ReferenceError: main is not defined"_s},
        {"syntax error", u"function main(c) { return c"_s, u"SyntaxError"_s},
        {"thrown error", u"function main(c) { throw new TypeError('bad proxy'); }"_s, u"TypeError: bad proxy"_s},
        {"thrown text", u"function main(c) { throw 'plain text'; }"_s, u"plain text"_s},
        {"not an object", u"function main(c) { return [c]; }"_s, u"The script's main did not return an object"_s},
        {"cyclic result", u"function main(c) { c.self = c; return c; }"_s, u"TypeError"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)core::ScriptEvaluator::evaluate(c.script, Json{{"a", 1}}, 5s);
            ADD_FAILURE() << "no failure";
        } catch (const core::ScriptFailure &failure) {
            EXPECT_TRUE(failure.text().contains(c.expected)) << failure.text().toStdString();
        }
    }
}

// The merge and the script run on a worker; what they could not do is worded
// later, in the language the user reads.
TEST(GenerationFailures, areWordedInTheUsersLanguage)
{
    l10n::LocalizationRuntime runtime;
    const common::ScopedInstance<l10n::LocalizationRuntime> installed{runtime};
    const auto texts = [] {
        return std::vector<QString>{
            core::RuleFailure{u"DOMAIN"_s}.text(),
            core::RuleFailure{std::nullopt}.text(),
            core::ScriptFailure{core::ScriptFailure::Kind::stopped, u"0.3"_s}.text(),
            core::ScriptFailure{core::ScriptFailure::Kind::failed, u"TypeError: bad"_s}.text(),
            core::ScriptFailure{core::ScriptFailure::Kind::failed, {}}.text(),
            core::ScriptFailure{core::ScriptFailure::Kind::notAnObject, {}}.text(),
        };
    };
    const QStringList english = {
        u"Invalid rule: DOMAIN"_s,
        u"The profile's rules are not a list"_s,
        u"The script did not finish within 0.3 s and was stopped"_s,
        u"The script failed: TypeError: bad"_s,
        u"The script failed"_s,
        u"The script's main did not return an object"_s,
    };
    const QStringList japanese = {
        u"無効なルール: DOMAIN"_s,
        u"プロファイルのルールがリスト形式ではありません"_s,
        u"スクリプトが 0.3 秒以内に終了しなかったため、停止しました"_s,
        u"スクリプトの実行に失敗しました: TypeError: bad"_s,
        u"スクリプトの実行に失敗しました"_s,
        u"スクリプトの main がオブジェクトを返しませんでした"_s,
    };
    const auto expectTexts = [&texts](const QStringList &expected) {
        const std::vector<QString> worded = texts();
        ASSERT_EQ(worded.size(), std::size_t(expected.size()));
        for (std::size_t i = 0; i < worded.size(); ++i) {
            EXPECT_EQ(worded[i].toStdString(), expected[qsizetype(i)].toStdString());
        }
    };
    l10n::AppLocalizations::load(l10n::LocaleTag{u"en"_s, {}, u"US"_s});
    expectTexts(english);
    l10n::AppLocalizations::load(l10n::LocaleTag{u"ja"_s, u"Jpan"_s, {}});
    expectTexts(japanese);
}

TEST(ScriptEvaluator, mainReturningNothingKeepsTheConfiguration)
{
    const Json result = core::ScriptEvaluator::evaluate(u"function main(c) { c.changed = true; }"_s,
                                                        Json{{"a", 1}, {"proxy-providers", nullptr}}, 5s);
    EXPECT_EQ(result, (Json{{"a", 1}, {"proxy-providers", Json::object()}}));
}

// An endless script is stopped by the watchdog; the event loop stays free
// while the script runs on its worker.
TEST(ScriptEvaluator, watchdogStopsAnEndlessScript)
{
    QElapsedTimer elapsed;
    elapsed.start();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    const auto outcome =
        runTask(core::handleEvaluate(u"function main(c) { while (true) {} }"_s, Json{{"a", 1}}, 300ms), 10s);
    ASSERT_TRUE(outcome.done);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.errorText(), u"The script did not finish within 0.3 s and was stopped"_s);
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_GT(ticks, 5);

    // A getter that never returns is stopped while the result is converted.
    const auto getter = runTask(core::handleEvaluate(uR"(function main(c) {
            Object.defineProperty(c, "slow", {enumerable: true, get: function () { for (;;) {} }});
            return c;
        })"_s,
                                                     Json::object(), 300ms),
                                10s);
    ASSERT_TRUE(getter.error);
    EXPECT_TRUE(getter.errorText().startsWith(u"The script did not finish"_s));
}

TEST(SetupState, collectsTheInputsOfASetup)
{
    const models::Config standard = fixtureConfig(u"full_standard.config.json"_s);
    const models::SetupState state = core::getSetupState(standard, u"1700000000000"_s);
    EXPECT_EQ(state.profileId(), u"1700000000000"_s);
    EXPECT_EQ(state.profileLastUpdateDate(),
              models::DateTime::parse(u"2024-05-01T10:20:30.123456")->millisecondsSinceEpoch());
    EXPECT_EQ(state.overwriteType(), OverwriteType::standard);
    QStringList ruleIds;
    for (const models::Rule &rule : state.addedRules()) {
        ruleIds.append(rule.id());
    }
    // Added rules first, then the global rules the profile does not disable.
    EXPECT_EQ(ruleIds, (QStringList{u"a1"_s, u"a2"_s, u"a3"_s, u"g1"_s}));
    EXPECT_EQ(state.scriptContent(), std::nullopt);
    EXPECT_FALSE(state.overrideDns());
    EXPECT_EQ(state.dns(), standard.patchClashConfig().dns());

    const models::Config script = fixtureConfig(u"script.config.json"_s);
    const models::SetupState scripted = core::getSetupState(script, u"1700000000000"_s);
    EXPECT_EQ(scripted.overwriteType(), OverwriteType::script);
    EXPECT_EQ(scripted.scriptContent(), script.scripts().front().content());
    EXPECT_EQ(scripted.profileLastUpdateDate(), std::nullopt);

    // An unknown profile: the id given, the standard type, the global rules.
    const models::SetupState unknown = core::getSetupState(standard, u"nope"_s);
    EXPECT_EQ(unknown.profileId(), u"nope"_s);
    EXPECT_EQ(unknown.overwriteType(), OverwriteType::standard);
    EXPECT_EQ(unknown.addedRules().size(), 2u);
    EXPECT_EQ(core::getSetupState(standard, std::nullopt).profileId(), std::nullopt);

    const models::SetupParams params = core::getSetupParams(standard);
    EXPECT_EQ(params.selectedMap().size(), 2u);
    EXPECT_EQ(params.testUrl(), standard.appSetting().testUrl());
}
