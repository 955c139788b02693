/*
 * Converts colours between ARGB or XYZ and the CAM16 appearance model, and measures how far apart
 * two colours look. The forward path adapts XYZ to the viewing conditions, compresses each channel
 * and derives hue, chroma, lightness and the coordinates for distances. The way back starts from
 * hue, chroma and lightness alone and undoes those steps in reverse order. The constants of the
 * two directions belong together, so a change in one needs its counterpart in the other.
 */
#include "common/theme/cam16.h"

#include <cmath>
#include <numbers>

namespace theme {

namespace {

// Derived from the forward matrix so that the two cannot drift apart, and computed once.
const math::Mat3 &cam16RgbToXyz()
{
    static const math::Mat3 matrix = math::inverse(xyzToCam16Rgb);
    return matrix;
}

double eccentricity(double hueDegrees)
{
    // A hue of 10 becomes 370. The factor below lies between 0.7 and 1.2.
    const double huePrime = hueDegrees < 20.14 ? hueDegrees + 360.0 : hueDegrees;
    return 0.25 * (std::cos(math::radians(huePrime) + 2.0) + 3.8);
}

} // namespace

// Stores the values as given; the factories must pass a set that belongs together.
Cam16::Cam16(double hue, double chroma, double j, double q, double m, double s, double jstar, double astar,
             double bstar)
    : _hue(hue), _chroma(chroma), _j(j), _q(q), _m(m), _s(s), _jstar(jstar), _astar(astar), _bstar(bstar)
{ }

Cam16 Cam16::fromInt(Argb argb)
{
    return fromIntInViewingConditions(argb, ViewingConditions::standard());
}

Cam16 Cam16::fromIntInViewingConditions(Argb argb, const ViewingConditions &conditions)
{
    const math::Vec3 xyz = color_utils::xyzFromArgb(argb);
    return fromXyzInViewingConditions(xyz[0], xyz[1], xyz[2], conditions);
}

Cam16 Cam16::fromXyzInViewingConditions(double x, double y, double z, const ViewingConditions &vc)
{
    const math::Vec3 rgbC = math::multiply({x, y, z}, xyzToCam16Rgb);
    math::Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double discounted = vc.rgbD[i] * rgbC[i];
        // The fractional power needs a non-negative base, so the sign is taken off here and put
        // back on the next line. The result stays below 400 in size.
        const double af = std::pow(vc.fl * std::abs(discounted) / 100.0, 0.42);
        rgbA[i] = math::signum(discounted) * 400.0 * af / (af + 27.13);
    }

    // Equal channels cancel out in a and b: with 10 in each, both are 0, while u and p2 are 30.5.
    const double a = (11.0 * rgbA[0] + -12.0 * rgbA[1] + rgbA[2]) / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;

    // atan2 gives an angle from -180 to 180 degrees, hence the wrap.
    const double hue = math::sanitizeDegreesDouble(math::degrees(std::atan2(b, a)));
    const double hueRadians = math::radians(hue);

    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;

    const double p1 = 50000.0 / 13.0 * eccentricity(hue) * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where u is 0. A grey has a and b of 0,
    // hence no chroma.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    const double chroma = alpha * std::sqrt(j / 100.0);
    const double m = chroma * vc.fLRoot;
    const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));

    // Keeps 0 and 100 in place and lifts what lies between: 50 becomes about 63.
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
    return Cam16(hue, chroma, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians));
}

Cam16 Cam16::fromJch(double j, double c, double h)
{
    return fromJchInViewingConditions(j, c, h, ViewingConditions::standard());
}

Cam16 Cam16::fromJchInViewingConditions(double j, double c, double h, const ViewingConditions &vc)
{
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
    const double m = c * vc.fLRoot;
    // Takes the lightness factor out of chroma again: c 40 at j 25 gives 80. It needs j above 0.
    const double alpha = c / std::sqrt(j / 100.0);
    const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    const double hueRadians = math::radians(h);
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
    return Cam16(h, c, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians));
}

Argb Cam16::toInt() const
{
    return viewed(ViewingConditions::standard());
}

Argb Cam16::viewed(const ViewingConditions &conditions) const
{
    const math::Vec3 xyz = xyzInViewingConditions(conditions);
    return color_utils::argbFromXyz(xyz[0], xyz[1], xyz[2]);
}

math::Vec3 Cam16::xyzInViewingConditions(const ViewingConditions &vc) const
{
    // Black and greys get 0 here, which avoids dividing by a lightness of 0.
    const double alpha = (_chroma == 0.0 || _j == 0.0) ? 0.0 : _chroma / std::sqrt(_j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hueRadians = math::radians(_hue);

    const double ac = vc.aw * std::pow(_j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eccentricity(_hue) * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;

    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    // The length of the (a, b) vector, solved from the forward formula for t; it is 0 when t is 0.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    // Inverts the sums for p2, a and b: with p2 30.5 and a and b 0, each channel is 10 again.
    const math::Vec3 rgbA{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                          (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};

    math::Vec3 rgbF{};
    for (int i = 0; i < 3; ++i) {
        // A response beyond 400 would make the quotient negative and the power below NaN; max
        // holds it at 0.
        const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
        const double rgbC = math::signum(rgbA[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
        rgbF[i] = rgbC / vc.rgbD[i];
    }
    return math::multiply(rgbF, cam16RgbToXyz());
}

double Cam16::distance(const Cam16 &other) const
{
    // Compares the starred coordinates, in which equal steps look more alike than in j and chroma.
    // Differences of 3, 4 and 0 give a length of 5 and a distance of about 3.89.
    const double dJ = _jstar - other._jstar;
    const double dA = _astar - other._astar;
    const double dB = _bstar - other._bstar;
    const double dEPrime = std::sqrt(dJ * dJ + dA * dA + dB * dB);
    return 1.41 * std::pow(dEPrime, 0.63);
}

} // namespace theme
