#include "common/theme/hct_solver.h"

#include <cmath>
#include <numbers>

#include "common/theme/viewing_conditions.h"

// How the solver works: under the standard viewing conditions, a linear RGB
// colour maps to CAM16 through a fixed matrix ("scaled discount"), a per
// channel compression and a few linear combinations. For a target hue,
// chroma and Y (from L*), J is found by Newton's method on Y, and the colour
// is taken when it lies inside the sRGB cube. Otherwise the requested chroma
// is out of gamut, and the answer is the colour on the cube's surface with
// the target Y and hue: the plane of constant Y cuts the cube in a polygon
// whose vertices are found on the cube's edges; bisection over the polygon
// finds the edge that holds the hue, and bisection along that edge over the
// sRGB quantisation planes finds the point.

namespace theme::hct_solver {

namespace {

constexpr double kR = 0.2126;
constexpr double kG = 0.7152;
constexpr double kB = 0.0722;
constexpr double pi = std::numbers::pi;

struct SolverConstants
{
    math::Mat3 scaledDiscountFromLinrgb{};
    math::Mat3 linrgbFromScaledDiscount{};
    double criticalPlanes[255]{};
};

const SolverConstants &constants()
{
    static const SolverConstants result = [] {
        const ViewingConditions &vc = ViewingConditions::standard();
        SolverConstants c;
        const math::Mat3 toCone = math::product(xyzToCam16Rgb, color_utils::srgbToXyz);
        for (int i = 0; i < 3; ++i) {
            const double scale = vc.rgbD[i] * vc.fl / 100.0;
            for (int j = 0; j < 3; ++j) {
                c.scaledDiscountFromLinrgb[i][j] = toCone[i][j] * scale;
            }
        }
        c.linrgbFromScaledDiscount = math::inverse(c.scaledDiscountFromLinrgb);
        // The linear values half-way between adjacent 8-bit levels.
        for (int i = 0; i < 255; ++i) {
            const double normalized = (i + 0.5) / 255.0;
            c.criticalPlanes[i] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                                            : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return c;
    }();
    return result;
}

double sanitizeRadians(double angle)
{
    return std::fmod(angle + pi * 8.0, pi * 2.0);
}

// The 8-bit channel value, unrounded, of a linear component.
double trueDelinearized(double rgbComponent)
{
    const double normalized = rgbComponent / 100.0;
    const double value = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return value * 255.0;
}

double chromaticAdaptation(double component)
{
    const double af = std::pow(std::abs(component), 0.42);
    return math::signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted)
{
    const double adaptedAbs = std::abs(adapted);
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return math::signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// The CAM16 hue, in radians, of a linear RGB colour.
double hueOf(const math::Vec3 &linrgb)
{
    const math::Vec3 scaled = math::multiply(linrgb, constants().scaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(scaled[0]);
    const double gA = chromaticAdaptation(scaled[1]);
    const double bA = chromaticAdaptation(scaled[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

bool areInCyclicOrder(double a, double b, double c)
{
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

double intercept(double source, double mid, double target)
{
    return (mid - source) / (target - source);
}

math::Vec3 lerpPoint(const math::Vec3 &source, double t, const math::Vec3 &target)
{
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

math::Vec3 setCoordinate(const math::Vec3 &source, double coordinate, const math::Vec3 &target, int axis)
{
    return lerpPoint(source, intercept(source[axis], coordinate, target[axis]), target);
}

bool isBounded(double x)
{
    return 0.0 <= x && x <= 100.0;
}

constexpr math::Vec3 noVertex{-1.0, -1.0, -1.0};

// The n-th of the 12 points where the plane of luminance y meets an edge of
// the RGB cube, or noVertex when that edge does not reach the plane.
math::Vec3 nthVertex(double y, int n)
{
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA;
        const double b = coordB;
        const double r = (y - g * kG - b * kB) / kR;
        return isBounded(r) ? math::Vec3{r, g, b} : noVertex;
    }
    if (n < 8) {
        const double b = coordA;
        const double r = coordB;
        const double g = (y - r * kR - b * kB) / kG;
        return isBounded(g) ? math::Vec3{r, g, b} : noVertex;
    }
    const double r = coordA;
    const double g = coordB;
    const double b = (y - r * kR - g * kG) / kB;
    return isBounded(b) ? math::Vec3{r, g, b} : noVertex;
}

// The two vertices of the constant-y polygon whose hues enclose targetHue.
std::pair<math::Vec3, math::Vec3> bisectToSegment(double y, double targetHue)
{
    math::Vec3 left = noVertex;
    math::Vec3 right = left;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const math::Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0) {
            continue;
        }
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = mid;
            right = mid;
            leftHue = midHue;
            rightHue = midHue;
            initialized = true;
            continue;
        }
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

int criticalPlaneBelow(double x)
{
    return int(std::floor(x - 0.5));
}

int criticalPlaneAbove(double x)
{
    return int(std::ceil(x - 0.5));
}

math::Vec3 bisectToLimit(double y, double targetHue)
{
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis]) {
            continue;
        }
        int lPlane;
        int rPlane;
        if (left[axis] < right[axis]) {
            lPlane = criticalPlaneBelow(trueDelinearized(left[axis]));
            rPlane = criticalPlaneAbove(trueDelinearized(right[axis]));
        } else {
            lPlane = criticalPlaneAbove(trueDelinearized(left[axis]));
            rPlane = criticalPlaneBelow(trueDelinearized(right[axis]));
        }
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1) {
                break;
            }
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            const double midPlaneCoordinate = constants().criticalPlanes[math::clampInt(0, 254, mPlane)];
            const math::Vec3 mid = setCoordinate(left, midPlaneCoordinate, right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return {(left[0] + right[0]) / 2.0, (left[1] + right[1]) / 2.0, (left[2] + right[2]) / 2.0};
}

// Newton's method on J for the exact chroma; 0 when the colour lies outside sRGB.
Argb findResultByJ(double hueRadians, double chroma, double y)
{
    const ViewingConditions &vc = ViewingConditions::standard();
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int iterationRound = 0; iterationRound < 5; ++iterationRound) {
        const double jNormalized = j / 100.0;
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const math::Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                                inverseChromaticAdaptation(bA)};
        const math::Vec3 linrgb = math::multiply(scaled, constants().linrgbFromScaledDiscount);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) {
            return 0;
        }
        const double fnj = kR * linrgb[0] + kG * linrgb[1] + kB * linrgb[2];
        if (fnj <= 0) {
            return 0;
        }
        if (iterationRound == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) {
                return 0;
            }
            return color_utils::argbFromLinrgb(linrgb);
        }
        // Newton step, using Y ≈ J² as the derivative's model.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return 0;
}

} // namespace

Argb solveToInt(double hueDegrees, double chroma, double lstar)
{
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) {
        return color_utils::argbFromLstar(lstar);
    }
    const double hueRadians = math::radians(math::sanitizeDegreesDouble(hueDegrees));
    const double y = color_utils::yFromLstar(lstar);
    const Argb exactAnswer = findResultByJ(hueRadians, chroma, y);
    if (exactAnswer != 0) {
        return exactAnswer;
    }
    return color_utils::argbFromLinrgb(bisectToLimit(y, hueRadians));
}

} // namespace theme::hct_solver
