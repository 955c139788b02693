/*
 * Paints a hue ring around a shade square and turns left-button presses and drags into a colour.
 * `_hsv` is the working state that places the thumbs and `_color` is the value derived from it;
 * the two are kept apart because a colour cannot always give its hue back. A press fixes in
 * `_drag` which part is being moved, and each move goes through `_apply` until the release.
 */
#include "widgets/items/color_palette.h"

#include <algorithm>

#include <QtGui/QCursor>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace widgets {

namespace {

constexpr int ringSegments = 360;
constexpr double shadeThumbRadius = 12.0;
constexpr double trackThumbRadius = 14.0;

// Both circles share one radius, so the 3-wide white line leaves a black rim of 1 on each side of
// it.
void drawThumb(QPainter *painter, QPointF centre, double radius)
{
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::black, 5));
    painter->drawEllipse(centre, radius, radius);
    painter->setPen(QPen(Qt::white, 3));
    painter->drawEllipse(centre, radius, radius);
}

} // namespace

ColorPalette::ColorPalette(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(QCursor(Qt::PointingHandCursor));
    setActiveFocusOnTab(true);
}

void ColorPalette::setColor(const QColor &color)
{
    if (_color == color) {
        return;
    }
    _color = color;
    // Later colours do not move the thumbs. Rereading them would lose the hue whenever the colour
    // is grey or black, including one this item has just produced.
    if (!_hasColor) {
        _hsv = geometry::paletteHsv(color);
        _hasColor = true;
    }
    Q_EMIT colorChanged();
    update();
}

void ColorPalette::paint(QPainter *painter)
{
    const geometry::PaletteGeometry geometry = geometry::paletteGeometry(size());
    painter->setRenderHint(QPainter::Antialiasing);

    const double half = geometry.squareHalf;
    const QRectF square(geometry.centre - QPointF(half, half), QSizeF(half * 2, half * 2));
    QPainterPath shade;
    shade.addRoundedRect(square, geometry::paletteSquareRadius, geometry::paletteSquareRadius);
    // Two layers make the shade: white to the full hue across gives saturation, then clear to
    // black downwards gives value. With red, the middle is first (255, 128, 128) and then about
    // (128, 64, 64), which is saturation 0.5 and value 0.5. The black layer has to come second.
    QLinearGradient horizontal(square.topLeft(), square.topRight());
    horizontal.setColorAt(0, Qt::white);
    horizontal.setColorAt(1, QColor::fromHsvF(float(_hsv.hue / 360.0), 1.0f, 1.0f));
    painter->fillPath(shade, horizontal);
    QLinearGradient vertical(square.topLeft(), square.bottomLeft());
    vertical.setColorAt(0, Qt::transparent);
    vertical.setColorAt(1, Qt::black);
    painter->fillPath(shade, vertical);

    // The pen is centred on the circle, so taking off one track width keeps its outer half inside
    // the item.
    const double ringSide = std::min(width(), height()) - geometry::paletteTrackWidth;
    const QRectF ring(geometry.centre - QPointF(ringSide / 2, ringSide / 2), QSizeF(ringSide, ringSide));
    // One arc per degree, each 1.5° long, so neighbours overlap by half a degree and no seams
    // show. Hue 90 covers 88° to 89.5° clockwise from three o'clock. Flat caps keep the arcs from
    // reaching further.
    for (int hue = 0; hue < ringSegments; ++hue) {
        painter->setPen(QPen(QColor::fromHsvF(float(hue) / 360.0f, 1.0f, 1.0f), geometry::paletteTrackWidth,
                             Qt::SolidLine, Qt::FlatCap));
        // Clockwise from (hue − 0.5)°, sweeping 1.5° back; QPainter counts
        // counter-clockwise.
        painter->drawArc(ring, int(-(hue - 0.5) * 16), int(1.5 * 16));
    }
    drawThumb(painter, geometry::paletteShadeThumb(geometry, _hsv), shadeThumbRadius);
    drawThumb(painter, geometry::paletteTrackThumb(geometry, _hsv.hue), trackThumbRadius);
}

void ColorPalette::mousePressEvent(QMouseEvent *event)
{
    // Decided once per press, so a drag keeps moving the same part even when the pointer strays
    // over the other.
    _drag = geometry::paletteDragAt(geometry::paletteGeometry(size()), event->position());
    if (_drag == geometry::PaletteDrag::none) {
        // A press outside both parts is left for items beneath.
        event->ignore();
        return;
    }
    forceActiveFocus(Qt::MouseFocusReason);
    // Applied at once, so a click without a drag also picks a colour.
    _apply(event->position());
    event->accept();
}

void ColorPalette::mouseMoveEvent(QMouseEvent *event)
{
    if (_drag != geometry::PaletteDrag::none) {
        _apply(event->position());
    }
}

void ColorPalette::mouseReleaseEvent(QMouseEvent *)
{
    _drag = geometry::PaletteDrag::none;
}

void ColorPalette::_apply(QPointF point)
{
    _hsv = geometry::paletteApply(geometry::paletteGeometry(size()), _drag, point, _hsv);
    // Keeps the present alpha; before any valid colour is set, it is opaque.
    const QColor next = geometry::paletteColor(_color.isValid() ? _color.alpha() : 255, _hsv);
    if (next != _color) {
        _color = next;
        Q_EMIT colorChanged();
    }
    // Repaints even when the colour is unchanged: turning the hue of black gives black again, yet
    // the ring thumb and the square must follow.
    update();
}

} // namespace widgets
