/*
 * Converts colours between 8-bit sRGB, linear RGB, XYZ, L*a*b* and L*. Conversions from a packed
 * colour linearize its channels and multiply by srgbToXyz; those back to one end in
 * delinearized(), which clamps what sRGB cannot show. The L* functions use the Y axis alone and
 * share labF() and labInvf() with the full L*a*b* conversions.
 */
#include "common/theme/color_utils.h"

#include <cmath>

namespace theme::color_utils {

namespace {

// The two branches of labF() meet at this value: labKappa * labEpsilon is 8, and (8 + 16) / 116
// equals the cube root, 6/29.
constexpr double labEpsilon = 216.0 / 24389.0;
constexpr double labKappa = 24389.0 / 27.0;

const math::Mat3 &xyzToSrgb()
{
    // Inverted once, on first use, from the forward matrix, so the two directions cannot drift
    // apart.
    static const math::Mat3 matrix = math::inverse(srgbToXyz);
    return matrix;
}

double labF(double t)
{
    return t > labEpsilon ? std::cbrt(t) : (labKappa * t + 16.0) / 116.0;
}

double labInvf(double ft)
{
    const double ft3 = ft * ft * ft;
    return ft3 > labEpsilon ? ft3 : (116.0 * ft - 16.0) / labKappa;
}

} // namespace

double linearized(int rgbComponent)
{
    const double normalized = rgbComponent / 255.0;
    if (normalized <= 0.040449936) {
        return normalized / 12.92 * 100.0;
    }
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double rgbComponent)
{
    const double normalized = rgbComponent / 100.0;
    // A negative input takes the linear branch, which keeps std::pow away from a negative base;
    // the clamp then makes it 0.
    const double value = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return math::clampInt(0, 255, int(std::lround(value * 255.0)));
}

Argb argbFromLinrgb(const math::Vec3 &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

math::Vec3 xyzFromArgb(Argb argb)
{
    const math::Vec3 linrgb{linearized(redFromArgb(argb)), linearized(greenFromArgb(argb)),
                            linearized(blueFromArgb(argb))};
    return math::multiply(linrgb, srgbToXyz);
}

Argb argbFromXyz(double x, double y, double z)
{
    return argbFromLinrgb(math::multiply({x, y, z}, xyzToSrgb()));
}

math::Vec3 labFromArgb(Argb argb)
{
    const math::Vec3 xyz = xyzFromArgb(argb);
    const double fx = labF(xyz[0] / whitePointD65[0]);
    const double fy = labF(xyz[1] / whitePointD65[1]);
    const double fz = labF(xyz[2] / whitePointD65[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Argb argbFromLab(double l, double a, double b)
{
    const double fy = (l + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    return argbFromXyz(labInvf(fx) * whitePointD65[0], labInvf(fy) * whitePointD65[1], labInvf(fz) * whitePointD65[2]);
}

double yFromLstar(double lstar)
{
    // L* 50 gives (66 / 116)³, so Y is about 18.42.
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y)
{
    return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(Argb argb)
{
    return lstarFromY(xyzFromArgb(argb)[1]);
}

Argb argbFromLstar(double lstar)
{
    // The Y row of srgbToXyz sums to 1, so a grey's linear channel value equals its Y. L* 50 gives
    // Y 18.42 and the channel value 119.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

} // namespace theme::color_utils
