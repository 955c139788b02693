#pragma once

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

namespace widgets::geometry {

// The segmented tab bar's row: n equal segments with 1-pixel separators.
inline constexpr double segmentSeparatorWidth = 1.0;
inline constexpr double segmentLabelPadding = 20.0;
inline constexpr double segmentMinHeight = 28.0;
// A pointer further than this outside the control lets go of its segment.
inline constexpr double segmentDragTolerance = 50.0;

struct SegmentRow
{
    double segmentWidth = 0.0;
    QSizeF size;
};

// The widest bold label plus 20, kept within what the width limits leave per
// segment; the row is at least 28 high.
[[nodiscard]] SegmentRow layoutSegments(int count, double widestLabel, double tallestLabel, double minWidth,
                                        double maxWidth);

// The drawn index of the segment at x: the first whose right edge is at or
// right of x (a separator belongs to the segment after it), the last beyond
// them all.
[[nodiscard]] int closestSegmentIndex(int count, double segmentWidth, double x);

// The entry (in the order given) at x; right to left the row is mirrored.
[[nodiscard]] int segmentEntryAt(int count, double segmentWidth, double x, bool rightToLeft);

// The drawn index of an entry.
[[nodiscard]] int drawnSegmentIndex(int count, int entry, bool rightToLeft);

// The pointer is more than 50 pixels outside the control.
[[nodiscard]] bool hasDraggedTooFar(QSizeF size, QPointF position);

// The thumb behind the drawn segment: its rectangle widened by 1 on each
// side, scaled about a centre that keeps the outer edge of an end segment
// in place.
[[nodiscard]] QRectF segmentThumbRect(int count, int drawnIndex, double segmentWidth, double height, double scale);

} // namespace widgets::geometry
