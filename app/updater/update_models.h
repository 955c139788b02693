#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include "qel_export.h"

namespace updater {

// The raw outcome of one update request: the status (0 when none), the
// decoded body (none when it was not JSON) and the "etag" header (empty when
// absent).
struct UpdateFetchResult
{
    int statusCode = 0;
    std::optional<nlohmann::json> body;
    QString etag;
};

// The downloadable package of one release.
struct UpdatePackage
{
    QString url;
    QList<QString> mirrors;
    qint64 size = 0;
    QString sha256;
    QString signature;

    // The package under "package", or none when it is no object or has no url.
    [[nodiscard]] static std::optional<UpdatePackage> tryParse(const nlohmann::json &value);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    bool operator==(const UpdatePackage &) const = default;
};

// One release offered by the update API.
struct AppUpdateInfo
{
    qint64 releaseId = 0;
    QString version;
    qint64 build = 0;
    qint64 minSupportedBuild = 0;
    bool mandatory = false;
    int rollout = 100;
    QString releaseNotes;
    UpdatePackage package;

    // The release under "update", or none when it has no positive build or no
    // valid package.
    [[nodiscard]] static std::optional<AppUpdateInfo> tryParse(const nlohmann::json &value);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    bool operator==(const AppUpdateInfo &) const = default;
};

// The parsed answer of the update API.
struct QEL_EXPORT UpdateCheckResponse
{
    std::optional<AppUpdateInfo> update;
    QString fallbackUrl;

    // Never fails: any unexpected shape reads as no release and no fallback.
    [[nodiscard]] static UpdateCheckResponse parse(const nlohmann::json &body);
    // The normalised answer in the response layout; parsing it gives back an
    // equal response.
    [[nodiscard]] nlohmann::ordered_json toCacheJson() const;

    bool operator==(const UpdateCheckResponse &) const = default;
};

// What a check concluded; the member names are the texts the update log shows.
enum class UpdateDecisionKind {
    upToDate,
    available,
    heldByRollout,
    skippedByUser,
    deferredByUser,
    error
};

[[nodiscard]] QString decisionKindName(UpdateDecisionKind kind);

// A check's decision: the release for every kind but upToDate and error, the
// mandatory flag (only for available) and the answer's fallback URL.
struct UpdateDecision
{
    UpdateDecisionKind kind = UpdateDecisionKind::error;
    std::optional<AppUpdateInfo> update;
    bool mandatory = false;
    QString fallbackUrl;

    [[nodiscard]] static UpdateDecision errorDecision() { return {}; }

    bool operator==(const UpdateDecision &) const = default;
};

// The integer reading rule of the update records: a JSON integer as it is,
// a text that parses as an integer, nothing for anything else.
[[nodiscard]] std::optional<qint64> readUpdateInt(const nlohmann::json &value);

} // namespace updater
