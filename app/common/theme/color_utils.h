#pragma once

#include <cstdint>

#include "common/theme/math_utils.h"

namespace theme {

// A colour as one 32-bit value, 0xAARRGGBB.
using Argb = std::uint32_t;

// sRGB, linear RGB, CIE XYZ (D65), CIE L*a*b* and L* conversions. Linear RGB
// and Y are on a 0..100 scale; L* ("tone") runs from 0 (black) to 100 (white).
namespace color_utils {

[[nodiscard]] constexpr Argb argbFromRgb(int red, int green, int blue)
{
    return 0xFF000000u | (Argb(red & 0xFF) << 16) | (Argb(green & 0xFF) << 8) | Argb(blue & 0xFF);
}
[[nodiscard]] constexpr Argb argbFromArgb(int alpha, int red, int green, int blue)
{
    return (Argb(alpha & 0xFF) << 24) | (Argb(red & 0xFF) << 16) | (Argb(green & 0xFF) << 8) | Argb(blue & 0xFF);
}
[[nodiscard]] constexpr int alphaFromArgb(Argb argb)
{
    return int((argb >> 24) & 0xFF);
}
[[nodiscard]] constexpr int redFromArgb(Argb argb)
{
    return int((argb >> 16) & 0xFF);
}
[[nodiscard]] constexpr int greenFromArgb(Argb argb)
{
    return int((argb >> 8) & 0xFF);
}
[[nodiscard]] constexpr int blueFromArgb(Argb argb)
{
    return int(argb & 0xFF);
}

// The sRGB primaries' XYZ coordinates and the D65 white point.
inline constexpr math::Mat3 srgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
inline constexpr math::Vec3 whitePointD65{95.047, 100.0, 108.883};

// An 8-bit sRGB channel to linear light, 0..100.
[[nodiscard]] double linearized(int rgbComponent);
// Linear light 0..100 to an 8-bit channel, rounded and clamped.
[[nodiscard]] int delinearized(double rgbComponent);

[[nodiscard]] Argb argbFromLinrgb(const math::Vec3 &linrgb);
[[nodiscard]] math::Vec3 xyzFromArgb(Argb argb);
[[nodiscard]] Argb argbFromXyz(double x, double y, double z);
[[nodiscard]] math::Vec3 labFromArgb(Argb argb);
[[nodiscard]] Argb argbFromLab(double l, double a, double b);

[[nodiscard]] double yFromLstar(double lstar);
[[nodiscard]] double lstarFromY(double y);
[[nodiscard]] double lstarFromArgb(Argb argb);
// The grey of the given L*.
[[nodiscard]] Argb argbFromLstar(double lstar);

} // namespace color_utils
} // namespace theme
