#pragma once

#include "common/theme/hct.h"
#include "common/theme/scheme_variant.h"
#include "common/theme/tonal_palette.h"

namespace theme {

// The palettes a variant derives from a source colour, with the brightness
// and contrast level the roles are resolved for.
struct DynamicScheme
{
    Hct sourceColorHct;
    SchemeVariant variant;
    bool isDark;
    // -1 (reduced) .. 0 (standard) .. 1 (high).
    double contrastLevel;
    TonalPalette primaryPalette;
    TonalPalette secondaryPalette;
    TonalPalette tertiaryPalette;
    TonalPalette neutralPalette;
    TonalPalette neutralVariantPalette;
    TonalPalette errorPalette;

    [[nodiscard]] static DynamicScheme create(const Hct &sourceColorHct, SchemeVariant variant, bool isDark,
                                              double contrastLevel = 0.0);
};

// The hue of `sourceColor` turned by the rotation of the hue range it lies
// in: hues[i] < hue < hues[i + 1] turns by rotations[i]. A hue on a boundary
// is returned unturned.
[[nodiscard]] double rotatedHue(const Hct &sourceColor, const double *hues, const double *rotations, int size);

} // namespace theme
