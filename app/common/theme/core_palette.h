#pragma once

#include "common/theme/tonal_palette.h"

namespace theme {

enum class Brightness {
    light,
    dark
};

// The six key palettes of a seed colour in the first-generation rules (the
// form in which a platform hands over its system palette): a1 the seed's hue
// with at least chroma 48, a2 the hue at chroma 16, a3 the hue turned by 60°
// at chroma 24, n1 and n2 the hue at chroma 4 and 8, and the error palette.
struct CorePalette
{
    TonalPalette a1;
    TonalPalette a2;
    TonalPalette a3;
    TonalPalette n1;
    TonalPalette n2;
    TonalPalette error;

    [[nodiscard]] static CorePalette of(Argb argb);
    // The content form: the seed's own chroma, with the others scaled to it.
    [[nodiscard]] static CorePalette contentOf(Argb argb);

    // The primary colour of the scheme this palette gives: a1 at tone 40 in
    // light, at tone 80 in dark.
    [[nodiscard]] Argb primaryFor(Brightness brightness) const;

    friend bool operator==(const CorePalette &, const CorePalette &) = default;
};

} // namespace theme
