#pragma once

namespace theme::contrast {

// WCAG contrast ratio, 1 to 21, of two luminances Y on a 0..100 scale.
[[nodiscard]] double ratioOfYs(double y1, double y2);
// The contrast ratio of two tones (L*), each clamped to 0..100.
[[nodiscard]] double ratioOfTones(double toneA, double toneB);
// The tone that has the ratio with `tone` and is lighter (darker) than it,
// with a little margin; -1 when no tone within 0..100 reaches the ratio.
[[nodiscard]] double lighter(double tone, double ratio);
[[nodiscard]] double darker(double tone, double ratio);
// As lighter() and darker(), but 100 (0) when the ratio cannot be reached.
[[nodiscard]] double lighterUnsafe(double tone, double ratio);
[[nodiscard]] double darkerUnsafe(double tone, double ratio);

} // namespace theme::contrast
