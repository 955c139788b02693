#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/config_answer.h"
#include "core/config_merge.h"
#include "core/script_evaluator.h"
#include "enum/enum.h"
#include "models/config.h"
#include "models/core.h"
#include "models/selector.h"

namespace common {
class AppPath;
class CredentialStore;
} // namespace common

namespace core {

// The application settings the generation reads when it merges, taken on the
// event loop once the core has parsed the profile.
struct GenerationSettings
{
    // The application's user agent, written as the engine's "global-ua".
    QString userAgent;
    bool appendSystemDns = false;
    RouteMode routeMode = RouteMode::config;
    // The DNS override setting of the application configuration.
    bool overrideDns = false;
    // The secret the engine's controller asks of every caller.
    QString controllerSecret;
};

// The secret of the engine's controller: made once (32 random bytes as hex
// digits) and kept in the credential store, so the controller, whenever it
// is opened, answers no caller without it. Never logged. When the store
// cannot keep it, a fresh one serves this run.
[[nodiscard]] QString controllerSecret(common::CredentialStore &store);

// The merge settings of a configuration, with the application's user agent.
[[nodiscard]] GenerationSettings generationSettingsOf(const models::Config &config, const QString &userAgent);

// Turns the current profile and the user's settings into the engine's
// `config.yaml` and has the core load it. Everything it reads from the rest
// of the application comes through `Dependencies`, so the process-wide state
// wires it and tests drive it with plain functions.
//
// The operations may be awaited concurrently, but nothing here orders them:
// callers serialise generations (the debounced profile application).
class ConfigGenerator
{
public:
    struct Dependencies
    {
        // The core's parse of a profile file, by profile id (the core
        // controller's `getConfig`); fails with the core's message.
        std::function<QCoro::Task<nlohmann::ordered_json>(const QString &profileId)> getConfig;
        // The settings of the merge, read when the merge is about to run.
        std::function<GenerationSettings()> settings;
        // The set-up parameters of the current profile (`getSetupParams`).
        std::function<models::SetupParams()> setupParams;
        // The core's `setupConfig` with the JSON text of the set-up
        // parameters: the core's answer, empty when it loaded the file, none
        // when it did not answer.
        std::function<QCoro::Task<ConfigAnswer>(const QString &setupParamsText)> setupCore;
        // The application's directories; nullptr means the process-wide one.
        const common::AppPath *paths = nullptr;
        std::chrono::milliseconds scriptTimeLimit = defaultScriptTimeLimit;
    };

    explicit ConfigGenerator(Dependencies dependencies);

    // The profile's configuration as the core parses it, with the core's
    // "rule" key moved to "rules".
    [[nodiscard]] QCoro::Task<nlohmann::ordered_json> getProfileConfig(QString profileId) const;

    // The final engine configuration for the setup inputs: an empty object
    // without a profile; otherwise the profile's configuration, changed by
    // the profile's script when it has one, with the patch laid over it on a
    // background worker. Fails with the core's message, the script's error
    // or a malformed rule line.
    [[nodiscard]] QCoro::Task<nlohmann::ordered_json> makeRealConfig(models::ClashConfig patch,
                                                                     models::SetupState setup) const;

    // Generates the configuration, writes it as `config.yaml` (YAML text made
    // and written on a background worker, through a temporary file renamed
    // over the old one) and asks the core to load it with the set-up
    // parameters. Gives the core's answer: accepted, or refused with its
    // reason. Fails, without asking the core, when the configuration cannot
    // be made or written, and fails when the core does not answer.
    [[nodiscard]] QCoro::Task<ConfigAnswer> setupConfig(models::ClashConfig patch, models::SetupState setup) const;

private:
    std::shared_ptr<const Dependencies> _dependencies;
};

// The profile's configuration as the core returns it, with the rule lines
// moved from the core's "rule" to "rules". Without "rule", "rules" keeps
// what the core gave, or null.
void moveRuleToRules(nlohmann::ordered_json &config);

// Everything that decides whether the core must be set up again for the
// profile: its update time, overwrite, added and enabled global rules,
// script text and the DNS settings.
[[nodiscard]] models::SetupState getSetupState(const models::Config &config, const std::optional<QString> &profileId);

// The selections of the current profile (none without one) and the test
// address of the application settings.
[[nodiscard]] models::SetupParams getSetupParams(const models::Config &config);

// Writes `bytes` as the whole content of `path` on a background worker,
// creating its directory when missing; through a temporary file renamed over
// the old one. Fails with the error's text.
[[nodiscard]] QCoro::Task<void> genValidateFileFormBytes(QString path, QByteArray bytes);

// Encodes `config` as YAML and writes it to `path` like
// `genValidateFileFormBytes`, all on the calling thread. Gives the failure's
// text, none on success.
[[nodiscard]] std::optional<QString> writeConfigFile(const QString &path, const nlohmann::ordered_json &config);

} // namespace core
