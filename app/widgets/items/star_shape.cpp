#include "widgets/items/star_shape.h"

#include <QtGui/QPainter>

namespace widgets {

namespace {

rules::StarShape shapeOf(StarShape::Kind kind)
{
    switch (kind) {
    case StarShape::ProxyEmpty:
        return rules::proxyEmptyStar;
    case StarShape::DataEmpty:
        return rules::dataEmptyStar;
    case StarShape::ScriptEmpty:
        return rules::scriptEmptyStar;
    case StarShape::RuleEmpty:
        return rules::ruleEmptyStar;
    case StarShape::Loading:
        return rules::loadingStar;
    }
    return rules::loadingStar;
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
    _shape = shapeOf(kind);
    Q_EMIT shapeChanged();
    update();
}

void StarShape::setPoints(double points)
{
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
    painter->fillPath(rules::starPath(_shape, QRectF(QPointF(0, 0), size())), _color);
}

} // namespace widgets
