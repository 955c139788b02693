#pragma once

#include "common/theme/color_utils.h"

namespace theme::hct_solver {

// The sRGB colour with the given CAM16 hue (degrees) and L*, whose chroma is
// the requested one or, when sRGB cannot hold it, the largest it can hold.
[[nodiscard]] Argb solveToInt(double hueDegrees, double chroma, double lstar);

} // namespace theme::hct_solver
