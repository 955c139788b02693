#pragma once

#include <chrono>
#include <cstdint>

#include <QtCore/QString>

// Keys, file names, limits and intervals of the foundation services:
// preferences and credentials, application paths, the boot log, the
// single-instance lock, the HTTP override and the request layer.

namespace common::preference_keys {

// Every key that the application stores in its preferences.
inline const QString config = QStringLiteral("config");
inline const QString clashConfig = QStringLiteral("clash_config"); // legacy: read once, then removed
inline const QString isLoggedIn = QStringLiteral("is_logged_in");
inline const QString accessToken = QStringLiteral("access_token"); // credential
inline const QString userToken = QStringLiteral("user_token"); // credential
inline const QString userInfo = QStringLiteral("user_info");
inline const QString userSubscribe = QStringLiteral("user_subscribe");
inline const QString userInvite = QStringLiteral("user_invite");
inline const QString lastSyncedPlanId = QStringLiteral("last_synced_plan_id");
inline const QString ipv6DefaultsMigratedV1 = QStringLiteral("ipv6_defaults_migrated_v1");
inline const QString purchasePlans = QStringLiteral("purchase_plans");
inline const QString purchaseSegment = QStringLiteral("purchase_segment");
inline const QString rememberedEmail = QStringLiteral("remembered_email");
inline const QString rememberedPassword = QStringLiteral("remembered_password"); // credential, only ever removed
inline const QString supportChatCache = QStringLiteral("support_chat_cache");
inline const QString supportLastSeen = QStringLiteral("support_last_seen");
inline const QString dedicatedAboutExpanded = QStringLiteral("dedicated_about_expanded");

} // namespace common::preference_keys

namespace common::credential_keys {

// Entries of the credential store. The first three are reached through the
// preference operations under the same names.
inline const QString accessToken = QStringLiteral("access_token");
inline const QString userToken = QStringLiteral("user_token");
inline const QString rememberedPassword = QStringLiteral("remembered_password");
// The password of the backup (WebDAV) account, written by saveConfig.
inline const QString backupPassword = QStringLiteral("backup_password");
// The secret of the engine's controller, made on first use.
inline const QString controllerSecret = QStringLiteral("controller_secret");

} // namespace common::credential_keys

namespace common::file_names {

inline const QString preferencesFile = QStringLiteral("preferences.json");
inline const QString credentialsDir = QStringLiteral("credentials");
inline const QString credentialsFile = QStringLiteral("credentials.json");
inline const QString configFile = QStringLiteral("config.yaml");
inline const QString profilesDir = QStringLiteral("profiles");
inline const QString providersDir = QStringLiteral("providers");
inline const QString tempDir = QStringLiteral("temp");
inline const QString validatePrefix = QStringLiteral("validate");
inline const QString profileSuffix = QStringLiteral(".yaml");
inline const QString lockFile = QStringLiteral("Kestrix.lock");
inline const QString coreExecutable = QStringLiteral("KestrixCore");
inline const QString socketPrefix = QStringLiteral("KestrixSocket_");
inline const QString socketSuffix = QStringLiteral(".sock");
inline const QString bootLogFile = QStringLiteral("qel_startup.log");
// What Qel changed in the system's proxy and DNS settings, and the values it
// replaced; present only while something is to be restored.
inline const QString systemSettingsJournal = QStringLiteral("system_settings_journal.json");
// A journal that could not be applied is kept beside it under this suffix.
inline const QString rejectedSuffix = QStringLiteral(".rejected");
// The per-user private directory inside the runtime directory on Linux.
inline const QString privateTempDir = QStringLiteral("qel");
// The downloaded-file cache: its folder in the per-user cache location and
// its index inside that folder.
inline const QString fileCacheDir = QStringLiteral("file_cache");
inline const QString fileCacheIndex = QStringLiteral("index.sqlite");

} // namespace common::file_names

namespace common::limits {

// A boot log longer than this is emptied before the next line.
inline constexpr std::int64_t bootLogMaxBytes = 262144;
// Upper bound (exclusive) of the number in the core socket's name.
inline constexpr std::uint32_t socketNumberBound = 10000;
// The wait before the one retry of opening the preference store.
inline constexpr std::chrono::milliseconds preferencesRetryDelay{200};
// How long the sign-out waits for the stop step.
inline constexpr std::chrono::milliseconds authStopTimeout{3000};
// Time-out of each request of the public IP check.
inline constexpr std::chrono::milliseconds ipCheckTimeout{10000};
// The downloaded-file cache: files past this many bytes in all give way, the
// least recently used first.
inline constexpr std::int64_t fileCacheCapacityBytes = 100LL * 1024 * 1024;
// Time-out of one download into the cache.
inline constexpr std::chrono::milliseconds fileCacheDownloadTimeout{30000};
// How long a cached file stays fresh when its reply says nothing about it.
inline constexpr std::chrono::milliseconds fileCacheDefaultLifetime{7LL * 24 * 60 * 60 * 1000};

} // namespace common::limits

namespace common::http {

inline const QString directDirective = QStringLiteral("DIRECT");
inline const QString proxyDirectivePrefix = QStringLiteral("PROXY localhost:");
// The user agent of the public IP check.
inline const QString browserUserAgent = QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) "
                                                       "AppleWebKit/537.36 (KHTML, like Gecko) "
                                                       "Chrome/120.0.0.0 Safari/537.36");
// The two trusted roots added to the system trust store.
inline const QString isrgRootX1Asset = QStringLiteral("assets/certs/isrgrootx1.pem");
inline const QString isrgRootX2Asset = QStringLiteral("assets/certs/isrg-root-x2.pem");

} // namespace common::http
