/*
 * Measures contrast between tones and finds the tone that reaches a wanted ratio. Tones are
 * converted to luminance Y, where the ratio formula can be solved directly, and the answer is
 * converted back to a tone. lighter() and darker() report failure as -1, which the Unsafe forms
 * replace with the end of the tone range.
 */
#include "common/theme/contrast.h"

#include <algorithm>
#include <cmath>

#include "common/theme/color_utils.h"

namespace theme::contrast {

namespace {

// Accepted shortfall between the requested and the reached ratio.
constexpr double ratioTolerance = 0.04;
// Tones are nudged by this much so that rounding to sRGB keeps the ratio.
constexpr double toneMargin = 0.4;

} // namespace

double ratioOfYs(double y1, double y2)
{
    const double lighterY = std::max(y1, y2);
    const double darkerY = lighterY == y2 ? y1 : y2;
    // The added 5 keeps the divisor above zero for black and sets the maximum: 105 / 5 = 21 for
    // white on black.
    return (lighterY + 5.0) / (darkerY + 5.0);
}

double ratioOfTones(double toneA, double toneB)
{
    toneA = math::clampDouble(0.0, 100.0, toneA);
    toneB = math::clampDouble(0.0, 100.0, toneB);
    return ratioOfYs(color_utils::yFromLstar(toneA), color_utils::yFromLstar(toneB));
}

double lighter(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0) {
        return -1.0;
    }
    const double darkY = color_utils::yFromLstar(tone);
    // Solves ratio = (lightY + 5) / (darkY + 5) for lightY. Tone 0 at ratio 4.5 gives Y 17.5,
    // which is tone 48.9, or 49.3 with the margin.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > ratioTolerance) {
        return -1.0;
    }
    const double result = color_utils::lstarFromY(lightY) + toneMargin;
    // An unreachable ratio shows up here, as a lightY above 100 becomes a tone above 100. The
    // margin counts too, so tone 100 fails even at ratio 1.
    return (result < 0.0 || result > 100.0) ? -1.0 : result;
}

double darker(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0) {
        return -1.0;
    }
    const double lightY = color_utils::yFromLstar(tone);
    // Falls below 0 when even black is too light; the tone then comes out negative and is rejected
    // at the end.
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > ratioTolerance) {
        return -1.0;
    }
    const double result = color_utils::lstarFromY(darkY) - toneMargin;
    return (result < 0.0 || result > 100.0) ? -1.0 : result;
}

double lighterUnsafe(double tone, double ratio)
{
    const double safe = lighter(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio)
{
    const double safe = darker(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

} // namespace theme::contrast
