/*
 * Reads the update API's JSON into plain records and writes them back under the same keys. Parsing
 * descends from the response to its release and then to the package; a part that lacks a required
 * field becomes absent instead of raising an error, and a release without a usable package is
 * dropped with it. The writers nest in the same order, so their output can go through the same
 * parsers again.
 */
#include "update_models.h"

#include <algorithm>

namespace updater {

namespace {

// A non-object or a missing key yields a shared null value, so lookups can be chained without
// checks between them. Otherwise the reference points into `object`, which must outlive it.
const nlohmann::json &member(const nlohmann::json &object, const char *key)
{
    static const nlohmann::json none;
    if (!object.is_object()) {
        return none;
    }
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

QString textOrEmpty(const nlohmann::json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

QString decisionKindName(UpdateDecisionKind kind)
{
    switch (kind) {
    case UpdateDecisionKind::upToDate:
        return QStringLiteral("upToDate");
    case UpdateDecisionKind::available:
        return QStringLiteral("available");
    case UpdateDecisionKind::heldByRollout:
        return QStringLiteral("heldByRollout");
    case UpdateDecisionKind::skippedByUser:
        return QStringLiteral("skippedByUser");
    case UpdateDecisionKind::deferredByUser:
        return QStringLiteral("deferredByUser");
    case UpdateDecisionKind::error:
        // Shares the return after the switch, which also gives a name to a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("error");
}

// Fractions, even 5.0, and booleans give nothing, as does text such as "4.2"; the text "42" gives
// 42.
std::optional<qint64> readUpdateInt(const nlohmann::json &value)
{
    if (value.is_number_integer()) {
        // Unsigned values also count as integers here, and one above the qint64 maximum would turn
        // negative if read as signed. So 9223372036854775808 gives nothing, while
        // 9223372036854775807 is returned.
        if (value.is_number_unsigned()) {
            const auto raw = value.get<std::uint64_t>();
            if (raw > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
                return std::nullopt;
            }
            return static_cast<qint64>(raw);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(value.get<std::string>()).toLongLong(&ok);
        if (ok) {
            return parsed;
        }
    }
    return std::nullopt;
}

std::optional<UpdatePackage> UpdatePackage::tryParse(const nlohmann::json &value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    UpdatePackage package;
    package.url = textOrEmpty(member(value, "url"));
    if (package.url.isEmpty()) {
        return std::nullopt;
    }
    const auto &mirrors = member(value, "mirrors");
    // Entries that are empty or not text are dropped one by one, so a bad mirror costs neither the
    // other mirrors nor the package.
    if (mirrors.is_array()) {
        for (const auto &mirror : mirrors) {
            const QString text = textOrEmpty(mirror);
            if (!text.isEmpty()) {
                package.mirrors.append(text);
            }
        }
    }
    package.size = readUpdateInt(member(value, "size")).value_or(0);
    package.sha256 = textOrEmpty(member(value, "sha256")).toLower();
    package.signature = textOrEmpty(member(value, "signature"));
    return package;
}

nlohmann::ordered_json UpdatePackage::toJson() const
{
    // Created as an array explicitly, so a package without mirrors writes [] and not null.
    nlohmann::ordered_json mirrorList = nlohmann::ordered_json::array();
    for (const auto &mirror : mirrors) {
        mirrorList.push_back(utf8(mirror));
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["url"] = utf8(url);
    out["mirrors"] = std::move(mirrorList);
    out["size"] = size;
    out["sha256"] = utf8(sha256);
    out["signature"] = utf8(signature);
    return out;
}

std::optional<AppUpdateInfo> AppUpdateInfo::tryParse(const nlohmann::json &value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto build = readUpdateInt(member(value, "build"));
    // The build and the package are the only required parts; the other fields fall back to
    // defaults when absent or of the wrong type.
    if (!build || *build <= 0) {
        return std::nullopt;
    }
    auto package = UpdatePackage::tryParse(member(value, "package"));
    if (!package) {
        return std::nullopt;
    }
    AppUpdateInfo info;
    info.releaseId = readUpdateInt(member(value, "release_id")).value_or(0);
    info.version = textOrEmpty(member(value, "version"));
    info.build = *build;
    info.minSupportedBuild = readUpdateInt(member(value, "min_supported_build")).value_or(0);
    const auto &mandatory = member(value, "mandatory");
    // The type is tested first because get<bool>() throws on anything but a boolean; 1 or "true"
    // therefore reads as not mandatory.
    info.mandatory = mandatory.is_boolean() && mandatory.get<bool>();
    // Clamped while still 64 bits wide, because narrowing first could turn 4294967296 into 0
    // instead of 100. A value of 250 becomes 100, -5 becomes 0, and an absent or unreadable one
    // counts as 100.
    info.rollout = static_cast<int>(std::clamp<qint64>(readUpdateInt(member(value, "rollout")).value_or(100), 0, 100));
    info.releaseNotes = textOrEmpty(member(value, "release_notes"));
    info.package = std::move(*package);
    return info;
}

nlohmann::ordered_json AppUpdateInfo::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["release_id"] = releaseId;
    out["version"] = utf8(version);
    out["build"] = build;
    out["min_supported_build"] = minSupportedBuild;
    out["mandatory"] = mandatory;
    out["rollout"] = rollout;
    out["release_notes"] = utf8(releaseNotes);
    out["package"] = package.toJson();
    return out;
}

UpdateCheckResponse UpdateCheckResponse::parse(const nlohmann::json &body)
{
    UpdateCheckResponse response;
    const auto &data = member(body, "data");
    if (!data.is_object()) {
        return response;
    }
    // The release and the fallback address are read independently, so an answer whose release is
    // refused still delivers its fallback.
    response.update = AppUpdateInfo::tryParse(member(data, "update"));
    response.fallbackUrl = textOrEmpty(member(member(data, "fallback_download"), "url"));
    return response;
}

nlohmann::ordered_json UpdateCheckResponse::toCacheJson() const
{
    nlohmann::ordered_json fallback = nlohmann::ordered_json::object();
    fallback["url"] = utf8(fallbackUrl);
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    // A default-constructed JSON value is null, which the parser reads back as no release.
    data["update"] = update ? update->toJson() : nlohmann::ordered_json();
    data["fallback_download"] = std::move(fallback);
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["data"] = std::move(data);
    return out;
}

} // namespace updater
