#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/http_service.h"
#include "pannel/user_model.h"

namespace pannel {

// The panel calls that need no sign-in. Each sends one request with
// "Content-Type" "application/json" and "app" "client"; the texts are sent
// as the caller gives them. None runs inside callAuthAware.
class AuthService
{
public:
    // The reply envelopes, unchanged: the caller reads "status", "message"
    // and "data".
    [[nodiscard]] QCoro::Task<Json> login(QString email, QString password) const;
    // The panel's "register" (a reserved word in C++).
    [[nodiscard]] QCoro::Task<Json> registerAccount(QString email, QString password, QString inviteCode,
                                                    QString emailCode) const;
    [[nodiscard]] QCoro::Task<Json> sendVerificationCode(QString email) const;
    [[nodiscard]] QCoro::Task<Json> resetPassword(QString email, QString password, QString emailCode) const;

    // The guest configuration from a present "data" (a value that is not an
    // object fails with a TypeError); without the key, an error
    // "Failed to retrieve guest config".
    [[nodiscard]] QCoro::Task<GuestConfig> fetchGuestConfig() const;

private:
    HttpService _http;
};

// The headers of the calls that need no sign-in.
[[nodiscard]] Headers clientHeaders();

} // namespace pannel
