/*
 * Builds the panel requests that need no sign-in and sends them through the HTTP service. The
 * account calls hand back the service's own task, so the caller gets the reply envelope unread.
 * Only the guest configuration is unpacked here, by a coroutine that awaits its request.
 */
#include "auth_service.h"

#include "pannel/pannel_constants.h"

namespace pannel {

namespace {

// Owns the request task in its own frame for the whole wait. A reply without the data key fails
// with the given text before fromJson runs.
QCoro::Task<GuestConfig> readGuestConfig(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    co_return GuestConfig::fromJson(requirePresentData(envelope, texts::guestConfigMissing));
}

} // namespace

Headers clientHeaders()
{
    return {{headers::contentType, headers::jsonContentType}, {headers::app, headers::appClient}};
}

QCoro::Task<Json> AuthService::login(QString email, QString password) const
{
    // This is no coroutine: the texts are converted while the body is built, and nothing here
    // refers to the parameters once the task is returned.
    return _http.postRequest(paths::login, Json{{"email", email.toStdString()}, {"password", password.toStdString()}},
                             clientHeaders());
}

QCoro::Task<Json> AuthService::registerAccount(QString email, QString password, QString inviteCode,
                                               QString emailCode) const
{
    return _http.postRequest(paths::registerAccount,
                             Json{{"email", email.toStdString()},
                                  {"password", password.toStdString()},
                                  {"invite_code", inviteCode.toStdString()},
                                  {"email_code", emailCode.toStdString()}},
                             clientHeaders());
}

QCoro::Task<Json> AuthService::sendVerificationCode(QString email) const
{
    return _http.postRequest(paths::sendEmailVerify, Json{{"email", email.toStdString()}}, clientHeaders());
}

QCoro::Task<Json> AuthService::resetPassword(QString email, QString password, QString emailCode) const
{
    return _http.postRequest(paths::forgetPassword,
                             Json{{"email", email.toStdString()},
                                  {"password", password.toStdString()},
                                  {"email_code", emailCode.toStdString()}},
                             clientHeaders());
}

QCoro::Task<GuestConfig> AuthService::fetchGuestConfig() const
{
    return readGuestConfig(_http.getRequest(paths::guestConfig, clientHeaders()));
}

} // namespace pannel
