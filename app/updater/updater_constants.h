#pragma once

#include <chrono>

#include <QtCore/QString>

namespace updater {

using namespace Qt::StringLiterals;

// Files of the updates directory in the application-support directory.
inline const QString updatesDirName = u"updates"_s;
inline const QString prefsFileName = u"updater_prefs.json"_s;
inline const QString logFileName = u"updater.log"_s;
inline const QString manifestFileName = u"install.json"_s;
inline const QString lastResultFileName = u"last_result.json"_s;
inline const QString healthyFileName = u"healthy.json"_s;
inline const QString stateFileName = u"state.json"_s;
// In the installation directory.
inline const QString installedBuildFileName = u".qel-installed-build"_s;

inline constexpr int prefsSchema = 1;
inline const QString updateChannel = u"stable"_s;
inline const QString updateApiPath = u"/api/v1/guest/app/update"_s;

inline constexpr std::chrono::milliseconds checkTimeout{10000};
inline constexpr std::chrono::seconds periodicCheckInterval{21600};
inline constexpr qint64 failureCooldownMs = 21600000;

// The update log is cut back to its last part once it grows past the limit.
inline constexpr qint64 logTrimThreshold = 262144;
inline constexpr qint64 logTrimKeep = 131072;
// A release that states no package size is held to this: what its file may
// reach, the time its transfer may take and the free space it needs.
inline constexpr qint64 unsizedPackageCeiling = 1LL << 30;

} // namespace updater
