#pragma once

#include <chrono>

namespace widgets::geometry {

// The editable grid scrolls its view while the dragged card reaches past the
// view's top or bottom edge: one step every 1000 / 40 ms, each as far as the
// card reaches past the edge, at most 20.
inline constexpr double edgeScrollSpeedFactor = 40.0;
inline constexpr std::chrono::milliseconds edgeScrollInterval{static_cast<int>(1000.0 / edgeScrollSpeedFactor)};
inline constexpr double edgeScrollMaxStep = 20.0;

// The scroll position after one step, for a dragged rectangle from `dragTop`
// to `dragBottom` in the view's own coordinates (0 is its top edge, `viewHeight`
// its bottom), with the content scrolled to `position` in 0..`maxPosition`.
// Unchanged while the rectangle lies within the view, or reaches past both
// edges at once (taller than the view), or the content is already at that end.
[[nodiscard]] double edgeScrollPosition(double dragTop, double dragBottom, double viewHeight, double position,
                                        double maxPosition);

} // namespace widgets::geometry
