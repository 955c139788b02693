#pragma once

#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>

namespace widgets::geometry {

// The colour palette: a hue ring 20 wide around a saturation/value square
// whose corners touch a circle 8 inside the ring.
inline constexpr double paletteTrackWidth = 20.0;
inline constexpr double paletteGap = 8.0;
inline constexpr double paletteSquareRadius = 4.0;

struct PaletteGeometry
{
    QPointF centre;
    double ringInner = 0.0; // m/2 − 20
    double ringCentre = 0.0; // m/2 − 10
    double squareHalf = 0.0; // (m/2 − 28) / √2
};

[[nodiscard]] PaletteGeometry paletteGeometry(QSizeF size);

// centre + (cos angle, sin angle) × radius.
[[nodiscard]] QPointF hueToVector(QPointF centre, double angle, double radius);
// Degrees 0..360 of an offset from the centre, clockwise from three o'clock.
[[nodiscard]] double vectorToHue(QPointF offset);

struct Hsv
{
    double hue = 0.0; // degrees
    double saturation = 0.0;
    double value = 0.0;
};

enum class PaletteDrag {
    none,
    shade,
    track
};

// What a press at a point (relative to the palette) starts.
[[nodiscard]] PaletteDrag paletteDragAt(const PaletteGeometry &geometry, QPointF point);

// The colour after the pointer moved to a point during a drag of this kind:
// saturation and value clamp to the square, the hue follows the angle.
[[nodiscard]] Hsv paletteApply(const PaletteGeometry &geometry, PaletteDrag drag, QPointF point, Hsv current);

// The centre of the square's thumb and of the ring's thumb.
[[nodiscard]] QPointF paletteShadeThumb(const PaletteGeometry &geometry, Hsv colour);
[[nodiscard]] QPointF paletteTrackThumb(const PaletteGeometry &geometry, double hue);

// The colour of HSV keeping the given alpha.
[[nodiscard]] QColor paletteColor(int alpha, Hsv colour);
[[nodiscard]] Hsv paletteHsv(const QColor &colour);

} // namespace widgets::geometry
