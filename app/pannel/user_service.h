#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/http_service.h"
#include "pannel/user_model.h"

namespace pannel {

// The panel calls of the signed-in user. Each sends the access token
// unchanged as "Authorization" and runs inside callAuthAware, so a 401 or
// 403 starts the sign-out before the failure reaches the caller.
class UserService
{
public:
    // The account from a present "data" (a value that is not an object
    // fails with a TypeError); without the key, an error
    // "Failed to retrieve user info".
    [[nodiscard]] QCoro::Task<UserInfo> fetchUserInfo(QString accessToken) const;
    // Sets one account switch ("auto_renewal", "remind_expire",
    // "remind_traffic") to 1 or 0; the envelope, unchanged.
    [[nodiscard]] QCoro::Task<Json> updateInfo(QString accessToken, QString key, int value) const;
    // The subscription when "status" is "success" and "data" an object;
    // otherwise an error "Failed to retrieve subscribe info".
    [[nodiscard]] QCoro::Task<UserSubscribe> getSubscriptionInfo(QString accessToken) const;

private:
    HttpService _http;
};

// "Authorization" with the access token as stored, no scheme word.
[[nodiscard]] Headers authorizationHeaders(const QString &accessToken);

} // namespace pannel
