/*
 * Small numeric helpers for colour work: clamping and interpolation, angles on a 360-degree
 * circle, and 3x3 matrix arithmetic. They are free functions without state, so the order of calls
 * does not matter. The matrix functions share one convention: matrices are stored row by row and
 * applied to a vector from the left.
 */
#pragma once

#include <array>
#include <cmath>
#include <numbers>

namespace theme::math {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// Negative zero yields 0, as it compares equal to 0.0.
[[nodiscard]] constexpr int signum(double value)
{
    return value < 0.0 ? -1 : (value == 0.0 ? 0 : 1);
}

// An amount outside 0 to 1 extrapolates instead of clamping. lerp(10, 20, 0.25) is 7.5 + 5 = 12.5.
[[nodiscard]] constexpr double lerp(double start, double stop, double amount)
{
    return (1.0 - amount) * start + amount * stop;
}

// The bounds come first and the value last, unlike std::clamp.
[[nodiscard]] constexpr double clampDouble(double low, double high, double value)
{
    return value < low ? low : (value > high ? high : value);
}

[[nodiscard]] constexpr int clampInt(int low, int high, int value)
{
    return value < low ? low : (value > high ? high : value);
}

// An angle in degrees brought into [0, 360).
[[nodiscard]] inline int sanitizeDegreesInt(int degrees)
{
    // The remainder keeps the sign of the dividend, so -30 stays -30 here and becomes 330 below.
    degrees %= 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

[[nodiscard]] inline double sanitizeDegreesDouble(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

// The shorter way round the circle between two hues, in degrees.
[[nodiscard]] inline double differenceDegrees(double a, double b)
{
    // Expects hues from the same turn. For 350 and 10 the gap is 340, which is 160 away from 180,
    // giving 20.
    return 180.0 - std::abs(std::abs(a - b) - 180.0);
}

[[nodiscard]] inline double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}
[[nodiscard]] inline double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

[[nodiscard]] constexpr Vec3 multiply(const Vec3 &row, const Mat3 &matrix)
{
    // Each result is the dot product of the vector with one matrix row, so the argument called row
    // acts as a column vector. Applying product(a, b) therefore means b first, then a.
    return {
        row[0] * matrix[0][0] + row[1] * matrix[0][1] + row[2] * matrix[0][2],
        row[0] * matrix[1][0] + row[1] * matrix[1][1] + row[2] * matrix[1][2],
        row[0] * matrix[2][0] + row[1] * matrix[2][1] + row[2] * matrix[2][2],
    };
}

[[nodiscard]] constexpr Mat3 product(const Mat3 &a, const Mat3 &b)
{
    Mat3 result{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            result[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        }
    }
    return result;
}

// Inverse of a non-singular 3x3 matrix by cofactors.
[[nodiscard]] constexpr Mat3 inverse(const Mat3 &m)
{
    // Cofactors of the first row. They give the determinant and, because the inverse uses the
    // transposed cofactors, go down its first column.
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    const double f = 1.0 / det;
    return {{
        {c00 * f, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * f, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * f},
        {c01 * f, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * f, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * f},
        {c02 * f, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * f, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * f},
    }};
}

} // namespace theme::math
