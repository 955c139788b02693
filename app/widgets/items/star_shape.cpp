/*
 * Paints one filled star whose outline comes from a preset chosen by kind, with a point count that
 * can be changed on its own. Setters that see a new value store it, emit their signal and request
 * a repaint; paint() builds the path afresh from the stored outline and the item's size.
 */
#include "widgets/items/star_shape.h"

#include <QtGui/QPainter>

namespace widgets {

namespace {

geometry::StarOutline shapeOf(StarShape::Kind kind)
{
    switch (kind) {
    case StarShape::ProxyEmpty:
        return geometry::proxyEmptyStar;
    case StarShape::DataEmpty:
        return geometry::dataEmptyStar;
    case StarShape::ScriptEmpty:
        return geometry::scriptEmptyStar;
    case StarShape::RuleEmpty:
        return geometry::ruleEmptyStar;
    case StarShape::Loading:
        return geometry::loadingStar;
    }
    // Reached only by a value outside the enum, which a cast can produce.
    return geometry::loadingStar;
}

} // namespace

StarShape::StarShape(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void StarShape::setKind(Kind kind)
{
    if (_kind == kind) {
        return;
    }
    _kind = kind;
    // The whole outline is replaced, including a count given to setPoints() earlier, so set kind
    // first and points after it.
    _shape = shapeOf(kind);
    Q_EMIT shapeChanged();
    update();
}

void StarShape::setPoints(double points)
{
    // The comparison is relative, so a zero count matches only another zero.
    if (qFuzzyCompare(_shape.points, points)) {
        return;
    }
    _shape.points = points;
    Q_EMIT shapeChanged();
    update();
}

void StarShape::setColor(const QColor &color)
{
    if (_color == color) {
        return;
    }
    _color = color;
    Q_EMIT colorChanged();
    update();
}

void StarShape::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(geometry::starPath(_shape, QRectF(QPointF(0, 0), size())), _color);
}

} // namespace widgets
