#pragma once

#include <limits>
#include <optional>
#include <string_view>

#include <QtCore/QtGlobal>

namespace common {

// How a number from outside (the account panel, an update manifest, a
// stored file) becomes a whole number the application computes with.
struct WholeNumberRule
{
    enum class OutOfRange {
        // None, as for a value of the wrong type.
        refuse,
        // The nearer bound.
        clamp
    };
    enum class Rounding {
        towardZero,
        // To the nearest whole number, halves away from zero.
        nearest
    };

    // The field, for the log line.
    std::string_view name;
    qint64 low = std::numeric_limits<qint64>::min();
    qint64 high = std::numeric_limits<qint64>::max();
    OutOfRange outOfRange = OutOfRange::refuse;
    Rounding rounding = Rounding::towardZero;
};

// The whole number of `value` by `rule`: within [low, high] as it is
// (rounded as the rule says), outside refused or held at the nearer bound
// with one warning that names the field. Not a number and the infinities
// are always refused.
[[nodiscard]] std::optional<qint64> checkedWhole(double value, const WholeNumberRule &rule);
[[nodiscard]] std::optional<qint64> checkedWhole(qint64 value, const WholeNumberRule &rule);

// Money in cents that the application adds and subtracts: ten trillion
// yuan either way, so that sums and differences of two never overflow.
inline constexpr qint64 maxMoneyCents = 1'000'000'000'000'000;

} // namespace common
