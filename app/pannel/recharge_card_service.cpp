/*
 * Makes the recharge card calls. Each method hands callAuthAware a lambda that starts the request
 * and passes its task to a reader coroutine; the reader awaits the envelope, checks its status and
 * then takes the record out of "data". The checks run inside the lambda's task, so a refusal
 * written in the reply's body travels through callAuthAware just as a failed request does.
 */
#include "recharge_card_service.h"

#include "common/auth_response_handler.h"
#include "pannel/auth_service.h"
#include "pannel/pannel_constants.h"
#include "pannel/user_service.h"

namespace pannel {

namespace {

QCoro::Task<qint64> readRedeemed(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    // cardData returns a reference into the envelope, so the amount is read while that local still
    // lives.
    co_return readTruncatedNumber(field(cardData(envelope, texts::unexpectedRechargeCardResponse), "amount"))
        .value_or(0);
}

QCoro::Task<QList<RechargeCardItem>> readCards(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    requireCardSuccess(envelope);
    QList<RechargeCardItem> cards;
    // dataOf gives null for another kind of "data", which leaves the list empty rather than
    // failing the call.
    if (const Json *list = dataOf(envelope, JsonKind::array)) {
        for (const Json &element : *list) {
            if (element.is_object()) {
                cards.append(RechargeCardItem::fromJson(element));
            }
        }
    }
    co_return cards;
}

// Record needs a static fromJson that takes a Json and returns the record by value.
template<typename Record>
QCoro::Task<Record> readRecord(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    co_return Record::fromJson(cardData(envelope, texts::unexpectedRechargeCardResponse));
}

} // namespace

Headers cardHeaders(const QString &accessToken)
{
    return authorizationHeaders(accessToken) + clientHeaders();
}

void requireCardSuccess(const Json &envelope)
{
    if (!isSuccess(envelope)) {
        // The refusal stands in the body of a reply, so the exception carries 200 as its status
        // and the panel's own message.
        throw common::ApiException(200, envelopeMessage(envelope));
    }
}

// The result points into `envelope`: the caller must keep that object alive while using it, and
// must not pass a temporary.
const Json &cardData(const Json &envelope, const QString &unexpected)
{
    // The status is tested first, so a refusal that has no "data" still reports its message
    // instead of the unexpected-response text.
    requireCardSuccess(envelope);
    const Json *data = dataOf(envelope, JsonKind::object);
    if (!data) {
        throw common::Error(unexpected + jsonText(envelope));
    }
    return *data;
}

QCoro::Task<qint64> RechargeCardService::redeem(QString accessToken, QString code) const
{
    // The lambda owns copies of the client, token and code, so it relies neither on this object
    // nor on the arguments, and each call of it builds a new request.
    return common::callAuthAware([http = _http, accessToken, code] {
        return readRedeemed(http.postRequest(paths::rechargeCardRedeem,
                                             Json{{"code", normalizeCardCode(code).toStdString()}},
                                             cardHeaders(accessToken)));
    });
}

QCoro::Task<QList<RechargeCardItem>> RechargeCardService::fetchMyCards(QString accessToken) const
{
    return common::callAuthAware([http = _http, accessToken] {
        return readCards(http.getRequest(paths::rechargeCardList, cardHeaders(accessToken)));
    });
}

QCoro::Task<RechargeCardCreateResult> RechargeCardService::create(QString accessToken, qint64 amount) const
{
    return common::callAuthAware([http = _http, accessToken, amount] {
        return readRecord<RechargeCardCreateResult>(
            http.postRequest(paths::rechargeCardCreate, Json{{"amount", amount}}, cardHeaders(accessToken)));
    });
}

QCoro::Task<RechargeCardConfig> RechargeCardService::fetchConfig(QString accessToken) const
{
    return common::callAuthAware([http = _http, accessToken] {
        return readRecord<RechargeCardConfig>(http.getRequest(paths::rechargeCardConfig, cardHeaders(accessToken)));
    });
}

} // namespace pannel
