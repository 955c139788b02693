/*
 * Sends the order, coupon and plan requests to the panel and turns the list replies into records.
 * Each request sits in a lambda given to callAuthAware, with its own copies of the HTTP client,
 * token and body, so it does not refer back to the service object or the arguments. Order and plan
 * lists go through readOrders or readPlans into readObjectList; the other calls return the bare
 * envelope, and judging it is up to the caller. PurchaseService forwards to the other two services
 * and takes the token for the plan list from the global state.
 */
#include "order_service.h"

#include <memory>

#include <QtCore/QUrl>

#include "common/auth_response_handler.h"
#include "common/common_print.h"
#include "core/global_state.h"
#include "pannel/pannel_constants.h"
#include "pannel/user_service.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

Headers jsonHeaders(const QString &accessToken)
{
    return authorizationHeaders(accessToken) + Headers{{headers::contentType, headers::jsonContentType}};
}

// None becomes null, so the key stays in the body; an empty text is still sent as "" and not as
// null.
Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json();
}

// The elements of a list of objects, each read as `Record`; a TypeError
// for anything else.
template<typename Record>
QList<Record> readObjectList(const Json &data, std::string_view name)
{
    // The list is read whole or not at all: one bad element throws and the records read before it
    // are lost. An empty list gives an empty result, while null data throws "type error: orders is
    // null, expected list".
    if (!data.is_array()) {
        throw TypeError(u"type error: "_s + QString::fromUtf8(name.data(), qsizetype(name.size())) + u" is "_s
                        + QString::fromUtf8(data.type_name()) + u", expected list"_s);
    }
    QList<Record> records;
    records.reserve(qsizetype(data.size()));
    for (const Json &element : data) {
        if (!element.is_object()) {
            throw TypeError(u"type error: an element of "_s + QString::fromUtf8(name.data(), qsizetype(name.size()))
                            + u" is "_s + QString::fromUtf8(element.type_name()) + u", expected object"_s);
        }
        records.append(Record::fromJson(element));
    }
    return records;
}

QCoro::Task<QList<store::Order>> readOrders(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    // A refusal becomes an Error that carries the panel's message, as it stands when it is text
    // and through jsonText otherwise. This is tested before the data, so a refusal does not
    // surface as a TypeError about a missing list.
    if (!isSuccess(envelope)) {
        const Json &message = field(envelope, "message");
        const QString text = message.is_string() ? readText(message, "message") : jsonText(message);
        throw common::Error(texts::userOrdersFailed + text);
    }
    co_return readObjectList<store::Order>(field(envelope, "data"), "orders");
}

QCoro::Task<QList<store::Plan>> readPlans(QCoro::Task<Json> request)
{
    // Unlike readOrders, this does not look at the success flag: the reply counts as plans when
    // its data is a list of objects.
    const Json envelope = co_await std::move(request);
    co_return readObjectList<store::Plan>(field(envelope, "data"), "plans");
}

} // namespace

QCoro::Task<Json> OrderService::createOrder(QString accessToken, qint64 planId, QString period,
                                            std::optional<QString> couponCode, std::optional<qint64> depositAmount,
                                            bool deferBalance) const
{
    Json body = Json::object();
    body["plan_id"] = planId;
    body["period"] = period.toStdString();
    body["coupon_code"] = textOrNull(couponCode);
    // The test is for presence, not value: an amount of 0 is sent as 0, and only none is sent as
    // null.
    body["deposit_amount"] = depositAmount ? Json(*depositAmount) : Json();
    body["defer_balance"] = deferBalance;
    return common::callAuthAware([http = _http, accessToken, body = std::move(body)] {
        return http.postRequest(paths::orderSave, body, jsonHeaders(accessToken));
    });
}

QCoro::Task<QList<store::Order>> OrderService::fetchUserOrders(QString accessToken) const
{
    // The reading runs inside the lambda too, so callAuthAware receives a task that already
    // includes the envelope check and the records.
    return common::callAuthAware([http = _http, accessToken] {
        return readOrders(http.getRequest(paths::orderFetch, authorizationHeaders(accessToken)));
    });
}

// The trade number comes before the token here, while fetchUserOrders, createOrder and couponCheck
// take the token first. Both are QString, so swapped arguments still compile.
QCoro::Task<Json> OrderService::cancelOrder(QString tradeNo, QString accessToken) const
{
    return common::callAuthAware([http = _http, accessToken, tradeNo] {
        // The double braces make an object with one key; with single braces the same two texts
        // would become a list of two.
        return http.postRequest(paths::orderCancel, Json{{"trade_no", tradeNo.toStdString()}},
                                jsonHeaders(accessToken));
    });
}

// A trade number "a&b=1" goes out as "a%26b%3D1" and so stays one value.
QCoro::Task<Json> OrderService::getOrderDetails(QString tradeNo, QString accessToken) const
{
    // A query value: every character outside the unreserved set is encoded,
    // so no order number can add parameters or change the path.
    QString path = paths::orderDetail + QString::fromLatin1(QUrl::toPercentEncoding(tradeNo));
    return common::callAuthAware([http = _http, accessToken, path = std::move(path)] {
        return http.getRequest(path, authorizationHeaders(accessToken));
    });
}

QCoro::Task<Json> OrderService::couponCheck(QString accessToken, qint64 planId, QString period, QString code) const
{
    Json body = Json::object();
    body["plan_id"] = planId;
    body["period"] = period.toStdString();
    body["code"] = code.toStdString();
    return common::callAuthAware([http = _http, accessToken, body = std::move(body)] {
        return http.postRequest(paths::couponCheck, body, jsonHeaders(accessToken));
    });
}

QCoro::Task<QList<store::Plan>> PlanService::fetchPlanData(QString accessToken) const
{
    return common::callAuthAware([http = _http, accessToken] {
        Headers sent = authorizationHeaders(accessToken) + Headers{{headers::app, headers::appClient}};
        return readPlans(http.getRequest(paths::planFetch, std::move(sent)));
    });
}

QCoro::Task<Json> PurchaseService::createOrder(qint64 planId, QString period, QString accessToken,
                                               std::optional<QString> couponCode, std::optional<qint64> depositAmount,
                                               bool deferBalance) const
{
    // The token is the third parameter here but the first of OrderService's createOrder, so the
    // arguments change places.
    return _orders.createOrder(std::move(accessToken), planId, std::move(period), std::move(couponCode), depositAmount,
                               deferBalance);
}

QCoro::Task<Json> PurchaseService::couponCheck(QString accessToken, qint64 planId, QString period, QString code) const
{
    return _orders.couponCheck(std::move(accessToken), planId, std::move(period), std::move(code));
}

QCoro::Task<QList<store::Plan>> PurchaseService::fetchPlanData() const
{
    const std::optional<QString> token = core::globalState().accessToken();
    // Without a token no request is made and the result is an empty list, which the caller cannot
    // tell from a panel that has no plans.
    if (!token || token->isEmpty()) {
        common::commonPrint().log(texts::noAccessToken, LogLevel::debug);
        co_return {};
    }
    const PlanService plans;
    auto task = plans.fetchPlanData(*token);
    co_return co_await std::move(task);
}

PurchaseService &PurchaseService::fallbackInstance()
{
    // Built on the first call and shared by all callers until the process ends; they get a
    // reference and do not own it.
    static PurchaseService processService;
    return processService;
}

} // namespace pannel
