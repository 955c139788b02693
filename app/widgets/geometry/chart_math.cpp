/*
 * Computes the geometry of a line chart and a donut chart without drawing anything. For the line
 * chart, a series is normalised to 0..1, may be blended with the previous one, and is then turned
 * into a curve or a closed fill in pixels. For the donut, values are blended on a logarithmic
 * scale and then laid out as arcs with equal gaps. The functions keep no state, so each frame of
 * an animation can be computed from its inputs alone.
 */
#include "widgets/geometry/chart_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace widgets::geometry {

namespace {

const double logBaseInv = 1.0 / std::log(10.0);

double scaled(double value, double low, double high)
{
    const double result = (value - low) / (high - low);
    // When all values are equal this is 0 / 0, which gives NaN; it must not reach the path
    // coordinates.
    return std::isnan(result) ? 0.0 : result;
}

QPointF chartPoint(QPointF normalised, QSizeF size)
{
    // Normalised y grows upwards and pixel y downwards, hence the flip: in a height of 100, y = 1
    // lands at 0 and y = 0 at 70.
    return {normalised.x() * size.width(), (1.0 - normalised.y()) * lineChartCurveShare * size.height()};
}

} // namespace

std::vector<QPointF> normalizePoints(std::span<const QPointF> points)
{
    if (points.empty()) {
        return {};
    }
    const auto [minX, maxX] =
        std::minmax_element(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    const auto [minY, maxY] =
        std::minmax_element(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
    std::vector<QPointF> result;
    result.reserve(points.size());
    for (const QPointF point : points) {
        result.emplace_back(scaled(point.x(), minX->x(), maxX->x()), scaled(point.y(), minY->y(), maxY->y()));
    }
    return result;
}

std::vector<QPointF> interpolatePoints(std::span<const QPointF> previous, std::span<const QPointF> current, double t)
{
    std::vector<QPointF> result;
    result.reserve(current.size());
    // The result has the length of `current`, so surplus points of a longer previous series are
    // dropped.
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (i >= previous.size()) {
            result.push_back(current[i]);
            continue;
        }
        result.push_back(previous[i] + (current[i] - previous[i]) * t);
    }
    return result;
}

QPainterPath lineChartPath(std::span<const QPointF> points, QSizeF size)
{
    QPainterPath path;
    if (points.empty()) {
        return path;
    }
    path.moveTo(chartPoint(points.front(), size));
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const QPointF control = chartPoint(points[i], size);
        const QPointF next = chartPoint(points[i + 1], size);
        // Inner points are control points, not points on the curve; ending each piece midway to
        // the next point makes the joints smooth. With four points the curve runs to the middle of
        // points 1 and 2, then of points 2 and 3, and a straight line finishes at point 3.
        path.quadTo(control, (control + next) / 2);
    }
    path.lineTo(chartPoint(points.back(), size));
    return path;
}

QPainterPath lineChartFillPath(std::span<const QPointF> points, QSizeF size)
{
    QPainterPath path = lineChartPath(points, size);
    if (points.empty()) {
        return path;
    }
    const QPointF start = path.elementAt(0);
    path.lineTo(size.width(), size.height() + lineChartFillOverhang);
    path.lineTo(0.0, size.height() + lineChartFillOverhang);
    path.lineTo(start);
    path.closeSubpath();
    return path;
}

double donutLogTransform(double value)
{
    // The logarithm of 0.1 plus one is 0, so the cut-off joins without a jump: 1 gives 1, 10 gives
    // 2 and 100 gives 3.
    return value < 0.1 ? 0.0 : std::log(value) * logBaseInv + 1.0;
}

std::vector<double> blendDonutValues(std::span<const double> oldStored, std::span<const double> newStored, double t)
{
    if (newStored.empty() || newStored.size() != oldStored.size()) {
        return {newStored.begin(), newStored.end()};
    }
    std::vector<double> result;
    result.reserve(newStored.size());
    for (std::size_t i = 0; i < newStored.size(); ++i) {
        const double from = donutLogTransform(oldStored[i]);
        const double v = from + (donutLogTransform(newStored[i]) - from) * t;
        // Undoes the transform. Halfway between 1 and 100, `v` is 2 and `blended` is 10, not the
        // linear 50.5.
        const double blended = v <= 0.0 ? 0.0 : std::pow(10.0, v - 1.0);
        result.push_back(blended + 1.0);
    }
    return result;
}

DonutGeometry donutGeometry(std::span<const double> stored, QSizeF size, double strokeWidth)
{
    DonutGeometry geometry;
    const double total = std::accumulate(stored.begin(), stored.end(), 0.0);
    if (stored.empty() || total <= 0.0) {
        return geometry;
    }
    geometry.centre = QPointF(size.width() / 2, size.height() / 2);
    const double radius = std::min(size.width() / 2, size.height() / 2);
    // Measured along the middle of the stroke, so its outer edge stays in the box: a box of 100
    // and a stroke of 10 give 90.
    geometry.diameter = (radius - strokeWidth / 2) * 2;
    // The angle of a chord as long as the stroke is wide, plus a fifth; for that box about 0.267
    // radians. The minimum keeps asin in its domain when the stroke is wider than the diameter.
    geometry.gap = 2.0 * std::asin(std::min(1.0, strokeWidth / geometry.diameter)) * 1.2;
    const double count = double(stored.size());
    // Half a gap past twelve o'clock, so the gap between the last arc and the first is centred at
    // the top.
    double start = geometry.gap / 2 - std::numbers::pi / 2;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // The values share what the gaps leave of the circle. With a gap of 0.267, 24 values leave
        // nothing, every sweep is negative and no arc is added.
        const double sweep = stored[i] / total * (2 * std::numbers::pi - count * geometry.gap);
        if (sweep <= 0.0) {
            continue;
        }
        // The index is kept because skipped values make an arc's place in the list differ from its
        // value's.
        geometry.arcs.push_back(DonutArc{int(i), start, sweep});
        start += sweep + geometry.gap;
    }
    return geometry;
}

} // namespace widgets::geometry
