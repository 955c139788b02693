#pragma once

#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "pannel/dedicated/dedicated_models.h"

// The prices the offer cards, the period picker and the sheets show.

namespace pannel::dedicated {

// The headline of an offer card: the monthly price when there is one, else
// the first priced period; and the period that is cheapest per month when
// it is cheaper than the headline's.
struct OfferHeadline
{
    DedicatedPeriod period = DedicatedPeriod::monthly;
    qint64 price = 0;
    std::optional<DedicatedPeriod> bestPeriod;
    std::optional<qint64> bestMonthly;

    bool operator==(const OfferHeadline &) const = default;
};

// The price per month rounded half up to a whole cent; 0 for a price of 0 or less.
[[nodiscard]] qint64 monthlyEquivalentCents(qint64 price, int months);
// None for an empty table.
[[nodiscard]] std::optional<OfferHeadline> offerHeadline(const DedicatedPrices &prices);
// An offer is listed when some period has a price.
[[nodiscard]] bool isSellable(const DedicatedOffer &offer);
// The localized name of a period ("Monthly", "2 years").
[[nodiscard]] QString dedicatedPeriodLabel(DedicatedPeriod period);
// "¥" and the amount in yuan with exactly two decimals: 1234 gives ¥12.34.
[[nodiscard]] QString dedicatedYuan(qint64 cents);

// The tiles of the period picker, one row per priced period in order:
// period key, label, "¥" + price, the monthly equivalent for periods of 3
// months or more ("" otherwise), and whether it is the selected one.
[[nodiscard]] QList<QList<QVariant>> periodPickerRows(const DedicatedPrices &prices,
                                                      const std::optional<DedicatedPeriod> &selected);

} // namespace pannel::dedicated
