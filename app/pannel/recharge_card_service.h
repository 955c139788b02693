#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/http_service.h"
#include "pannel/recharge_card_model.h"

namespace pannel {

// The recharge card calls. Each takes the access token first, sends it as
// "Authorization" with "Content-Type" "application/json" and "app"
// "client", and runs inside callAuthAware. A reply whose "status" is not
// "success" fails with ApiException(200, the reply's message), so a refusal
// never reads as a result; a "data" that is not an object fails with
// "Unexpected recharge card response: " and the reply.
class RechargeCardService
{
public:
    // The cents credited: "amount" when it is a number (truncated), else 0.
    [[nodiscard]] QCoro::Task<qint64> redeem(QString accessToken, QString code) const;
    // The user's cards in the panel's order; elements that are not objects
    // are skipped, and a "data" that is not a list gives none.
    [[nodiscard]] QCoro::Task<QList<RechargeCardItem>> fetchMyCards(QString accessToken) const;
    [[nodiscard]] QCoro::Task<RechargeCardCreateResult> create(QString accessToken, qint64 amount) const;
    [[nodiscard]] QCoro::Task<RechargeCardConfig> fetchConfig(QString accessToken) const;

private:
    HttpService _http;
};

// The headers of every card call.
[[nodiscard]] Headers cardHeaders(const QString &accessToken);
// The "data" object of a card reply. Raises ApiException(200, message) when
// "status" is not "success", and common::Error(`unexpected` + the reply's
// JSON text) when "data" is not an object.
[[nodiscard]] const Json &cardData(const Json &envelope, const QString &unexpected);
// Raises ApiException(200, message) when "status" is not "success".
void requireCardSuccess(const Json &envelope);

} // namespace pannel
