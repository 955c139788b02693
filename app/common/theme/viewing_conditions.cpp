/*
 * Precomputes the CAM16 terms that depend only on the viewing surroundings, so that colour
 * conversions can reuse them. The steps build on each other: adaptation to the white point, then
 * luminance, then the response to white.
 */
#include "common/theme/viewing_conditions.h"

#include <cmath>
#include <numbers>

#include "common/theme/color_utils.h"

namespace theme {

ViewingConditions ViewingConditions::make(const math::Vec3 &whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround, bool discountingIlluminant)
{
    // A background of 0 would make n zero and nbb infinite below.
    backgroundLstar = std::max(0.1, backgroundLstar);
    const math::Vec3 rgbW = math::multiply(whitePoint, xyzToCam16Rgb);

    const double f = 0.8 + surround / 10.0;
    // Surround 0, 1 and 2 give 0.525, 0.59 and 0.69; both branches meet at 0.59.
    const double c = f >= 0.9 ? math::lerp(0.59, 0.69, (f - 0.9) * 10.0) : math::lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = math::clampDouble(0.0, 1.0, d);
    const double nc = f;
    // With d at 1 each channel of white scales to 100; with d at 0 the factors are 1.
    const math::Vec3 rgbD{d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                          d * (100.0 / rgbW[2]) + 1.0 - d};

    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = color_utils::yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);

    math::Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        // Compresses white's response, which approaches but never reaches 400.
        const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;

    ViewingConditions result;
    result.n = n;
    result.aw = aw;
    result.nbb = nbb;
    result.ncb = nbb;
    result.c = c;
    result.nc = nc;
    result.rgbD = rgbD;
    result.fl = fl;
    result.fLRoot = std::pow(fl, 0.25);
    result.z = z;
    return result;
}

const ViewingConditions &ViewingConditions::standard()
{
    // Built on the first call and then shared; the adapting luminance is about 11.7.
    static const ViewingConditions conditions = make(
        color_utils::whitePointD65, 200.0 / std::numbers::pi * color_utils::yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return conditions;
}

} // namespace theme
