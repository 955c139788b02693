/*
 * Builds a closed star outline in two passes. The first places tips and valleys alternately around
 * the box's centre; the second joins them with lines, replacing each corner by a quadratic curve
 * that has the vertex as its control point. Ratios and roundings are clamped to 0..1, while
 * `squash` and `rotation` are used as given.
 */
#include "widgets/geometry/star_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace widgets::geometry {

namespace {

// A corner of the unrounded star; `isTip` selects which of the two roundings applies to it.
struct Vertex
{
    QPointF point;
    bool isTip = true;
};

} // namespace

QPainterPath starPath(const StarOutline &shape, const QRectF &box)
{
    QPainterPath path;
    const double points = std::max(2.0, shape.points);
    const double side = std::min(box.width(), box.height());
    // Also keeps the divisions by `side` below away from zero.
    if (side <= 0.0) {
        return path;
    }
    const double outer = side / 2;
    const double inner = outer * std::clamp(shape.innerRadiusRatio, 0.0, 1.0);
    const double step = std::numbers::pi / points; // from a tip to the next valley
    // y grows downwards, so -π/2 points to twelve o'clock.
    const double first = -std::numbers::pi / 2 + shape.rotation;
    // The smaller side keeps a scale of 1. A 200 by 100 box with squash 0.5 gives scaleX = 1 + (2
    // - 1) * 0.5 = 1.5 and scaleY = 1.
    const double scaleX = 1.0 + (box.width() / side - 1.0) * shape.squash;
    const double scaleY = 1.0 + (box.height() / side - 1.0) * shape.squash;
    const QPointF centre = box.center();

    std::vector<Vertex> vertices;
    // The margin stops rounding from adding a second vertex on top of the first after a full turn.
    // Five points step by 36° and give ten vertices; 2.5 points step by 72° and give five, ending
    // on a tip next to the first tip.
    for (int i = 0; i * step < 2 * std::numbers::pi - 1e-9; ++i) {
        const double angle = first + i * step;
        const bool isTip = i % 2 == 0;
        const double radius = isTip ? outer : inner;
        vertices.push_back(
            Vertex{centre + QPointF(std::cos(angle) * radius * scaleX, std::sin(angle) * radius * scaleY), isTip});
    }
    const std::size_t count = vertices.size();
    if (count < 3) {
        return path;
    }
    // Where the rounding of a corner begins on the edge before it. Halving the share limits each
    // corner to half an edge, so two fully rounded neighbours meet in the middle without
    // overlapping. Adding `count` before subtracting 1 keeps the unsigned index from wrapping at
    // 0.
    const auto cornerStart = [&](std::size_t i) {
        const Vertex &vertex = vertices[i];
        const QPointF previous = vertices[(i + count - 1) % count].point;
        const double rounding = vertex.isTip ? shape.pointRounding : shape.valleyRounding;
        return vertex.point + (previous - vertex.point) * (std::clamp(rounding, 0.0, 1.0) / 2);
    };
    const auto cornerEnd = [&](std::size_t i) {
        const Vertex &vertex = vertices[i];
        const QPointF next = vertices[(i + 1) % count].point;
        const double rounding = vertex.isTip ? shape.pointRounding : shape.valleyRounding;
        return vertex.point + (next - vertex.point) * (std::clamp(rounding, 0.0, 1.0) / 2);
    };
    // Starting where corner 0 begins lets the last line of the loop end exactly there. With a
    // rounding of 0 the curve shrinks to the vertex itself.
    path.moveTo(cornerStart(0));
    for (std::size_t i = 0; i < count; ++i) {
        path.quadTo(vertices[i].point, cornerEnd(i));
        path.lineTo(cornerStart((i + 1) % count));
    }
    path.closeSubpath();
    return path;
}

} // namespace widgets::geometry
