/*
 * Derives six tonal palettes from one seed colour by keeping or turning its hue and choosing a
 * chroma for each. of() uses set chroma values with a floor for the first palette, while
 * contentOf() scales them from the seed's own chroma. The error palette does not depend on the
 * seed.
 */
#include "common/theme/core_palette.h"

#include <algorithm>

namespace theme {

namespace {

TonalPalette errorPalette()
{
    return TonalPalette::of(25.0, 84.0);
}

} // namespace

CorePalette CorePalette::of(Argb argb)
{
    const Hct hct = Hct::fromInt(argb);
    const double hue = hct.hue();
    const double chroma = hct.chroma();
    return CorePalette{
        TonalPalette::of(hue, std::max(48.0, chroma)),
        TonalPalette::of(hue, 16.0),
        TonalPalette::of(hue + 60.0, 24.0),
        TonalPalette::of(hue, 4.0),
        TonalPalette::of(hue, 8.0),
        errorPalette(),
    };
}

CorePalette CorePalette::contentOf(Argb argb)
{
    const Hct hct = Hct::fromInt(argb);
    const double hue = hct.hue();
    const double chroma = hct.chroma();
    // The values fill the members in declaration order. A seed of chroma 60 gives chromas 60, 20,
    // 30, 4 and 8; the last two would be 5 and 10 without their caps.
    return CorePalette{
        TonalPalette::of(hue, chroma),
        TonalPalette::of(hue, chroma / 3.0),
        TonalPalette::of(hue + 60.0, chroma / 2.0),
        TonalPalette::of(hue, std::min(chroma / 12.0, 4.0)),
        TonalPalette::of(hue, std::min(chroma / 6.0, 8.0)),
        errorPalette(),
    };
}

Argb CorePalette::primaryFor(Brightness brightness) const
{
    return a1.tone(brightness == Brightness::dark ? 80.0 : 40.0);
}

} // namespace theme
