/*
 * Fetches the signed-in user's records and changes account switches over HTTP. Each method hands
 * callAuthAware a callable that builds the request with the access token; the two fetches pass the
 * pending reply to a helper that unwraps the envelope and converts its data into a record.
 */
#include "user_service.h"

#include "common/auth_response_handler.h"
#include "pannel/auth_service.h"
#include "pannel/pannel_constants.h"

namespace pannel {

namespace {

QCoro::Task<UserInfo> readUserInfo(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    co_return UserInfo::fromJson(requirePresentData(envelope, texts::userInfoMissing));
}

QCoro::Task<UserSubscribe> readSubscription(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    // The pointer leads into the envelope, which must stay alive until the record has been read
    // from it. Null stands for a reply without success status or without an object.
    const Json *data = successData(envelope, JsonKind::object);
    if (!data) {
        throw common::Error(texts::subscribeInfoMissing);
    }
    co_return UserSubscribe::fromJson(*data);
}

} // namespace

Headers authorizationHeaders(const QString &accessToken)
{
    return {{headers::authorization, accessToken.toUtf8()}};
}

QCoro::Task<UserInfo> UserService::fetchUserInfo(QString accessToken) const
{
    // The callable holds its own copies of the HTTP service and the token, so it does not refer
    // back to this object.
    return common::callAuthAware([http = _http, accessToken] {
        return readUserInfo(http.getRequest(paths::userInfo, authorizationHeaders(accessToken)));
    });
}

QCoro::Task<Json> UserService::updateInfo(QString accessToken, QString key, int value) const
{
    return common::callAuthAware([http = _http, accessToken, key, value] {
        Headers headers = authorizationHeaders(accessToken) + clientHeaders();
        // The body is an object with a single key: "auto_renewal" and 1 give {"auto_renewal": 1}.
        return http.postRequest(paths::userUpdate, Json{{key.toStdString(), value}}, std::move(headers));
    });
}

QCoro::Task<UserSubscribe> UserService::getSubscriptionInfo(QString accessToken) const
{
    return common::callAuthAware([http = _http, accessToken] {
        return readSubscription(http.getRequest(paths::getSubscribe, authorizationHeaders(accessToken)));
    });
}

} // namespace pannel
