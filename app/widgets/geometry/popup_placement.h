#pragma once

#include <QtCore/QPointF>
#include <QtCore/QSizeF>

namespace widgets::geometry {

// An anchored popup's top-right corner is asked for 48 right of and 8 above
// the anchor (the target's top-left corner).
inline constexpr QPointF popupAnchorShift{48.0, -8.0};
// The least distance kept to the right and bottom edges of the area.
inline constexpr double popupEdgeMargin = 16.0;

// The popup's top-left corner in an area of that size: kept 16 from the
// right and bottom edges and never past the left or top edge; a popup wider
// (or taller) than the area less 16 is pinned at 0.
[[nodiscard]] QPointF popupPosition(QPointF anchor, QSizeF popup, QSizeF area);

} // namespace widgets::geometry
