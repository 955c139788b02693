/*
 * Builds the engine configuration from the core's parse of a profile, the profile's script and the
 * user's settings, writes it as YAML and has the core load it. setupConfig runs loadInCore, which
 * awaits realConfig, which awaits profileConfig, so one tree passes down the chain and is moved at
 * the costly steps. Merging, encoding and writing run on a worker; the script evaluation and the
 * calls to the core are awaited in between. File helpers return a failure's text, which the
 * awaiting coroutine throws as common::Error.
 */
#include "core/config_generation.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/credential_store.h"
#include "common/future_ext.h"
#include "common/heap_release.h"
#include "common/private_file.h"
#include "common/random_source.h"
#include "common/yaml.h"
#include "core/worker_task.h"
#include "l10n/l10n.h"
#include "models/common.h"

using namespace Qt::StringLiterals;

namespace core {

namespace {

using Json = nlohmann::ordered_json;

// Creates the directory the file goes in when it is missing.
std::optional<QString> makeDirectoryOf(const QString &path)
{
    const QString directory = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the directory already exists, so a false result is a real failure.
    if (!QDir().mkpath(directory)) {
        return u"cannot create "_s + directory;
    }
    return std::nullopt;
}

std::optional<QString> writeBytes(const QString &path, const QByteArray &bytes)
{
    if (const std::optional<QString> failure = makeDirectoryOf(path)) {
        return failure;
    }
    return common::writeFileAtomically(path, bytes);
}

// `paths` is a borrowed pointer: when set, its object must outlive every task made from these
// dependencies.
const common::AppPath &pathsOf(const ConfigGenerator::Dependencies &dependencies)
{
    return dependencies.paths ? *dependencies.paths : common::appPath();
}

} // namespace

void moveRuleToRules(Json &config)
{
    if (!config.is_object()) {
        return;
    }
    const auto rule = config.find("rule");
    if (rule == config.end()) {
        if (!config.contains("rules")) {
            // mergeRules takes null as an empty list, but throws for any other value that is not
            // an array.
            config["rules"] = nullptr;
        }
        return;
    }
    // The value is moved out first because erasing destroys it and invalidates the iterator. When
    // both keys exist, "rule" wins: {"rule": ["A"], "rules": ["B"]} becomes {"rules": ["A"]}.
    Json lines = std::move(*rule);
    config.erase("rule");
    config["rules"] = std::move(lines);
}

models::SetupState getSetupState(const models::Config &config, const std::optional<QString> &profileId)
{
    // Each lookup depends on the one before: without a matching profile there is no overwrite and
    // no script, and the standard defaults apply.
    const std::optional<models::Profile> profile =
        profileId ? models::ProfilesExt::getProfile(config.profiles(), *profileId) : std::nullopt;
    const std::optional<models::Overwrite> overwrite =
        profile ? std::optional<models::Overwrite>(profile->overwrite()) : std::nullopt;
    const std::optional<models::Script> script =
        overwrite ? models::ScriptsExt::get(config.scripts(), overwrite->scriptOverwrite().scriptId()) : std::nullopt;
    const models::StandardOverwrite standard = overwrite ? overwrite->standardOverwrite() : models::StandardOverwrite();

    // The profile's added rules come first, then the global ones it has not disabled, and the
    // merge keeps this order. With added A, global B and C, and C's id disabled, the result is A,
    // B.
    std::vector<models::Rule> rules = standard.addedRules().toVector();
    for (const models::Rule &rule : config.rules()) {
        if (!standard.disabledRuleIds().contains(rule.id())) {
            rules.push_back(rule);
        }
    }

    std::optional<qint64> lastUpdate;
    if (profile && profile->lastUpdateDate()) {
        lastUpdate = profile->lastUpdateDate()->millisecondsSinceEpoch();
    }
    // Added rules and script text are both recorded whatever the overwrite type is; realConfig
    // chooses between them.
    return models::SetupState({
        .profileId = profileId,
        .profileLastUpdateDate = lastUpdate,
        .overwriteType = overwrite ? overwrite->type() : OverwriteType::standard,
        .addedRules = models::ImmutableList<models::Rule>(std::move(rules)),
        .scriptContent = script ? std::optional<QString>(script->content()) : std::nullopt,
        .overrideDns = config.overrideDns(),
        .dns = config.patchClashConfig().dns(),
    });
}

QString controllerSecret(common::CredentialStore &store)
{
    // An empty stored value counts as missing, since mergeConfig writes no "secret" for an empty
    // text.
    if (const std::optional<QString> stored = store.read(common::credential_keys::controllerSecret);
        stored && !stored->isEmpty()) {
        return *stored;
    }
    // 32 bytes give 64 hex digits. After a failed write a later call may make a different secret,
    // so the caller has to keep this one for the run.
    const QString secret = QString::fromLatin1(common::SecureRandomSource::instance().bytes(32).toHex());
    if (!store.write(common::credential_keys::controllerSecret, secret)) {
        common::commonPrint().log(u"the controller secret could not be stored; this run uses a fresh one"_s,
                                  LogLevel::warning);
    }
    return secret;
}

// Leaves controllerSecret empty; a caller that wants the engine to ask for a secret must set it on
// the result.
GenerationSettings generationSettingsOf(const models::Config &config, const QString &userAgent)
{
    return GenerationSettings{
        .userAgent = userAgent,
        .appendSystemDns = config.networkProps().appendSystemDns(),
        .routeMode = config.networkProps().routeMode(),
        .overrideDns = config.overrideDns(),
    };
}

models::SetupParams getSetupParams(const models::Config &config)
{
    const std::optional<models::Profile> profile = config.currentProfile();
    return models::SetupParams(profile ? profile->selectedMap() : models::ImmutableMap<QString, QString>(),
                               config.appSetting().testUrl());
}

// The YAML text goes to the file in pieces as it is made: a large profile's
// text is never held whole beside its tree.
std::optional<QString> writeConfigFile(const QString &path, const Json &config)
{
    if (const std::optional<QString> failure = makeDirectoryOf(path)) {
        return failure;
    }
    // The encoder's pieces reach the file writer as views, without another copy of the text.
    return common::writeFileAtomically(path, [&config](const common::PieceWriter &write) {
        return common::Yaml::encodeInChunks(config, [&write](std::string_view piece) {
            return write(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
        });
    });
}

QCoro::Task<void> genValidateFileFormBytes(QString path, QByteArray bytes)
{
    // The lambda owns both values, so the worker depends on nothing of the caller's.
    auto write = [path = std::move(path), bytes = std::move(bytes)] { return writeBytes(path, bytes); };
    auto task = runOnWorker(std::move(write));
    if (const std::optional<QString> failure = co_await std::move(task)) {
        throw common::Error(*failure);
    }
}

namespace {

// Tasks are named before they are awaited where the GCC 12 rule of
// common/future_ext.h applies (a lambda with captures in the call).
using SharedDependencies = std::shared_ptr<const ConfigGenerator::Dependencies>;

QCoro::Task<Json> profileConfig(SharedDependencies dependencies, QString profileId)
{
    auto request = dependencies->getConfig(profileId);
    Json config = co_await std::move(request);
    moveRuleToRules(config);
    co_return config;
}

QCoro::Task<Json> realConfig(SharedDependencies dependencies, models::ClashConfig patch, models::SetupState setup)
{
    const QString profileId = setup.profileId().value_or(QString());
    // A missing and an empty id are treated alike: the result is a bare {} without any of the
    // patch's settings, and loadInCore still writes it and asks the core to load it.
    if (profileId.isEmpty()) {
        co_return Json::object();
    }
    auto parse = profileConfig(dependencies, profileId);
    Json config = co_await std::move(parse);

    const bool isScript = setup.overwriteType() == OverwriteType::script;
    const QString script = isScript ? setup.scriptContent().value_or(QString()) : QString();

    // Read once, so the TUN choice and the merge use the same settings; a change made while the
    // script runs is not seen.
    const GenerationSettings settings = dependencies->settings();
    auto profilesPath = pathsOf(*dependencies).profilesPath();
    QString profilesDir = co_await std::move(profilesPath);
    // `patch` is copied, not moved, because the next initializer still reads it. A script
    // overwrite drops the added rules even when its script is empty.
    MergeInputs inputs{
        .patch = patch,
        .realTun = patch.tun().getRealTun(settings.routeMode),
        .userAgent = settings.userAgent,
        .appendSystemDns = settings.appendSystemDns,
        .overrideDns = settings.overrideDns,
        .profilesDir = std::move(profilesDir),
        .profileId = profileId,
        .addedRules = isScript ? models::ImmutableList<models::Rule>() : setup.addedRules(),
        .controllerSecret = settings.controllerSecret,
    };

    // The script runs before the merge, so the user's settings win: if it sets "mixed-port" to 1
    // and the patch has 7890, the engine gets 7890.
    if (!script.isEmpty()) {
        auto evaluation = handleEvaluate(script, std::move(config), dependencies->scriptTimeLimit);
        config = co_await std::move(evaluation);
    }
    // `mutable` lets the tree be moved into mergeConfig instead of copied, so this lambda can run
    // only once.
    auto merge = [config = std::move(config), inputs = std::move(inputs)]() mutable {
        return mergeConfig(std::move(config), inputs);
    };
    auto task = runOnWorker(std::move(merge));
    try {
        Json merged = co_await std::move(task);
        co_return merged;
    } catch (const RuleFailure &failure) {
        // The failure is worded here, after the await, because text() reads the message catalogue,
        // which the worker must not do.
        throw common::Error(failure.text());
    }
}

QCoro::Task<ConfigAnswer> loadInCore(SharedDependencies dependencies, models::ClashConfig patch,
                                     models::SetupState state)
{
    auto generation = realConfig(dependencies, std::move(patch), std::move(state));
    Json config = co_await std::move(generation);
    auto configFilePath = pathsOf(*dependencies).configFilePath();
    QString path = co_await std::move(configFilePath);
    auto write = [path = std::move(path), config = std::move(config)]() mutable {
        // The result is kept in a local so that the tree can be freed before the worker returns.
        std::optional<QString> failure = writeConfigFile(path, config);
        // The tree goes here on the worker, and with it the pages a large
        // profile's trees took on the way (the core's answer, the ordered
        // copy, the merge) go back to the system: the process keeps only
        // what it holds after the load.
        config = Json();
        // Must follow the reset above: until then the tree still occupies its pages.
        common::releaseFreedMemory();
        return failure;
    };
    auto task = runOnWorker(std::move(write));
    if (const std::optional<QString> failure = co_await std::move(task)) {
        throw common::Error(*failure);
    }
    // Read only after the file is written, so the parameters are those current when the core is
    // asked.
    const QString paramsText = QString::fromStdString(dependencies->setupParams().toJson().dump());
    auto request = dependencies->setupCore(paramsText);
    const ConfigAnswer answer = co_await std::move(request);
    // Only silence is an error here; a refusal is returned as a normal answer. In both cases the
    // new file stays on disk.
    if (answer.kind() == ConfigAnswer::Kind::unanswered) {
        throw common::Error(l10n::appLocalizations().coreConfigNoAnswer());
    }
    co_return answer;
}

} // namespace

ConfigGenerator::ConfigGenerator(Dependencies dependencies)
    : _dependencies(std::make_shared<const Dependencies>(std::move(dependencies)))
{ }

// Not a coroutine itself: it passes the shared dependencies by value, so the returned task may
// outlive this generator. The two methods below do the same.
QCoro::Task<Json> ConfigGenerator::getProfileConfig(QString profileId) const
{
    return profileConfig(_dependencies, std::move(profileId));
}

QCoro::Task<Json> ConfigGenerator::makeRealConfig(models::ClashConfig patch, models::SetupState setup) const
{
    return realConfig(_dependencies, std::move(patch), std::move(setup));
}

QCoro::Task<ConfigAnswer> ConfigGenerator::setupConfig(models::ClashConfig patch, models::SetupState setup) const
{
    return loadInCore(_dependencies, std::move(patch), std::move(setup));
}

} // namespace core
