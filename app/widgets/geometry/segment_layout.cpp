/*
 * Plain arithmetic for a row of equal segments with a separator between neighbours: sizing it,
 * finding the segment under a pointer and placing the thumb. The functions share no state, so hit
 * test and thumb agree only when given the same segment width. Positions are measured in drawn
 * order from the left, and mirroring is applied to the index alone.
 */
#include "widgets/geometry/segment_layout.h"

#include <algorithm>
#include <cmath>

namespace widgets::geometry {

SegmentRow layoutSegments(int count, double widestLabel, double tallestLabel, double minWidth, double maxWidth)
{
    // Leaves before the divisions by `count`.
    if (count <= 0) {
        return {};
    }
    const double separators = (count - 1) * segmentSeparatorWidth;
    const double lowest = (minWidth - separators) / count;
    const double highest = (maxWidth - separators) / count;
    // The minimum is applied last, so it wins over the maximum. Three labels of 60 within 0 to 200
    // want 80 each, but get (200 - 2) / 3 = 66.
    const double width = std::max(lowest, std::min(widestLabel + segmentLabelPadding, highest));
    const double height = std::max(tallestLabel, segmentMinHeight);
    // The inner max keeps the bounds in order, which std::clamp requires.
    const double rowWidth = std::clamp(count * width + separators, minWidth, std::max(minWidth, maxWidth));
    return SegmentRow{width, QSizeF(rowWidth, height)};
}

int closestSegmentIndex(int count, double segmentWidth, double x)
{
    for (int index = 0; index < count; ++index) {
        // With a width of 50 the right edges are 50, 101 and 152, so x = 50.5 gives index 1.
        const double right = index * (segmentWidth + segmentSeparatorWidth) + segmentWidth;
        if (right >= x) {
            return index;
        }
    }
    // An empty row gives 0, not -1.
    return std::max(0, count - 1);
}

int drawnSegmentIndex(int count, int entry, bool rightToLeft)
{
    return rightToLeft ? count - 1 - entry : entry;
}

int segmentEntryAt(int count, double segmentWidth, double x, bool rightToLeft)
{
    // Mirroring is its own inverse, so the same function turns a drawn index back into an entry.
    return drawnSegmentIndex(count, closestSegmentIndex(count, segmentWidth, x), rightToLeft);
}

bool hasDraggedTooFar(QSizeF size, QPointF position)
{
    // Distance past the nearer edge, 0 inside: at x = 130 a width of 100 gives |130 - 50| - 50 =
    // 30. With 40 on the other axis the distance is exactly 50, which is not yet too far.
    const double dx = std::max(std::abs(position.x() - size.width() / 2) - size.width() / 2, 0.0);
    const double dy = std::max(std::abs(position.y() - size.height() / 2) - size.height() / 2, 0.0);
    return dx * dx + dy * dy > segmentDragTolerance * segmentDragTolerance;
}

QRectF segmentThumbRect(int count, int drawnIndex, double segmentWidth, double height, double scale)
{
    const double left = drawnIndex * (segmentWidth + segmentSeparatorWidth) - 1.0;
    const QRectF target(left, 0.0, segmentWidth + 2.0, height);
    const double width = target.width() * scale;
    const double shift = (target.width() - width) / 2;
    QPointF centre = target.center();
    // Shrinking about the centre pulls each side in by `shift`; moving the centre by as much puts
    // the outer edge back. For a segment 98 wide at scale 0.9, the target of 100 becomes 90 and
    // the left edge stays at -1. A lone segment keeps its left edge.
    if (drawnIndex == 0) {
        centre.rx() -= shift;
    } else if (drawnIndex == count - 1) {
        centre.rx() += shift;
    }
    const QSizeF size(width, target.height() * scale);
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

} // namespace widgets::geometry
