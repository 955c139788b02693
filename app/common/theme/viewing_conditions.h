#pragma once

#include "common/theme/math_utils.h"

namespace theme {

// The surroundings a colour is seen in, as the CAM16 appearance model needs
// them. Everything derived from the inputs is computed once here.
class ViewingConditions
{
public:
    // whitePoint in XYZ (Y = 100); adaptingLuminance in cd/m²; backgroundLstar
    // is the L* of the background; surround from 0 (dark) to 2 (average).
    [[nodiscard]] static ViewingConditions make(const math::Vec3 &whitePoint, double adaptingLuminance,
                                                double backgroundLstar, double surround, bool discountingIlluminant);

    // sRGB: D65 white, a 200 lux ambient (adapting luminance 200/π × Y(L* 50)),
    // a background of L* 50 and an average surround.
    [[nodiscard]] static const ViewingConditions &standard();

    double n = 0.0;
    double aw = 0.0;
    double nbb = 0.0;
    double ncb = 0.0;
    double c = 0.0;
    double nc = 0.0;
    math::Vec3 rgbD{};
    double fl = 0.0;
    double fLRoot = 0.0;
    double z = 0.0;
};

// The matrix from XYZ to the CAM16 cone responses.
inline constexpr math::Mat3 xyzToCam16Rgb{{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

} // namespace theme
