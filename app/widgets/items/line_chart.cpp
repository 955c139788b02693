/*
 * Paints a series of points as a curve over a gradient fill and blends from one series to the
 * next. setPoints() stores the normalized old and new series and starts the animation, whose steps
 * merely request a repaint; paint() then mixes the two by the animation's present value. Scaling
 * to the item's size happens in paint(), so the stored points do not depend on it.
 */
#include "widgets/items/line_chart.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

#include "common/theme/color_extension.h"
#include "widgets/geometry/chart_math.h"

namespace widgets {

using namespace theme::color_extension;

LineChart::LineChart(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    _progress.setStartValue(0.0);
    _progress.setEndValue(1.0);
    _progress.setEndValue(1.0);
    connect(&_progress, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void LineChart::setPoints(const QVariantList &points)
{
    // The same series again draws nothing new.
    if (points == _points) {
        return;
    }
    _points = points;
    std::vector<QPointF> raw;
    raw.reserve(std::size_t(points.size()));
    for (const QVariant &point : points) {
        raw.push_back(point.toPointF());
    }
    // With nothing to blend from, the new series is its own predecessor and appears in its final
    // shape.
    _previous = _current.empty() ? geometry::normalizePoints(raw) : _current;
    _current = geometry::normalizePoints(raw);
    // start() does nothing on a running animation, so it is stopped first to begin again at 0.
    // With a duration of 0 it stays stopped.
    _progress.stop();
    if (_duration > 0) {
        _progress.setDuration(_duration);
        _progress.start();
    }
    Q_EMIT pointsChanged();
    update();
}

void LineChart::setColor(const QColor &color)
{
    if (_color == color) {
        return;
    }
    _color = color;
    Q_EMIT colorChanged();
    update();
}

// Takes effect at the next setPoints(); a blend under way keeps its time.
void LineChart::setDuration(int duration)
{
    if (_duration == duration) {
        return;
    }
    _duration = duration;
    Q_EMIT durationChanged();
}

void LineChart::paint(QPainter *painter)
{
    if (_current.empty()) {
        return;
    }
    // A stopped animation counts as finished: `t` is 1 and the new series is drawn alone.
    const double t = _progress.state() == QAbstractAnimation::Running ? _progress.currentValue().toDouble() : 1.0;
    const std::vector<QPointF> blended = geometry::interpolatePoints(_previous, _current, t);
    const QSizeF area = size();
    const QPainterPath fill = geometry::lineChartFillPath(blended, area);
    // Both ends share one x, so the colour changes only downwards, and the end lies below the item
    // by the fill's overhang.
    QLinearGradient gradient(area.width() / 2, 0, area.width() / 2, area.height() + geometry::lineChartFillOverhang);
    const theme::Argb base = fromQColor(_color);
    gradient.setColorAt(0, toQColor(opacity38(base)));
    gradient.setColorAt(1, toQColor(opacity10(base)));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(fill, gradient);
    painter->strokePath(geometry::lineChartPath(blended, area), QPen(_color, 2));
}

} // namespace widgets
