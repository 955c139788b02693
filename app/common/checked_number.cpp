#include "checked_number.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QLocale>
#include <QtCore/QString>

#include "common/common_print.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

std::optional<qint64> outOfRange(const QString &shown, qint64 bound, const WholeNumberRule &rule)
{
    const QString name = QString::fromUtf8(rule.name.data(), qsizetype(rule.name.size()));
    const bool clamp = rule.outOfRange == WholeNumberRule::OutOfRange::clamp;
    commonPrint().log(name + u" out of range: "_s + shown
                          + (clamp ? u", taken as "_s + QString::number(bound) : u", ignored"_s),
                      LogLevel::warning);
    return clamp ? std::optional<qint64>(bound) : std::nullopt;
}

} // namespace

std::optional<qint64> checkedWhole(double value, const WholeNumberRule &rule)
{
    if (!std::isfinite(value)) {
        commonPrint().log(QString::fromUtf8(rule.name.data(), qsizetype(rule.name.size())) + u" is not finite: "_s
                              + QString::number(value) + u", ignored"_s,
                          LogLevel::warning);
        return std::nullopt;
    }
    const double whole = rule.rounding == WholeNumberRule::Rounding::nearest ? std::round(value) : std::trunc(value);
    // Compared as reals: each bound's real is within a step of it, and 2^63,
    // the real nearest to the largest bound, is itself out of range.
    if (whole < double(rule.low)) {
        return outOfRange(QString::number(value, 'g', QLocale::FloatingPointShortest), rule.low, rule);
    }
    if (whole > double(rule.high) || whole >= 9223372036854775808.0) {
        return outOfRange(QString::number(value, 'g', QLocale::FloatingPointShortest), rule.high, rule);
    }
    const auto converted = qint64(whole);
    // A bound that a real cannot hold exactly (beyond 2^53) may let a
    // neighbour through the comparison above.
    return std::clamp(converted, rule.low, rule.high);
}

std::optional<qint64> checkedWhole(qint64 value, const WholeNumberRule &rule)
{
    if (value < rule.low) {
        return outOfRange(QString::number(value), rule.low, rule);
    }
    if (value > rule.high) {
        return outOfRange(QString::number(value), rule.high, rule);
    }
    return value;
}

} // namespace common
