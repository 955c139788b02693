#pragma once

#include "common/theme/color_utils.h"

namespace theme {

// Hue, chroma and tone: CAM16 hue and chroma with CIE L* as the tone. Tone
// alone decides contrast, so colours of equal tone contrast alike whatever
// their hue. Every value corresponds to a real sRGB colour; asking for more
// chroma than sRGB holds at a hue and tone gives the most it holds.
class Hct
{
public:
    // The sRGB colour nearest to the request; hue in degrees, tone 0..100.
    [[nodiscard]] static Hct from(double hue, double chroma, double tone);
    [[nodiscard]] static Hct fromInt(Argb argb);

    [[nodiscard]] double hue() const { return _hue; }
    [[nodiscard]] double chroma() const { return _chroma; }
    [[nodiscard]] double tone() const { return _tone; }
    [[nodiscard]] Argb toInt() const { return _argb; }

    [[nodiscard]] Hct withHue(double hue) const { return from(hue, _chroma, _tone); }
    [[nodiscard]] Hct withChroma(double chroma) const { return from(_hue, chroma, _tone); }
    [[nodiscard]] Hct withTone(double tone) const { return from(_hue, _chroma, tone); }

    friend bool operator==(const Hct &a, const Hct &b) { return a._argb == b._argb; }

private:
    explicit Hct(Argb argb);

    double _hue = 0.0;
    double _chroma = 0.0;
    double _tone = 0.0;
    Argb _argb = 0;
};

} // namespace theme
