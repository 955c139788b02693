#pragma once

#include <QtCore/QString>

// Traffic figures as every account and store page shows them, so that the
// same amount reads the same everywhere.

namespace pannel {

// Gigabytes with at most one decimal, none when whole: "0.3 GB",
// "12.5 GB", "110 GB".
[[nodiscard]] QString gigabyteText(double gigabytes);

// Used of allowed traffic, both in bytes: "12.5 GB / 110 GB"; an allowance
// of none reads as unlimited.
[[nodiscard]] QString trafficUsageText(qint64 usedBytes, qint64 allowanceBytes);

} // namespace pannel
