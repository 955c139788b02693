#pragma once

#include "common/theme/hct.h"

namespace theme {

// One hue and chroma at every tone: tone 0 is black, 100 white, and the
// colours in between keep the hue and as much of the chroma as sRGB allows.
class TonalPalette
{
public:
    [[nodiscard]] static TonalPalette of(double hue, double chroma);
    // The hue and chroma of the given colour.
    [[nodiscard]] static TonalPalette fromHct(const Hct &hct);

    // The colour at a tone, 0..100.
    [[nodiscard]] Argb tone(double tone) const;
    [[nodiscard]] Hct getHct(double tone) const;

    [[nodiscard]] double hue() const { return _hue; }
    [[nodiscard]] double chroma() const { return _chroma; }

    friend bool operator==(const TonalPalette &, const TonalPalette &) = default;

private:
    TonalPalette(double hue, double chroma) : _hue(hue), _chroma(chroma) { }

    double _hue = 0.0;
    double _chroma = 0.0;
};

} // namespace theme
