#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/gift_card_model.h"
#include "pannel/http_service.h"

namespace pannel {

// The gift card calls, with the headers and failures of the recharge card
// client ("Unexpected gift card response: " for a "data" that is not an
// object). The code is sent unchanged: the caller normalises it.
class GiftCardService
{
public:
    [[nodiscard]] QCoro::Task<GiftCardCheckResult> check(QString accessToken, QString code) const;
    [[nodiscard]] QCoro::Task<GiftCardRedeemResult> redeem(QString accessToken, QString code) const;

private:
    HttpService _http;
};

} // namespace pannel
