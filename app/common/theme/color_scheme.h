#pragma once

#include <array>
#include <string_view>

#include "common/theme/core_palette.h"
#include "common/theme/scheme_variant.h"
#include "qel_export.h"

namespace theme {

struct DynamicScheme;

// Every colour role of a scheme, in a fixed order.
#define QEL_THEME_COLOR_ROLES(X) \
    X(primary) \
    X(onPrimary) \
    X(primaryContainer) \
    X(onPrimaryContainer) \
    X(primaryFixed) \
    X(primaryFixedDim) \
    X(onPrimaryFixed) \
    X(onPrimaryFixedVariant) \
    X(secondary) \
    X(onSecondary) \
    X(secondaryContainer) \
    X(onSecondaryContainer) \
    X(secondaryFixed) \
    X(secondaryFixedDim) \
    X(onSecondaryFixed) \
    X(onSecondaryFixedVariant) \
    X(tertiary) \
    X(onTertiary) \
    X(tertiaryContainer) \
    X(onTertiaryContainer) \
    X(tertiaryFixed) \
    X(tertiaryFixedDim) \
    X(onTertiaryFixed) \
    X(onTertiaryFixedVariant) \
    X(error) \
    X(onError) \
    X(errorContainer) \
    X(onErrorContainer) \
    X(surface) \
    X(onSurface) \
    X(surfaceVariant) \
    X(onSurfaceVariant) \
    X(surfaceDim) \
    X(surfaceBright) \
    X(surfaceContainerLowest) \
    X(surfaceContainerLow) \
    X(surfaceContainer) \
    X(surfaceContainerHigh) \
    X(surfaceContainerHighest) \
    X(outline) \
    X(outlineVariant) \
    X(shadow) \
    X(scrim) \
    X(inverseSurface) \
    X(inverseOnSurface) \
    X(inversePrimary) \
    X(surfaceTint) \
    X(background) \
    X(onBackground)

// A complete colour scheme: each role an opaque 0xAARRGGBB colour.
struct ColorScheme
{
    Brightness brightness = Brightness::light;
#define QEL_THEME_ROLE_FIELD(role) Argb role = 0xFF000000u;
    QEL_THEME_COLOR_ROLES(QEL_THEME_ROLE_FIELD)
#undef QEL_THEME_ROLE_FIELD

    [[nodiscard]] bool isDark() const { return brightness == Brightness::dark; }

    friend bool operator==(const ColorScheme &, const ColorScheme &) = default;
};

struct ColorRole
{
    std::string_view name;
    Argb ColorScheme::*member;
};

// The roles with their names, in the order above.
inline constexpr std::array colorRoles{
#define QEL_THEME_ROLE_ENTRY(role) ColorRole{#role, &ColorScheme::role},
    QEL_THEME_COLOR_ROLES(QEL_THEME_ROLE_ENTRY)
#undef QEL_THEME_ROLE_ENTRY
};

// The scheme a variant derives from a seed colour (its alpha is ignored).
// contrastLevel: -1 (reduced) .. 0 (standard) .. 1 (high).
[[nodiscard]] QEL_EXPORT ColorScheme colorSchemeFromSeed(Argb seed, Brightness brightness,
                                                         SchemeVariant variant = SchemeVariant::tonalSpot,
                                                         double contrastLevel = 0.0);
[[nodiscard]] ColorScheme colorSchemeFromDynamicScheme(const DynamicScheme &scheme);

// Starts making the scheme of colorSchemeFromSeed for these inputs on a
// worker thread. A later colorSchemeFromSeed with the same inputs takes that
// scheme, waiting for it when it is not made yet, instead of making it
// again. Start-up asks for the first screen's scheme this way while its
// files load.
void prefetchColorScheme(Argb seed, Brightness brightness, SchemeVariant variant = SchemeVariant::tonalSpot,
                         double contrastLevel = 0.0);

// With pureBlack, the dark backgrounds go black: surface becomes black and
// surface container the old one darkened. Without it the scheme is returned as is.
[[nodiscard]] ColorScheme toPureBlack(const ColorScheme &scheme, bool pureBlack);

} // namespace theme
