/*
 * Formats traffic amounts for display; usage and allowance go through the same rounding, so both
 * halves of a usage text read alike.
 */
#include "traffic_text.h"

#include <cmath>

#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

constexpr double bytesPerGigabyte = 1073741824.0;

} // namespace

QString gigabyteText(double gigabytes)
{
    // Tenths, a half going up; a whole number without its ".0".
    const double tenths = std::floor(gigabytes * 10.0 + 0.5);
    QString number = QString::number(tenths / 10.0, 'f', 1);
    // 109.96 becomes 1100 tenths and "110.0", cut to "110"; 0.25 becomes 3 tenths and stays "0.3".
    if (number.endsWith(u".0"_s)) {
        number.chop(2);
    }
    return number + u" GB"_s;
}

QString trafficUsageText(qint64 usedBytes, qint64 allowanceBytes)
{
    const QString allowance = allowanceBytes > 0 ? gigabyteText(double(allowanceBytes) / bytesPerGigabyte)
                                                 : l10n::appLocalizations().purchaseUnlimited();
    return gigabyteText(double(usedBytes) / bytesPerGigabyte) + u" / "_s + allowance;
}

} // namespace pannel
