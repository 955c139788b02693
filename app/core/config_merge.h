#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include "models/clash_config.h"

namespace core {

// The values the merge lays over a profile's configuration, collected on the
// event loop and handed to the worker by value. Records share their
// immutable storage, so a copy is cheap and safe to read from any thread.
struct MergeInputs
{
    // The user's engine patch (its `tun` is not read: see `realTun`).
    models::ClashConfig patch = models::ClashConfig();
    // The TUN settings the engine receives (`Tun::getRealTun`).
    models::Tun realTun = models::Tun();
    // The application's user agent, written as "global-ua".
    QString userAgent;
    bool appendSystemDns = false;
    // The DNS override setting of the application configuration.
    bool overrideDns = false;
    // The profiles directory; providers live under its "providers".
    QString profilesDir;
    QString profileId;
    // The profile's added rules (empty for a script overwrite).
    models::ImmutableList<models::Rule> addedRules;
    // Written as "secret" when not empty: the controller asks it of callers.
    QString controllerSecret;
};

// Keys through which a configuration could open a way to control the core
// besides "external-controller", which the merge sets from the user's choice.
// The merge removes them, whatever the profile or its script put there.
[[nodiscard]] const std::vector<std::string_view> &removedControlKeys();

// Why the rules could not be merged. The merge runs on a worker; `text`
// words it on the event loop's thread, where the catalogue is read.
struct RuleFailure
{
    // The malformed line; none when the profile's rules are not a list.
    std::optional<QString> line;

    // The user's message, in the current language.
    [[nodiscard]] QString text() const;
};

// Lays the user's settings over a profile's configuration `config` (the core's
// parse of the profile file, possibly changed by a user script) and gives the
// final engine configuration. A key the merge sets replaces what the profile
// had; every other key stays as the profile left it, in its place.
//
// Throws RuleFailure for a malformed added rule line, for a malformed
// profile rule line met while looking for the final MATCH target, and for
// profile rules that are not a list. Pure: touches nothing but its arguments.
[[nodiscard]] nlohmann::ordered_json mergeConfig(nlohmann::ordered_json config, const MergeInputs &inputs);

// Splits a host or resolver value at every run of commas, semicolons and
// blanks: the list of pieces when there is more than one, otherwise the value
// unchanged.
[[nodiscard]] nlohmann::ordered_json splitAddressValue(const QString &value);

} // namespace core
