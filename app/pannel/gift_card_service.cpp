/*
 * Posts a gift card code to the panel and reads the answer into a record. Both calls run inside
 * callAuthAware and differ only in path and record type; readRecord does the shared part.
 */
#include "gift_card_service.h"

#include "common/auth_response_handler.h"
#include "pannel/pannel_constants.h"
#include "pannel/recharge_card_service.h"

namespace pannel {

namespace {

template<typename Record>
QCoro::Task<Record> readRecord(QCoro::Task<Json> request)
{
    // The envelope is kept in a local, so what cardData takes from it stays valid while fromJson
    // reads it.
    const Json envelope = co_await std::move(request);
    co_return Record::fromJson(cardData(envelope, texts::unexpectedGiftCardResponse));
}

} // namespace

QCoro::Task<GiftCardCheckResult> GiftCardService::check(QString accessToken, QString code) const
{
    // The lambda captures copies, so it depends neither on this service nor on the parameters
    // after the method has returned.
    return common::callAuthAware([http = _http, accessToken, code] {
        return readRecord<GiftCardCheckResult>(
            http.postRequest(paths::giftCardCheck, Json{{"code", code.toStdString()}}, cardHeaders(accessToken)));
    });
}

QCoro::Task<GiftCardRedeemResult> GiftCardService::redeem(QString accessToken, QString code) const
{
    return common::callAuthAware([http = _http, accessToken, code] {
        return readRecord<GiftCardRedeemResult>(
            http.postRequest(paths::giftCardRedeem, Json{{"code", code.toStdString()}}, cardHeaders(accessToken)));
    });
}

} // namespace pannel
