/*
 * Builds the texts that the recharge card page shows: reward lines, a share link and a card's
 * time. The functions keep no state and do not call one another; the reward wording comes from the
 * current localisation, and the order of the lines is the order of the tests.
 */
#include "recharge_card_texts.h"

#include <cmath>

#include <QtCore/QDateTime>
#include <QtCore/QUrl>

#include "common/extensions.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace pannel {

QStringList describeRewards(const GiftCardRewards &rewards)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    QStringList lines;
    if (rewards.balance > 0) {
        lines.append(texts.giftCardRewardBalance(common::cenToYuanStr(rewards.balance)));
    }
    if (rewards.expireDays > 0) {
        lines.append(texts.giftCardRewardDays(rewards.expireDays));
    }
    if (rewards.transferEnable > 0) {
        // The divisor is 2^30 bytes; adding 0.5 before the floor turns 1.5 into 2 and 1.4 into 1.
        const double gigabytes = double(rewards.transferEnable) / 1073741824.0;
        lines.append(texts.giftCardRewardTraffic(QString::number(qint64(std::floor(gigabytes + 0.5)))));
    }
    if (rewards.deviceLimit > 0) {
        lines.append(texts.giftCardRewardDevices(rewards.deviceLimit));
    }
    if (rewards.resetPackage) {
        lines.append(texts.giftCardRewardReset());
    }
    if (rewards.planId) {
        // A validity below one day selects the wording that names no days.
        lines.append(rewards.planValidityDays < 1 ? texts.giftCardRewardPlan()
                                                  : texts.giftCardRewardPlanDays(rewards.planValidityDays));
    }
    return lines;
}

QString rechargeShareLink(const QString &panelAddress, const QString &code)
{
    // The second argument lists punctuation to leave as it is, beside the characters Qt never
    // encodes; a space becomes "%20". The result is plain ASCII, so fromLatin1 loses nothing.
    const QByteArray encoded = QUrl::toPercentEncoding(code, "!~*'()");
    return panelAddress + u"/#/recharge-card?redeem="_s + QString::fromLatin1(encoded);
}

QString formatCardTime(qint64 seconds)
{
    if (seconds < 1) {
        return u"-"_s;
    }
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

} // namespace pannel
