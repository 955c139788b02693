#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>

#include "common/theme/color_utils.h"

namespace theme::color_extension {

// The colour with its alpha channel replaced.
[[nodiscard]] constexpr Argb withAlpha(Argb color, int alpha)
{
    return (color & 0x00FFFFFFu) | (Argb(alpha & 0xFF) << 24);
}

// Fixed alpha steps out of 255. opacity10 is 15, not 26: the lighter step
// the views were drawn with.
[[nodiscard]] constexpr Argb opacity0(Argb color)
{
    return withAlpha(color, 0);
}
[[nodiscard]] constexpr Argb opacity10(Argb color)
{
    return withAlpha(color, 15);
}
[[nodiscard]] constexpr Argb opacity15(Argb color)
{
    return withAlpha(color, 38);
}
[[nodiscard]] constexpr Argb opacity30(Argb color)
{
    return withAlpha(color, 77);
}
[[nodiscard]] constexpr Argb opacity38(Argb color)
{
    return withAlpha(color, 97);
}
[[nodiscard]] constexpr Argb opacity60(Argb color)
{
    return withAlpha(color, 153);
}
[[nodiscard]] constexpr Argb opacity80(Argb color)
{
    return withAlpha(color, 204);
}

// Linear interpolation of every channel, alpha included, rounded.
[[nodiscard]] Argb lerp(Argb from, Argb to, double amount);

// The colour with its HSL lightness lowered by 0.05 (not below 0).
[[nodiscard]] Argb darken(Argb color);
// HSL lightness 0..1 of a colour.
[[nodiscard]] double hslLightness(Argb color);

// `amount` of the way toward white in a dark scheme, toward black in a light one.
[[nodiscard]] Argb blendDarken(Argb color, bool isDarkScheme, double amount);

// "#RRGGBB" with upper-case digits; alpha is left out.
[[nodiscard]] QString hex(Argb color);

[[nodiscard]] inline QColor toQColor(Argb color)
{
    return QColor::fromRgba(color);
}
[[nodiscard]] inline Argb fromQColor(const QColor &color)
{
    return color.rgba();
}

} // namespace theme::color_extension
