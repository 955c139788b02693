#pragma once

#include <chrono>

#include <QtCore/QString>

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

} // namespace pannel::limits

namespace pannel::texts {

// The envelope's status of an operation that succeeded.
inline const QString success = QStringLiteral("success");
inline const QString guestConfigMissing = QStringLiteral("Failed to retrieve guest config");
inline const QString userInfoMissing = QStringLiteral("Failed to retrieve user info");
inline const QString subscribeInfoMissing = QStringLiteral("Failed to retrieve subscribe info");
inline const QString unexpectedRechargeCardResponse = QStringLiteral("Unexpected recharge card response: ");
inline const QString unexpectedGiftCardResponse = QStringLiteral("Unexpected gift card response: ");

} // namespace pannel::texts
