// File names, time limits and fixed texts of the update installer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace installer {

// Workspace inside the installation directory.
inline constexpr std::string_view stagingDirName = ".qel-staging";
inline constexpr std::string_view backupDirName = ".qel-backup";
inline constexpr std::string_view journalFileName = ".qel-journal";
inline constexpr std::string_view committedMarkerName = ".qel-backup-committed";
inline constexpr std::string_view probeFileName = ".qel-update-probe";
inline constexpr std::string_view probeRenamedFileName = ".qel-update-probe2";
inline constexpr std::string_view installedBuildFileName = ".qel-installed-build";

// Names in the package that are unpacked but never installed.
inline constexpr std::string_view reservedNamePrefix = ".qel-";
inline constexpr std::string_view buildMarkerName = "QEL_BUILD";
inline constexpr std::string_view macMetadataDirName = "__MACOSX";

// Files in the application's update directory.
inline constexpr std::string_view logFileName = "updater.log";
inline constexpr std::string_view resultFileName = "last_result.json";
inline constexpr std::string_view healthMarkerName = "healthy.json";

inline constexpr std::string_view bundleSuffix = ".app";
inline constexpr std::string_view quarantineAttribute = "com.apple.quarantine";

inline constexpr std::uint32_t supportedManifestSchema = 1;
inline constexpr std::size_t manifestArrayLength = 10;

// Reads of the package and of archive entries.
inline constexpr std::size_t readChunkSize = 65536;
// A link target longer than this is not a path any platform accepts.
inline constexpr std::size_t maxSymlinkTargetSize = 4096;
// The install manifest is small; anything larger is not one.
inline constexpr std::size_t maxManifestSize = 16 * 1024 * 1024;
// Small files (the build marker, the build record, the health marker).
inline constexpr std::size_t maxSmallFileSize = 65536;

// Time limits of the run flow.
inline constexpr std::chrono::milliseconds processWaitLimit{60000};
inline constexpr std::chrono::milliseconds processPollInterval{300};
inline constexpr std::chrono::milliseconds healthWaitLimit{45000};
inline constexpr std::chrono::milliseconds healthPollInterval{200};
inline constexpr std::chrono::milliseconds killGracePeriod{2000};

} // namespace installer
