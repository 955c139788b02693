#pragma once

// The application configuration and its settings records.

#include "models/clash_config.h"
#include "models/common.h"
#include "models/generated/config.h"
#include "models/profile.h"
#include "qel_export.h"

namespace models {

// The theme of a first start, and of a stored theme that cannot be read.
[[nodiscard]] QEL_EXPORT const ThemeProps &defaultThemeProps();

// Reads the dashboard cards: a list holding anything but card names gives
// the whole default list; a value that is not a list fails.
[[nodiscard]] ImmutableList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json &value, const JsonPath &path);

// IPv6 switched on in the engine patch, its DNS section and the VPN settings;
// nothing else changes.
[[nodiscard]] Config applyIpv6EnabledMigration(const Config &config);

// A patch stored under the older preferences key, read and put in place of
// the configuration's patch; throws models::JsonReadError.
[[nodiscard]] Config applyLegacyClashConfig(const Config &config, const Json &legacyPatch);

// The configuration without the legacy user agent of its patch, or none when
// the patch has none.
[[nodiscard]] std::optional<Config> clearGlobalUaMigration(const Config &config);

} // namespace models
