/*
 * Hangs a popup by its top-right corner near an anchor, then limits each axis separately.
 */
#include "widgets/geometry/popup_placement.h"

#include <algorithm>

namespace widgets::geometry {

namespace {

double clampOrPin(double value, double highest)
{
    // std::clamp needs bounds in order, so a negative limit is handled first.
    return highest < 0.0 ? 0.0 : std::clamp(value, 0.0, highest);
}

} // namespace

QPointF popupPosition(QPointF anchor, QSizeF popup, QSizeF area)
{
    const QPointF corner = anchor + popupAnchorShift;
    return {clampOrPin(corner.x() - popup.width(), area.width() - popupEdgeMargin - popup.width()),
            clampOrPin(corner.y(), area.height() - popupEdgeMargin - popup.height())};
}

} // namespace widgets::geometry
