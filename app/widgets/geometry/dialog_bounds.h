#pragma once

#include <algorithm>

#include <QtCore/QSizeF>

namespace widgets::geometry {

// The largest content box of a CommonDialog in a window: 40 less than the
// window on each axis, at most 300 wide and 500 high.
[[nodiscard]] inline QSizeF dialogContentBounds(QSizeF window)
{
    return {std::min(window.width() - 40.0, 300.0), std::min(window.height() - 40.0, 500.0)};
}

} // namespace widgets::geometry
