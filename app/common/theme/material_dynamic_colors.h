/*
 * Declares the shared table of colour roles: one constant per role, held as static members so that
 * the struct needs no instance. What a role resolves to depends on the scheme it is evaluated
 * against, so the same objects serve light and dark. highestSurface is the one function here; it
 * picks a role by looking at the scheme and hands back a pointer to it, not a finished colour,
 * which leaves the caller to evaluate that role against the same scheme.
 */
#pragma once

#include "common/theme/dynamic_color.h"

namespace theme {

// The colour roles of a scheme and their rules.
struct MaterialDynamicColors
{
    // The surface the accent roles must contrast with: the brightest surface
    // in dark, the dimmest in light.
    [[nodiscard]] static const DynamicColor *highestSurface(const DynamicScheme &scheme);

    // These are declarations only. Each role needs exactly one definition in a source file, and a
    // role added here without one fails at link time as soon as it is used. Unless the definitions
    // are constant-initialised, static initialisers in other source files must not read a role's
    // contents, because the order between source files is unspecified; taking its address is fine.
    static const DynamicColor background;
    static const DynamicColor onBackground;
    static const DynamicColor surface;
    static const DynamicColor surfaceDim;
    static const DynamicColor surfaceBright;
    static const DynamicColor surfaceContainerLowest;
    static const DynamicColor surfaceContainerLow;
    static const DynamicColor surfaceContainer;
    static const DynamicColor surfaceContainerHigh;
    static const DynamicColor surfaceContainerHighest;
    static const DynamicColor onSurface;
    static const DynamicColor surfaceVariant;
    static const DynamicColor onSurfaceVariant;
    static const DynamicColor inverseSurface;
    static const DynamicColor inverseOnSurface;
    static const DynamicColor outline;
    static const DynamicColor outlineVariant;
    static const DynamicColor shadow;
    static const DynamicColor scrim;
    static const DynamicColor surfaceTint;

    static const DynamicColor primary;
    static const DynamicColor onPrimary;
    static const DynamicColor primaryContainer;
    static const DynamicColor onPrimaryContainer;
    static const DynamicColor inversePrimary;

    static const DynamicColor secondary;
    static const DynamicColor onSecondary;
    static const DynamicColor secondaryContainer;
    static const DynamicColor onSecondaryContainer;

    static const DynamicColor tertiary;
    static const DynamicColor onTertiary;
    static const DynamicColor tertiaryContainer;
    static const DynamicColor onTertiaryContainer;

    static const DynamicColor error;
    static const DynamicColor onError;
    static const DynamicColor errorContainer;
    static const DynamicColor onErrorContainer;

    static const DynamicColor primaryFixed;
    static const DynamicColor primaryFixedDim;
    static const DynamicColor onPrimaryFixed;
    static const DynamicColor onPrimaryFixedVariant;
    static const DynamicColor secondaryFixed;
    static const DynamicColor secondaryFixedDim;
    static const DynamicColor onSecondaryFixed;
    static const DynamicColor onSecondaryFixedVariant;
    static const DynamicColor tertiaryFixed;
    static const DynamicColor tertiaryFixedDim;
    static const DynamicColor onTertiaryFixed;
    static const DynamicColor onTertiaryFixedVariant;
};

} // namespace theme
