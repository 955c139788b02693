#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "pannel/gift_card_model.h"

// What the recharge card page writes of cards and rewards.

namespace pannel {

// One line per reward present: balance, days, traffic (bytes in whole GB,
// halves up), devices, the monthly reset and a new plan.
[[nodiscard]] QStringList describeRewards(const GiftCardRewards &rewards);
// The panel address + "/#/recharge-card?redeem=" + the code encoded as a URI
// component (letters, digits and - _ . ! ~ * ' ( ) kept).
[[nodiscard]] QString rechargeShareLink(const QString &panelAddress, const QString &code);
// "-" below 1, else the local time as "yyyy-MM-dd HH:mm".
[[nodiscard]] QString formatCardTime(qint64 seconds);

} // namespace pannel
