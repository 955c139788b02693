/*
 * Computes one auto-scroll step from how far a dragged rectangle sticks out of the view, limited
 * by the step size and the ends of the content.
 */
#include "widgets/geometry/edge_scroll.h"

#include <algorithm>

namespace widgets::geometry {

double edgeScrollPosition(double dragTop, double dragBottom, double viewHeight, double position, double maxPosition)
{
    const double aboveTop = -dragTop;
    const double belowBottom = dragBottom - viewHeight;
    if (aboveTop > 0.0 && belowBottom > 0.0) {
        return position;
    }
    if (aboveTop > 0.0) {
        return std::max(0.0, position - std::min(aboveTop, edgeScrollMaxStep));
    }
    if (belowBottom > 0.0) {
        // At 95 of 100, reaching 30 past the edge gives min(100, 115) = 100. The outer maximum
        // keeps a position already beyond the end from jumping back.
        return std::max(position, std::min(maxPosition, position + std::min(belowBottom, edgeScrollMaxStep)));
    }
    return position;
}

} // namespace widgets::geometry
