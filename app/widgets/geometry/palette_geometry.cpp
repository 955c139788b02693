/*
 * Converts between points on a colour palette and HSV values. paletteGeometry derives the measures
 * the others share, paletteDragAt tells square from ring, and paletteApply needs that answer to
 * know which components to change. The thumb functions go the other way, from a colour to a point.
 */
#include "widgets/geometry/palette_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace widgets::geometry {

PaletteGeometry paletteGeometry(QSizeF size)
{
    // The shorter side decides: 200 by 300 gives ringInner 80, ringCentre 90 and squareHalf about
    // 50.9. At 56 or less squareHalf is not positive and paletteDragAt never answers shade.
    const double m = std::min(size.width(), size.height());
    return PaletteGeometry{
        .centre = QPointF(size.width() / 2, size.height() / 2),
        .ringInner = m / 2 - paletteTrackWidth,
        .ringCentre = m / 2 - paletteTrackWidth / 2,
        .squareHalf = (m / 2 - paletteTrackWidth - paletteGap) / std::numbers::sqrt2,
    };
}

// The angle is in radians, unlike hues.
QPointF hueToVector(QPointF centre, double angle, double radius)
{
    return centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
}

double vectorToHue(QPointF offset)
{
    // atan2 gives -180 to 180, so straight up, at -90, becomes 270.
    return std::fmod(std::atan2(offset.y(), offset.x()) * 180.0 / std::numbers::pi + 360.0, 360.0);
}

PaletteDrag paletteDragAt(const PaletteGeometry &geometry, QPointF point)
{
    const QPointF d = point - geometry.centre;
    if (std::abs(d.x()) < geometry.squareHalf && std::abs(d.y()) < geometry.squareHalf) {
        return PaletteDrag::shade;
    }
    const double distance = std::hypot(d.x(), d.y());
    if (distance >= geometry.ringInner && distance <= geometry.ringInner + paletteTrackWidth) {
        return PaletteDrag::track;
    }
    return PaletteDrag::none;
}

Hsv paletteApply(const PaletteGeometry &geometry, PaletteDrag drag, QPointF point, Hsv current)
{
    const QPointF d = point - geometry.centre;
    switch (drag) {
    case PaletteDrag::shade:
        // With squareHalf 50, a point 25 right of the centre gives 0.75.
        current.saturation = std::clamp(d.x() * 0.5 / geometry.squareHalf + 0.5, 0.0, 1.0);
        // Subtracted because y grows downwards: the top edge is full value.
        current.value = std::clamp(0.5 - d.y() * 0.5 / geometry.squareHalf, 0.0, 1.0);
        break;
    case PaletteDrag::track:
        // Distance is ignored, so the pointer may leave the ring during a drag.
        current.hue = vectorToHue(d);
        break;
    case PaletteDrag::none:
        break;
    }
    return current;
}

QPointF paletteShadeThumb(const PaletteGeometry &geometry, Hsv colour)
{
    return geometry.centre
           + QPointF((colour.saturation - 0.5) * geometry.squareHalf / 0.5,
                     (0.5 - colour.value) * geometry.squareHalf / 0.5);
}

QPointF paletteTrackThumb(const PaletteGeometry &geometry, double hue)
{
    return hueToVector(geometry.centre, (hue + 360.0) * std::numbers::pi / 180.0, geometry.ringCentre);
}

QColor paletteColor(int alpha, Hsv colour)
{
    // A hue of 360 wraps to 0.
    return QColor::fromHsvF(float(std::fmod(colour.hue, 360.0) / 360.0), float(colour.saturation), float(colour.value),
                            float(alpha / 255.0));
}

Hsv paletteHsv(const QColor &colour)
{
    const QColor hsv = colour.toHsv();
    // Qt reports a negative hue for greys. Alpha is not carried over.
    const double hue = hsv.hsvHueF() < 0 ? 0.0 : hsv.hsvHueF() * 360.0;
    return Hsv{hue, hsv.hsvSaturationF(), hsv.valueF()};
}

} // namespace widgets::geometry
