#pragma once

#include <span>
#include <vector>

#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtGui/QPainterPath>

namespace widgets::geometry {

// Line chart: the series scaled into 0..1 on both axes; an axis whose values
// are all equal gives 0.
[[nodiscard]] std::vector<QPointF> normalizePoints(std::span<const QPointF> points);

// The blend at t from the previous normalised series to the current one;
// points beyond the previous series are shown as they are.
[[nodiscard]] std::vector<QPointF> interpolatePoints(std::span<const QPointF> previous,
                                                     std::span<const QPointF> current, double t);

// The share of the height the curve uses (the top 70 %).
inline constexpr double lineChartCurveShare = 0.7;
// How far the fill reaches below the chart's bottom edge.
inline constexpr double lineChartFillOverhang = 4.0;

// The smooth curve through normalised points in a chart of this size.
[[nodiscard]] QPainterPath lineChartPath(std::span<const QPointF> points, QSizeF size);
// The curve closed along the bottom, 4 pixels below the chart.
[[nodiscard]] QPainterPath lineChartFillPath(std::span<const QPointF> points, QSizeF size);

// Donut chart: a value is stored plus one, blended in log space.
[[nodiscard]] double donutLogTransform(double value);
// The stored values at t; with lists of different lengths the new one.
[[nodiscard]] std::vector<double> blendDonutValues(std::span<const double> oldStored, std::span<const double> newStored,
                                                   double t);

inline constexpr double donutStrokeWidth = 10.0;

struct DonutArc
{
    int index = 0;
    double start = 0.0; // radians, 0 at three o'clock, clockwise
    double sweep = 0.0;
};

struct DonutGeometry
{
    QPointF centre;
    double diameter = 0.0;
    double gap = 0.0;
    std::vector<DonutArc> arcs;
};

// The arcs of stored values in a box, with the given stroke width; nothing
// for an empty list or a total that is not positive.
[[nodiscard]] DonutGeometry donutGeometry(std::span<const double> stored, QSizeF size, double strokeWidth);

} // namespace widgets::geometry
