#pragma once

#include <optional>

#include <QtCore/QString>

#include "qel_export.h"

namespace common {

// The build number of the shipped program.
inline constexpr qint64 shippedBuildNumber = 20261122;

// What this run is: the build number and version it reports, the release
// key its update packages are verified with, the panel addresses it starts
// from, and whether it writes the update's health marker once its core is
// connected. The shipped program keeps the built-in values; a test host sets
// others once, before start-up, and nothing changes them afterwards.
struct RunIdentity
{
    qint64 buildNumber = shippedBuildNumber;
    QString version = QStringLiteral(QEL_VERSION);
    QString releasePublicKey;
    // None: the built-in panel addresses.
    std::optional<QString> panelPrimaryOrigin;
    std::optional<QString> panelFallbackOrigin;
    std::optional<QString> panelEndpointListUrl;
    bool writesHealthMarker = true;
};

// The run's identity: the built-in one unless setRunIdentity changed it.
[[nodiscard]] QEL_EXPORT const RunIdentity &runIdentity();
// Before start-up only: the services read it as they are made.
QEL_EXPORT void setRunIdentity(RunIdentity identity);

} // namespace common
