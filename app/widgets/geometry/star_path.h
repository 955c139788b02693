#pragma once

#include <QtCore/QRectF>
#include <QtGui/QPainterPath>

namespace widgets::geometry {

// A star outline: `points` tips (a fraction draws a partial last point) on
// the outer radius, valleys at `innerRadiusRatio` of it, tips and valleys
// rounded by their share of the neighbouring edges, the first tip at twelve
// o'clock turned by `rotation` radians. `squash` 0 keeps the star round in
// the smaller side of the box, 1 stretches it to the box.
struct StarOutline
{
    double points = 5.0;
    double innerRadiusRatio = 0.4;
    double pointRounding = 0.0;
    double valleyRounding = 0.0;
    double squash = 0.0;
    double rotation = 0.0;
};

// The illustrations' backdrops and the loading star.
inline constexpr StarOutline proxyEmptyStar{12, 0.8, 0.5, 0.4, 0.6};
inline constexpr StarOutline dataEmptyStar{3, 1.0, 0.3, 0.5, 0.2};
inline constexpr StarOutline scriptEmptyStar{3, 0.6, 0.6, 0.2, 0.1};
inline constexpr StarOutline ruleEmptyStar{7, 0.3, 0.9, 0.1, 0.0};
inline constexpr StarOutline loadingStar{3, 0.8, 0.5, 0.1, 0.5};

[[nodiscard]] QPainterPath starPath(const StarOutline &shape, const QRectF &box);

} // namespace widgets::geometry
