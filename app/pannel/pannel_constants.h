#pragma once

#include <chrono>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "pannel/build_settings.h"

// Addresses, endpoint paths, header values, limits and fixed texts of the
// account panel client.

namespace pannel::origins {

// The panel origin every run starts with, until discovery has chosen one.
inline const QString primary = QStringLiteral(QEL_PANEL_PRIMARY_ORIGIN);
// The origin used when no listed candidate answers.
inline const QString fallback = QStringLiteral(QEL_PANEL_FALLBACK_ORIGIN);
// The endpoint list: a JSON array of {"url": origin} in order of preference.
inline const QString endpointList = QStringLiteral(QEL_PANEL_ENDPOINT_LIST_URL);

} // namespace pannel::origins

namespace pannel::site {

// The service's web site, on which invite links are built.
inline const QString website = QStringLiteral(QEL_SERVICE_WEBSITE);
inline const QString clientDownload = QStringLiteral(QEL_CLIENT_DOWNLOAD_SITE);
inline const QString clientDownloadAlternate = QStringLiteral(QEL_CLIENT_DOWNLOAD_ALTERNATE);
inline const QString groupChat = QStringLiteral(QEL_GROUP_CHAT_LINK);

} // namespace pannel::site

namespace pannel::paths {

inline const QString guestConfig = QStringLiteral("/api/v1/guest/comm/config");
inline const QString login = QStringLiteral("/api/v1/passport/auth/login");
inline const QString registerAccount = QStringLiteral("/api/v1/passport/auth/register");
inline const QString sendEmailVerify = QStringLiteral("/api/v1/passport/comm/sendEmailVerify");
inline const QString forgetPassword = QStringLiteral("/api/v1/passport/auth/forget");
inline const QString userInfo = QStringLiteral("/api/v1/user/info");
inline const QString userUpdate = QStringLiteral("/api/v1/user/update");
inline const QString getSubscribe = QStringLiteral("/api/v1/user/getSubscribe");
inline const QString subscriptionProfile = QStringLiteral("/api/v1/client/subscribe?token=");
inline const QString rechargeCardRedeem = QStringLiteral("/api/v1/user/recharge-card/redeem");
inline const QString rechargeCardList = QStringLiteral("/api/v1/user/recharge-card/list");
inline const QString rechargeCardCreate = QStringLiteral("/api/v1/user/recharge-card/create");
inline const QString rechargeCardConfig = QStringLiteral("/api/v1/user/recharge-card/config");
inline const QString giftCardCheck = QStringLiteral("/api/v1/user/gift-card/check");
inline const QString giftCardRedeem = QStringLiteral("/api/v1/user/gift-card/redeem");
inline const QString orderSave = QStringLiteral("/api/v1/user/order/save");
inline const QString orderFetch = QStringLiteral("/api/v1/user/order/fetch");
inline const QString orderCancel = QStringLiteral("/api/v1/user/order/cancel");
inline const QString orderDetail = QStringLiteral("/api/v1/user/order/detail?trade_no=");
inline const QString couponCheck = QStringLiteral("/api/v1/user/coupon/check");
inline const QString planFetch = QStringLiteral("/api/v1/user/plan/fetch");
inline const QString orderCheckout = QStringLiteral("/api/v1/user/order/checkout");
inline const QString paymentMethods = QStringLiteral("/api/v1/user/order/getPaymentMethod");
inline const QString userConfig = QStringLiteral("/api/v1/user/comm/config");
inline const QString inviteSave = QStringLiteral("/api/v1/user/invite/save");
inline const QString inviteFetch = QStringLiteral("/api/v1/user/invite/fetch");

} // namespace pannel::paths

namespace pannel::headers {

inline constexpr char authorization[] = "Authorization";
inline constexpr char contentType[] = "Content-Type";
inline constexpr char jsonContentType[] = "application/json";
inline constexpr char app[] = "app";
inline constexpr char appClient[] = "client";

} // namespace pannel::headers

namespace pannel::limits {

// The endpoint list and each candidate's probe.
inline constexpr std::chrono::milliseconds discoveryTimeout{4000};
// One panel request, from connecting to the last byte of the reply.
inline constexpr std::chrono::milliseconds requestTimeout{20000};
// The smallest amount a payment gateway takes, in cents, until the panel
// says otherwise.
inline constexpr qint64 defaultPaymentMinimumCents = 200;
// The times a record shows, in seconds since the epoch: from the first of
// year 1 to the last second of year 9999 (UTC), what "yyyy" writes.
inline constexpr qint64 earliestShownSeconds = -62'135'596'800;
inline constexpr qint64 latestShownSeconds = 253'402'300'799;

} // namespace pannel::limits

namespace pannel::texts {

// The envelope's status of an operation that succeeded.
inline const QString success = QStringLiteral("success");
inline const QString guestConfigMissing = QStringLiteral("Failed to retrieve guest config");
inline const QString userInfoMissing = QStringLiteral("Failed to retrieve user info");
inline const QString subscribeInfoMissing = QStringLiteral("Failed to retrieve subscribe info");
inline const QString unexpectedRechargeCardResponse = QStringLiteral("Unexpected recharge card response: ");
inline const QString unexpectedGiftCardResponse = QStringLiteral("Unexpected gift card response: ");
inline const QString userOrdersFailed = QStringLiteral("Failed to fetch user orders: ");
inline const QString noAccessToken = QStringLiteral("No access token found.");

} // namespace pannel::texts

namespace pannel::account {

// The mail domains registration offers when the panel names none; the
// first is the initial choice.
inline const QStringList builtInMailDomains{
    QStringLiteral("@gmail.com"),  QStringLiteral("@outlook.com"), QStringLiteral("@yahoo.com"),
    QStringLiteral("@icloud.com"), QStringLiteral("@hotmail.com"), QStringLiteral("@proton.me"),
    QStringLiteral("@qq.com"),     QStringLiteral("@163.com"),
};
// The shortest password registration and reset accept, as typed.
inline constexpr int registerPasswordMinimum = 8;
inline constexpr int resetPasswordMinimum = 6;
// The wait before another reset code can be asked for, in steps of a second.
inline constexpr int codeCountdownSeconds = 60;
inline constexpr std::chrono::seconds codeCountdownStep{1};
// The account page syncs the account this often while signed in.
inline constexpr std::chrono::seconds accountSyncInterval{1800};
// The sign-in and registration cards: this wide when the room exceeds
// `roomyWidth`, else the room less `narrowMargin`.
inline constexpr double cardWidth = 400;
inline constexpr double roomyWidth = 460;
inline constexpr double narrowMargin = 32;

} // namespace pannel::account
