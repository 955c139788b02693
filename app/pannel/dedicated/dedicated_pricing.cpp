/*
 * Turns a price table in cents into the figures, labels and rows a buyer sees. Prices of different
 * periods are compared by their cost per month, so a long period can be set against a short one.
 * No state is kept between calls, and the texts are read from the current localization each time.
 */
#include "dedicated_pricing.h"

#include <cstdlib>

#include "common/extensions.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

qint64 monthlyEquivalentCents(qint64 price, int months)
{
    if (price <= 0 || months <= 0) {
        return 0;
    }
    // Doubling both sides adds half a divisor in whole numbers: 15 cents over 6 months is 36 / 12
    // = 3, where plain division would give 2.
    return (2 * price + months) / (2 * qint64(months));
}

std::optional<OfferHeadline> offerHeadline(const DedicatedPrices &prices)
{
    if (prices.isEmpty()) {
        return std::nullopt;
    }
    OfferHeadline headline;
    const std::optional<qint64> monthly = priceOf(prices, DedicatedPeriod::monthly);
    headline.period = monthly ? DedicatedPeriod::monthly : prices.first().first;
    headline.price = monthly ? *monthly : prices.first().second;
    const qint64 headlineMonthly = monthlyEquivalentCents(headline.price, periodMonths(headline.period));
    for (const auto &[period, price] : prices) {
        if (period == headline.period) {
            continue;
        }
        const qint64 perMonth = monthlyEquivalentCents(price, periodMonths(period));
        // Only a strictly lower figure wins, so a tie keeps the earlier period: against 1000
        // monthly, 2700 quarterly gives 900 and is taken, while 12000 yearly gives 1000 and is
        // not.
        if (perMonth < headlineMonthly && (!headline.bestMonthly || perMonth < *headline.bestMonthly)) {
            headline.bestPeriod = period;
            headline.bestMonthly = perMonth;
        }
    }
    return headline;
}

bool isSellable(const DedicatedOffer &offer)
{
    return offerHeadline(offer.prices).has_value();
}

QString dedicatedPeriodLabel(DedicatedPeriod period)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    switch (period) {
    case DedicatedPeriod::monthly:
        return texts.periodMonth();
    case DedicatedPeriod::quarterly:
        return texts.periodQuarter();
    case DedicatedPeriod::halfYearly:
        return texts.periodHalfYear();
    case DedicatedPeriod::yearly:
        return texts.periodYear();
    case DedicatedPeriod::twoYearly:
        return texts.periodTwoYear();
    case DedicatedPeriod::threeYearly:
        return texts.periodThreeYear();
    }
    return {};
}

QString dedicatedYuan(qint64 cents)
{
    // The sign is written apart so that the remainder cannot come out negative: -1205 becomes
    // -¥12.05.
    const qint64 magnitude = std::llabs(cents);
    return (cents < 0 ? u"-¥"_s : u"¥"_s) + QString::number(magnitude / 100) + u'.'
           + QString::number(magnitude % 100).rightJustified(2, u'0');
}

QList<QList<QVariant>> periodPickerRows(const DedicatedPrices &prices, const std::optional<DedicatedPeriod> &selected)
{
    QList<QList<QVariant>> rows;
    for (const auto &[period, price] : prices) {
        const int months = periodMonths(period);
        const QString monthly = months >= 3 ? l10n::appLocalizations().dedicatedMonthlyEquivalent(
                                    common::cenToYuanStr(monthlyEquivalentCents(price, months)))
                                            : QString();
        // The column order has to match the period roles in the purchase model's constructor. With
        // nothing selected the comparison is false for each row.
        rows.append(QList<QVariant>{periodKey(period), dedicatedPeriodLabel(period),
                                    QString(u"¥"_s + common::cenToYuanStr(price)), monthly, selected == period});
    }
    return rows;
}

} // namespace pannel::dedicated
