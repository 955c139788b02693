/*
 * Draws values as coloured arcs on a circle and blends from the previous values to the new ones.
 * `setValues` shifts the current set into `_oldStored` and starts `_progress`; each animation step
 * only requests a repaint, and `paint` reads the progress and derives the geometry afresh. Colours
 * are matched to arcs by index, so both lists need the same order.
 */
#include "widgets/items/donut_chart.h"

#include <numbers>

#include <QtGui/QPainter>

#include "widgets/geometry/chart_math.h"

namespace widgets {

DonutChart::DonutChart(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    _progress.setStartValue(0.0);
    _progress.setEndValue(1.0);
    connect(&_progress, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void DonutChart::setValues(const QVariantList &values)
{
    std::vector<double> stored;
    stored.reserve(std::size_t(values.size()));
    for (const QVariant &value : values) {
        // Adding 1 keeps a zero value from being stored as zero: 0 and 9 become 1 and 10.
        stored.push_back(value.toDouble() + 1.0);
    }
    // An empty chart has nothing to blend from, so the values appear at once. This also holds
    // after the list has been emptied.
    const bool first = _values.isEmpty() && _newStored.empty();
    _values = values;
    // The blend starts from the last target values, even if their own animation was still under
    // way.
    _oldStored = first ? stored : _newStored;
    _newStored = std::move(stored);
    // Starting a running animation has no effect, so it is stopped first to begin again from 0.
    // With no duration, stopping makes `paint` show the final values.
    _progress.stop();
    if (!first && _duration > 0) {
        _progress.setDuration(_duration);
        _progress.start();
    }
    Q_EMIT valuesChanged();
    update();
}

void DonutChart::setColors(const QVariantList &colors)
{
    _colors = colors;
    Q_EMIT colorsChanged();
    update();
}

void DonutChart::setDuration(int duration)
{
    if (_duration == duration) {
        return;
    }
    // Used from the next `setValues` on; a running animation keeps its length.
    _duration = duration;
    Q_EMIT durationChanged();
}

void DonutChart::setStrokeWidth(double width)
{
    if (qFuzzyCompare(_strokeWidth, width)) {
        return;
    }
    _strokeWidth = width;
    Q_EMIT strokeWidthChanged();
    update();
}

void DonutChart::paint(QPainter *painter)
{
    // When nothing is running the blend is taken at its end, whatever value the stopped animation
    // still holds.
    const double t = _progress.state() == QAbstractAnimation::Running ? _progress.currentValue().toDouble() : 1.0;
    const std::vector<double> blended = geometry::blendDonutValues(_oldStored, _newStored, t);
    const geometry::DonutGeometry geometry = geometry::donutGeometry(blended, size(), _strokeWidth);
    if (geometry.arcs.empty()) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    const double radius = geometry.diameter / 2;
    // drawArc takes the circle's bounding box, and the stroke lies half inside and half outside
    // that circle.
    const QRectF circle(geometry.centre.x() - radius, geometry.centre.y() - radius, geometry.diameter,
                        geometry.diameter);
    constexpr double toDegrees = 180.0 / std::numbers::pi;
    for (const geometry::DonutArc &arc : geometry.arcs) {
        // `value` gives an empty variant for an index without a colour instead of reading past the
        // list. The arc's angles are in radians and are negated below: a sweep of π/2 becomes
        // -90°, a clockwise quarter.
        QPen pen(_colors.value(arc.index).value<QColor>(), _strokeWidth);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        // QPainter's angles grow counter-clockwise in sixteenths of a degree.
        painter->drawArc(circle, int(-arc.start * toDegrees * 16), int(-arc.sweep * toDegrees * 16));
    }
}

} // namespace widgets
