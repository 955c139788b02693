/*
 * Derives a theme's palettes from one source colour. DynamicScheme::create passes the colour and
 * variant to palettesFor, which settles a hue and chroma for each palette, then packs the result
 * with the brightness and contrast level. Those two have no influence on the palettes; they count
 * later, when a role picks its tone. Vibrant and expressive take their secondary and tertiary hues
 * from rotatedHue and the tables here.
 */
#include "common/theme/dynamic_scheme.h"

#include <algorithm>

#include "common/theme/dislike_analyzer.h"
#include "common/theme/temperature_cache.h"

namespace theme {

namespace {

// Filled by position in palettesFor, and the members share one type, so reordering them would swap
// palettes without a compile error.
struct Palettes
{
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
};

// Vibrant: neighbouring hues for the accents.
constexpr double vibrantHues[] = {0, 41, 61, 101, 131, 181, 251, 301, 360};
// Entry i serves the hues between vibrantHues[i] and vibrantHues[i + 1]: a seed at hue 50 lies
// between 41 and 61, so its secondary turns by 15 to 65.
constexpr double vibrantSecondaryRotations[] = {18, 15, 10, 12, 15, 18, 15, 12, 12};
constexpr double vibrantTertiaryRotations[] = {35, 30, 20, 25, 30, 35, 30, 25, 25};

// Expressive: accents far from the seed.
constexpr double expressiveHues[] = {0, 21, 51, 121, 151, 191, 271, 321, 360};
// A seed at hue 30 lies between 21 and 51, so its secondary turns by 95 to 125 and its tertiary by
// 120 to 150.
constexpr double expressiveSecondaryRotations[] = {45, 95, 45, 20, 45, 90, 45, 45, 45};
constexpr double expressiveTertiaryRotations[] = {120, 120, 20, 45, 20, 15, 20, 120, 120};

Palettes palettesFor(const Hct &source, SchemeVariant variant)
{
    const double hue = source.hue();
    const double chroma = source.chroma();
    switch (variant) {
    case SchemeVariant::tonalSpot:
        return {TonalPalette::of(hue, 36.0), TonalPalette::of(hue, 16.0),
                TonalPalette::of(math::sanitizeDegreesDouble(hue + 60.0), 24.0), TonalPalette::of(hue, 6.0),
                TonalPalette::of(hue, 8.0)};
    case SchemeVariant::fidelity:
    case SchemeVariant::content: {
        // The seed keeps its chroma; the tertiary is its temperature
        // complement (fidelity) or its third analogous colour (content).
        const TemperatureCache temperatures(source);
        const Hct tertiary =
            variant == SchemeVariant::fidelity ? temperatures.complement() : temperatures.analogous(3, 6).back();
        // The secondary gives up 32 chroma but at most half: 80 gives max(48, 40) = 48, while 48
        // gives max(16, 24) = 24.
        return {TonalPalette::of(hue, chroma), TonalPalette::of(hue, std::max(chroma - 32.0, chroma * 0.5)),
                TonalPalette::fromHct(dislike_analyzer::fixIfDisliked(tertiary)), TonalPalette::of(hue, chroma / 8.0),
                TonalPalette::of(hue, chroma / 8.0 + 4.0)};
    }
    case SchemeVariant::monochrome:
        return {TonalPalette::of(hue, 0.0), TonalPalette::of(hue, 0.0), TonalPalette::of(hue, 0.0),
                TonalPalette::of(hue, 0.0), TonalPalette::of(hue, 0.0)};
    case SchemeVariant::neutral:
        return {TonalPalette::of(hue, 12.0), TonalPalette::of(hue, 8.0),
                TonalPalette::of(math::sanitizeDegreesDouble(hue + 60.0), 16.0), TonalPalette::of(hue, 2.0),
                TonalPalette::of(hue, 2.0)};
    case SchemeVariant::vibrant:
        // sRGB has no colour of chroma 200, so the primary is as vivid as each tone allows.
        return {TonalPalette::of(hue, 200.0),
                TonalPalette::of(rotatedHue(source, vibrantHues, vibrantSecondaryRotations, 9), 24.0),
                TonalPalette::of(rotatedHue(source, vibrantHues, vibrantTertiaryRotations, 9), 32.0),
                TonalPalette::of(hue, 10.0), TonalPalette::of(hue, 12.0)};
    case SchemeVariant::expressive:
        return {TonalPalette::of(math::sanitizeDegreesDouble(hue + 240.0), 40.0),
                TonalPalette::of(rotatedHue(source, expressiveHues, expressiveSecondaryRotations, 9), 24.0),
                TonalPalette::of(rotatedHue(source, expressiveHues, expressiveTertiaryRotations, 9), 32.0),
                TonalPalette::of(math::sanitizeDegreesDouble(hue + 15.0), 8.0),
                TonalPalette::of(math::sanitizeDegreesDouble(hue + 15.0), 12.0)};
    case SchemeVariant::rainbow:
        return {TonalPalette::of(hue, 48.0), TonalPalette::of(hue, 16.0),
                TonalPalette::of(math::sanitizeDegreesDouble(hue + 60.0), 24.0), TonalPalette::of(hue, 0.0),
                TonalPalette::of(hue, 0.0)};
    case SchemeVariant::fruitSalad:
        // Subtracting can go below zero: a seed at hue 20 gives -30, which wraps to 330.
        return {TonalPalette::of(math::sanitizeDegreesDouble(hue - 50.0), 48.0),
                TonalPalette::of(math::sanitizeDegreesDouble(hue - 50.0), 36.0), TonalPalette::of(hue, 36.0),
                TonalPalette::of(hue, 10.0), TonalPalette::of(hue, 16.0)};
    }
    // Reached only for a value that matches no case above. The recursion ends at once because
    // tonalSpot returns inside the switch.
    return palettesFor(source, SchemeVariant::tonalSpot);
}

} // namespace

double rotatedHue(const Hct &sourceColor, const double *hues, const double *rotations, int size)
{
    const double sourceHue = sourceColor.hue();
    // A single entry forms no range, so its rotation applies to every hue.
    if (size == 1) {
        return math::sanitizeDegreesDouble(sourceHue + rotations[0]);
    }
    for (int i = 0; i + 1 < size; ++i) {
        if (hues[i] < sourceHue && sourceHue < hues[i + 1]) {
            return math::sanitizeDegreesDouble(sourceHue + rotations[i]);
        }
    }
    return sourceHue;
}

DynamicScheme DynamicScheme::create(const Hct &sourceColorHct, SchemeVariant variant, bool isDark, double contrastLevel)
{
    const Palettes palettes = palettesFor(sourceColorHct, variant);
    // Positional as well, so the order must follow the fields of DynamicScheme. The error palette
    // is the same for every variant and seed, and a contrast level such as 1.5 is cut to 1.
    return DynamicScheme{sourceColorHct,
                         variant,
                         isDark,
                         math::clampDouble(-1.0, 1.0, contrastLevel),
                         palettes.primary,
                         palettes.secondary,
                         palettes.tertiary,
                         palettes.neutral,
                         palettes.neutralVariant,
                         TonalPalette::of(25.0, 84.0)};
}

} // namespace theme
