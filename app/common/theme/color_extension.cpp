/*
 * Converts packed colours to HSL and back, blends them channel by channel and formats them as
 * text. darken() splits a colour into HSL, shifts the lightness and rebuilds it with the original
 * alpha, while hslLightness() stops after the first half. lerp() and blendDarken() skip HSL and
 * mix the stored channel values directly. Results are rounded and clamped before packing, because
 * argbFromArgb() keeps just the low eight bits of a channel.
 */
#include "common/theme/color_extension.h"

#include <algorithm>
#include <cmath>

namespace theme::color_extension {

namespace {

struct Hsl
{
    double hue; // degrees
    double saturation; // 0..1
    double lightness; // 0..1
};

Hsl hslFromArgb(Argb color)
{
    const double red = color_utils::redFromArgb(color) / 255.0;
    const double green = color_utils::greenFromArgb(color) / 255.0;
    const double blue = color_utils::blueFromArgb(color) / 255.0;
    const double max = std::max({red, green, blue});
    const double min = std::min({red, green, blue});
    const double delta = max - min;

    double hue = 0.0;
    if (delta != 0.0) {
        if (max == red) {
            // Negative when blue exceeds green: magenta (255, 0, 255) gives -60. The hue is
            // normalised below because argbFromHsl() picks its sector by upper bounds alone and
            // would take a negative hue for the first one.
            hue = 60.0 * std::fmod((green - blue) / delta, 6.0);
        } else if (max == green) {
            hue = 60.0 * ((blue - red) / delta + 2.0);
        } else {
            hue = 60.0 * ((red - green) / delta + 4.0);
        }
    }
    hue = std::isnan(hue) ? 0.0 : math::sanitizeDegreesDouble(hue);
    const double lightness = (max + min) / 2.0;
    // The divisor is 0 for both white and black. White is caught by the lightness test; black
    // would be 0/0, so a NaN is turned into 0 on return.
    const double saturation =
        lightness == 1.0 ? 0.0 : math::clampDouble(0.0, 1.0, delta / (1.0 - std::abs(2.0 * lightness - 1.0)));
    return {hue, std::isnan(saturation) ? 0.0 : saturation, lightness};
}

Argb argbFromHsl(int alpha, const Hsl &hsl)
{
    const double chroma = (1.0 - std::abs(2.0 * hsl.lightness - 1.0)) * hsl.saturation;
    const double secondary = chroma * (1.0 - std::abs(std::fmod(hsl.hue / 60.0, 2.0) - 1.0));
    // Added to all three channels to bring the result to the wanted lightness; a grey has chroma 0
    // and gets just this value.
    const double match = hsl.lightness - chroma / 2.0;
    double red;
    double green;
    double blue;
    if (hsl.hue < 60.0) {
        red = chroma, green = secondary, blue = 0.0;
    } else if (hsl.hue < 120.0) {
        red = secondary, green = chroma, blue = 0.0;
    } else if (hsl.hue < 180.0) {
        red = 0.0, green = chroma, blue = secondary;
    } else if (hsl.hue < 240.0) {
        red = 0.0, green = secondary, blue = chroma;
    } else if (hsl.hue < 300.0) {
        red = secondary, green = 0.0, blue = chroma;
    } else {
        red = chroma, green = 0.0, blue = secondary;
    }
    auto channel = [match](double value) { return math::clampInt(0, 255, int(std::lround((value + match) * 255.0))); };
    return color_utils::argbFromArgb(alpha, channel(red), channel(green), channel(blue));
}

} // namespace

Argb lerp(Argb from, Argb to, double amount)
{
    // Going from 200 to 100 by 0.25 gives 175. An amount outside 0..1 extrapolates, and the clamp
    // then holds the channel in range.
    auto mix = [amount](int a, int b) { return math::clampInt(0, 255, int(std::lround(a + (b - a) * amount))); };
    return color_utils::argbFromArgb(mix(color_utils::alphaFromArgb(from), color_utils::alphaFromArgb(to)),
                                     mix(color_utils::redFromArgb(from), color_utils::redFromArgb(to)),
                                     mix(color_utils::greenFromArgb(from), color_utils::greenFromArgb(to)),
                                     mix(color_utils::blueFromArgb(from), color_utils::blueFromArgb(to)));
}

double hslLightness(Argb color)
{
    return hslFromArgb(color).lightness;
}

Argb darken(Argb color)
{
    Hsl hsl = hslFromArgb(color);
    // For a grey this takes 12.75 off each channel: 0xFF808080 becomes 0xFF737373.
    hsl.lightness = math::clampDouble(0.0, 1.0, hsl.lightness - 0.05);
    return argbFromHsl(color_utils::alphaFromArgb(color), hsl);
}

Argb blendDarken(Argb color, bool isDarkScheme, double amount)
{
    // Both targets are opaque and lerp() mixes alpha too, so a translucent colour also grows more
    // opaque.
    return lerp(color, isDarkScheme ? 0xFFFFFFFFu : 0xFF000000u, amount);
}

QString hex(Argb color)
{
    return QString::asprintf("#%02X%02X%02X", color_utils::redFromArgb(color), color_utils::greenFromArgb(color),
                             color_utils::blueFromArgb(color));
}

} // namespace theme::color_extension
