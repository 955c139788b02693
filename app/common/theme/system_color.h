#pragma once

#include <optional>

#include <QtGui/QColor>

#include "common/theme/color_scheme.h"
#include "common/theme/core_palette.h"

namespace theme {

// The accent colour used when the system reports none.
inline constexpr Argb fallbackAccentColor = 0xFFD8C0C3u;

// What the system offers for colouring the application: its own core
// palette (none on this platform) and its accent colour.
struct SystemDynamicColor
{
    std::optional<CorePalette> corePalette;
    std::optional<Argb> accentColor;
};

// The accent colour from the system palette's highlight colour (the
// desktop's accent on Linux); the fallback when there is none.
[[nodiscard]] Argb accentColorFromHighlight(const std::optional<QColor> &highlight);

// Reads the system colours once at start. Without a GUI application there is
// no palette, and the accent colour is the fallback.
[[nodiscard]] SystemDynamicColor readSystemDynamicColor();

// Where a scheme's seed colour may come from.
struct SeedSources
{
    std::optional<Argb> color; // asked for by the caller
    bool ignoreConfig = false; // skip the theme's primary colour
    std::optional<Argb> themePrimaryColor; // the theme settings' primary colour
    SystemDynamicColor system;
};

// The seed in this order: the given colour; else, unless ignoreConfig, the
// theme's primary colour; else the primary colour of the scheme the system
// core palette gives for the brightness; else the system accent colour (the
// fallback when that was never read).
[[nodiscard]] Argb resolveSeedColor(Brightness brightness, const SeedSources &sources);

// The scheme for a seed order, brightness and variant.
[[nodiscard]] ColorScheme genColorScheme(Brightness brightness, const SeedSources &sources, SchemeVariant variant);
// Starts making that scheme on a worker thread (prefetchColorScheme).
void prefetchGenColorScheme(Brightness brightness, const SeedSources &sources, SchemeVariant variant);

} // namespace theme
